/*
 * Captures uncompressed frames through a ring of slots that the card fills. open_input only lists
 * the card's inputs and closes it again; the first get_best_colormodel, or else the first
 * read_buffer, opens it for capture through v4l_init, which settles window size, palette and ring
 * in that order. From then on read_buffer waits for one slot, has frame_to_vframe copy or convert
 * it, and queues the slot again. device_colormodel is the palette asked of the card and colormodel
 * the model it was chosen for. close_v4l undoes v4l_init, so the next use sets the card up afresh.
 */
#include "editor/devices/vdevicev4l.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "base/gxsignals.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/captureport.h"
#include "editor/devices/channel.h"
#include "editor/devices/chantables.h"
#include "editor/devices/pictureconfig.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "editor/fileio/file.h"

// The most inputs listed.
#define V4L_MAX_INPUTS 20

VDeviceV4L::VDeviceV4L(VideoDevice *device) : VDeviceBase(device) {
  input_fd = nullptr;
  device_colormodel = TVPALETTE_RGB24;
  colormodel = GX_RGB888;
  memset(&window_params, 0, sizeof(window_params));
  memset(&picture_params, 0, sizeof(picture_params));
  // An all-zero description stands for no ring: with a size of 0 v4l_init makes no buffer, and
  // with 0 frames ring_length answers 1.
  memset(&capture_params, 0, sizeof(capture_params));
  capture_buffer = nullptr;
  capture_frame_number = 0;
  shared_memory = 0;
  initialization_complete = 0;
  got_first_frame = 0;
  current_input = 0;
}

VDeviceV4L::~VDeviceV4L() { close_v4l(); }

int VDeviceV4L::request(unsigned long code, void *arg) {
  // Callers report failures with perror, so a card that is not open must leave a fitting errno.
  // This also lets v4l_init run on after a failed opening: its requests fail one by one and the
  // ring stays empty.
  if (!input_fd) {
    errno = EBADF;
    return -1;
  }
  return input_fd->request(code, arg);
}

// Models without a palette here, such as GX_RGBA8888, are captured as 24-bit pixels and converted
// later by frame_to_vframe.
int VDeviceV4L::translate_colormodel(int colormodel) {
  switch (colormodel) {
    case GX_YUV420P:
      return TVPALETTE_YUV420P;
    case GX_YUV422P:
      return TVPALETTE_YUV422P;
    case GX_YUV411P:
      return TVPALETTE_YUV411P;
    case GX_YUV422:
      return TVPALETTE_YUV422;
  }
  return TVPALETTE_RGB24;
}

int VDeviceV4L::v4l1_get_norm(int norm) {
  switch (norm) {
    case NTSC:
      return TVMODE_NTSC;
    case PAL:
      return TVMODE_PAL;
    case SECAM:
      return TVMODE_SECAM;
  }
  // A norm that is none of the three is taken as PAL.
  return TVMODE_PAL;
}

int VDeviceV4L::picture_value(int value) { return tv_picture_word(value); }

// The channel names its frequency by table and entry number. One step of fine_tune is 1/16 MHz, or
// 62.5 kHz, so an entry of 55250 kHz with a fine_tune of -2 gives 882.
int VDeviceV4L::tuning_word(Channel *channel) {
  const CHANLIST *entry = chanlist_entry(channel->freqtable, channel->entry);
  if (!entry) return -1;
  // kHz x 0.016 in whole numbers, so 55250 kHz gives exactly 884.
  return (int)((int64_t)entry->freq * 16 / 1000) + channel->fine_tune;
}

int VDeviceV4L::open_input() {
  if (Channel *channel = device->channel) {
    channel->use_freq = channel->use_fine = 1;
    channel->use_norm = channel->use_input = 1;
    channel->has_scanning = 1;
  }
  if (PictureConfig *picture = device->picture) {
    picture->use_brightness = picture->use_contrast = 1;
    picture->use_color = picture->use_hue = picture->use_whiteness = 1;
  }
  // The card is open just long enough to list its inputs, and input_fd is null again afterwards.
  // Until v4l_init opens it for capture, set_picture and set_channel therefore do nothing.
  input_fd = CapturePorts::open(device->in_config->v4l_in_device, O_RDWR);
  if (!input_fd) {
    perror("VDeviceV4L::open_input");
    return 1;
  }
  v4l1_get_inputs();
  delete input_fd;
  input_fd = nullptr;
  return 0;
}

// Asks for input 0, 1, 2 and so on until the card refuses one, so a card with three inputs gets
// four requests. The refusal is the normal end of the list and is not reported.
int VDeviceV4L::v4l1_get_inputs() {
  for (int i = 0; i < V4L_MAX_INPUTS; i++) {
    TVChannelBlock block;
    memset(&block, 0, sizeof(block));
    block.channel = i;
    if (request(TVREQ_GCHAN, &block) < 0) break;
    Channel *input = new Channel;
    // The name is ended by force, so that strcpy stops inside the block even when the card filled
    // the whole field.
    block.name[sizeof(block.name) - 1] = 0;
    strcpy(input->device_name, block.name);
    device->inputs.append(input);
  }
  return 0;
}

// The first call also sets up the card, since its palette can be chosen only once the
// destination's model is known. Later calls leave the card alone: another asset may get another
// answer, but device_colormodel stays, and frame_to_vframe converts the difference.
int VDeviceV4L::get_best_colormodel(Asset *asset) {
  int result = File::get_best_colormodel(asset, device->in_config->driver);
  if (!initialization_complete) {
    // Both models must be in place before v4l_init, which sends the palette to the card and
    // measures the ring's slots by it.
    device_colormodel = translate_colormodel(result);
    colormodel = result;
    v4l_init();
    initialization_complete = 1;
  }
  return result;
}

// Goes on after a failed opening or request and returns 0 in every case; what stops read_buffer
// later is a null capture_buffer. The window is settled before the ring, because the agreed size
// decides how many bytes each slot must hold.
int VDeviceV4L::v4l_init() {
  VideoInConfig *config = device->in_config;
  input_fd = CapturePorts::open(config->v4l_in_device, O_RDWR);
  if (!input_fd) {
    perror("VDeviceV4L::v4l_init");
  } else if (input_fd->descriptor() >= 0) {
    // Keeps programs started from this one from inheriting the open card.
    VideoDevice::set_cloexec_flag(input_fd->descriptor(), 1);
  }
  v4l1_set_mute(0);

  if (request(TVREQ_GWIN, &window_params) < 0)
    perror("VDeviceV4L::v4l_init VIDIOCGWIN");
  window_params.x = 0;
  window_params.y = 0;
  window_params.width = config->w > 0 ? config->w : 0;
  window_params.height = config->h > 0 ? config->h : 0;
  window_params.chromakey = 0;
  window_params.flags = 0;
  window_params.clip_count = 0;
  if (request(TVREQ_SWIN, &window_params) < 0)
    perror("VDeviceV4L::v4l_init VIDIOCSWIN");
  // The card may not grant the size asked for. The window is read back, the answer replaces the
  // configured size, and later arithmetic goes by window_params.
  if (request(TVREQ_GWIN, &window_params) < 0)
    perror("VDeviceV4L::v4l_init VIDIOCGWIN");
  config->w = window_params.width;
  config->h = window_params.height;

  PictureConfig picture(nullptr);
  // The palette travels in the same block as the picture controls, so this call is what selects
  // device_colormodel on the card. It has to follow the opening, as set_picture does nothing while
  // input_fd is null.
  set_picture(&picture);

  memset(&capture_params, 0, sizeof(capture_params));
  if (request(TVREQ_GMBUF, &capture_params) < 0) {
    perror("VDeviceV4L::v4l_init VIDIOCGMBUF");
    // The card said nothing of its ring: nothing sized by it is made.
    memset(&capture_params, 0, sizeof(capture_params));
  } else {
    // A ring the frames of this window cannot lie in is refused whole.
    long frame = tv_frame_bytes(device_colormodel, window_params.width,
                                window_params.height);
    // The frame count is checked before the loop because it bounds the walk through offsets. For
    // example, 640x480 at three bytes a pixel takes 921600 bytes, so slots at 0 and 921600 need a
    // ring of at least 1843200 bytes.
    int valid = capture_params.size > 0 && capture_params.frames > 0 &&
                capture_params.frames <= TVRING_MAX_FRAMES && frame > 0;
    for (int i = 0; valid && i < capture_params.frames; i++) {
      long offset = capture_params.offsets[i];
      valid = offset >= 0 && offset + frame <= capture_params.size;
    }
    if (!valid) {
      fprintf(stderr,
              "VDeviceV4L::v4l_init VIDIOCGMBUF: the card's ring of %d "
              "frames in %d bytes cannot hold frames of %ld bytes\n",
              capture_params.frames, capture_params.size, frame);
      memset(&capture_params, 0, sizeof(capture_params));
    }
  }
  // A size above 0 means TVREQ_GMBUF succeeded, so input_fd is not null here. If the ring cannot
  // be mapped, a heap buffer of the same size takes its place and read_buffer uses plain reads.
  // shared_memory records which of the two it is, since they are released differently.
  if (capture_params.size > 0) {
    capture_buffer = (unsigned char *)input_fd->map(capture_params.size, 1);
    if (!capture_buffer) {
      perror("VDeviceV4L::v4l_init mmap");
      capture_buffer = (unsigned char *)malloc(capture_params.size);
      shared_memory = 0;
    } else {
      shared_memory = 1;
    }
  }
  capture_frame_number = 0;
  got_first_frame = 0;
  return 0;
}

int VDeviceV4L::set_picture(PictureConfig *picture) {
  return v4l1_set_picture(picture);
}

int VDeviceV4L::v4l1_set_picture(PictureConfig *picture) {
  // Before the card is set up for capture there is nothing to adjust.
  if (!input_fd) return 0;
  // The card's values are fetched first, so that fields not set below go back as they were, and
  // again at the end, so that picture_params holds what the card accepted.
  if (request(TVREQ_GPICT, &picture_params) < 0)
    perror("VDeviceV4L::v4l1_set_picture VIDIOCGPICT");
  picture_params.brightness = picture_value(picture->brightness);
  picture_params.hue = picture_value(picture->hue);
  picture_params.colour = picture_value(picture->color);
  picture_params.contrast = picture_value(picture->contrast);
  picture_params.whiteness = picture_value(picture->whiteness);
  picture_params.depth = 3;
  picture_params.palette = device_colormodel;
  if (request(TVREQ_SPICT, &picture_params) < 0)
    perror("VDeviceV4L::v4l1_set_picture VIDIOCSPICT");
  if (request(TVREQ_GPICT, &picture_params) < 0)
    perror("VDeviceV4L::v4l1_set_picture VIDIOCGPICT");
  return 0;
}

int VDeviceV4L::set_channel(Channel *channel) {
  return v4l1_set_channel(channel);
}

// Selects input and norm first, then the norm and frequency of the tuner if the input has one.
// Failed requests are printed and passed over, and the result is 0 either way.
int VDeviceV4L::v4l1_set_channel(Channel *channel) {
  if (!input_fd || !channel) return 0;
  TVChannelBlock block;
  memset(&block, 0, sizeof(block));
  block.channel = channel->input;
  if (request(TVREQ_GCHAN, &block) < 0)
    perror("VDeviceV4L::v4l1_set_channel VIDIOCGCHAN");
  // TVREQ_GCHAN writes its answer into the same block, so the input number is set again before
  // sending. The flags from that answer decide below whether there is a tuner to set.
  block.channel = channel->input;
  block.norm = v4l1_get_norm(channel->norm);
  if (request(TVREQ_SCHAN, &block) < 0)
    perror("VDeviceV4L::v4l1_set_channel VIDIOCSCHAN");
  current_input = channel->input;

  if (block.flags & TVCHANNEL_HAS_TUNER) {
    TVTunerBlock tuner;
    memset(&tuner, 0, sizeof(tuner));
    tuner.tuner = channel->input;
    if (request(TVREQ_GTUNER, &tuner) < 0)
      perror("VDeviceV4L::v4l1_set_channel VIDIOCGTUNER");
    tuner.mode = v4l1_get_norm(channel->norm);
    if (request(TVREQ_STUNER, &tuner) < 0)
      perror("VDeviceV4L::v4l1_set_channel VIDIOCSTUNER");
    int word = tuning_word(channel);
    // Without a table entry no frequency is sent, and the tuner stays where it was.
    if (word < 0) {
      fprintf(stderr,
              "VDeviceV4L::v4l1_set_channel: table %d has no entry %d\n",
              channel->freqtable, channel->entry);
    } else {
      TVFrequency frequency = word;
      if (request(TVREQ_SFREQ, &frequency) < 0)
        perror("VDeviceV4L::v4l1_set_channel VIDIOCSFREQ");
    }
  }
  return 0;
}

// A card that is not open and a refused request both count as no signal.
int VDeviceV4L::has_signal() {
  if (!input_fd) return 0;
  TVTunerBlock tuner;
  memset(&tuner, 0, sizeof(tuner));
  tuner.tuner = current_input;
  if (request(TVREQ_GTUNER, &tuner) < 0) return 0;
  return tuner.signal != 0;
}

int VDeviceV4L::set_mute(int mute) { return v4l1_set_mute(mute); }

int VDeviceV4L::v4l1_set_mute(int mute) {
  TVAudioBlock audio;
  memset(&audio, 0, sizeof(audio));
  // A refused request is tried once more, and only a second refusal is reported.
  if (request(TVREQ_GAUDIO, &audio) < 0 && request(TVREQ_GAUDIO, &audio) < 0)
    perror("VDeviceV4L::ioctl VIDIOCGAUDIO");
  audio.volume = audio.bass = audio.treble = 65535;
  if (mute)
    audio.flags |= TVAUDIO_MUTE | TVAUDIO_VOLUME;
  else
    audio.flags &= ~TVAUDIO_MUTE;
  if (request(TVREQ_SAUDIO, &audio) < 0)
    perror("VDeviceV4L::ioctl VIDIOCSAUDIO");
  return 0;
}

// Never more slots than the card has, and never fewer than one: a capture_length of 30 on a card
// with 4 frames gives 4. v4l1_start_capture and next_frame both go by this number, so the slots
// waited for are the ones that were queued.
int VDeviceV4L::ring_length() {
  int length = device->in_config->capture_length;
  if (length > capture_params.frames) length = capture_params.frames;
  return length > 0 ? length : 1;
}

// Only queues the slot; wait_v4l_frame waits for it to be filled. Size and palette go with each
// request and must be the ones v4l_init checked the ring against.
int VDeviceV4L::capture_frame(int number) {
  TVCaptureBlock block;
  block.frame = number;
  block.height = window_params.height;
  block.width = window_params.width;
  block.format = device_colormodel;
  if (request(TVREQ_MCAPTURE, &block) < 0)
    perror("VDeviceV4L::capture_frame VIDIOCMCAPTURE");
  return 0;
}

int VDeviceV4L::v4l1_start_capture() {
  for (int i = 0; i < ring_length(); i++) capture_frame(i);
  return 0;
}

int VDeviceV4L::wait_v4l_frame() {
  int32_t number = capture_frame_number;
  if (request(TVREQ_SYNC, &number) < 0) {
    perror("VDeviceV4L::wait_v4l_frame VIDIOCSYNC");
    return 1;
  }
  return 0;
}

int VDeviceV4L::read_v4l_frame(VFrame *frame) {
  frame_to_vframe(
      frame, capture_buffer + capture_params.offsets[capture_frame_number]);
  return 0;
}

// Walks the ring in the order it was queued: with three slots 0, 1, 2 and then 0 again.
int VDeviceV4L::next_frame(int number) {
  number++;
  return number >= ring_length() ? 0 : number;
}

int VDeviceV4L::read_buffer(VFrame *frame) {
  GX_Signals::new_trace("VDeviceV4L::read_buffer 1");
  // Capture asked for before the model was chosen takes the frame's.
  if (!initialization_complete) {
    device_colormodel = translate_colormodel(frame->get_color_model());
    colormodel = frame->get_color_model();
    v4l_init();
    initialization_complete = 1;
  }
  // Without a ring description there is no size to take frames by.
  if (!capture_buffer) {
    GX_Signals::new_trace("VDeviceV4L::read_buffer 2");
    return 1;
  }
  int result = 0;
  if (shared_memory) {
    // The whole ring is queued once, before the first wait. got_first_frame is set below even if
    // that first frame failed, because the slots are queued by then and each is queued again
    // singly.
    if (!got_first_frame) v4l1_start_capture();
    // A frame the card did not fill is not handed out, but is asked for
    // again so the ring stays full.
    if (wait_v4l_frame())
      result = 1;
    else
      read_v4l_frame(frame);
    // The slot goes back only after its picture was copied out, as the card may overwrite it from
    // here on. After a failed wait it is queued and passed over as well, which keeps the order of
    // waiting equal to the order of queuing.
    capture_frame(capture_frame_number);
    capture_frame_number = next_frame(capture_frame_number);
  } else {
    long bytes = input_fd->read(capture_buffer, capture_params.size);
    long wanted = tv_frame_bytes(device_colormodel, window_params.width,
                                 window_params.height);
    // One read has to bring a whole frame; a shorter one is dropped, since the rest of the buffer
    // would still hold older data.
    if (bytes < wanted) {
      if (bytes < 0) perror("VDeviceV4L::read_buffer read");
      result = 1;
    } else {
      frame_to_vframe(frame, capture_buffer);
    }
  }
  got_first_frame = 1;
  GX_Signals::new_trace("VDeviceV4L::read_buffer 2");
  return result;
}

// The card's frame as a colour model: its 24-bit palette comes blue first.
static int palette_model(int palette) {
  switch (palette) {
    case TVPALETTE_YUV420P:
      return GX_YUV420P;
    case TVPALETTE_YUV422P:
      return GX_YUV422P;
    case TVPALETTE_YUV411P:
      return GX_YUV411P;
    case TVPALETTE_YUV422:
      return GX_YUV422;
  }
  return GX_BGR888;
}

// Rows of blue-first pixels into red-first rows.
static void swap_rows(unsigned char **out_rows, int rows, long out_bytes,
                      const unsigned char *data, int w) {
  long in_bytes = 3L * w;
  // The shorter row limits the copy, so the output rows may be padded or narrower. The loop stops
  // before a partial pixel: 10 bytes give three pixels.
  long bytes = out_bytes < in_bytes ? out_bytes : in_bytes;
  for (int y = 0; y < rows; y++) {
    const unsigned char *in = data + y * in_bytes;
    unsigned char *out = out_rows[y];
    for (long i = 0; i + 2 < bytes; i += 3) {
      out[i] = in[i + 2];
      out[i + 1] = in[i + 1];
      out[i + 2] = in[i];
    }
  }
}

// A frame in the model the card was set up for is filled without scaling. Any other frame, and any
// model without a case below, goes through the conversion, which scales to the frame's full size.
int VDeviceV4L::frame_to_vframe(VFrame *frame, unsigned char *data) {
  int in_w = window_params.width, in_h = window_params.height;
  int w = in_w < frame->get_w() ? in_w : frame->get_w();
  int h = in_h < frame->get_h() ? in_h : frame->get_h();
  int model = frame->get_color_model();
  int copied = model == colormodel;
  if (copied) {
    long pixels = (long)w * h;
    switch (model) {
      case GX_YUV420P:
      case GX_YUV411P:
        memcpy(frame->get_y(), data, pixels);
        memcpy(frame->get_u(), data + pixels, pixels / 4);
        memcpy(frame->get_v(), data + pixels + pixels / 4, pixels / 4);
        break;
      case GX_YUV422P:
        memcpy(frame->get_y(), data, pixels);
        memcpy(frame->get_u(), data + pixels, pixels / 2);
        memcpy(frame->get_v(), data + pixels + pixels / 2, pixels / 2);
        break;
      // Even with equal models this is no plain copy, because the card's 24-bit pixels come blue
      // first.
      case GX_RGB888:
        swap_rows(frame->get_rows(), h, frame->get_bytes_per_line(), data,
                  in_w);
        break;
      case GX_YUV422:
        memcpy(frame->get_data(), data,
               VFrame::calculate_data_size(w, h, -1, GX_YUV422));
        break;
      default:
        // The card gives 24-bit pixels for a model it has no palette of.
        copied = 0;
    }
  }
  if (copied) return 0;

  // Converted and scaled into the whole frame; blue-first pixels are made
  // red-first on the way, as the conversion takes them only so.
  int in_model = palette_model(device_colormodel);
  std::vector<unsigned char> rgb;
  std::vector<unsigned char *> in_rows(in_h > 0 ? in_h : 1);
  if (in_model == GX_BGR888) {
    rgb.resize(3L * in_w * in_h);
    for (int y = 0; y < in_h; y++) in_rows[y] = rgb.data() + 3L * in_w * y;
    swap_rows(in_rows.data(), in_h, 3L * in_w, data, in_w);
    in_model = GX_RGB888;
  } else {
    // Packed rows for 4:2:2; planar models are read through the planes.
    long row = in_model == GX_YUV422 ? 2L * in_w : in_w;
    for (int y = 0; y < in_h; y++) in_rows[y] = data + row * y;
  }
  // The planes lie one after another. For 640x480 luma is 307200 bytes, so u starts there; v
  // starts at 384000 with quarter-size chroma and at 460800 with GX_YUV422P.
  long luma = (long)in_w * in_h;
  unsigned char *u = data + luma, *v = data + luma;
  if (in_model == GX_YUV420P || in_model == GX_YUV411P) {
    v = u + luma / 4;
  } else if (in_model == GX_YUV422P) {
    v = u + luma / 2;
  }
  cmodel_transfer(frame->get_rows(), in_rows.data(), frame->get_y(),
                  frame->get_u(), frame->get_v(), data, u, v, 0, 0, in_w, in_h,
                  0, 0, frame->get_w(), frame->get_h(), in_model, model, 0,
                  in_w, frame->get_w());
  return 0;
}

int VDeviceV4L::unmap_v4l_shmem() {
  if (capture_buffer) {
    if (shared_memory)
      input_fd->unmap(capture_buffer, capture_params.size);
    else
      free(capture_buffer);
    capture_buffer = nullptr;
  }
  shared_memory = 0;
  return 0;
}

int VDeviceV4L::close_v4l() {
  // Comes first, because unmapping still needs input_fd.
  unmap_v4l_shmem();
  delete input_fd;
  input_fd = nullptr;
  // Lets the next get_best_colormodel or read_buffer run v4l_init again, which also restarts the
  // ring at slot 0.
  initialization_complete = 0;
  return 0;
}

int VDeviceV4L::close_all() { return close_v4l(); }
