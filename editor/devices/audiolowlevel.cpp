#include "editor/devices/audiolowlevel.h"

AudioLowLevel::AudioLowLevel(AudioDevice *device) : device(device) {}

AudioLowLevel::~AudioLowLevel() {}

int AudioLowLevel::open_input() { return 1; }
int AudioLowLevel::open_output() { return 1; }
int AudioLowLevel::open_duplex() { return 1; }
int AudioLowLevel::close_all() { return 1; }
int AudioLowLevel::interrupt_crash() { return 0; }
int64_t AudioLowLevel::device_position() { return -1; }
int AudioLowLevel::write_buffer(char *buffer, int size) { return 1; }
int AudioLowLevel::read_buffer(char *buffer, int size) { return 1; }
int AudioLowLevel::flush_device() { return 1; }
int AudioLowLevel::interrupt_playback() { return 1; }
