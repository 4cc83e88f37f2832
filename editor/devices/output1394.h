// The transport a 1394 output plays through, shared by the audio and video
// drivers.
#ifndef EDITOR_DEVICES_OUTPUT1394_H
#define EDITOR_DEVICES_OUTPUT1394_H

#include "editor/devices/device1394output.h"
#include "editor/devices/iec61883.h"

// Frames in the DV ring of an output transport.
const int kOutput1394Ring = 30;

// Opens the frame device at PATH (dv1394 or video1394) or, with USE_IEC, an
// IEC 61883 stream, as THREAD or IEC. A transport that reached no device is
// deleted again and 1 returned: it would take the samples and pictures and
// never move the clock, so the caller's device reports the failure instead.
template <class Device>
int open_1394_output(Device *device, int use_iec, const char *path, int port,
                     int channel, int rate, int syt, Device1394Output *&thread,
                     IEC61883Output *&iec) {
  int result;
  if (use_iec) {
    iec = new IEC61883Output(device);
    iec->open(port, channel, kOutput1394Ring, 2, 16, rate, syt);
    result = !iec->is_open();
  } else {
    thread = new Device1394Output(device);
    result =
        thread->open(path, port, channel, kOutput1394Ring, 2, 16, rate, syt);
  }
  if (result) {
    delete thread;
    delete iec;
    thread = nullptr;
    iec = nullptr;
  }
  return result;
}

#endif
