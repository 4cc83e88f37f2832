// What the TV and motion-JPEG card drivers ask of a device node: requests
// with an argument block, the card's buffers mapped into memory, and plain
// reads. The kernel form passes each call to the system; while a stand-in
// opener is installed (a card simulated in this process), every open goes
// to it instead.
#ifndef EDITOR_DEVICES_CAPTUREPORT_H
#define EDITOR_DEVICES_CAPTUREPORT_H

#include <stddef.h>

class CapturePort {
 public:
  virtual ~CapturePort() {}

  // 0, or -1 with errno set, as the system's request call.
  virtual int request(unsigned long code, void *arg) = 0;
  // SIZE bytes of the card's memory from offset 0, shared; null with errno
  // set when it cannot be mapped.
  virtual void *map(size_t size, int writable) = 0;
  virtual void unmap(void *data, size_t size) = 0;
  // Bytes read, or -1 with errno set.
  virtual long read(void *data, size_t size) = 0;
  // The system descriptor, -1 for a stand-in.
  virtual int descriptor() = 0;
  // Makes a request blocked waiting for a frame return with EINTR, and
  // every later one until the port is closed. Safe from any thread.
  virtual void interrupt() = 0;
};

class CapturePorts {
 public:
  typedef CapturePort *(*Opener)(const char *path, int flags, void *data);

  // PATH opened with the system's open FLAGS, or null with errno set.
  static CapturePort *open(const char *path, int flags);
  // Sends every later open to OPENER (null: back to the kernel).
  static void set_opener(Opener opener, void *data);
};

#endif
