#include "editor/devices/videodevice.h"

#include "base/vframe.h"
#include "editor/devices/audiodevice.h"

VideoDevice::VideoDevice(MWindow *controller)
    : controller(controller),
      adevice(nullptr),
      channel(nullptr),
      output(nullptr),
      out_w(0),
      out_h(0),
      frame_rate(0),
      single_frame(0),
      quality(80),
      cpus(1),
      output_open(0),
      output_frame(nullptr),
      interrupted(0) {}

VideoDevice::~VideoDevice() {
  close_all();
  delete output_frame;
}

int VideoDevice::new_output_buffer(VFrame **output, int colormodel) {
  int w = out_w > 0 ? out_w : 1, h = out_h > 0 ? out_h : 1;
  if (!output_frame || output_frame->get_w() != w ||
      output_frame->get_h() != h ||
      output_frame->get_color_model() != colormodel) {
    delete output_frame;
    output_frame = new VFrame(nullptr, w, h, colormodel, -1);
  }
  *output = output_frame;
  return 0;
}

int VideoDevice::write_buffer(VFrame *output, EDL *edl) { return 0; }

int VideoDevice::open_output(VideoOutConfig *config, float rate, int out_w,
                             int out_h, Canvas *output, int single_frame) {
  this->frame_rate = rate;
  this->out_w = out_w;
  this->out_h = out_h;
  this->output = output;
  this->single_frame = single_frame;
  store_shared(interrupted, 0);
  output_open = 1;
  return 0;
}

int VideoDevice::close_all() {
  output_open = 0;
  return 0;
}

int VideoDevice::set_adevice(AudioDevice *adevice) {
  this->adevice = adevice;
  return 0;
}

int VideoDevice::set_channel(Channel *channel) {
  this->channel = channel;
  return 0;
}

int VideoDevice::set_quality(int quality) {
  this->quality = quality;
  return 0;
}

int VideoDevice::set_cpus(int cpus) {
  this->cpus = cpus;
  return 0;
}

int VideoDevice::interrupt_playback() {
  store_shared(interrupted, 1);
  return 0;
}

int VideoDevice::get_interrupted() { return load_shared(interrupted); }
