#include "editor/devices/audiomorv.h"

AudioMorv::AudioMorv(AudioDevice *device) : AudioLowLevel(device) {}

int AudioMorv::open_input() { return 0; }
int AudioMorv::open_output() { return 0; }
int AudioMorv::close_all() { return 0; }
int64_t AudioMorv::device_position() { return -1; }
int AudioMorv::write_buffer(char *buffer, int size) { return 0; }
int AudioMorv::read_buffer(char *buffer, int size) { return 0; }
int AudioMorv::flush_device() { return 0; }
int AudioMorv::interrupt_playback() { return 0; }
