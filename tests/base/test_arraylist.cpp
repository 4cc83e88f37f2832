// ArrayList: growth, stable removal and the free modes of owned pointers.
#include "base/arraylist.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Objects that log their destruction, to see what a removal freed.
std::vector<int> destroyed;

struct Tracked {
  explicit Tracked(int id) : id(id) {}
  virtual ~Tracked() { destroyed.push_back(id); }
  int id;
};

// Derived classes are freed through their virtual destructor by mode 0.
struct TrackedChild : Tracked {
  TrackedChild(int id, int *flag) : Tracked(id), flag(flag) {}
  ~TrackedChild() override { *flag = 1; }
  int *flag;
};

class ArrayListTest : public ::testing::Test {
 protected:
  void SetUp() override { destroyed.clear(); }
  // An array of NUMBER new objects with ids 0..NUMBER-1.
  void fill(ArrayList<Tracked *> &array, int number) {
    for (int i = 0; i < number; i++) array.append(new Tracked(i));
  }
  std::vector<int> ids(ArrayList<Tracked *> &array) {
    std::vector<int> result;
    for (int i = 0; i < array.total; i++) result.push_back(array.values[i]->id);
    return result;
  }
};

TEST_F(ArrayListTest, GrowsByDoublingAndKeepsAppendOrder) {
  ArrayList<int> array;
  EXPECT_EQ(array.total, 0);
  // An array nothing was appended to holds no storage.
  EXPECT_EQ(array.available, 0);
  EXPECT_EQ(array.values, nullptr);
  EXPECT_EQ(array.array_delete, 0);
  for (int i = 0; i < 16; i++) EXPECT_EQ(array.append(i * 3), i * 3);
  EXPECT_EQ(array.available, 16);
  array.append(48);
  EXPECT_EQ(array.available, 32);
  ASSERT_EQ(array.total, 17);
  for (int i = 0; i < 17; i++) EXPECT_EQ(array.values[i], i * 3);
  for (int i = 17; i < 100; i++) array.append(i * 3);
  EXPECT_EQ(array.available, 128);
  for (int i = 0; i < 100; i++) ASSERT_EQ(array.values[i], i * 3);

  // Emptying by hand keeps the capacity.
  array.total = 0;
  EXPECT_EQ(array.available, 128);
  array.append(7);
  EXPECT_EQ(array.values[0], 7);
}

TEST_F(ArrayListTest, RemoveAllObjectsFreesInOrderAndKeepsCapacity) {
  ArrayList<Tracked *> array;
  fill(array, 20);
  array.remove_all_objects();
  EXPECT_EQ(array.total, 0);
  EXPECT_EQ(array.available, 32);
  std::vector<int> expected;
  for (int i = 0; i < 20; i++) expected.push_back(i);
  EXPECT_EQ(destroyed, expected);
}

TEST_F(ArrayListTest, ModeZeroRunsTheVirtualDestructor) {
  int child_gone = 0;
  ArrayList<Tracked *> array;
  array.append(new TrackedChild(1, &child_gone));
  array.append(0);  // deleting a null pointer does nothing
  array.remove_all_objects();
  EXPECT_EQ(child_gone, 1);
  EXPECT_EQ(destroyed, std::vector<int>({1}));
}

// The removals on an array that never took storage leave it empty and free
// only the value given.
TEST_F(ArrayListTest, RemovalsOnAnArrayWithoutStorage) {
  ArrayList<Tracked *> array;
  array.remove_all_objects();
  array.remove_object_number(0);
  array.remove_object(new Tracked(7));
  EXPECT_EQ(array.total, 0);
  EXPECT_EQ(array.values, nullptr);
  EXPECT_EQ(destroyed, std::vector<int>({7}));
}

TEST_F(ArrayListTest, RemoveLastObject) {
  ArrayList<Tracked *> array;
  fill(array, 3);
  array.remove_object();
  EXPECT_EQ(destroyed, std::vector<int>({2}));
  EXPECT_EQ(ids(array), std::vector<int>({0, 1}));
  array.remove_all_objects();
}

TEST_F(ArrayListTest, RemoveObjectOnEmptyArrayComplains) {
  ArrayList<Tracked *> array;
  testing::internal::CaptureStderr();
  array.remove_object();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ArrayList<TYPE>::remove_object: array is 0 length.\n");
  EXPECT_EQ(array.total, 0);
  EXPECT_TRUE(destroyed.empty());
}

TEST_F(ArrayListTest, RemoveByValueIsStableAndFreesOnce) {
  ArrayList<Tracked *> array;
  fill(array, 4);
  Tracked *twice = array.values[1];
  array.append(twice);
  array.append(new Tracked(5));
  // 0 1 2 3 1 5: both copies of 1 go, the rest keep their order.
  array.remove_object(twice);
  EXPECT_EQ(ids(array), std::vector<int>({0, 2, 3, 5}));
  EXPECT_EQ(destroyed, std::vector<int>({1}));

  // A value no element holds is still freed; the elements stay as they were.
  array.remove_object(new Tracked(99));
  EXPECT_EQ(ids(array), std::vector<int>({0, 2, 3, 5}));
  EXPECT_EQ(destroyed, std::vector<int>({1, 99}));
  array.remove_all_objects();
}

TEST_F(ArrayListTest, RemoveByNumber) {
  ArrayList<Tracked *> array;
  fill(array, 5);
  struct Case {
    int number;
    std::vector<int> left;
    std::vector<int> freed;
  } cases[] = {
      {5, {0, 1, 2, 3, 4}, {}},   // total: out of range
      {-1, {0, 1, 2, 3, 4}, {}},  // negative: out of range
      {2, {0, 1, 3, 4}, {2}},    {0, {1, 3, 4}, {2, 0}}, {2, {1, 3}, {2, 0, 4}},  // the last one
      {2, {1, 3}, {2, 0, 4}},
  };
  for (const Case &c : cases) {
    array.remove_object_number(c.number);
    EXPECT_EQ(ids(array), c.left) << "number " << c.number;
    EXPECT_EQ(destroyed, c.freed) << "number " << c.number;
  }
  array.remove_all_objects();
}

TEST_F(ArrayListTest, ArrayDeleteModeSkipsNull) {
  ArrayList<char *> array;
  array.array_delete = 1;
  char *text = new char[6];
  strcpy(text, "hello");
  array.append(text);
  array.append(0);
  array.append(new char[3]);
  array.remove_all_objects();  // ASan reports a mismatched or double free
  EXPECT_EQ(array.total, 0);
  EXPECT_EQ(array.available, 16);
}

TEST_F(ArrayListTest, FreeModeUsesTheCLibrary) {
  ArrayList<char *> array;
  array.array_delete = 2;
  array.append(strdup("one"));
  array.append(0);
  array.append((char *)malloc(10));
  array.remove_object_number(0);
  array.remove_object();
  EXPECT_EQ(array.total, 1);
  array.remove_object((char *)0);  // drops the null element, frees nothing
  EXPECT_EQ(array.total, 0);
}

TEST_F(ArrayListTest, UnknownFreeModeFreesNothingButEmpties) {
  ArrayList<Tracked *> array;
  fill(array, 3);
  std::vector<Tracked *> kept(array.values, array.values + 3);
  array.array_delete = 5;
  testing::internal::CaptureStdout();
  array.remove_all_objects();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Unknown function to use to free array\n"
            "Unknown function to use to free array\n"
            "Unknown function to use to free array\n");
  EXPECT_EQ(array.total, 0);
  EXPECT_TRUE(destroyed.empty());
  for (Tracked *t : kept) delete t;
}

TEST_F(ArrayListTest, DestroyingTheArrayLeavesObjectsAlive) {
  std::vector<Tracked *> kept;
  {
    ArrayList<Tracked *> array;
    fill(array, 3);
    kept.assign(array.values, array.values + 3);
  }
  EXPECT_TRUE(destroyed.empty());
  for (Tracked *t : kept) EXPECT_GE(t->id, 0);  // still readable under ASan
  for (Tracked *t : kept) delete t;
}

TEST_F(ArrayListTest, DerivedArrayIsDestroyedThroughBasePointer) {
  static int derived_gone;
  struct Derived : ArrayList<int> {
    ~Derived() override { derived_gone = 1; }
  };
  derived_gone = 0;
  ArrayList<int> *array = new Derived;
  array->append(1);
  delete array;
  EXPECT_EQ(derived_gone, 1);
}

}  // namespace
