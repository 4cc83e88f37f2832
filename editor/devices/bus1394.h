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

// Requests of the dv1394 device.
#define DV1394_IOC_SHUTDOWN 0x2307u
#define DV1394_IOC_SUBMIT_FRAMES 0x2308u
#define DV1394_IOC_WAIT_FRAMES 0x2309u
#define DV1394_IOC_RECEIVE_FRAMES 0x230Au
#define DV1394_IOC_START_RECEIVE 0x230Bu
#define DV1394_IOC_INIT 0x401C2306u
#define DV1394_IOC_GET_STATUS 0x802C230Cu
#define DV1394_API_VERSION 0x20011127u

// Transmit requests of the video1394 device, in the codes of current
// kernels; kernels before 2.4.23 number them 4 to 7.
#define VIDEO1394_TALK_CHANNEL_NEW 0xC0202314u
#define VIDEO1394_UNTALK_CHANNEL_NEW 0x40042315u
#define VIDEO1394_TALK_QUEUE_BUFFER_NEW 0x40042316u
#define VIDEO1394_TALK_WAIT_BUFFER_NEW 0x40102317u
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

struct DV1394Init {
  uint32_t api_version;
  uint32_t channel;
  uint32_t n_frames;
  uint32_t format;  // 0 NTSC, 1 PAL
  uint32_t cip_n;
  uint32_t cip_d;
  uint32_t syt_offset;
};

struct DV1394Status {
  DV1394Init init;
  int32_t active_frame;
  int32_t first_clear_frame;
  int32_t n_clear_frames;
  int32_t dropped_frames;
};
static_assert(sizeof(DV1394Status) == 44,
              "the dv1394 status block is 44 bytes");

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

// The queue and wait block: which buffer, and for a queued buffer the sizes
// of its packets, ended by 0.
struct Video1394Queue {
  uint32_t channel;
  uint32_t buffer;
  int *packet_sizes;
};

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
