// The few things the IEEE 1394 drivers ask of the bus, behind one small
// interface so that they run against the machine's adapter or against an
// in-process bus. Two kinds of access exist:
// - a kernel frame device (dv1394 or video1394), opened by path and driven
//   with its numbered requests and its mapped frame memory;
// - a user-space handle on an adapter port, which receives whole DV frames
//   or sends packet payloads through callbacks run from loop_iterate, and
//   speaks AV/C to the units on the bus.
// The current bus is the machine's unless one was installed.
#ifndef EDITOR_DEVICES_BUS1394_H
#define EDITOR_DEVICES_BUS1394_H

#include <stdint.h>

#include "editor/devices/requestcodes.h"

#define DV1394_API_VERSION 0x20011127u

// Transmit requests of the video1394 device as kernels before 2.4.23
// number them; later kernels use the codes of Video1394Requests.
#define VIDEO1394_TALK_CHANNEL_OLD 4u
#define VIDEO1394_UNTALK_CHANNEL_OLD 5u
#define VIDEO1394_TALK_QUEUE_BUFFER_OLD 6u
#define VIDEO1394_TALK_WAIT_BUFFER_OLD 7u
// One video1394 transmit buffer: 320 packets of at most 512 bytes.
#define VIDEO1394_BUFFER_SIZE 163840
#define VIDEO1394_PACKET_SIZE 512
#define VIDEO1394_PACKETS 320

// DV over the bus: 480 bytes of frame in each data packet.
#define DV1394_PAYLOAD 480
#define DV1394_NTSC_FRAME 120000
#define DV1394_PAL_FRAME 144000

// The blocks that hold the kernel's long words are templates on them (see
// requestcodes.h). The CIP ratio is in long words.
template <class Words>
struct DV1394InitLayout {
  uint32_t api_version;
  uint32_t channel;
  uint32_t n_frames;
  uint32_t format;  // 0 NTSC, 1 PAL
  typename Words::Long cip_n;
  typename Words::Long cip_d;
  uint32_t syt_offset;
};
typedef DV1394InitLayout<NativeWords> DV1394Init;

template <class Words>
struct DV1394StatusLayout {
  DV1394InitLayout<Words> init;
  int32_t active_frame;
  int32_t first_clear_frame;
  int32_t n_clear_frames;
  int32_t dropped_frames;
};
typedef DV1394StatusLayout<NativeWords> DV1394Status;

struct Video1394Talk {
  uint32_t channel;
  uint32_t sync_tag;
  uint32_t nb_buffers;
  uint32_t buf_size;
  uint32_t packet_size;
  uint32_t fps;
  uint32_t syt_offset;
  uint32_t flags;
};

// The queue block: which buffer, and the sizes of its packets, ended by 0.
// The queue request's code carries the size of a long word, not of this
// block.
struct Video1394Queue {
  uint32_t channel;
  uint32_t buffer;
  int *packet_sizes;
};

// The wait block: which buffer, and the time the kernel filled it (seconds,
// microseconds).
template <class Words>
struct Video1394WaitLayout {
  uint32_t channel;
  uint32_t buffer;
  typename Words::Long seconds;
  typename Words::Long microseconds;
};
typedef Video1394WaitLayout<NativeWords> Video1394Wait;

template <class Words>
struct DV1394Requests {
  static constexpr unsigned long init =
      GX_IOW('#', 0x06, DV1394InitLayout<Words>);
  static constexpr unsigned long shutdown = GX_IO('#', 0x07);
  static constexpr unsigned long submit_frames = GX_IO('#', 0x08);
  static constexpr unsigned long wait_frames = GX_IO('#', 0x09);
  static constexpr unsigned long receive_frames = GX_IO('#', 0x0a);
  static constexpr unsigned long start_receive = GX_IO('#', 0x0b);
  static constexpr unsigned long get_status =
      GX_IOR('#', 0x0c, DV1394StatusLayout<Words>);
};

#define DV1394_IOC_INIT DV1394Requests<NativeWords>::init
#define DV1394_IOC_SHUTDOWN DV1394Requests<NativeWords>::shutdown
#define DV1394_IOC_SUBMIT_FRAMES DV1394Requests<NativeWords>::submit_frames
#define DV1394_IOC_WAIT_FRAMES DV1394Requests<NativeWords>::wait_frames
#define DV1394_IOC_RECEIVE_FRAMES DV1394Requests<NativeWords>::receive_frames
#define DV1394_IOC_START_RECEIVE DV1394Requests<NativeWords>::start_receive
#define DV1394_IOC_GET_STATUS DV1394Requests<NativeWords>::get_status

template <class Words>
struct Video1394Requests {
  static constexpr unsigned long talk_channel =
      GX_IOWR('#', 0x14, Video1394Talk);
  static constexpr unsigned long untalk_channel = GX_IOW('#', 0x15, int32_t);
  static constexpr unsigned long talk_queue_buffer =
      GX_IOW('#', 0x16, typename Words::Long);
  static constexpr unsigned long talk_wait_buffer =
      GX_IOW('#', 0x17, Video1394WaitLayout<Words>);
};

#define VIDEO1394_TALK_CHANNEL_NEW Video1394Requests<NativeWords>::talk_channel
#define VIDEO1394_UNTALK_CHANNEL_NEW \
  Video1394Requests<NativeWords>::untalk_channel
#define VIDEO1394_TALK_QUEUE_BUFFER_NEW \
  Video1394Requests<NativeWords>::talk_queue_buffer
#define VIDEO1394_TALK_WAIT_BUFFER_NEW \
  Video1394Requests<NativeWords>::talk_wait_buffer

// An open kernel frame device.
class Device1394File {
 public:
  virtual ~Device1394File();
  // 0, or -1 with errno set, as the kernel answers.
  virtual int request(unsigned long code, void *arg) = 0;
  // The device's frame memory; null with errno set when it can't be mapped.
  virtual unsigned char *map(long bytes) = 0;
  virtual void unmap() = 0;
};

// Frame receiver callback: one whole DV frame, COMPLETE 0 when packets were
// missing. Packet callback: fill one 480-byte payload to send.
typedef int (*DVFrameCallback)(unsigned char *data, int length, int complete,
                               void *arg);
typedef int (*DVPacketCallback)(unsigned char *data, int blocks,
                                unsigned int dropped, void *arg);

// AV/C tape recorder commands.
enum AVCCommand {
  AVC_PLAY,
  AVC_STOP,
  AVC_PAUSE,
  AVC_REWIND,
  AVC_FORWARD,
  AVC_REVERSE,
  AVC_RECORD,
  AVC_EJECT,
  AVC_SEEK,
};
#define AVC_NODE_TYPE 2
#define AVC_SUBUNIT_TAPE_RECORDER 0x200000

// A user-space handle. Callbacks run only inside loop_iterate, on the
// caller's thread.
class Raw1394Handle {
 public:
  virtual ~Raw1394Handle();
  virtual int set_port(int port) = 0;
  // 1 when events wait for loop_iterate, 0 after MICROSECONDS without.
  virtual int wait_events(int microseconds) = 0;
  virtual int loop_iterate() = 0;
  // 0 when DV frames on CHANNEL are being received into CALLBACK.
  virtual int dv_receive_start(int channel, DVFrameCallback callback,
                               void *arg) = 0;
  // 0 when packets for CHANNEL are being asked of CALLBACK.
  virtual int dv_transmit_start(int channel, int is_pal,
                                DVPacketCallback callback, void *arg) = 0;
  virtual void dv_close() = 0;

  virtual int get_nodecount() = 0;
  // The node's unit type from its configuration ROM; negative when the ROM
  // can't be read.
  virtual int rom_node_type(int node) = 0;
  virtual int avc_check_subunit_type(int node, int type) = 0;
  // TIMECODE for AVC_SEEK, else null.
  virtual int avc_vcr(int node, AVCCommand command, const char *timecode) = 0;
  // The deck's timecode text into TEXT; 0 when it answered.
  virtual int avc_get_timecode(int node, char *text, int size) = 0;
  virtual int avc_vcr_status(int node) = 0;
};

class Bus1394 {
 public:
  virtual ~Bus1394();
  // Null with errno set when the device can't be opened.
  virtual Device1394File *open_device(const char *path) = 0;
  // A handle not yet on a port; null with errno set (or 0 when the user
  // space interface is missing altogether).
  virtual Raw1394Handle *new_handle() = 0;
  Raw1394Handle *new_handle_on_port(int port);

  // The bus the drivers use: the machine's, or one installed in its place.
  static Bus1394 *current();
  // Null goes back to the machine's bus.
  static void install(Bus1394 *bus);
};

#endif
