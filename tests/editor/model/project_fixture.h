// A small project for the automation and edit tests: a session at 10
// frames per second with the cursor on frames, a local session, an asset
// list, and tracks whose units are frames of that rate.
#ifndef VZ_TESTS_EDITOR_MODEL_PROJECT_FIXTURE_H
#define VZ_TESTS_EDITOR_MODEL_PROJECT_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "base/gxhash.h"
#include "base/units.h"
#include "editor/model/aedits.h"
#include "editor/model/assets.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"
#include "editor/model/vedits.h"

namespace vztest {

// Units are frames at the session's frame rate.
class FrameTrack : public Track {
 public:
  FrameTrack(EDL *edl, int type) : Track(edl, nullptr) {
    data_type = type;
    if (type == TRACK_VIDEO) {
      edits = new VEdits(edl, this);
      automation = new VAutomation(edl, this);
    } else {
      edits = new AEdits(edl, this);
      automation = new AAutomation(edl, this);
    }
    automation->create_objects();
  }
  int64_t to_units(double position, int round) override {
    double units = position * edl->session->frame_rate;
    return round ? Units::round(units) : Units::to_int64(units);
  }
  double to_doubleunits(double position) override { return position * edl->session->frame_rate; }
  double from_units(int64_t position) override {
    return (double)position / edl->session->frame_rate;
  }
};

class Project {
 public:
  Project() : edl(nullptr) {
    edl.session = new EDLSession(&edl);
    GX_Hash empty;
    edl.session->load_defaults(&empty);
    edl.session->frame_rate = 10;
    edl.session->sample_rate = 48000;
    edl.session->cursor_on_frames = 1;
    edl.local_session = new LocalSession(&edl);
    edl.assets = new Assets(&edl);
  }
  ~Project() {
    delete edl.assets;
    delete edl.local_session;
    delete edl.session;
  }
  Project(const Project &) = delete;
  Project &operator=(const Project &) = delete;

  EDL edl;
};

// Reads the first tag of TEXT into a fresh reader positioned after it.
inline void open_xml(FileXML &xml, const std::string &text) {
  xml.read_from_string(text.c_str());
  ASSERT_EQ(xml.read_tag(), 0);
}

// What has been written so far.
inline std::string xml_text(FileXML &xml) {
  return std::string(xml.buffer ? xml.buffer : "", xml.buffer ? xml.position : 0);
}

}  // namespace vztest

#endif
