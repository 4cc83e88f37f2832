#include "editor/engine/module.h"

#include <string.h>

#include "base/vframe.h"

Module::Module(Track *track) : track(track) {}

Module::~Module() {}

AModule::AModule(Track *track) : Module(track) {}

AModule::~AModule() {}

int AModule::render(double *buffer, int64_t input_position, int input_len,
                    int direction, int sample_rate, int use_nudge) {
  if (input_len > 0) memset(buffer, 0, sizeof(double) * input_len);
  return 0;
}

VModule::VModule(Track *track) : Module(track) {}

VModule::~VModule() {}

int VModule::render(VFrame *output, int64_t start_position, int direction,
                    double frame_rate, int use_nudge, int debug_render,
                    int use_opengl) {
  output->clear_frame();
  return 0;
}
