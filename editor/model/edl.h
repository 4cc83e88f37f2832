// The project. For now only the load mask and the process-wide object ids
// that every project object, asset included, takes at construction.
#ifndef EDITOR_MODEL_EDL_H
#define EDITOR_MODEL_EDL_H

#include <stdint.h>

class Mutex;

// What loading a project, a paste or an undo step replaces.
#define LOAD_EDITS 0x1
#define LOAD_PLUGINS 0x2
#define LOAD_LABELS 0x10
#define LOAD_AUDIO_CONFIG 0x20
#define LOAD_VIDEO_CONFIG 0x40
#define LOAD_ASSETS 0x80
#define LOAD_SESSION 0x100
#define LOAD_ALL 0xffffffff

class EDL {
 public:
  // A new process-unique id, taken under id_lock.
  static int next_id();

  // Made once by main before any project object exists.
  static Mutex *id_lock;
};

#endif
