// A whole project as the program makes one: a top EDL with its own
// session (10 frames and 48 000 samples per second, two channels), asset
// list, local session and labels, and no tracks yet.
#ifndef VZ_TESTS_EDITOR_MODEL_EDL_FIXTURE_H
#define VZ_TESTS_EDITOR_MODEL_EDL_FIXTURE_H

#include <stdio.h>

#include <string>

#include "base/gxhash.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/plugin.h"

namespace vztest {

// A new top project with default settings and no tracks.
struct TopEDL {
  TopEDL() {
    edl.create_objects();
    GX_Hash empty;
    edl.session->load_defaults(&empty);
    edl.session->frame_rate = 10;
    edl.session->sample_rate = 48000;
    edl.session->audio_channels = 2;
  }
  std::string save() {
    FileXML file;
    edl.save_xml(nullptr, &file, "", 0, 0);
    file.terminate_string();
    return file.buffer;
  }
  void load(const std::string &text, uint32_t mask = LOAD_ALL) {
    FileXML file;
    file.read_from_string(text.c_str());
    edl.load_xml(nullptr, &file, mask);
  }
  EDL edl;
};

inline void set_text(Auto *keyframe, const char *text) {
  snprintf(((KeyFrame *)keyframe)->data, KEYFRAME_DATA_SIZE, "%s", text);
}

}  // namespace vztest

#endif
