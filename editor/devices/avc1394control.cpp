/*
 * Finds a tape deck on port 0 at construction and passes transport commands to it through a
 * Raw1394Handle taken from the current bus. The transport methods go through send(), while
 * timecode() and get_status() call the handle themselves. All of them hold device_lock during the
 * call, so a button press and a timecode poll from another thread don't overlap on the handle.
 */
#include "editor/devices/avc1394control.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "base/mutex.h"

AVC1394Control::AVC1394Control() {
  device = -1;
  status = 0;
  // initialize() makes the lock only when this is null, so it has to be cleared first.
  device_lock = nullptr;
  current_command = 0;
  handle = nullptr;
  // timecode() returns this text until a deck first answers.
  strcpy(text_return, "00:00:00:00");
  initialize();
}

AVC1394Control::~AVC1394Control() {
  delete handle;
  delete device_lock;
}

void AVC1394Control::initialize() {
  current_command = 0;
  device = -1;
  if (!device_lock) device_lock = new Mutex("AVC1394Control::device_lock");
  // Cleared so that the test below sees only what new_handle() left: 0 means there is no
  // user-space bus interface at all.
  errno = 0;
  handle = Bus1394::current()->new_handle();
  if (!handle) {
    if (errno)
      fprintf(stderr, "AVC1394Control::initialize(): couldn't get handle\n");
    else
      fprintf(stderr, "AVC1394Control::initialize(): Not Compatable!\n");
    return;
  }
  if (handle->set_port(0) < 0) {
    perror("AVC1394Control::initialize(): couldn't set port");
    return;
  }
  for (int i = 0; i < handle->get_nodecount(); i++) {
    int type = handle->rom_node_type(i);
    if (type < 0) {
      fprintf(stderr, "AVC1394Control::initialize(): node %d\n", i);
      break;
    }
    // Other AV/C units share this node type, so the subunit is checked as well.
    if (type == AVC_NODE_TYPE &&
        handle->avc_check_subunit_type(i, AVC_SUBUNIT_TAPE_RECORDER)) {
      device = i;
      break;
    }
  }
  if (device < 0)
    fprintf(stderr, "AVC1394Control::initialize(): No AV/C Devices\n");
}

void AVC1394Control::send(AVCCommand command, const char *timecode,
                          const char *location) {
  device_lock->lock(location);
  // Without a handle there is nothing to send to.
  if (handle) handle->avc_vcr(device & 0xffff, command, timecode);
  device_lock->unlock();
}

void AVC1394Control::play() { send(AVC_PLAY, nullptr, "AVC1394Control::play"); }
void AVC1394Control::stop() { send(AVC_STOP, nullptr, "AVC1394Control::stop"); }
void AVC1394Control::pause() {
  send(AVC_PAUSE, nullptr, "AVC1394Control::pause");
}
void AVC1394Control::rewind() {
  send(AVC_REWIND, nullptr, "AVC1394Control::rewind");
}
void AVC1394Control::fforward() {
  send(AVC_FORWARD, nullptr, "AVC1394Control::fforward");
}
void AVC1394Control::reverse() {
  send(AVC_REVERSE, nullptr, "AVC1394Control::reverse");
}
void AVC1394Control::record() {
  send(AVC_RECORD, nullptr, "AVC1394Control::record");
}
void AVC1394Control::eject() {
  send(AVC_EJECT, nullptr, "AVC1394Control::eject");
}
void AVC1394Control::seek(const char *timecode) {
  send(AVC_SEEK, timecode, "AVC1394Control::seek");
}

char *AVC1394Control::timecode() {
  device_lock->lock("AVC1394Control::timecode");
  char text[AVC_TEXT_SIZE];
  if (handle &&
      !handle->avc_get_timecode(device & 0xffff, text, sizeof(text))) {
    // text and text_return are both AVC_TEXT_SIZE long, so once ended here the copy fits.
    text[sizeof(text) - 1] = 0;
    strcpy(text_return, text);
  }
  device_lock->unlock();
  // This is the member buffer, not a copy: the next answered call overwrites it.
  return text_return;
}

void AVC1394Control::get_status() {
  device_lock->lock("Control::get_status");
  if (handle) status = handle->avc_vcr_status(device & 0xffff);
  device_lock->unlock();
}
