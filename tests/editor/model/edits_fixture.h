// A video track at 10 frames per second whose edits are described and
// compared as short texts: "A0+100@0" is 100 frames of asset A from source
// frame 0 placed at frame 0, "S+50@100" 50 frames of silence.
#ifndef VZ_TESTS_EDITOR_MODEL_EDITS_FIXTURE_H
#define VZ_TESTS_EDITOR_MODEL_EDITS_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/model/asset.h"
#include "editor/model/transition.h"
#include "tests/editor/model/edl_check.h"
#include "tests/editor/model/project_fixture.h"

namespace vztest {

struct Piece {
  char asset;  // 'A', 'B', ... or 'S' for silence
  int64_t startsource;
  int64_t length;
};

class EditList : public testing::Test {
 protected:
  EditList() : track(&project.edl, TRACK_VIDEO), edits(track.edits) {
    for (char name : std::string("ABC")) {
      std::string path = std::string("/media/") + name + ".mov";
      Asset *asset = project.edl.assets->update(path.c_str());
      asset->video_data = 1;
      asset->layers = 1;
      asset->frame_rate = 10;
      asset->video_length = 1000;
    }
  }

  Asset *asset(char name) {
    std::string path = std::string("/media/") + name + ".mov";
    return project.edl.assets->get_asset(path.c_str());
  }
  char name_of(Asset *a) {
    if (!a) return 'S';
    return a->path[strlen(a->path) - 5];
  }

  // Replaces the edits by PIECES laid end to end, then the closing silence.
  void build(const std::vector<Piece> &pieces) {
    while (edits->last) delete edits->last;
    int64_t position = 0;
    for (auto &p : pieces) {
      Edit *e = edits->append_new_edit();
      e->asset = p.asset == 'S' ? nullptr : asset(p.asset);
      e->startsource = p.startsource;
      e->length = p.length;
      e->startproject = position;
      position += p.length;
    }
    Edit *closing = edits->append_new_edit();
    closing->startproject = position;
    closing->length = EDITS_CLOSING_LENGTH;
  }

  // Every edit but a closing silence of the standard length.
  std::string state() {
    std::string text;
    for (Edit *e = edits->first; e; e = e->next) {
      if (!e->next && !e->asset && e->length == EDITS_CLOSING_LENGTH) break;
      if (!text.empty()) text += " ";
      text += name_of(e->asset);
      if (e->asset) text += std::to_string(e->startsource);
      text += "+" + std::to_string(e->length) + "@" + std::to_string(e->startproject);
      if (e->transition) text += "T" + std::to_string(e->transition->length);
    }
    return text;
  }

  // The form every edit list returns to: sorted, gap-free from 0, no empty
  // edit but the last, no neighbours that could merge, closing silence; and
  // the track as every project's tracks are.
  ::testing::AssertionResult canonical() {
    if (!edits->first) return ::testing::AssertionFailure() << "no edits";
    if (edits->first->startproject != 0)
      return ::testing::AssertionFailure() << "does not start at 0: " << state();
    for (Edit *e = edits->first; e; e = e->next) {
      if (e->owner != edits || e->edits != edits)
        return ::testing::AssertionFailure() << "edit not owned by the list";
      if (e->next) {
        if (e->next->previous != e) return ::testing::AssertionFailure() << "broken links";
        if (e->next->startproject != e->startproject + e->length)
          return ::testing::AssertionFailure() << "gap or overlap: " << state();
        if (e->length <= 0) return ::testing::AssertionFailure() << "empty edit: " << state();
        Edit *n = e->next;
        bool mergeable = (!e->asset && !n->asset) ||
                         (e->asset == n->asset && n->startsource == e->startsource + e->length &&
                          e->channel == n->channel);
        if (mergeable) return ::testing::AssertionFailure() << "mergeable pair: " << state();
      } else if (e->asset || e->length != EDITS_CLOSING_LENGTH) {
        return ::testing::AssertionFailure() << "not closed by silence: " << state();
      }
      if (e->transition && e->transition->edit != e)
        return ::testing::AssertionFailure() << "transition points elsewhere";
    }
    if (edits->last->next || edits->first->previous)
      return ::testing::AssertionFailure() << "open ends";
    return track_consistent(&track);
  }

  Project project;
  FrameTrack track;
  Edits *edits;
};

}  // namespace vztest

#endif
