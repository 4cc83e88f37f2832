// The requests of TV capture cards and motion-JPEG cards, with their
// argument blocks laid out as the card drivers read them. Each code is made
// from its block, so it carries the size the build gives the block.
#ifndef EDITOR_DEVICES_TVCARDREQUESTS_H
#define EDITOR_DEVICES_TVCARDREQUESTS_H

#include <stdint.h>

#include "editor/devices/requestcodes.h"

// Input ("channel") of a capture card.
struct TVChannelBlock {
  int32_t channel;
  char name[32];
  int32_t tuners;
  uint32_t flags;
  uint16_t type;
  uint16_t norm;
};
#define TVCHANNEL_HAS_TUNER 1

// The tuner's range is in the kernel's long words.
template <class Words>
struct TVTunerLayout {
  int32_t tuner;
  char name[32];
  typename Words::Long range_low;
  typename Words::Long range_high;
  uint32_t flags;
  uint16_t mode;
  uint16_t signal;
};
typedef TVTunerLayout<NativeWords> TVTunerBlock;

struct TVPictureBlock {
  uint16_t brightness;
  uint16_t hue;
  uint16_t colour;
  uint16_t contrast;
  uint16_t whiteness;
  uint16_t depth;
  uint16_t palette;
};

// The clip list is a pointer, left null: nothing here clips.
template <class Words>
struct TVWindowLayout {
  uint32_t x;
  uint32_t y;
  uint32_t width;
  uint32_t height;
  uint32_t chromakey;
  uint32_t flags;
  typename Words::Pointer clips;
  int32_t clip_count;
};
typedef TVWindowLayout<NativeWords> TVWindowBlock;

struct TVAudioBlock {
  int32_t audio;
  uint16_t volume;
  uint16_t bass;
  uint16_t treble;
  uint32_t flags;
  char name[16];
  uint16_t mode;
  uint16_t balance;
  uint16_t step;
};
#define TVAUDIO_MUTE 1
#define TVAUDIO_VOLUME 4

struct TVCaptureBlock {
  uint32_t frame;
  uint32_t height;
  uint32_t width;
  uint32_t format;
};

#define TVRING_MAX_FRAMES 32
// The card's ring of capture frames.
struct TVRingBlock {
  int32_t size;
  int32_t frames;
  int32_t offsets[TVRING_MAX_FRAMES];
};

// Palettes a capture card delivers.
#define TVPALETTE_RGB24 4
#define TVPALETTE_YUV422 7
#define TVPALETTE_YUV422P 13
#define TVPALETTE_YUV411P 14
#define TVPALETTE_YUV420P 15

// Bytes of a W x H frame in PALETTE; 0 for a palette not listed above.
inline long tv_frame_bytes(int palette, int w, int h) {
  long pixels = (long)w * h;
  switch (palette) {
    case TVPALETTE_RGB24:
      return pixels * 3;
    case TVPALETTE_YUV422:
    case TVPALETTE_YUV422P:
      return pixels * 2;
    case TVPALETTE_YUV420P:
    case TVPALETTE_YUV411P:
      return pixels + pixels / 2;
  }
  return 0;
}

// A picture value of -100..100 (0 neutral) as a card's 16-bit control,
// cut toward zero: -100 gives 1, 0 gives 32768, 100 gives 65535. Values
// outside that range are held to the control's.
inline int tv_picture_word(int value) {
  double word = value / 100.0 * 32767 + 32768;
  if (word < 0) return 0;
  if (word > 65535) return 65535;
  return (int)word;
}

// Norm numbers a card takes.
#define TVMODE_PAL 0
#define TVMODE_NTSC 1
#define TVMODE_SECAM 2

// The frequency, in 1/16 MHz, is a long word.
template <class Words>
struct TVRequests {
  static constexpr unsigned long gchan = GX_IOWR('v', 2, TVChannelBlock);
  static constexpr unsigned long schan = GX_IOW('v', 3, TVChannelBlock);
  static constexpr unsigned long gtuner = GX_IOWR('v', 4, TVTunerLayout<Words>);
  static constexpr unsigned long stuner = GX_IOW('v', 5, TVTunerLayout<Words>);
  static constexpr unsigned long gpict = GX_IOR('v', 6, TVPictureBlock);
  static constexpr unsigned long spict = GX_IOW('v', 7, TVPictureBlock);
  static constexpr unsigned long gwin = GX_IOR('v', 9, TVWindowLayout<Words>);
  static constexpr unsigned long swin = GX_IOW('v', 10, TVWindowLayout<Words>);
  static constexpr unsigned long sfreq = GX_IOW('v', 15, typename Words::Long);
  static constexpr unsigned long gaudio = GX_IOR('v', 16, TVAudioBlock);
  static constexpr unsigned long saudio = GX_IOW('v', 17, TVAudioBlock);
  static constexpr unsigned long sync = GX_IOW('v', 18, int32_t);
  static constexpr unsigned long mcapture = GX_IOW('v', 19, TVCaptureBlock);
  static constexpr unsigned long gmbuf = GX_IOR('v', 20, TVRingBlock);
};
typedef NativeWords::Long TVFrequency;

#define TVREQ_GCHAN TVRequests<NativeWords>::gchan
#define TVREQ_SCHAN TVRequests<NativeWords>::schan
#define TVREQ_GTUNER TVRequests<NativeWords>::gtuner
#define TVREQ_STUNER TVRequests<NativeWords>::stuner
#define TVREQ_GPICT TVRequests<NativeWords>::gpict
#define TVREQ_SPICT TVRequests<NativeWords>::spict
#define TVREQ_GWIN TVRequests<NativeWords>::gwin
#define TVREQ_SWIN TVRequests<NativeWords>::swin
#define TVREQ_SFREQ TVRequests<NativeWords>::sfreq
#define TVREQ_GAUDIO TVRequests<NativeWords>::gaudio
#define TVREQ_SAUDIO TVRequests<NativeWords>::saudio
#define TVREQ_SYNC TVRequests<NativeWords>::sync
#define TVREQ_MCAPTURE TVRequests<NativeWords>::mcapture
#define TVREQ_GMBUF TVRequests<NativeWords>::gmbuf

// ---- Motion-JPEG card ----

#define JPEGCARD_BUFFER_SIZE 262144

// The card's parameter block; the words after the APP data are kept as the
// card returns them.
struct JPEGParamsBlock {
  int32_t major_version;
  int32_t minor_version;
  int32_t input;
  int32_t norm;
  int32_t decimation;
  int32_t horizontal_decimation;
  int32_t vertical_decimation;
  int32_t temporal_decimation;
  int32_t field_per_buff;
  int32_t img_x;
  int32_t img_y;
  int32_t img_width;
  int32_t img_height;
  int32_t quality;
  int32_t odd_even;
  int32_t app_number;
  int32_t app_length;
  char app_data[60];
  char rest[512 - 17 * 4 - 60];
};

// The buffer request and the sync block are in the kernel's long words;
// the sync block's time stamp is seconds and microseconds.
template <class Words>
struct JPEGBufferLayout {
  typename Words::Long count;
  typename Words::Long size;
};
typedef JPEGBufferLayout<NativeWords> JPEGBufferRequest;

template <class Words>
struct JPEGSyncLayout {
  typename Words::Long frame;
  typename Words::Long length;
  typename Words::Long sequence;
  typename Words::Long seconds;
  typename Words::Long microseconds;
};
typedef JPEGSyncLayout<NativeWords> JPEGSyncBlock;

template <class Words>
struct JPEGRequests {
  static constexpr unsigned long g_params = GX_IOR('v', 192, JPEGParamsBlock);
  static constexpr unsigned long s_params = GX_IOWR('v', 193, JPEGParamsBlock);
  static constexpr unsigned long reqbufs =
      GX_IOWR('v', 194, JPEGBufferLayout<Words>);
  static constexpr unsigned long qbuf_capt = GX_IOW('v', 195, int32_t);
  static constexpr unsigned long qbuf_play = GX_IOW('v', 196, int32_t);
  static constexpr unsigned long sync = GX_IOR('v', 197, JPEGSyncLayout<Words>);
};

#define JPEGREQ_G_PARAMS JPEGRequests<NativeWords>::g_params
#define JPEGREQ_S_PARAMS JPEGRequests<NativeWords>::s_params
#define JPEGREQ_REQBUFS JPEGRequests<NativeWords>::reqbufs
#define JPEGREQ_QBUF_CAPT JPEGRequests<NativeWords>::qbuf_capt
#define JPEGREQ_QBUF_PLAY JPEGRequests<NativeWords>::qbuf_play
#define JPEGREQ_SYNC JPEGRequests<NativeWords>::sync

#endif
