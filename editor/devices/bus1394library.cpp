// The machine's user-space bus handle, over the raw 1394 library with its
// IEC 61883 and AV/C companions; built only where they are installed.
#include "editor/devices/bus1394library.h"

#ifdef VZ_HAVE_RAW1394

#include <libavc1394/avc1394.h>
#include <libavc1394/avc1394_vcr.h>
#include <libavc1394/rom1394.h>
#include <libiec61883/iec61883.h>
#include <libraw1394/raw1394.h>
#include <stdio.h>
#include <string.h>
#include <sys/select.h>

namespace {

// Owns the raw handle and at most one DV receiver and one transmitter made on it. Both pointers
// are null while nothing is open.
class LibraryHandle : public Raw1394Handle {
 public:
  explicit LibraryHandle(raw1394handle_t handle) : handle(handle) {}
  ~LibraryHandle() override {
    // The receiver and transmitter were made on this handle, so they are closed before it is
    // destroyed.
    dv_close();
    raw1394_destroy_handle(handle);
  }

  int set_port(int port) override { return raw1394_set_port(handle, port); }
  int wait_events(int microseconds) override {
    int fd = raw1394_get_fd(handle);
    if (fd < 0) return 0;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    // The whole wait goes into the microseconds field, for which POSIX promises support only below
    // 1000000.
    struct timeval timeout = {0, microseconds};
    // A timeout gives 0 and an error -1; both are reported as no events.
    return select(fd + 1, &set, nullptr, nullptr, &timeout) > 0;
  }
  int loop_iterate() override { return raw1394_loop_iterate(handle); }

  int dv_receive_start(int channel, DVFrameCallback callback,
                       void *arg) override {
    receiver = iec61883_dv_fb_init(handle, callback, arg);
    if (!receiver) return 1;
    // If the start fails, receiver stays set until dv_close() or the destructor closes it. Call
    // dv_close() before starting again, since a new start overwrites the pointer.
    return iec61883_dv_fb_start(receiver, channel);
  }
  int dv_transmit_start(int channel, int is_pal, DVPacketCallback callback,
                        void *arg) override {
    transmitter = iec61883_dv_xmit_init(handle, is_pal, callback, arg);
    if (!transmitter) return 1;
    return iec61883_dv_xmit_start(transmitter, channel);
  }
  void dv_close() override {
    if (receiver) iec61883_dv_fb_close(receiver);
    if (transmitter) iec61883_dv_close(transmitter);
    // Cleared so that a second call, such as the destructor's after an explicit close, does
    // nothing.
    receiver = nullptr;
    transmitter = nullptr;
  }

  int get_nodecount() override { return raw1394_get_nodecount(handle); }
  int rom_node_type(int node) override {
    rom1394_directory directory;
    memset(&directory, 0, sizeof(directory));
    if (rom1394_get_directory(handle, (nodeid_t)node, &directory) < 0)
      return -1;
    int type = rom1394_get_node_type(&directory);
    rom1394_free_directory(&directory);
    // A readable node of another type gives 0, which keeps it apart from the -1 of an unreadable
    // ROM: AVC1394Control::initialize() passes over the first and ends its search at the second.
    return type == ROM1394_NODE_TYPE_AVC ? AVC_NODE_TYPE : 0;
  }
  int avc_check_subunit_type(int node, int type) override {
    // The interface's tape recorder code is its own number and is changed to the library's here;
    // other types pass through as they are.
    int subunit =
        type == AVC_SUBUNIT_TAPE_RECORDER ? AVC1394_SUBUNIT_TYPE_VCR : type;
    return avc1394_check_subunit_type(handle, (nodeid_t)node, subunit);
  }
  // The library calls' results are not looked at, so 0 means only that the command was handed
  // over.
  int avc_vcr(int node, AVCCommand command, const char *timecode) override {
    nodeid_t id = (nodeid_t)node;
    switch (command) {
      case AVC_PLAY:
        avc1394_vcr_play(handle, id);
        break;
      case AVC_STOP:
        avc1394_vcr_stop(handle, id);
        break;
      case AVC_PAUSE:
        avc1394_vcr_pause(handle, id);
        break;
      case AVC_REWIND:
        avc1394_vcr_rewind(handle, id);
        break;
      case AVC_FORWARD:
        avc1394_vcr_forward(handle, id);
        break;
      case AVC_REVERSE:
        avc1394_vcr_reverse(handle, id);
        break;
      case AVC_RECORD:
        avc1394_vcr_record(handle, id);
        break;
      case AVC_EJECT:
        avc1394_vcr_eject(handle, id);
        break;
      case AVC_SEEK: {
        // The library gets a writable copy instead of the caller's const text. A timecode such as
        // "00:00:00:00" takes 12 bytes with its end; text over 31 characters is cut.
        char text[32];
        snprintf(text, sizeof(text), "%s", timecode ? timecode : "");
        avc1394_vcr_seek_timecode(handle, id, text);
        break;
      }
    }
    return 0;
  }
  int avc_get_timecode(int node, char *text, int size) override {
    // The library writes "hh:mm:ss:ff" and its end.
    char timecode[64];
    // Zeroed so that a buffer the library left untouched reads as no answer below. The 1 returned
    // then makes AVC1394Control::timecode() keep its last text.
    memset(timecode, 0, sizeof(timecode));
    avc1394_vcr_get_timecode2(handle, (nodeid_t)node, timecode);
    timecode[sizeof(timecode) - 1] = 0;
    if (!timecode[0]) return 1;
    snprintf(text, size, "%s", timecode);
    return 0;
  }
  int avc_vcr_status(int node) override {
    return (int)avc1394_vcr_status(handle, (nodeid_t)node);
  }

 private:
  raw1394handle_t handle;
  iec61883_dv_fb_t receiver = nullptr;
  iec61883_dv_t transmitter = nullptr;
};

}  // namespace

// The LibraryHandle takes over the raw handle and destroys it when deleted.
Raw1394Handle *new_library_handle() {
  raw1394handle_t handle = raw1394_new_handle();
  return handle ? new LibraryHandle(handle) : nullptr;
}

#else

#include <errno.h>

// Null with errno 0 leads AVC1394Control::initialize() to its "Not Compatable!" message instead of
// the one for a failed handle.
Raw1394Handle *new_library_handle() {
  // No user-space bus library in this build.
  errno = 0;
  return nullptr;
}

#endif
