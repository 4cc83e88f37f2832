// List and ListItem: linking, unlinking by the list or by deletion, swap and
// destruction order. Every check walks the chain both ways.
#include "base/linklist.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string destroyed;

struct Node : ListItem<Node> {
  explicit Node(char name) : name(name) {}
  ~Node() override { destroyed += name; }
  char name;
};

// The members' names from first to last; fails the test when the backward
// chain, the ends or an owner disagree with the forward chain.
std::string chain(List<Node> &list) {
  std::string forward;
  Node *previous = 0;
  for (Node *node = list.first; node; node = node->next) {
    EXPECT_EQ(node->previous, previous) << "at " << node->name;
    EXPECT_EQ(node->owner, &list) << "at " << node->name;
    forward += node->name;
    previous = node;
    if (forward.size() > 100) break;
  }
  EXPECT_EQ(list.last, previous);
  std::string backward;
  for (Node *node = list.last; node; node = node->previous) {
    backward.insert(backward.begin(), node->name);
    if (backward.size() > 100) break;
  }
  EXPECT_EQ(forward, backward);
  return forward;
}

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override { destroyed.clear(); }
  // Appends one member per letter of NAMES.
  void fill(List<Node> &list, const char *names) {
    for (const char *p = names; *p; p++) nodes[*p - 'a'] = list.append(new Node(*p));
  }
  Node *nodes[26] = {};
};

TEST_F(ListTest, NewObjectsAreUnlinked) {
  List<Node> list;
  Node node('x');
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(node.previous, nullptr);
  EXPECT_EQ(node.next, nullptr);
  EXPECT_EQ(node.owner, nullptr);
}

TEST_F(ListTest, AppendAndInsert) {
  List<Node> list;
  fill(list, "bd");
  EXPECT_EQ(chain(list), "bd");
  Node *a = new Node('a');
  EXPECT_EQ(list.insert_before(nodes['b' - 'a'], a), a);  // new first
  Node *c = new Node('c');
  EXPECT_EQ(list.insert_after(nodes['b' - 'a'], c), c);  // middle
  Node *e = new Node('e');
  EXPECT_EQ(list.insert_after(nodes['d' - 'a'], e), e);  // new last
  Node *x = new Node('x');
  list.insert_before(c, x);  // middle, from the other side
  EXPECT_EQ(chain(list), "abxcde");
  list.insert_before(0, new Node('y'));
  list.insert_after(0, new Node('z'));
  EXPECT_EQ(chain(list), "abxcdeyz");
}

TEST_F(ListTest, InsertWithNullItemOnEmptyList) {
  for (int after = 0; after < 2; after++) {
    List<Node> list;
    Node *x = new Node('x');
    if (after)
      list.insert_after(0, x);
    else
      list.insert_before(0, x);
    EXPECT_EQ(list.first, x);
    EXPECT_EQ(list.last, x);
    EXPECT_EQ(chain(list), "x");
  }
}

TEST_F(ListTest, DeletingAMemberRepairsTheList) {
  struct Case {
    char victim;
    const char *left;
  } cases[] = {{'a', "bc"}, {'b', "ac"}, {'c', "ab"}};
  for (const Case &c : cases) {
    List<Node> list;
    fill(list, "abc");
    destroyed.clear();
    delete nodes[c.victim - 'a'];
    EXPECT_EQ(chain(list), c.left) << "deleting " << c.victim;
    EXPECT_EQ(destroyed, std::string(1, c.victim));
  }
}

TEST_F(ListTest, RemoveDeletesAndNullIsIgnored) {
  List<Node> list;
  fill(list, "ab");
  list.remove(nodes[0]);
  list.remove(0);
  EXPECT_EQ(destroyed, "a");
  EXPECT_EQ(chain(list), "b");
}

TEST_F(ListTest, RemovePointerUnlinksWithoutDeleting) {
  List<Node> list;
  fill(list, "abc");
  Node *b = nodes[1];
  list.remove_pointer(b);
  EXPECT_EQ(chain(list), "ac");
  EXPECT_EQ(b->owner, nullptr);
  EXPECT_EQ(b->previous, nodes[0]);  // its own links are left as they were
  EXPECT_EQ(b->next, nodes[2]);
  EXPECT_TRUE(destroyed.empty());
  // A removed item can be linked again, and deleted without touching the list.
  list.append(b);
  EXPECT_EQ(chain(list), "acb");
  list.remove_pointer(b);
  delete b;
  EXPECT_EQ(chain(list), "ac");
  list.remove_pointer(0);
  EXPECT_EQ(chain(list), "ac");
}

TEST_F(ListTest, RemovePointerOfOnlyMemberEmptiesList) {
  List<Node> list;
  Node *x = list.append(new Node('x'));
  list.remove_pointer(x);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(x->owner, nullptr);
  delete x;  // no owner: the list is not touched again
  EXPECT_EQ(list.first, nullptr);
}

TEST_F(ListTest, Swap) {
  struct Case {
    const char *before;
    char one, two;
    const char *after;
  } cases[] = {
      {"abc", 'a', 'c', "cba"},   {"ab", 'a', 'b', "ba"},   {"abcde", 'b', 'd', "adcbe"},
      {"abcd", 'd', 'a', "dbca"}, {"abc", 'b', 'b', "abc"}, {"abcd", 'b', 'c', "acbd"},
  };
  for (const Case &c : cases) {
    List<Node> list;
    fill(list, c.before);
    list.swap(nodes[c.one - 'a'], nodes[c.two - 'a']);
    EXPECT_EQ(chain(list), c.after) << c.before << " swap " << c.one << c.two;
  }
}

TEST_F(ListTest, DestroyingTheListDestroysLastToFirst) {
  {
    List<Node> list;
    fill(list, "abc");
  }
  EXPECT_EQ(destroyed, "cba");
}

TEST_F(ListTest, DerivedListDestroyedThroughBasePointer) {
  struct Named : List<Node> {};
  List<Node> *list = new Named;
  list->append(new Node('a'));
  delete list;
  EXPECT_EQ(destroyed, "a");
}

}  // namespace
