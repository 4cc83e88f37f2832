// The test plug-ins built beside this suite, and stand-ins for the render
// graph that feed a plug-in known input and record what it asked for.
#ifndef VZ_TESTS_EDITOR_PLUGINS_PLUGINS_FIXTURE_H
#define VZ_TESTS_EDITOR_PLUGINS_PLUGINS_FIXTURE_H

#include <stdlib.h>

#include <string>
#include <vector>

#include "base/vframe.h"
#include "editor/engine/module.h"
#include "editor/engine/virtualnode.h"
#include "editor/plugins/pluginserver.h"

namespace vztest {

inline std::string plugin_dir() {
  const char *dir = getenv("GLOBAL_PLUGIN_DIR");
  return dir ? dir : "";
}

inline std::string plugin_path(const std::string &name) {
  return plugin_dir() + "/" + name + ".plugin";
}

// A master of the named test plug-in, opened and closed as the scan does.
struct Master {
  explicit Master(const std::string &name) : server(plugin_path(name).c_str()) {
    result = server.open_plugin(1, nullptr, nullptr, nullptr, -1);
    server.close_plugin();
  }
  PluginServer server;
  int result;
};

// An audio node whose channel holds BASE + position: each read is recorded.
class RampNode : public VirtualANode {
 public:
  explicit RampNode(double base) : base(base) {}
  int read_data(double *output, int64_t start, int64_t len,
                int64_t rate) override {
    reads.push_back({start, len, rate});
    for (int64_t i = 0; i < len; i++) output[i] = base + start + i;
    return 0;
  }
  struct Read {
    int64_t start, len, rate;
  };
  double base;
  std::vector<Read> reads;
};

// A video node that fills its frame with one byte value and remembers which
// effect was waiting for it.
class FillNode : public VirtualVNode {
 public:
  explicit FillNode(unsigned char value) : value(value) {}
  int read_data(VFrame *frame, int64_t start, double rate,
                int use_opengl) override {
    consumer = frame->get_next_effect(0);
    unsigned char *data = frame->get_rows()[0];
    for (long i = 0; i < frame->get_data_size(); i++) data[i] = value;
    return 0;
  }
  unsigned char value;
  std::string consumer;
};

// A track module whose samples are 100 + position.
class RampModule : public AModule {
 public:
  RampModule() : AModule(nullptr) {}
  int render(double *buffer, int64_t position, int len, int direction, int rate,
             int use_nudge) override {
    this->rate = rate;
    for (int i = 0; i < len; i++) buffer[i] = 100 + position + i;
    return 0;
  }
  int rate = 0;
};

}  // namespace vztest

#endif
