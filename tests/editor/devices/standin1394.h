// An IEEE 1394 bus inside the test process. It carries DV packets from
// senders to receivers by isochronous channel, answers the dv1394 and
// video1394 requests of kernel frame devices opened by path (a path naming
// "dv1394" or "video1394"; others don't exist), gives user-space handles
// on port 0 that receive whole frames and ask for packet payloads, and
// holds AV/C units, among them a deck that keeps every command it gets.
// Made, it takes the place of the machine's bus; deleted, it gives it back.
#ifndef TESTS_EDITOR_DEVICES_STANDIN1394_H
#define TESTS_EDITOR_DEVICES_STANDIN1394_H

#include <stdint.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "editor/devices/bus1394.h"

// Cuts a packet stream back into DV frames at each frame's first header
// block, as a receiver's library does.
class DVReassembler {
 public:
  virtual ~DVReassembler() {}
  void take(const unsigned char *payload);
  // A frame ended: COMPLETE 0 when it is shorter than its system's size.
  virtual void frame(const unsigned char *data, int length, int complete) = 0;

 private:
  std::vector<unsigned char> pending;
  int expected = 0;
};

struct StandInCIPPacket {
  int size;
  unsigned char header[8];
};

class StandIn1394 : public Bus1394 {
 public:
  StandIn1394();
  ~StandIn1394() override;

  Device1394File *open_device(const char *path) override;
  Raw1394Handle *new_handle() override;

  // Sends whole DV frames on CHANNEL as 480-byte payloads.
  void feed(int channel, const unsigned char *data, long bytes, int frame_size);
  // One payload to everything receiving on CHANNEL.
  void deliver(int channel, const unsigned char *payload);
  void listen(int channel, DVReassembler *receiver);
  void unlisten(DVReassembler *receiver);

  // Units on the bus, in node order.
  struct Node {
    int rom_type;  // negative: its ROM can't be read
    int is_deck;
  };
  std::vector<Node> nodes;
  std::mutex deck_lock;
  std::vector<std::string> deck_commands;
  std::string deck_timecode = "00:00:00:00";
  int deck_node();

  // Every CIP packet a video1394 device was given to send.
  std::mutex packet_lock;
  std::vector<StandInCIPPacket> sent_packets;
  std::vector<int> sent_buffer_packets;
  // Frames a dv1394 device was given to send.
  int dv_frames_sent = 0;
  // Kernel devices opened so far.
  int devices_opened = 0;
  // Whether kernel devices and user-space handles can be had at all.
  int devices_available = 1;
  int handles_available = 1;

 private:
  std::mutex listener_lock;
  std::multimap<int, DVReassembler *> listeners;
};

#endif
