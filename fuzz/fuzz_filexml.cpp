// Project text as it comes from a file, the clipboard or an index file:
// every tag, property, text and raw keyframe read, and the ASSETS element
// loaded into an asset list.
#include <stdint.h>
#include <string.h>

#include <string>

#include "base/mutex.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "editor/model/localsession.h"

static void set_up() {
  static bool done = false;
  if (done) return;
  done = true;
  Garbage::garbage = new Garbage;
  EDL::id_lock = new Mutex("EDL::id_lock");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_up();
  std::string text((const char *)data, size);

  // Every tag, read and written back.
  {
    FileXML xml;
    xml.read_from_string(text.c_str());
    FileXML out;
    for (int i = 0; i < 10000 && !xml.read_tag(); i++) {
      char value[16];
      xml.tag.get_property("SRC", value);
      xml.tag.get_property("CHANNELS", (int32_t)0);
      xml.tag.get_property("LENGTH", (int64_t)0);
      xml.tag.get_property("RATE", 0.0);
      xml.tag.get_property("GAIN", 0.0f);
      xml.tag.get_property_text(i);
      if (xml.tag.title_is("KEYFRAME")) {
        char keyframe[64];
        xml.read_text_until("/KEYFRAME", keyframe, sizeof(keyframe));
      } else if (i % 2) {
        xml.read_text();
      }
      out.tag.set_title(xml.tag.get_title());
      for (int j = 0; j < xml.tag.property_count; j++)
        out.tag.set_property(xml.tag.property_names[j], xml.tag.property_values[j]);
      out.append_tag();
    }
    out.terminate_string();
  }

  // The asset list and the local session of a project.
  {
    FileXML xml;
    xml.read_from_string(text.c_str());
    Assets assets(nullptr);
    LocalSession session(nullptr);
    while (!xml.read_tag()) {
      if (xml.tag.title_is("ASSETS"))
        assets.load(nullptr, &xml, LOAD_ALL);
      else if (xml.tag.title_is("LOCALSESSION"))
        session.load_xml(&xml, LOAD_ALL);
    }
    // Each asset copied as a project copy makes it, index tables included.
    for (Asset *current = assets.first; current; current = current->next) {
      Asset copy(*current);
    }
    FileXML out;
    assets.save(nullptr, &out, "/project/p.xml");
    session.save_xml(&out, 0);
  }
  return 0;
}
