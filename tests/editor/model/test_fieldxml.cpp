// The element walkers over a field list: the saver writes attributes in
// slot order and in list order within a slot, however the list names
// them, and walkers nested in one another (a part saved or read while its
// owner is) keep their own pending values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/model/filexml.h"
#include "editor/model/settingsfields.h"

namespace {

const int ELEMENT = 7;

struct Spec {
  int slot;
  const char *attribute;
};

// Saves one value for each SPEC, the Nth value N, and returns the
// attributes of the tag in the order written.
std::vector<std::string> written(const std::vector<Spec> &specs) {
  FileXML file;
  std::vector<int> values(specs.size());
  {
    FieldXmlSaver saver(&file, ELEMENT);
    for (size_t i = 0; i < specs.size(); i++) {
      values[i] = (int)i;
      saver.item(SettingsField::in(ELEMENT, specs[i].slot, specs[i].attribute), values[i]);
    }
  }
  std::vector<std::string> result;
  for (int i = 0; i < file.tag.property_count; i++)
    result.push_back(std::string(file.tag.property_names[i]) + "=" + file.tag.property_values[i]);
  return result;
}

TEST(FieldXmlSaver, WritesInSlotOrderAndListOrderWithinASlot) {
  struct Case {
    const char *what;
    std::vector<Spec> specs;
    std::vector<std::string> expected;
  } cases[] = {
      {"listed in slot order",
       {{0, "A"}, {1, "B"}, {1, "C"}, {3, "D"}},
       {"A=0", "B=1", "C=2", "D=3"}},
      {"listed out of order, ties kept in list order",
       {{2, "C"}, {0, "A"}, {2, "B"}, {1, "D"}, {0, "N"}, {2, "E"}},
       {"A=1", "N=4", "D=3", "C=0", "B=2", "E=5"}},
      {"reversed", {{3, "W"}, {2, "X"}, {1, "Y"}, {0, "Z"}}, {"Z=3", "Y=2", "X=1", "W=0"}},
      {"one slot", {{5, "P"}, {5, "Q"}, {5, "R"}}, {"P=0", "Q=1", "R=2"}},
      {"nothing", {}, {}},
  };
  // Twice: the second round takes the lists the first gave back.
  for (int round = 0; round < 2; round++)
    for (const Case &c : cases) EXPECT_EQ(written(c.specs), c.expected) << c.what;
}

// A part saved while its owner's writes go out, and one read while its
// owner's values wait: each walker's pending values stay its own.
struct Inner {
  int x = 5;
  int y = 6;
  void save_xml(FileXML *file) {
    FieldXmlSaver saver(file, ELEMENT);
    saver.item(SettingsField::in(ELEMENT, 1, "Y"), y);
    saver.item(SettingsField::in(ELEMENT, 0, "X"), x);
  }
  void load_xml(FileXML *file) {
    FieldXmlLoader loader(file, ELEMENT);
    loader.item(SettingsField::in(ELEMENT, 0, "X"), x, 0);
    loader.item(SettingsField::in(ELEMENT, 1, "Y"), y, 0);
  }
};

struct Outer {
  int a = 1;
  int b = 2;
  Inner *inner = new Inner;
  ~Outer() { delete inner; }
  template <class V>
  void walk(V &v) {
    v.item(SettingsField::in(ELEMENT, 2, "B"), b);
    v.part(SettingsField::in(ELEMENT, 1, nullptr), inner);
    v.item(SettingsField::in(ELEMENT, 0, "A"), a);
  }
};

TEST(FieldXmlWalkers, NestedWalkersKeepTheirOwnValues) {
  Outer outer;
  FileXML file;
  {
    FieldXmlSaver saver(&file, ELEMENT);
    outer.walk(saver);
  }
  std::vector<std::string> names;
  for (int i = 0; i < file.tag.property_count; i++) names.push_back(file.tag.property_names[i]);
  EXPECT_EQ(names, std::vector<std::string>({"A", "X", "Y", "B"}));

  Outer loaded;
  loaded.a = loaded.b = loaded.inner->x = loaded.inner->y = -1;
  {
    FieldXmlLoader loader(&file, ELEMENT);
    loaded.walk(loader);
  }
  EXPECT_EQ(loaded.a, 1);
  EXPECT_EQ(loaded.b, 2);
  EXPECT_EQ(loaded.inner->x, 5);
  EXPECT_EQ(loaded.inner->y, 6);
}

}  // namespace
