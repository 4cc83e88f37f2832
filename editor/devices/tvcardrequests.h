// The requests of TV capture cards and motion-JPEG cards, with their
// argument blocks laid out as the card drivers read them. The codes carry
// each block's size, which the checks below hold to.
#ifndef EDITOR_DEVICES_TVCARDREQUESTS_H
#define EDITOR_DEVICES_TVCARDREQUESTS_H

#include <stdint.h>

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

struct TVTunerBlock {
  int32_t tuner;
  char name[32];
  uint32_t range_low;
  uint32_t range_high;
  uint32_t flags;
  uint16_t mode;
  uint16_t signal;
};

struct TVPictureBlock {
  uint16_t brightness;
  uint16_t hue;
  uint16_t colour;
  uint16_t contrast;
  uint16_t whiteness;
  uint16_t depth;
  uint16_t palette;
};

// The clip list is a 32-bit word: nothing here clips.
struct TVWindowBlock {
  uint32_t x;
  uint32_t y;
  uint32_t width;
  uint32_t height;
  uint32_t chromakey;
  uint32_t flags;
  uint32_t clips;
  int32_t clip_count;
};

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

#define TVREQ_GCHAN 0xC0307602UL
#define TVREQ_SCHAN 0x40307603UL
#define TVREQ_GTUNER 0xC0347604UL
#define TVREQ_STUNER 0x40347605UL
#define TVREQ_GPICT 0x800E7606UL
#define TVREQ_SPICT 0x400E7607UL
#define TVREQ_GWIN 0x80207609UL
#define TVREQ_SWIN 0x4020760AUL
#define TVREQ_SFREQ 0x4004760FUL
#define TVREQ_GAUDIO 0x80287610UL
#define TVREQ_SAUDIO 0x40287611UL
#define TVREQ_SYNC 0x40047612UL
#define TVREQ_MCAPTURE 0x40107613UL
#define TVREQ_GMBUF 0x80887614UL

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

struct JPEGBufferRequest {
  uint32_t count;
  uint32_t size;
};

struct JPEGSyncBlock {
  uint32_t frame;
  uint32_t length;
  uint32_t sequence;
  uint32_t seconds;
  uint32_t microseconds;
};

#define JPEGREQ_G_PARAMS 0x820076C0UL
#define JPEGREQ_S_PARAMS 0xC20076C1UL
#define JPEGREQ_REQBUFS 0xC00876C2UL
#define JPEGREQ_QBUF_CAPT 0x400476C3UL
#define JPEGREQ_QBUF_PLAY 0x400476C4UL
#define JPEGREQ_SYNC 0x801476C5UL

// The size a request code carries, bits 16-29.
constexpr unsigned long request_size(unsigned long code) {
  return (code >> 16) & 0x3fff;
}
static_assert(request_size(TVREQ_GCHAN) == sizeof(TVChannelBlock), "");
static_assert(request_size(TVREQ_GTUNER) == sizeof(TVTunerBlock), "");
static_assert(request_size(TVREQ_GPICT) == sizeof(TVPictureBlock), "");
static_assert(request_size(TVREQ_GWIN) == sizeof(TVWindowBlock), "");
static_assert(request_size(TVREQ_GAUDIO) == sizeof(TVAudioBlock), "");
static_assert(request_size(TVREQ_MCAPTURE) == sizeof(TVCaptureBlock), "");
static_assert(request_size(TVREQ_GMBUF) == sizeof(TVRingBlock), "");
static_assert(request_size(TVREQ_SFREQ) == sizeof(uint32_t), "");
static_assert(request_size(TVREQ_SYNC) == sizeof(int32_t), "");
static_assert(request_size(JPEGREQ_G_PARAMS) == sizeof(JPEGParamsBlock), "");
static_assert(request_size(JPEGREQ_REQBUFS) == sizeof(JPEGBufferRequest), "");
static_assert(request_size(JPEGREQ_SYNC) == sizeof(JPEGSyncBlock), "");

#endif
