// The object through which the editor shows video. For now only what the
// render engine drives: opening on a driver number, the link to the audio
// device, the settings of the output and the interrupt flag the video
// render thread reads. No output driver is built yet, so frames go
// nowhere; the calls are virtual so that a device with drivers can stand
// in.
#ifndef EDITOR_DEVICES_VIDEODEVICE_H
#define EDITOR_DEVICES_VIDEODEVICE_H

class AudioDevice;
class Canvas;
class Channel;
class MWindow;
class EDL;
class VFrame;
class VideoOutConfig;

class VideoDevice {
 public:
  VideoDevice(MWindow *controller = nullptr);
  virtual ~VideoDevice();
  VideoDevice(const VideoDevice &) = delete;
  VideoDevice &operator=(const VideoDevice &) = delete;

  // Opens the output driver of CONFIG for frames of that rate and size on
  // OUTPUT. 0 on success.
  virtual int open_output(VideoOutConfig *config, float rate, int out_w,
                          int out_h, Canvas *output, int single_frame);
  virtual int close_all();
  int set_adevice(AudioDevice *adevice);
  int set_channel(Channel *channel);
  int set_quality(int quality);
  int set_cpus(int cpus);
  // From a control thread: the render thread leaves its loop.
  // Gives in OUTPUT the frame to render the next picture into, of the
  // output size in COLORMODEL; the device keeps it.
  virtual int new_output_buffer(VFrame **output, int colormodel);
  // Shows a rendered frame. Without a driver it goes nowhere.
  virtual int write_buffer(VFrame *output, EDL *edl);
  virtual int interrupt_playback();
  int get_interrupted();

  MWindow *controller;
  AudioDevice *adevice;
  Channel *channel;
  Canvas *output;
  int out_w, out_h;
  float frame_rate;
  int single_frame;
  int quality;
  int cpus;
  int output_open;
  // The frame new_output_buffer lends; owned.
  VFrame *output_frame;

 private:
  int interrupted;
};

#endif
