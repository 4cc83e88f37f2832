/*
 * Every DV payload takes one path: a sender calls feed or deliver, deliver hands the payload to
 * each DVReassembler listening on that channel, and take joins payloads into a frame. The frame
 * then lands in a dv1394 ring or a handle's queue, on the sender's thread, and the receiver picks
 * it up by polling. Locks are taken in the order listener_lock, then the receiver's own lock, so a
 * receiver lets go of its lock before it calls the bus. Devices and handles keep a plain pointer
 * to the bus and must be deleted before it.
 */
#include "standin1394.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <deque>

// pending and expected have no lock of their own; deliver calls this with listener_lock held,
// which keeps two senders from mixing their payloads here.
void DVReassembler::take(const unsigned char *payload) {
  // The first block of a frame is the header block of sequence 0.
  int starts =
      (payload[0] & 0xE0) == 0 && (payload[1] & 0xF0) == 0 && payload[2] == 0;
  if (starts) {
    // A short frame is noticed only when the next one starts, so a stream that stops midway never
    // reports its last piece.
    if (!pending.empty()) frame(pending.data(), (int)pending.size(), 0);
    pending.clear();
    // The top bit of the header's fourth byte tells the system: 300 payloads of 480 bytes make a
    // PAL frame of 144000, 250 make an NTSC frame of 120000.
    expected = (payload[3] & 0x80) ? DV1394_PAL_FRAME : DV1394_NTSC_FRAME;
  } else if (pending.empty()) {
    // Joining a stream midway, or running past a full frame, skips payloads until the next header.
    return;
  }
  pending.insert(pending.end(), payload, payload + DV1394_PAYLOAD);
  // Equality is enough because both frame sizes are whole multiples of the payload.
  if ((int)pending.size() == expected) {
    frame(pending.data(), expected, 1);
    pending.clear();
  }
}

namespace {

// A dv1394 device: a ring of frames that the bus fills while receiving, or
// that is sent frame by frame as it is submitted.
class StandInDV1394 : public Device1394File, public DVReassembler {
 public:
  explicit StandInDV1394(StandIn1394 *bus) : bus(bus) {
    memset(&status, 0, sizeof(status));
  }
  // unlisten waits for a delivery in progress, so no payload can reach this object once its
  // members start to go.
  ~StandInDV1394() override { bus->unlisten(this); }

  int frame_size() {
    return status.init.format ? DV1394_PAL_FRAME : DV1394_NTSC_FRAME;
  }
  // At least 1, so the ring arithmetic never divides by zero, even before DV1394_IOC_INIT.
  int frames() {
    return status.init.n_frames > 0 ? (int)status.init.n_frames : 1;
  }

  int request(unsigned long code, void *arg) override {
    switch (code) {
      case DV1394_IOC_INIT: {
        std::lock_guard<std::mutex> hold(lock);
        status.init = *(DV1394Init *)arg;
        status.first_clear_frame = 0;
        // The count has two meanings: for a sender the slots free to fill, at first all of them;
        // for a receiver the frames that have arrived, at first none.
        status.n_clear_frames = receiving ? 0 : frames();
        return 0;
      }
      case DV1394_IOC_START_RECEIVE: {
        std::lock_guard<std::mutex> hold(lock);
        receiving = 1;
        status.n_clear_frames = 0;
      }
        // Called after the lock is released: deliver takes listener_lock and then this lock in
        // frame(), so holding it here could deadlock.
        bus->listen(status.init.channel, this);
        return 0;
      case DV1394_IOC_WAIT_FRAMES:
        if (!receiving) {
          usleep(1000);
          return 0;
        }
        // Looks about 20 times, 1 ms apart, and returns 0 even if nothing came, so the caller has
        // to read n_clear_frames. The lock is free during each sleep to let frame() store.
        for (int i = 0; i < 20; i++) {
          {
            std::lock_guard<std::mutex> hold(lock);
            if (status.n_clear_frames > 0) return 0;
          }
          usleep(1000);
        }
        return 0;
      case DV1394_IOC_GET_STATUS: {
        std::lock_guard<std::mutex> hold(lock);
        *(DV1394Status *)arg = status;
        return 0;
      }
      case DV1394_IOC_RECEIVE_FRAMES: {
        std::lock_guard<std::mutex> hold(lock);
        long count = (long)arg;
        // Giving back more frames than have arrived gives back just those. With 4 slots, first 3
        // and 2 arrived, a count of 5 becomes 2 and first moves to (3 + 2) % 4 = 1.
        if (count > status.n_clear_frames) count = status.n_clear_frames;
        status.first_clear_frame =
            (int)((status.first_clear_frame + count) % frames());
        status.n_clear_frames -= (int)count;
        return 0;
      }
      case DV1394_IOC_SUBMIT_FRAMES: {
        int index;
        {
          // The slot is claimed under the lock, but the frame is sent without it, since a
          // listener's frame() may need this same lock.
          std::lock_guard<std::mutex> hold(lock);
          index = status.first_clear_frame;
          status.active_frame = index;
          status.first_clear_frame = (index + 1) % frames();
        }
        if (memory.size() >= (size_t)frames() * frame_size()) {
          bus->feed(status.init.channel,
                    memory.data() + (long)index * frame_size(), frame_size(),
                    frame_size());
          std::lock_guard<std::mutex> hold(bus->packet_lock);
          bus->dv_frames_sent++;
        }
        return 0;
      }
      case DV1394_IOC_SHUTDOWN:
        return 0;
    }
    errno = EINVAL;
    return -1;
  }

  unsigned char *map(long bytes) override {
    std::lock_guard<std::mutex> hold(lock);
    // The pointer handed out lasts until the next map or the device's deletion; unmap leaves the
    // memory in place.
    memory.assign(bytes, 0);
    return memory.data();
  }
  void unmap() override {}

  void frame(const unsigned char *data, int length, int complete) override {
    std::lock_guard<std::mutex> hold(lock);
    // A frame that is cut short, of the other system, or with no free slot is counted as dropped;
    // frames not yet read are never overwritten.
    if (!complete || length != frame_size() ||
        memory.size() < (size_t)frames() * frame_size() ||
        status.n_clear_frames >= frames()) {
      status.dropped_frames++;
      return;
    }
    // The slot after the newest frame: with 4 slots, first 3 and 2 waiting, it is (3 + 2) % 4 = 1.
    int index = (status.first_clear_frame + status.n_clear_frames) % frames();
    memcpy(memory.data() + (long)index * frame_size(), data, length);
    status.n_clear_frames++;
  }

  StandIn1394 *bus;
  std::mutex lock;
  DV1394Status status;
  std::vector<unsigned char> memory;
  int receiving = 0;
};

// A video1394 device: queued transmit buffers of CIP packets go out on the
// talk channel at once.
class StandInVideo1394 : public Device1394File {
 public:
  explicit StandInVideo1394(StandIn1394 *bus) : bus(bus) {
    // With nb_buffers zero, queueing buffer 0 before a talk request fails with EINVAL.
    memset(&talk, 0, sizeof(talk));
  }

  int request(unsigned long code, void *arg) override {
    switch (code) {
      case VIDEO1394_TALK_CHANNEL_NEW:
      case VIDEO1394_TALK_CHANNEL_OLD:
        talk = *(Video1394Talk *)arg;
        return 0;
      case VIDEO1394_TALK_QUEUE_BUFFER_NEW:
      case VIDEO1394_TALK_QUEUE_BUFFER_OLD: {
        Video1394Queue *queue = (Video1394Queue *)arg;
        if (queue->buffer >= talk.nb_buffers ||
            memory.size() < (size_t)talk.nb_buffers * VIDEO1394_BUFFER_SIZE) {
          errno = EINVAL;
          return -1;
        }
        unsigned char *base =
            memory.data() + (long)queue->buffer * VIDEO1394_BUFFER_SIZE;
        int count = 0;
        // A size of zero ends the list early. Packets lie at a fixed stride, whatever their sizes.
        for (; count < VIDEO1394_PACKETS && queue->packet_sizes[count];
             count++) {
          unsigned char *packet = base + VIDEO1394_PACKET_SIZE * count;
          StandInCIPPacket record;
          record.size = queue->packet_sizes[count];
          memcpy(record.header, packet, 8);
          {
            std::lock_guard<std::mutex> hold(bus->packet_lock);
            bus->sent_packets.push_back(record);
          }
          // Only a packet with a full payload behind its 8-byte header is delivered; other sizes,
          // such as a bare header, are just recorded.
          if (record.size == 8 + DV1394_PAYLOAD)
            bus->deliver(talk.channel, packet + 8);
        }
        std::lock_guard<std::mutex> hold(bus->packet_lock);
        bus->sent_buffer_packets.push_back(count);
        return 0;
      }
      case VIDEO1394_TALK_WAIT_BUFFER_NEW:
      case VIDEO1394_TALK_WAIT_BUFFER_OLD:
        // The packets already went out when the buffer was queued, so there is nothing to wait for
        // and the sleep only paces the caller.
        usleep(1000);
        return 0;
      case VIDEO1394_UNTALK_CHANNEL_NEW:
      case VIDEO1394_UNTALK_CHANNEL_OLD:
        return 0;
    }
    errno = EINVAL;
    return -1;
  }
  unsigned char *map(long bytes) override {
    memory.assign(bytes, 0);
    return memory.data();
  }
  void unmap() override {}

  StandIn1394 *bus;
  Video1394Talk talk;
  std::vector<unsigned char> memory;
};

// Indexed by AVCCommand, so the order must match that enum.
const char *command_names[] = {"play",   "stop",    "pause",
                               "rewind", "forward", "reverse",
                               "record", "eject",   "seek"};

// A user-space handle: frames received on its channel wait for
// loop_iterate; a sender is asked for one frame's packets per iteration.
class StandInHandle : public Raw1394Handle, public DVReassembler {
 public:
  explicit StandInHandle(StandIn1394 *bus) : bus(bus) {}
  ~StandInHandle() override { dv_close(); }

  int set_port(int port) override {
    if (port != 0) {
      errno = ENODEV;
      return -1;
    }
    return 0;
  }
  int wait_events(int microseconds) override {
    // A sender is ready after 1 ms, whatever the timeout.
    if (packet_callback) {
      usleep(1000);
      return 1;
    }
    // A timeout of 2500 looks at the queue three times, at 0, 1000 and 2000; a timeout of 0
    // returns without looking.
    for (int waited = 0; waited < microseconds; waited += 1000) {
      {
        std::lock_guard<std::mutex> hold(lock);
        if (!frames.empty()) return 1;
      }
      usleep(1000);
    }
    return 0;
  }
  int loop_iterate() override {
    if (frame_callback) {
      std::deque<Frame> ready;
      {
        std::lock_guard<std::mutex> hold(lock);
        // Taking the whole queue at once lets the callbacks run without the lock, so the bus can
        // go on queueing meanwhile.
        ready.swap(frames);
      }
      for (Frame &frame : ready)
        frame_callback(frame.data.data(), (int)frame.data.size(),
                       frame.complete, callback_arg);
    }
    if (packet_callback) {
      int packets = transmit_pal ? DV1394_PAL_FRAME / DV1394_PAYLOAD
                                 : DV1394_NTSC_FRAME / DV1394_PAYLOAD;
      unsigned char payload[DV1394_PAYLOAD];
      for (int i = 0; i < packets; i++) {
        // Cleared for each packet, so bytes the callback leaves alone go out as zeros and not as
        // the previous packet's data.
        memset(payload, 0, sizeof(payload));
        packet_callback(payload, 1, 0, callback_arg);
        bus->deliver(channel, payload);
      }
    }
    return 0;
  }
  int dv_receive_start(int channel, DVFrameCallback callback,
                       void *arg) override {
    this->channel = channel;
    frame_callback = callback;
    callback_arg = arg;
    bus->listen(channel, this);
    return 0;
  }
  int dv_transmit_start(int channel, int is_pal, DVPacketCallback callback,
                        void *arg) override {
    this->channel = channel;
    transmit_pal = is_pal;
    packet_callback = callback;
    callback_arg = arg;
    return 0;
  }
  void dv_close() override {
    bus->unlisten(this);
    frame_callback = nullptr;
    packet_callback = nullptr;
  }

  void frame(const unsigned char *data, int length, int complete) override {
    std::lock_guard<std::mutex> hold(lock);
    // When 64 frames wait, the new one is lost and the old ones stay. Incomplete frames are queued
    // too, with their flag, unlike in the dv1394 ring.
    if (frames.size() >= 64) return;
    frames.push_back(
        {std::vector<unsigned char>(data, data + length), complete});
  }

  int get_nodecount() override { return (int)bus->nodes.size(); }
  int rom_node_type(int node) override {
    return node >= 0 && node < (int)bus->nodes.size()
               ? bus->nodes[node].rom_type
               : -1;
  }
  // Looks at is_deck alone, while deck_node also wants the ROM type to be AVC_NODE_TYPE.
  int avc_check_subunit_type(int node, int type) override {
    return node >= 0 && node < (int)bus->nodes.size() &&
           bus->nodes[node].is_deck && type == AVC_SUBUNIT_TAPE_RECORDER;
  }
  int avc_vcr(int node, AVCCommand command, const char *timecode) override {
    if (node != bus->deck_node()) return -1;
    std::string text = command_names[command];
    // A seek is kept as "seek 00:01:00:00", other commands without a timecode as the bare word.
    if (timecode) text += std::string(" ") + timecode;
    std::lock_guard<std::mutex> hold(bus->deck_lock);
    bus->deck_commands.push_back(text);
    return 0;
  }
  int avc_get_timecode(int node, char *text, int size) override {
    if (node != bus->deck_node()) return -1;
    std::lock_guard<std::mutex> hold(bus->deck_lock);
    snprintf(text, size, "%s", bus->deck_timecode.c_str());
    return 0;
  }
  int avc_vcr_status(int node) override {
    return node == bus->deck_node() ? 0x100 : -1;
  }

  struct Frame {
    std::vector<unsigned char> data;
    int complete;
  };
  StandIn1394 *bus;
  std::mutex lock;
  std::deque<Frame> frames;
  int channel = 0;
  int transmit_pal = 0;
  DVFrameCallback frame_callback = nullptr;
  DVPacketCallback packet_callback = nullptr;
  void *callback_arg = nullptr;
};

}  // namespace

StandIn1394::StandIn1394() { Bus1394::install(this); }

StandIn1394::~StandIn1394() { Bus1394::install(nullptr); }

// The bus keeps no record of the device it returns and never deletes it.
Device1394File *StandIn1394::open_device(const char *path) {
  if (!devices_available) {
    errno = ENOENT;
    return nullptr;
  }
  if (strstr(path, "1394")) devices_opened++;
  if (strstr(path, "video1394")) return new StandInVideo1394(this);
  if (strstr(path, "dv1394")) return new StandInDV1394(this);
  errno = ENOENT;
  return nullptr;
}

Raw1394Handle *StandIn1394::new_handle() {
  if (!handles_available) {
    errno = ENOENT;
    return nullptr;
  }
  return new StandInHandle(this);
}

void StandIn1394::feed(int channel, const unsigned char *data, long bytes,
                       int frame_size) {
  // Only whole frames are sent: 250000 bytes at 120000 a frame give two frames, and the last 10000
  // bytes are left out.
  for (long frame = 0; frame + frame_size <= bytes; frame += frame_size)
    for (long at = 0; at + DV1394_PAYLOAD <= frame_size; at += DV1394_PAYLOAD)
      deliver(channel, data + frame + at);
}

void StandIn1394::deliver(int channel, const unsigned char *payload) {
  // Held while the receivers run, so a frame() must not call listen, unlisten or deliver.
  std::lock_guard<std::mutex> hold(listener_lock);
  auto range = listeners.equal_range(channel);
  for (auto it = range.first; it != range.second; ++it)
    it->second->take(payload);
}

void StandIn1394::listen(int channel, DVReassembler *receiver) {
  std::lock_guard<std::mutex> hold(listener_lock);
  // A receiver listening twice on a channel would take each payload twice; unlisten removes all
  // its entries, on every channel.
  listeners.insert({channel, receiver});
}

void StandIn1394::unlisten(DVReassembler *receiver) {
  std::lock_guard<std::mutex> hold(listener_lock);
  for (auto it = listeners.begin(); it != listeners.end();) {
    if (it->second == receiver)
      it = listeners.erase(it);
    else
      ++it;
  }
}

// The first matching node wins, and -1 means there is no usable deck.
int StandIn1394::deck_node() {
  for (size_t i = 0; i < nodes.size(); i++)
    if (nodes[i].is_deck && nodes[i].rom_type == AVC_NODE_TYPE) return (int)i;
  return -1;
}
