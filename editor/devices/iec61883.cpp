/*
 * Carries DV between a user-space bus handle and the frame ring or output queue of the base
 * classes. Both classes run a thread that waits for bus events and lets the handle dispatch them;
 * the callbacks registered in open() then store a received frame or hand out the next payload.
 * Frames are stored and fetched under buffer_lock, while the audio clock has its own
 * position_lock. open() has to allocate the buffers before it starts the thread, and the
 * destructors have to join the thread before they close the handle.
 */
#include "editor/devices/iec61883.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "editor/devices/bus1394.h"

IEC61883Input::IEC61883Input() : DVInputRing("IEC61883Input"), Thread(1, 1, 0) {
  handle = nullptr;
  receiving = 0;
  done = 0;
  port = channel = 0;
}

IEC61883Input::~IEC61883Input() {
  done = 1;
  // The thread uses the handle in wait_events and loop_iterate, so it has to be gone before the
  // handle is closed and deleted.
  join();
  if (handle) {
    handle->dv_close();
    delete handle;
  }
}

int IEC61883Input::open(int port, int channel, int length, int channels,
                        int samplerate, int bits, int w, int h) {
  set_format(length, channels, samplerate, bits, w, h);
  this->port = port;
  this->channel = channel;
  if (handle) return receiving ? 0 : 1;
  handle = Bus1394::current()->new_handle_on_port(port);
  if (handle && handle->dv_receive_start(channel, write_frame_wrap, this) == 0)
    receiving = 1;
  allocate();
  start();
  return receiving ? 0 : 1;
}

void IEC61883Input::run() {
  while (!done && handle) {
    if (handle->wait_events(20000) > 0) handle->loop_iterate();
  }
}

int IEC61883Input::write_frame_wrap(unsigned char *data, int length,
                                    int complete, void *input) {
  // The cast must name the same class whose this was given to dv_receive_start: with two base
  // classes, a DVInputRing or Thread pointer to the object can hold a different address.
  return ((IEC61883Input *)input)->write_frame(data, length, complete);
}

int IEC61883Input::write_frame(unsigned char *data, int length, int complete) {
  if (!complete) printf("write_frame: incomplete frame received.\n");
  // The length comes from the bus: a frame that can't be a DV frame would
  // run over its slot.
  if (length <= 0 || length > DV1394_PAL_FRAME) {
    printf(
        "IEC61883Input::write_frame: a frame of %d bytes is not DV; dropped.\n",
        length);
    return 0;
  }
  buffer_lock->lock("IEC61883Input write_frame 1");
  store_frame(data, length);
  buffer_lock->unlock();
  return 0;
}

IEC61883Output::IEC61883Output(VideoDevice *device)
    : DVOutputQueue("IEC61883Output", device, nullptr), Thread(1, 0, 0) {
  handle = nullptr;
  sending = 0;
  current_frame = nullptr;
  frame_bytes = frame_offset = 0;
}

IEC61883Output::IEC61883Output(AudioDevice *device)
    : DVOutputQueue("IEC61883Output", nullptr, device), Thread(1, 0, 0) {
  handle = nullptr;
  sending = 0;
  current_frame = nullptr;
  frame_bytes = frame_offset = 0;
}

IEC61883Output::~IEC61883Output() {
  done = 1;
  // run() may still be parked on start_lock, where it can't see done; without this unlock, join()
  // could wait forever.
  start_lock->unlock();
  join();
  if (handle) {
    handle->dv_close();
    delete handle;
  }
}

int IEC61883Output::open(int port, int channel, int length, int channels,
                         int bits, int samplerate, int syt) {
  set_format(length, channels, bits, samplerate, syt);
  if (handle) return 0;
  handle = Bus1394::current()->new_handle_on_port(port);
  if (handle &&
      handle->dv_transmit_start(channel, is_pal, read_frame_wrap, this) == 0)
    sending = 1;
  allocate();
  // Without a bus nothing would ever take what is written.
  open_ok = sending;
  start();
  return 0;
}

void IEC61883Output::run() {
  start_lock->lock("IEC61883Output::run");
  while (!done) {
    if (!sending) {
      usleep(20000);
      continue;
    }
    if (handle->wait_events(20000) > 0) handle->loop_iterate();
  }
}

int IEC61883Output::read_frame_wrap(unsigned char *data, int blocks,
                                    unsigned int dropped, void *output) {
  return ((IEC61883Output *)output)->read_frame(data, blocks, dropped);
}

int IEC61883Output::read_frame(unsigned char *data, int blocks,
                               unsigned int dropped) {
  (void)blocks;
  (void)dropped;
  // A new frame is taken once less than a whole payload is left. With 480-byte payloads and a
  // 120000-byte frame, offset 119520 still yields the last payload and offset 120000 asks
  // next_frame for another.
  if (!current_frame || frame_offset + DV1394_PAYLOAD - 1 >= frame_bytes) {
    buffer_lock->lock("IEC61883Output read_frame 1");
    int encoded = 0;
    current_frame = next_frame(&frame_bytes, &encoded);
    frame_offset = 0;
    if (encoded) {
      position_lock->lock("IEC61883Output::run");
      samples_written += encoded;
      position_lock->unlock();
      audio_lock->unlock();
    }
    buffer_lock->unlock();
    if (!current_frame || frame_bytes < DV1394_PAYLOAD) {
      // Forgetting the frame makes the next callback ask the queue again.
      current_frame = nullptr;
      return 0;
    }
  }
  memcpy(data, current_frame + frame_offset, DV1394_PAYLOAD);
  frame_offset += DV1394_PAYLOAD;
  if (frame_offset >= frame_bytes) {
    buffer_lock->lock("IEC61883Output read_frame 2");
    frame_sent();
    buffer_lock->unlock();
  }
  return 0;
}

int IEC61883Output::get_audio_position() {
  // Takes position_lock alone, so reading the clock doesn't have to wait for a whole next_frame
  // call under buffer_lock.
  position_lock->lock("IEC61883Output::get_audio_position");
  int result = samples_written;
  position_lock->unlock();
  return result;
}
