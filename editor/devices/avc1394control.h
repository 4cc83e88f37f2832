// Controls the first AV/C tape deck on the IEEE 1394 bus: transport
// commands, seeking to a timecode and reading the deck's timecode. The
// deck is searched for once, when the control is made; commands are sent
// one at a time and their answers are not looked at.
#ifndef EDITOR_DEVICES_AVC1394CONTROL_H
#define EDITOR_DEVICES_AVC1394CONTROL_H

#include "editor/devices/bus1394.h"

class Mutex;

#define AVC_TEXT_SIZE 2048

class AVC1394Control {
 public:
  AVC1394Control();
  ~AVC1394Control();
  AVC1394Control(const AVC1394Control &) = delete;
  AVC1394Control &operator=(const AVC1394Control &) = delete;

  void initialize();
  void play();
  void stop();
  void pause();
  void rewind();
  void fforward();
  void reverse();
  void record();
  void eject();
  // TIMECODE is "hh:mm:ss:ff"; "00:00:00:00" is the start of the tape and
  // "ff:ff:ff:ff" its end.
  void seek(const char *timecode);
  // The deck's timecode text; the last one read when the deck didn't answer.
  char *timecode();
  void get_status();

  int device;
  int status;
  Mutex *device_lock;
  // The panel's last command: a TRANSPORT_ number, 0 after stop and seek.
  int current_command;
  Raw1394Handle *handle;
  char text_return[AVC_TEXT_SIZE];

 private:
  void send(AVCCommand command, const char *timecode, const char *location);
};

#endif
