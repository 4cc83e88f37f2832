// The element walkers over a field list: the saver writes attributes in
// slot order and in list order within a slot, however the list names
// them, walkers nested in one another (a part saved or read while its
// owner is) keep their own pending values, and a list replayed from its
// plan gives what a walk of the whole list gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/gxhash.h"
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

// A list of every kind of field in two elements, named out of slot order,
// with the flags that change how a field is read or written.
struct Sample {
  int a = 1;
  int64_t big = 2;
  float f = 0.5f;
  double d = 1.25;
  int kept = 3;
  int unset = 0;
  int code = 1;
  char name[16] = "n";
  char note[8] = "";
  int row[4] = {1, 2, 3, 4};
  int other = 9;
};

const char *const code_names[] = {"zero", "one", "two"};
const FieldCode sample_code = {
    [](char *text, int value) { strcpy(text, value >= 0 && value < 3 ? code_names[value] : "?"); },
    [](const char *text, int default_value) {
      for (int i = 0; i < 3; i++)
        if (!strcmp(text, code_names[i])) return i;
      return default_value;
    }};

// Elements E and F hold fields, NONE none.
const int E = 1, F = 2, NONE = 5;

template <class V>
void sample_fields(Sample *s, V &v) {
  v.item(SettingsField("A").xml(E, 2), s->a, 10);
  v.coded(SettingsField("CODE").xml(F, 0, "KIND").reset(), s->code, 2, sample_code);
  v.item(SettingsField::in(E, 0, "BIG").reset(), s->big, 0);
  v.item(SettingsField("F").xml(E, 2).loaded(field_finite), s->f, 1.0f);
  v.item(SettingsField("D").xml(F, 1), s->d);
  v.item(SettingsField::in(E, 1, "KEPT"), s->kept);
  v.item(SettingsField::in(E, 1, "UNSET").only_unset().reset(), s->unset, 5);
  v.item(SettingsField("NAME").xml(F, 3).reset().unless_empty(), s->name, "dflt");
  v.item(SettingsField("NOTE").xml(E, 0).keep(), s->note);
  v.list(SettingsField("ROW").xml(F, 2), s->row, 3);
  v.item(SettingsField("OTHER"), s->other, 9);
  v.item(SettingsField::copied(), s->other);
}

// The fields of ELEMENT (or the keys) for V, replayed from the list's plan.
template <class V>
void planned(Sample *s, V &v, int element, int slot_order) {
  using Plan = FieldPlan<Sample, V>;
  auto *fields =
      planned_fields<V>(s, [](auto *object, auto &walker) { sample_fields(object, walker); },
                        element, slot_order, {Plan::KEYS, E, F, NONE});
  ASSERT_NE(fields, nullptr);
  Plan::replay(*fields, s, v);
}

std::string describe(const Sample &s) {
  char text[512];
  snprintf(text, sizeof(text),
           "a=%d big=%lld f=%.9g d=%.17g kept=%d unset=%d code=%d name=%s "
           "note=%s row=%d,%d,%d,%d other=%d",
           s.a, (long long)s.big, s.f, s.d, s.kept, s.unset, s.code, s.name, s.note, s.row[0],
           s.row[1], s.row[2], s.row[3], s.other);
  return text;
}

std::string tag_text(FileXML &file) {
  std::string text;
  for (int i = 0; i < file.tag.property_count; i++)
    text += std::string(file.tag.property_names[i]) + "=" + file.tag.property_values[i] + " ";
  return text;
}

std::vector<Sample> sample_states() {
  std::vector<Sample> states(3);
  Sample &changed = states[1];
  changed.a = -5;
  changed.big = INT64_MIN;
  changed.f = -2.5f;
  changed.d = 1e300;
  changed.unset = 7;
  changed.code = 0;
  strcpy(changed.name, "");
  strcpy(changed.note, "a<b&\"");
  Sample &odd = states[2];
  odd.code = 17;
  odd.row[0] = INT32_MIN;
  strcpy(odd.name, "fifteen chars!!");
  return states;
}

TEST(FieldPlan, SavesAsAWalkOfTheWholeList) {
  for (Sample &state : sample_states()) {
    for (int element : {E, F, NONE}) {
      FileXML walked, replayed;
      Sample a = state, b = state;
      {
        FieldXmlSaver saver(&walked, element);
        sample_fields(&a, saver);
      }
      {
        FieldXmlSaver saver(&replayed, element);
        saver.in_slot_order();
        planned(&b, saver, element, 1);
      }
      EXPECT_EQ(tag_text(walked), tag_text(replayed)) << element << " " << describe(state);
    }
    std::string walked, replayed;
    Sample a = state, b = state;
    FieldLineSaver walker(walked, "P_"), replayer(replayed, "P_");
    sample_fields(&a, walker);
    planned(&b, replayer, FieldPlan<Sample, FieldLineSaver>::KEYS, 0);
    EXPECT_EQ(walked, replayed);
  }
}

// Tags with the attributes in any order, repeated (the first counts),
// missing, in another case, escaped or not numbers at all.
TEST(FieldPlan, LoadsAsAWalkOfTheWholeList) {
  const char *tags[] = {
      "<T>",
      "<T BIG=\"-9\" KEPT=\"4\" UNSET=\"6\" A=\"8\" F=\"1.5\" NOTE=\"x\">",
      "<T NOTE=\"&#060;y&#062;\" F=\"nan\" A=\"8\" A=\"9\" big=\"12345678901234567890\">",
      "<T a=\"1e3\" KEPT=\"\" UNSET=\"x\" F=\"-inf\" BIG=\"&#045;3\" NOTE=\"toolongnote\">",
      "<T KIND=\"two\" D=\"2.5\" ROW=\"7,8\" NAME=\"nm\">",
      "<T NAME=\"\" ROW=\"\" KIND=\"none\" D=\"x\" kind=\"zero\">",
      "<T ROW=\"1,2,3,4,5\" NAME=\"a name much longer than the member\" KIND=\"one\" KIND=\"two\">",
  };
  for (const Sample &state : sample_states()) {
    for (const char *tag : tags) {
      for (int element : {E, F}) {
        FileXML file;
        file.read_from_string(tag);
        ASSERT_EQ(file.read_tag(), 0) << tag;
        Sample walked = state, replayed = state;
        {
          FieldXmlLoader loader(&file, element);
          sample_fields(&walked, loader);
        }
        {
          FieldXmlLoader loader(&file, element);
          planned(&replayed, loader, element, 0);
        }
        EXPECT_EQ(describe(walked), describe(replayed)) << tag << " " << element;
      }
    }
    const char *texts[] = {"", "A 4\nCODE 2\nF 0.25\nD -1\nNAME x\nNOTE y\nROW 5,6,7\nOTHER 1\n",
                           "OTHER 3\nNOTE\nA 1\nA 2\nP_A 9\n",
                           "A x\nF \nCODE 99999999999\nROW ,,\n"};
    for (const char *text : texts) {
      for (const char *prefix : {"", "P_"}) {
        std::string prefixed;
        for (const char *at = text; *at;) {
          const char *end = strchr(at, '\n');
          prefixed += prefix + std::string(at, end + 1);
          at = end + 1;
        }
        Sample walked = state, replayed = state;
        DefaultsLines lines;
        lines.load(prefixed.c_str());
        FieldTableLoader<DefaultsLines> walker(&lines, prefix);
        sample_fields(&walked, walker);
        lines.load(prefixed.c_str());
        FieldTableLoader<DefaultsLines> replayer(&lines, prefix);
        planned(&replayed, replayer, FieldPlan<Sample, FieldTableLoader<DefaultsLines>>::KEYS, 0);
        EXPECT_EQ(describe(walked), describe(replayed)) << prefixed;
      }
    }
  }
}

// A list with a part of its own is walked as it is: it has no plan.
TEST(FieldPlan, ListsWithPartsAreNotReplayed) {
  Outer outer;
  auto *fields = planned_fields<FieldXmlSaver>(
      &outer, [](auto *object, auto &walker) { object->walk(walker); }, ELEMENT, 1, {ELEMENT});
  EXPECT_EQ(fields, nullptr);
}

}  // namespace
