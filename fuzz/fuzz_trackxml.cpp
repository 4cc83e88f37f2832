// The parts of a project file that describe a track and the session: an
// EDITS element, every automation element, and the SESSION, VIDEO and AUDIO
// elements, read from arbitrary text. The edit list must come out
// canonical, and writing everything back must work.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "base/units.h"
#include "editor/model/aedits.h"
#include "editor/model/assets.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"
#include "editor/model/vedits.h"

namespace {

class FuzzTrack : public Track {
 public:
  FuzzTrack(EDL *edl, int type) : Track(edl, nullptr) {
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
    return Units::to_int64(position * edl->session->frame_rate);
  }
  double from_units(int64_t position) override {
    return (double)position / edl->session->frame_rate;
  }
};

void check_canonical(Edits *edits) {
  if (!edits->first || edits->first->startproject != 0) abort();
  for (Edit *e = edits->first; e; e = e->next) {
    if (e->next && e->next->startproject != e->startproject + e->length) abort();
    if (e->next && e->length <= 0) abort();
    if (!e->next && (e->asset || e->length != EDITS_CLOSING_LENGTH)) abort();
  }
}

// Everything a session saves: its elements and its defaults.
std::string session_text(EDLSession *session) {
  FileXML xml;
  session->save_xml(&xml);
  session->save_video_config(&xml);
  session->save_audio_config(&xml);
  xml.terminate_string();
  GX_Hash hash;
  session->save_defaults(&hash);
  char *keys = nullptr;
  hash.save_string(keys);
  std::string text = std::string(xml.buffer) + keys;
  delete[] keys;
  return text;
}

// The session a new project starts from, loaded once from empty defaults:
// each input's session is a copy of it, which costs far less than loading
// every key again. The copy must stand for the loading, or the target
// stops at once.
EDLSession *default_session() {
  static EDL *edl = nullptr;
  if (!edl) {
    Garbage::garbage = new Garbage;
    EDL::id_lock = new Mutex("EDL::id_lock");
    edl = new EDL;
    edl->session = new EDLSession(edl);
    GX_Hash empty;
    edl->session->load_defaults(&empty);
    EDLSession copy(edl);
    copy.copy(edl->session);
    if (session_text(&copy) != session_text(edl->session)) abort();
  }
  return edl->session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The fuzzer opens with an empty input whose coverage it does not keep:
  // the default session is made on the first input it keeps, so that what
  // making it reaches counts as reached.
  static EDLSession *defaults = nullptr;
  if (!defaults) {
    if (!size) return 0;
    defaults = default_session();
  }
  std::string text((const char *)data, size);

  EDL edl;
  edl.session = new EDLSession(&edl);
  edl.session->copy(defaults);
  edl.local_session = new LocalSession(&edl);
  edl.assets = new Assets(&edl);
  edl.assets->update("/media/a.mov");
  {
    FuzzTrack video(&edl, TRACK_VIDEO), audio(&edl, TRACK_AUDIO);
    FileXML xml;
    xml.read_from_string(text.c_str());
    for (int i = 0; i < 1000 && !xml.read_tag(); i++) {
      if (xml.tag.title_is("EDITS")) {
        (i % 2 ? audio : video).edits->load(&xml, 0);
        check_canonical(video.edits);
        check_canonical(audio.edits);
      } else if (xml.tag.title_is("SESSION")) {
        edl.session->load_xml(&xml, 0, LOAD_ALL);
      } else if (xml.tag.title_is("VIDEO")) {
        edl.session->load_video_config(&xml, 0, LOAD_ALL);
      } else if (xml.tag.title_is("AUDIO")) {
        edl.session->load_audio_config(&xml, 0, LOAD_ALL);
      } else if (xml.tag.title_is("PASTE")) {
        // The automation clipboard: pasted at an offset with a scale.
        FileXML inner;
        inner.read_from_string(text.c_str() + xml.position);
        while (!inner.read_tag())
          if (video.automation->paste(10, 0, 0.5, &inner, i % 3 == 0, nullptr)) break;
      } else if (!video.automation->load(&xml)) {
        audio.automation->load(&xml);
      }
    }

    FileXML out;
    edl.session->save_xml(&out);
    edl.session->save_video_config(&out);
    edl.session->save_audio_config(&out);
    video.edits->save(&out, "/media/project.xml");
    audio.edits->save(&out, nullptr);
    video.automation->copy(0, 1000000, &out, 0, 0);
    audio.automation->copy(0, 1000000, &out, 0, 0);
    edl.session->boundaries();
  }
  delete edl.assets;
  delete edl.local_session;
  delete edl.session;
  return 0;
}
