// A whole project file read from arbitrary text under a load mask taken from
// the first byte: loading must end, leave a well-formed project, and what
// is saved from it must load back to the same text.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "editor/model/tracks.h"

namespace {

const uint32_t masks[] = {LOAD_ALL,
                          LOAD_EDITS,
                          LOAD_PLUGINS,
                          LOAD_EDITS | LOAD_PLUGINS,
                          LOAD_ALL & ~LOAD_SESSION,
                          LOAD_LABELS | LOAD_SESSION};

std::string save(EDL &edl) {
  FileXML file;
  edl.save_xml(nullptr, &file, "", 0, 0);
  file.terminate_string();
  return file.buffer ? file.buffer : "";
}

// What the session keeps in the defaults file, which the project does not
// hold.
std::string defaults_text(EDL &edl) {
  GX_Hash hash;
  edl.session->save_defaults(&hash);
  char *text = nullptr;
  hash.save_string(text);
  std::string result = text ? text : "";
  delete[] text;
  return result;
}

// A new project's session comes from empty defaults. Loading every key
// costs more than the rest of an empty project, so it is loaded once and
// each new project's session is a copy of that one.
void new_project(EDL &edl, EDLSession *defaults) {
  edl.create_objects();
  if (defaults) {
    edl.session->copy(defaults);
  } else {
    GX_Hash empty;
    edl.session->load_defaults(&empty);
  }
  edl.tracks->add_video_track(0, nullptr);
  edl.tracks->add_audio_track(0, nullptr);
}

// The project made with the session loaded from empty defaults, kept for
// its session. The copy must stand for the loading, or the target stops
// at once.
EDLSession *default_session() {
  static EDL *edl = nullptr;
  if (!edl) {
    Garbage::garbage = new Garbage;
    EDL::id_lock = new Mutex("EDL::id_lock");
    edl = new EDL;
    new_project(*edl, nullptr);
    EDL copied;
    new_project(copied, edl->session);
    if (save(copied) != save(*edl) || defaults_text(copied) != defaults_text(*edl)) abort();
  }
  return edl->session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  EDLSession *defaults = default_session();
  uint32_t mask = masks[data[0] % (sizeof(masks) / sizeof(masks[0]))];
  std::string text((const char *)data + 1, size - 1);

  EDL edl;
  new_project(edl, defaults);
  FileXML file;
  file.read_from_string(text.c_str());
  edl.load_xml(nullptr, &file, mask);
  std::string saved = save(edl);

  EDL again;
  new_project(again, defaults);
  FileXML reread;
  reread.read_from_string(saved.c_str());
  again.load_xml(nullptr, &reread, LOAD_ALL);
  if (save(again) != saved) abort();
  return 0;
}
