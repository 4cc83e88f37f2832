/*
 * Borrows the DVB input thread from DeviceDVBInput for the device's controller and gives it back
 * on close or destruction.
 */
#include "editor/devices/audiodvb.h"

#include "editor/devices/audiodevice.h"
#include "editor/devices/devicedvbinput.h"

AudioDVB::AudioDVB(AudioDevice *device) : AudioLowLevel(device) {
  input_thread = 0;
}

AudioDVB::~AudioDVB() { close_all(); }

int AudioDVB::open_input() {
  // A repeated open keeps the thread already held, so one put in close_all balances it.
  if (!input_thread)
    input_thread = DeviceDVBInput::get_input_thread(device->controller,
                                                    device->video_settings);
  return 0;
}

int AudioDVB::close_all() {
  if (input_thread) {
    DeviceDVBInput::put_input_thread(device->controller);
    input_thread = 0;
  }
  return 0;
}
