// The edit list: splitting, inserting, clearing, shifting and optimising
// keep it canonical and keep every unit of material where it belongs; its
// XML form round-trips.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/model/floatautos.h"
#include "tests/editor/model/edits_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::EditList;
using vztest::Piece;
using vztest::Project;

// A track starts with one silence of the closing length, first and last at once, so lookups and
// splits on a new track already have an edit to work on.
TEST_F(EditList, NewListsAreOneSilence) {
  for (int type : {TRACK_AUDIO, TRACK_VIDEO}) {
    vztest::FrameTrack fresh(&project.edl, type);
    Edit *only = fresh.edits->first;
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only, fresh.edits->last);
    EXPECT_EQ(only->startproject, 0);
    EXPECT_EQ(only->length, EDITS_CLOSING_LENGTH);
    EXPECT_TRUE(only->silence());
    EXPECT_EQ(only->edits, fresh.edits);
    EXPECT_EQ(only->track, &fresh);
    // The class of the edit follows the type of the track. It matters for source lengths, which an
    // AEdit counts in samples and a VEdit in frames.
    if (type == TRACK_AUDIO)
      EXPECT_NE(dynamic_cast<AEdit *>(only), nullptr);
    else
      EXPECT_NE(dynamic_cast<VEdit *>(only), nullptr);
    EXPECT_EQ(fresh.edits->length(), EDITS_CLOSING_LENGTH);
  }
}

// The edits cover 0-100, 100-150 and 150-200, followed by the closing silence. Forward, an edit
// owns its start but not its end; in reverse it owns its end but not its start. So position 100 is
// the silence going forward and A going back, and position 0 has no edit in reverse. A direction
// that is neither finds nothing.
TEST_F(EditList, Lookups) {
  build({{'A', 0, 100}, {'S', 0, 50}, {'B', 10, 50}});
  struct Case {
    int64_t position;
    int direction;
    char edit;      // what editof finds, '-' for none
    // This lookup takes no direction and passes over silence, so it still finds A where editof has
    // no answer.
    char playable;  // what get_playable_edit finds
  } cases[] = {
      {0, PLAY_FORWARD, 'A', 'A'},    {99, PLAY_FORWARD, 'A', 'A'},
      {100, PLAY_FORWARD, 'S', '-'},  {100, PLAY_REVERSE, 'A', '-'},
      {0, PLAY_REVERSE, '-', 'A'},    {160, PLAY_FORWARD, 'B', 'B'},
      {5000, PLAY_FORWARD, 'S', '-'}, {10, 2, '-', 'A'},
  };
  for (auto &c : cases) {
    Edit *e = edits->editof(c.position, c.direction, 0);
    EXPECT_EQ(e ? name_of(e->asset) : '-', c.edit) << c.position << " " << c.direction;
    Edit *p = edits->get_playable_edit(c.position, 0);
    EXPECT_EQ(p ? name_of(p->asset) : '-', c.playable) << c.position;
  }
  // With the nudge in use, position 60 is looked up as 160, which lies in B; without it, 60 lies
  // in A.
  track.nudge = 100;
  EXPECT_EQ(name_of(edits->editof(60, PLAY_FORWARD, 1)->asset), 'B');
  EXPECT_EQ(name_of(edits->editof(60, PLAY_FORWARD, 0)->asset), 'A');
}

TEST_F(EditList, SplitAtAnEditStartChangesNothing) {
  build({{'A', 0, 100}, {'B', 0, 100}});
  // The last edit is the closing silence, so the one before it is B.
  edits->last->previous->insert_transition("Dissolve");
  EXPECT_EQ(edits->last->previous->transition->length, 10) << "one second of frames";
  std::string before = state();
  // The edit returned starts at 100 with its full length and its transition, so callers can split
  // at a boundary without testing for one first.
  Edit *split = edits->split_edit(100);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->startproject, 100);
  EXPECT_EQ(split->length, 100);
  ASSERT_NE(split->transition, nullptr);
  edits->optimize();
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(canonical());
}

// The transition plays at the start of the edit, so it stays with the part that keeps that start.
// Its 30 frames no longer fit into a part of 20 and are cut to 20; merging the parts again does
// not bring the other 10 back.
TEST_F(EditList, SplitInsideAnEditMovesTheTransitionToTheFirstPart) {
  build({{'A', 0, 100}});
  edits->first->insert_transition("Dissolve");
  edits->first->transition->length = 30;
  Edit *second = edits->split_edit(20);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(state(), "A0+20@0T20 A20+80@20");
  EXPECT_EQ(second->transition, nullptr);
  edits->optimize();
  EXPECT_EQ(state(), "A0+100@0T20") << "continuous pieces merge again";
}

TEST_F(EditList, SplitFailsOutsideCanonicalForm) {
  build({{'A', 0, 100}});
  for (Edit *e = edits->first; e; e = e->next) e->startproject += 10;  // a hole at 0-10
  // A failed split prints an error and a dump of the list. The output is captured so that its
  // beginning can be compared.
  testing::internal::CaptureStdout();
  EXPECT_EQ(edits->split_edit(5), nullptr);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(
      printed.find("ERROR!\nTrying to insert edit at position, but failed: 5\nDump is here:\n"),
      0u);
  // After the failed split the list can still be repaired: the hole at 0-10 becomes a silence of
  // 10 frames.
  edits->optimize();
  EXPECT_TRUE(canonical());
  EXPECT_EQ(state(), "S+10@0 A0+100@10");
}

// Deleting an edit takes it out of the list, so these loops end with an empty one. A split then
// has to make the edits it needs: at 0 an empty edit, and at 40 a silence of 40 frames with an
// empty edit behind it for the caller to fill.
TEST_F(EditList, SplitBeyondTheEndAppendsSilence) {
  while (edits->last) delete edits->last;
  Edit *at_zero = edits->split_edit(0);
  ASSERT_NE(at_zero, nullptr);
  EXPECT_EQ(at_zero->length, 0);
  while (edits->last) delete edits->last;
  Edit *far = edits->split_edit(40);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->startproject, 40);
  EXPECT_EQ(far->length, 0);
  EXPECT_EQ(edits->first->length, 40);
  EXPECT_TRUE(edits->first->silence());
  edits->optimize();
  EXPECT_TRUE(canonical());
}

// Clearing removes the range and closes the gap. For 20-30, A is left as source 0-20 and 30-100;
// the two stay separate because the source jumps, and B and C move 10 frames earlier. A range that
// runs into the closing silence still leaves a canonical list.
TEST_F(EditList, ClearRanges) {
  struct Case {
    const char *what;
    int64_t start, end;
    const char *expected;
  } cases[] = {
      {"nothing", 50, 50, "A0+100@0 B0+100@100 C0+100@200"},
      {"inside one edit", 20, 30, "A0+20@0 A30+70@20 B0+100@90 C0+100@190"},
      {"across edits", 50, 250, "A0+50@0 C50+50@50"},
      {"a whole edit", 100, 200, "A0+100@0 C0+100@100"},
      {"from the start", 0, 150, "B50+50@0 C0+100@50"},
      {"past the material", 250, 5000, "A0+100@0 B0+100@100 C0+50@200"},
  };
  for (auto &c : cases) {
    build({{'A', 0, 100}, {'B', 0, 100}, {'C', 0, 100}});
    // No optimize follows here: clear has to leave the list canonical by itself.
    edits->clear(c.start, c.end);
    EXPECT_EQ(state(), c.expected) << c.what;
    EXPECT_TRUE(canonical()) << c.what;
  }
}

TEST_F(EditList, OptimizeFillsGapsAndMerges) {
  build({{'A', 0, 100}});
  // B is placed by hand at 150 while A ends at 100, which leaves a hole of 50 frames for optimize
  // to fill.
  Edit *b = edits->insert_edit_after(edits->first);
  b->asset = asset('B');
  b->startproject = 150;
  b->length = 50;
  delete edits->last;  // no closing silence
  edits->optimize();
  EXPECT_EQ(state(), "A0+100@0 S+50@100 B0+50@150");
  EXPECT_TRUE(canonical());

  // The first two A pieces join because 0 + 40 is where the second begins, and the silences of 10
  // and 20 add up to 30. The last A begins at source 200 and stays separate.
  build({{'A', 0, 40}, {'A', 40, 60}, {'S', 0, 10}, {'S', 0, 20}, {'A', 200, 10}});
  edits->optimize();
  EXPECT_EQ(state(), "A0+100@0 S+30@100 A200+10@130");

  // Pieces of one file that do not continue, or use another channel, stay.
  build({{'A', 0, 40}, {'A', 41, 60}, {'A', 101, 5}});
  // The third piece does continue the second, as 41 + 60 = 101, so the channel alone keeps them
  // apart.
  edits->last->previous->channel = 1;
  edits->optimize();
  EXPECT_EQ(state(), "A0+40@0 A41+60@40 A101+5@100");

  // Out of order edits are sorted; equal starts keep their order.
  build({{'B', 0, 10}, {'C', 0, 10}});
  edits->first->startproject = 10;
  edits->first->next->startproject = 0;
  edits->optimize();
  EXPECT_EQ(state(), "C0+10@0 B0+10@10");
}

// A long run of pieces that continue each other, with empty edits between
// them, is one edit after one optimisation, as a project split at every
// frame loads, and the silences after it are the closing silence.
TEST_F(EditList, LongRunsMergeInOnePass) {
  // Piece i starts at source 10 * i, where the one before it ended, so the 3000 pieces of 10
  // frames make one edit of 30000. The empty edits between them alternate between B and silence;
  // neither may stop the merge, so the comparison has to be with the last edit that has a length.
  std::vector<Piece> pieces;
  for (int i = 0; i < 3000; i++) {
    pieces.push_back({'A', 10 * i, 10});
    pieces.push_back({i % 2 ? 'B' : 'S', 0, 0});
  }
  pieces.push_back({'S', 0, 5});
  pieces.push_back({'S', 0, 7});
  build(pieces);
  edits->optimize();
  // The silences after it join the closing one.
  EXPECT_EQ(state(), "A0+30000@0");
  EXPECT_TRUE(canonical());
}

// An empty edit goes, but its transition passes to the next edit if that has none. Dissolve moves
// from the empty A to B. Wipe on the empty C is dropped, because the edit after it already has
// Kept.
TEST_F(EditList, EmptyEditHandsItsTransitionOn) {
  build({{'A', 0, 0}, {'B', 0, 50}, {'C', 0, 0}, {'A', 500, 50}});
  edits->first->insert_transition("Dissolve");
  // Held so the test can see that the transition itself is moved, not replaced by a new one, and
  // that its pointer back to the edit follows.
  Transition *moving = edits->first->transition;
  Edit *c = edits->first->next->next;
  c->insert_transition("Wipe");
  c->next->insert_transition("Kept");
  edits->optimize();
  EXPECT_EQ(state(), "B0+50@0T10 A500+50@50T10");
  EXPECT_EQ(edits->first->transition, moving);
  EXPECT_EQ(moving->edit, edits->first);
  EXPECT_STREQ(edits->first->next->transition->title, "Kept");
  EXPECT_TRUE(canonical());
}

TEST_F(EditList, PasteSilenceAndInsert) {
  build({{'A', 0, 100}, {'S', 0, 20}, {'B', 0, 100}});
  Edit *silence = edits->first->next;
  // The range starts inside the silence at 100-120, so that silence grows by 20 frames and B moves
  // from 120 to 140.
  edits->paste_silence(110, 130);
  EXPECT_EQ(state(), "A0+100@0 S+40@100 B0+100@140");
  EXPECT_EQ(edits->first->next, silence) << "grown, not split";
  // Here the range starts inside A, which is split: its second half keeps source 50 and starts 10
  // frames later, at 60.
  edits->paste_silence(50, 60);
  EXPECT_EQ(state(), "A0+50@0 S+10@50 A50+50@60 S+40@110 B0+100@150");
  EXPECT_TRUE(canonical());

  build({{'A', 0, 100}});
  Asset *b = asset('B');
  b->layers = 3;
  // The arguments are length 30, position 40 and track 5. The channel wraps around the layers of
  // the file: 5 modulo 3 is 2.
  edits->insert_asset(b, 30, 40, 5);
  EXPECT_EQ(state(), "A0+40@0 B0+30@40 A40+60@70");
  EXPECT_EQ(edits->first->next->channel, 2) << "track 5 of a three-layer file";
  Asset *c = asset('C');
  c->audio_data = 1;
  c->channels = 4;
  // For audio the channel wraps around the channels of the file: 6 modulo 4 is 2. The material
  // ends at 130, so inserting at 500 needs 370 frames of silence in between.
  edits->insert_asset(c, 10, 500, 6);
  edits->optimize();
  EXPECT_EQ(state(), "A0+40@0 B0+30@40 A40+60@70 S+370@130 C0+10@500");
  EXPECT_EQ(edits->last->previous->channel, 2);

  // The new edit has no asset and so counts as silence; what follows moves 5 frames later.
  Edit *made = edits->create_and_insert_edit(0, 5);
  EXPECT_EQ(made->startproject, 0);
  EXPECT_EQ(made->length, 5);
  edits->optimize();
  EXPECT_EQ(state(), "S+5@0 A0+40@5 B0+30@45 A40+60@75 S+370@135 C0+10@505");
}

TEST_F(EditList, ShiftMovesTheRest) {
  build({{'A', 0, 100}, {'B', 0, 100}});
  // Splits A at 50 and moves its second half and B by 25. The edit returned is that second half,
  // already at its new start of 75.
  Edit *split = edits->shift(50, 25);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->startproject, 75);
  edits->optimize();
  EXPECT_EQ(state(), "A0+50@0 S+25@50 A50+50@75 B0+100@125");
  EXPECT_TRUE(canonical());
}

// A model of the track: what each unit shows. Every operation is done on
// both, and the list must stay canonical and show the same material.
struct Unit {
  char asset;
  int64_t source;
  // Two units of silence are equal whatever their source, since startsource means nothing where
  // there is no asset.
  bool operator==(const Unit &o) const {
    return asset == o.asset && (asset == 'S' || source == o.source);
  }
};

TEST_F(EditList, RandomOperationsKeepMaterialAndForm) {
  std::mt19937 random(20261227);
  for (int run = 0; run < 50; run++) {
    build({});
    std::vector<Unit> model;
    // The list goes on as silence after its material, while the model simply stops. Before an
    // insert past the end, the model needs that silence written out.
    auto pad = [&](int64_t to) {
      while ((int64_t)model.size() < to) model.push_back({'S', 0});
    };
    for (int step = 0; step < 40; step++) {
      int64_t size = (int64_t)model.size();
      // May lie up to 29 units past the end of the material, to reach the closing silence as well.
      int64_t a = random() % (size + 30);
      int64_t b = a + 1 + random() % 40;
      std::string what;
      switch (random() % 7) {
        case 0: {  // insert material
          char name = "ABC"[random() % 3];
          int64_t length = 1 + random() % 30;
          what = std::string("insert ") + name + " " + std::to_string(length) + " at " +
                 std::to_string(a);
          edits->insert_asset(asset(name), length, a, 0);
          pad(a);
          std::vector<Unit> piece;
          for (int64_t i = 0; i < length; i++) piece.push_back({name, i});
          model.insert(model.begin() + a, piece.begin(), piece.end());
          break;
        }
        case 1:
          what = "clear " + std::to_string(a) + "-" + std::to_string(b);
          edits->clear(a, b);
          // Past the end there is only silence, and removing it shows no difference, so the model
          // changes only when a is inside it, and the end is held to its size.
          if (a < size) model.erase(model.begin() + a, model.begin() + std::min(b, size));
          break;
        case 2:
          what = "silence " + std::to_string(a) + "-" + std::to_string(b);
          edits->paste_silence(a, b);
          // The new silence shows only if material follows it; added past the end it is just more
          // of the same.
          if (a < size) model.insert(model.begin() + a, b - a, Unit{'S', 0});
          break;
        case 3:
          what = "shift " + std::to_string(a) + " by " + std::to_string(b - a);
          edits->shift(a, b - a);
          if (a < size) model.insert(model.begin() + a, b - a, Unit{'S', 0});
          break;
        case 4:
          what = "split " + std::to_string(a);
          // The model is left alone: a split must not change what is shown.
          edits->split_edit(a);
          break;
        case 5: {  // copy a range through XML and paste it elsewhere
          int64_t from = random() % (size + 10), to = from + 1 + random() % 40;
          what = "paste " + std::to_string(from) + "-" + std::to_string(to) + " at " +
                 std::to_string(a);
          FileXML xml;
          edits->copy(from, to, &xml, nullptr);
          vztest::FrameTrack clip(&project.edl, TRACK_VIDEO);
          FileXML in;
          in.read_from_string(vztest::xml_text(xml).c_str());
          // Steps over the opening tag of the list, so that load starts at the edits.
          in.read_tag();
          clip.edits->load(&in, 0);
          // The length of the range in seconds: 30 frames make 3.0.
          project.edl.local_session->clipboard_length = (to - from) / 10.0;
          edits->insert_edits(clip.edits, a);
          std::vector<Unit> piece;
          // The range can reach past the material, where copy picks up silence. The units are
          // taken before the insert, which would move them.
          for (int64_t i = from; i < to; i++) piece.push_back(i < size ? model[i] : Unit{'S', 0});
          pad(a);
          model.insert(model.begin() + a, piece.begin(), piece.end());
          break;
        }
        default:
          what = "optimize";
          break;
      }
      // Some operations leave empty or unmerged edits behind, so the form is checked after
      // tidying.
      edits->optimize();
      ASSERT_TRUE(canonical()) << "run " << run << " step " << step << ": " << what;
      // Goes 5 units past the model to see that closing silence follows the material.
      for (int64_t position = 0; position < (int64_t)model.size() + 5; position++) {
        Edit *e = edits->editof(position, PLAY_FORWARD, 0);
        ASSERT_NE(e, nullptr) << position;
        // The source frame shown is the start of the source plus the distance into the edit: in
        // A50+50@60, position 70 shows source frame 60.
        Unit shown{name_of(e->asset), e->startsource + position - e->startproject};
        Unit wanted = position < (int64_t)model.size() ? model[position] : Unit{'S', 0};
        ASSERT_TRUE(shown == wanted) << "run " << run << " step " << step << " (" << what
                                     << ") unit " << position << ": " << state();
      }
    }
  }
}

TEST_F(EditList, XmlRoundTripWithPathsAndTransitions) {
  vztest::TempDir dir;
  std::string project_path = dir.file("project.xml");
  std::string near = dir.file("N.mov");
  // This file lies in the project's directory, so it is saved under its bare name; the ones in
  // /media keep their full path.
  Asset *local = project.edl.assets->update(near.c_str());
  build({{'A', 5, 100}, {'S', 0, 10}, {'B', 0, 40}});
  Edit *third = edits->first->next->next;
  third->asset = local;
  third->channel = 2;
  // Holds characters with a meaning in XML, to see that saving escapes them and loading restores
  // them.
  snprintf(third->user_title, EDIT_TITLE_SIZE, "Take <2> & \"best\"");
  third->insert_transition("Dissolve");
  third->transition->length = 7;
  third->transition->on = 0;

  FileXML xml;
  edits->save(&xml, project_path.c_str());
  std::string text = vztest::xml_text(xml);
  EXPECT_NE(text.find("<FILE SRC=\"N.mov\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<FILE SRC=\"/media/A.mov\">"), std::string::npos) << text;
  // Positions are not saved. Loading adds up the lengths, so the order and the lengths of the
  // edits must be right.
  EXPECT_EQ(text.find("STARTPROJECT"), std::string::npos);
  EXPECT_NE(text.find("<TRANSITION TITLE=\"Dissolve\" LENGTH=\"7\"><KEYFRAME POSITION=\"0\">"
                      "</KEYFRAME>\n<KEYFRAME POSITION=\"0\"></KEYFRAME>\n</TRANSITION>"),
            std::string::npos)
      << text;
  // The text has to go through a real file: relative names are resolved against the directory it
  // was read from.
  ASSERT_TRUE(vztest::write_file(project_path, text));

  vztest::FrameTrack other(&project.edl, TRACK_VIDEO);
  FileXML in;
  ASSERT_EQ(in.read_from_file(project_path.c_str()), 0);
  ASSERT_EQ(in.read_tag(), 0);
  ASSERT_TRUE(in.tag.title_is("EDITS"));
  other.edits->load(&in, 0);
  Edits *saved = edits;
  // state and canonical look at the fixture's own list pointer, so it is turned to the loaded list
  // for a while and put back at the end.
  edits = other.edits;
  EXPECT_EQ(state(), "A5+100@0 S+10@100 N0+40@110T7");
  EXPECT_TRUE(canonical());
  Edit *loaded = other.edits->first->next->next;
  EXPECT_EQ(loaded->asset, local) << "the bare name is joined to the project's directory";
  EXPECT_EQ(loaded->channel, 2);
  EXPECT_STREQ(loaded->user_title, third->user_title);
  EXPECT_EQ(loaded->transition->on, 0);
  // The material is 100 + 10 + 40 = 150 frames, and the saved closing silence is counted as well.
  EXPECT_EQ(other.edits->loaded_length, 150 + EDITS_CLOSING_LENGTH);
  edits = saved;
}

TEST_F(EditList, CopiedRangeIsClippedAndTouchingEditsVanish) {
  build({{'A', 0, 100}, {'B', 0, 100}, {'C', 0, 100}});
  FileXML xml;
  // The range begins where A ends, so A is written with length 0 and source 100. B gives its first
  // 50 frames, and C, which starts at 200, is left out. Loading then drops the empty edit.
  edits->copy(100, 150, &xml, nullptr);
  std::string text = vztest::xml_text(xml);
  EXPECT_NE(text.find("<EDIT STARTSOURCE=\"100\" CHANNEL=\"0\" LENGTH=\"0\">"), std::string::npos)
      << "A only touches the range";
  EXPECT_NE(text.find("<EDIT STARTSOURCE=\"0\" CHANNEL=\"0\" LENGTH=\"50\">"), std::string::npos);
  EXPECT_EQ(text.find("C.mov"), std::string::npos);

  FileXML in;
  vztest::open_xml(in, text);
  vztest::FrameTrack other(&project.edl, TRACK_VIDEO);
  other.edits->load(&in, 0);
  edits = other.edits;
  EXPECT_EQ(state(), "B0+50@0");
  EXPECT_EQ(other.edits->loaded_length, 50);

  // A FILE naming no asset of the project, and SILENCE, give silence.
  FileXML odd;
  vztest::open_xml(odd,
                   "<EDITS><EDIT LENGTH=\"10\"><FILE SRC=\"/nowhere.mov\"></FILE></EDIT>"
                   "<EDIT LENGTH=\"5\"><FILE SRC=\"/media/B.mov\"></FILE><SILENCE></SILENCE></EDIT>"
                   "<EDIT LENGTH=\"3\" STARTSOURCE=\"9\"><FILE SRC=\"/media/C.mov\"></FILE></EDIT>"
                   "</EDITS>");
  // Loading replaces what the list held and merges the two silences of 10 and 5 into one of 15.
  // The SILENCE tag wins over the known file named before it.
  other.edits->load(&odd, 0);
  EXPECT_EQ(state(), "S+15@0 C9+3@15");
}

TEST_F(EditList, PasteOfAnotherList) {
  // A clipboard of 30 frames: 20 of B, then 10 of silence.
  Project clipboard_project;
  clipboard_project.edl.local_session->clipboard_length = 3.0;
  // The clipboard has a project of its own, and load turns a file unknown to its project into
  // silence, so B must be there first.
  clipboard_project.edl.assets->update("/media/B.mov");
  vztest::FrameTrack clip(&clipboard_project.edl, TRACK_VIDEO);
  FileXML xml;
  build({{'B', 7, 20}});
  // The list has 20 frames of material; the other 10 come from its closing silence and must
  // survive the paste as part of the clip.
  edits->copy(0, 30, &xml, nullptr);
  FileXML in;
  vztest::open_xml(in, vztest::xml_text(xml));
  clip.edits->load(&in, 0);
  EXPECT_EQ(clip.edits->loaded_length, 30);

  build({{'A', 0, 100}});
  edits->insert_edits(clip.edits, 50);
  edits->optimize();
  EXPECT_EQ(state(), "A0+50@0 B7+20@50 S+10@70 A50+50@80");
  EXPECT_TRUE(canonical());
}

// equivalent_output writes the position of the first difference and leaves the result alone when
// there is none, hence the -1 set before each call. A changed source in B is reported at 100,
// where B starts.
TEST_F(EditList, ResampleAndCompare) {
  build({{'A', 10, 100}, {'B', 0, 50}});
  edits->first->next->insert_transition("Dissolve");
  vztest::FrameTrack copy(&project.edl, TRACK_VIDEO);
  copy.edits->copy_from(edits);
  int64_t result = -1;
  edits->equivalent_output(copy.edits, &result);
  EXPECT_EQ(result, -1) << "a copy renders the same";

  copy.edits->first->next->startsource = 5;
  result = -1;
  edits->equivalent_output(copy.edits, &result);
  EXPECT_EQ(result, 100);

  // Places, lengths, source starts and transitions are all scaled by 25 / 10: source 10 becomes 25
  // and length 100 becomes 250. The closing silence is scaled too, so it no longer has its
  // standard length and is printed.
  edits->resample(10, 25);
  EXPECT_EQ(state(), "A25+250@0 B0+125@250T25 S+2500000000@375");
  EXPECT_EQ(edits->last->length, (int64_t)(EDITS_CLOSING_LENGTH * 2.5));
}

TEST_F(EditList, EditsOfNoLengthPlayNothingWhenListsAreCompared) {
  // A list as a first insert leaves it, with an empty edit in front, against
  // the same material cut at frame 100 and tidied.
  build({{'S', 0, 0}, {'A', 0, 250}});
  vztest::FrameTrack cut(&project.edl, TRACK_VIDEO);
  cut.edits->copy_from(edits);
  cut.edits->clear(100, 125);
  cut.edits->optimize();
  int64_t result = -1;
  // Both lists show source frames 0 to 99 first. At 100 one goes on while the other jumps to
  // source 125. The empty edit in front must not pass for a difference at 0, whichever list has
  // it.
  edits->equivalent_output(cut.edits, &result);
  EXPECT_EQ(result, 100);
  result = -1;
  cut.edits->equivalent_output(edits, &result);
  EXPECT_EQ(result, 100);

  vztest::FrameTrack same(&project.edl, TRACK_VIDEO);
  same.edits->copy_from(edits);
  same.edits->optimize();
  result = -1;
  edits->equivalent_output(same.edits, &result);
  EXPECT_EQ(result, -1) << "only an empty edit went";
}

TEST_F(EditList, SourceEnds) {
  Asset *b = asset('B');
  b->frame_rate = 25;
  b->video_length = 250;
  build({{'B', 0, 10}, {'S', 0, 5}});
  // 250 frames at 25 per second last 10 seconds. The argument is the answer for an edit whose
  // source has no known length, such as silence.
  EXPECT_EQ(edits->first->get_source_end(-7), 100) << "10 seconds at 10 frames per second";
  EXPECT_EQ(edits->first->next->get_source_end(-7), -7);
  b->frame_rate = 0;
  EXPECT_EQ(edits->first->get_source_end(-7), -7) << "a rate of 0 gives no length";

  // Audio is converted by sample rate: 48000 samples at 48000 are one second, which is 44100
  // samples in this project.
  vztest::FrameTrack audio(&project.edl, TRACK_AUDIO);
  project.edl.session->sample_rate = 44100;
  Asset *a = asset('A');
  a->audio_data = 1;
  a->sample_rate = 48000;
  a->audio_length = 48000;
  AEdit edit(&project.edl, audio.edits);
  edit.asset = a;
  EXPECT_EQ(edit.get_source_end(0), 44100);
}

}  // namespace

namespace {

using vztest::EditList;

// Lengths and sources from a file are never negative and never so large
// that sums over the list overflow.
TEST_F(EditList, HostileLengthsAreBounded) {
  FileXML in;
  vztest::open_xml(in,
                   "<EDITS><EDIT LENGTH=\"-40\" STARTSOURCE=\"-7\"><FILE SRC=\"/media/A.mov\">"
                   "</FILE></EDIT><EDIT LENGTH=\"9223372036854775807\"><FILE "
                   "SRC=\"/media/B.mov\"></FILE></EDIT><EDIT LENGTH=\"9223372036854775807\"><FILE "
                   "SRC=\"/media/C.mov\"></FILE></EDIT><EDIT LENGTH=\"10\"></EDIT></EDITS>");
  edits->load(&in, 0);
  // A's negative length counts as 0, so A vanishes. The two huge lengths are held to
  // 1099511627776, which is 2 to the power of 40, so B and C together reach just 2 to the power of
  // 41. The last edit names no file and joins the closing silence.
  EXPECT_EQ(state(), "B0+1099511627776@0 C0+1099511627776@1099511627776");
  EXPECT_TRUE(canonical());
}

}  // namespace

namespace {

using vztest::EditList;

// An empty edit that ends the material must not stay in front of the
// closing silence that optimize appends.
TEST_F(EditList, EmptyLastEditGoesWhenTheClosingSilenceComes) {
  build({{'A', 0, 50}, {'B', 0, 0}});
  delete edits->last;  // the closing silence
  // With the closing silence gone, the last edit is the empty B. Its transition has nowhere to go
  // until optimize appends a new closing silence.
  edits->last->insert_transition("Dissolve");
  edits->optimize();
  EXPECT_EQ(state(), "A0+50@0");
  ASSERT_NE(edits->last->transition, nullptr) << "handed on like any empty edit's";
  EXPECT_EQ(edits->last->transition->edit, edits->last);
  EXPECT_TRUE(canonical());

  FileXML in;
  vztest::open_xml(in,
                   "<EDITS><EDIT LENGTH=\"0\"><FILE SRC=\"/media/A.mov\"></FILE></EDIT></EDITS>");
  // A list holding nothing but an empty edit comes out as the closing silence alone.
  edits->load(&in, 0);
  EXPECT_EQ(state(), "");
  EXPECT_TRUE(canonical());
}

}  // namespace

namespace {

using vztest::EditList;

// At 40 pixels per second and 10 frames per second a frame is 4 pixels wide. The thumbnail is as
// high as the track, 30, and keeps the shape of the picture: 30 * 640 / 480 = 40 pixels, which
// covers 40 / 4 = 10 frames.
TEST_F(EditList, ThumbnailGeometry) {
  build({{'A', 0, 100}});
  Asset *a = asset('A');
  a->width = 640;
  a->height = 480;
  project.edl.local_session->zoom_sample = 1200;  // 40 pixels per second
  project.edl.local_session->zoom_track = 30;
  Edit *edit = edits->first;
  EXPECT_DOUBLE_EQ(edit->frame_w(), 4) << "a frame is a tenth of a second";
  EXPECT_EQ(edit->picon_h(), 30);
  EXPECT_EQ(edit->picon_w(), 40);
  EXPECT_EQ(edit->frames_per_picon(), 10);
  // The width divides by the height of the picture, so a height of 0 has to be caught first.
  a->height = 0;
  EXPECT_EQ(edit->picon_w(), 0) << "a file without a height has no thumbnail";
}

}  // namespace
