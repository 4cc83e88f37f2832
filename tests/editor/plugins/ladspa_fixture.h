// Helpers of the LADSPA tests: a per-test home folder for the defaults
// files, servers bound to a descriptor of a real library or to a
// descriptor made in the test, and a small 16-bit WAV reader and writer.
#ifndef VZ_TESTS_EDITOR_PLUGINS_LADSPA_FIXTURE_H
#define VZ_TESTS_EDITOR_PLUGINS_LADSPA_FIXTURE_H

#include <dlfcn.h>
#include <ladspa.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "editor/model/edlsession.h"
#include "editor/plugins/pluginaclientlad.h"
#include "editor/plugins/pluginserver.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/support/testsupport.h"

namespace vztest {

inline std::string ladspa_dir() { return "/usr/lib/ladspa"; }

inline std::string ladspa_library(const std::string &name) {
  return ladspa_dir() + "/" + name;
}

#define VZ_REQUIRE_LADSPA(name)                              \
  do {                                                       \
    if (access(vztest::ladspa_library(name).c_str(), R_OK))  \
      GTEST_SKIP() << "no " << vztest::ladspa_library(name); \
  } while (0)

// HOME points at a fresh folder while the object lives, so defaults files
// land there.
class TempHome {
 public:
  TempHome() {
    const char *home = getenv("HOME");
    had_home_ = home != nullptr;
    if (home) old_home_ = home;
    setenv("HOME", dir_.path().c_str(), 1);
  }
  ~TempHome() {
    if (had_home_)
      setenv("HOME", old_home_.c_str(), 1);
    else
      unsetenv("HOME");
  }
  std::string settings_file(const std::string &name) const {
    return dir_.path() + "/.razoz/" + name;
  }
  const std::string &path() const { return dir_.path(); }

 private:
  TempDir dir_;
  bool had_home_;
  std::string old_home_;
};

// An instance server opened on descriptor INDEX of a library, in a project
// of RATE Hz, with one keyframe of its own for the parameters.
struct LadInstance {
  LadInstance(const std::string &library, int index, int rate = 44100)
      : server(library.c_str()) {
    project.edl.session->sample_rate = rate;
    server.set_keyframe(&keyframe);
    result = server.open_plugin(0, nullptr, &project.edl, nullptr, index);
  }
  // Bound to a descriptor made by the test, as if a library gave it.
  LadInstance(const LADSPA_Descriptor *descriptor, int rate = 44100) {
    project.edl.session->sample_rate = rate;
    server.set_keyframe(&keyframe);
    server.library = dlopen(nullptr, RTLD_NOW);
    server.is_lad = 1;
    server.lad_descriptor = descriptor;
    result = server.open_plugin(0, nullptr, &project.edl, nullptr, -1);
  }
  PluginAClientLAD *adapter() {
    return dynamic_cast<PluginAClientLAD *>(server.client);
  }
  TopEDL project;
  KeyFrame keyframe;
  PluginServer server;
  int result;
};

// 16-bit PCM WAV, interleaved.
struct Wav {
  int channels = 1;
  int rate = 44100;
  std::vector<int16_t> samples;
  size_t frames() const { return samples.size() / channels; }
};

inline void put32(std::string &s, uint32_t v) {
  for (int i = 0; i < 4; i++) s += (char)(v >> (8 * i));
}
inline void put16(std::string &s, uint16_t v) {
  s += (char)v;
  s += (char)(v >> 8);
}

inline bool write_wav(const std::string &path, const Wav &wav) {
  std::string s = "RIFF";
  uint32_t data_size = wav.samples.size() * 2;
  put32(s, 36 + data_size);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);
  put16(s, wav.channels);
  put32(s, wav.rate);
  put32(s, wav.rate * wav.channels * 2);
  put16(s, wav.channels * 2);
  put16(s, 16);
  s += "data";
  put32(s, data_size);
  for (int16_t v : wav.samples) put16(s, (uint16_t)v);
  return write_file(path, s);
}

inline uint32_t get32(const std::string &s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v |= (uint32_t)(uint8_t)s[at + i] << (8 * i);
  return v;
}
inline uint16_t get16(const std::string &s, size_t at) {
  return (uint16_t)((uint8_t)s[at] | (uint8_t)s[at + 1] << 8);
}

// Reads a 16-bit PCM WAV; false for anything else.
inline bool read_wav(const std::string &path, Wav &wav) {
  std::string s;
  if (!read_file(path, s) || s.size() < 12 || s.compare(0, 4, "RIFF") ||
      s.compare(8, 4, "WAVE"))
    return false;
  bool have_format = false;
  for (size_t at = 12; at + 8 <= s.size();) {
    std::string id = s.substr(at, 4);
    uint32_t size = get32(s, at + 4);
    size_t body = at + 8;
    if (size > s.size() - body) size = s.size() - body;
    if (id == "fmt " && size >= 16) {
      if (get16(s, body) != 1 || get16(s, body + 14) != 16) return false;
      wav.channels = get16(s, body + 2);
      wav.rate = get32(s, body + 4);
      have_format = wav.channels > 0;
    } else if (id == "data" && have_format) {
      wav.samples.resize(size / 2);
      for (size_t i = 0; i < wav.samples.size(); i++)
        wav.samples[i] = (int16_t)get16(s, body + 2 * i);
      return true;
    }
    at = body + size + (size & 1);
  }
  return false;
}

}  // namespace vztest

#endif
