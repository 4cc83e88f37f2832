// The project. For now the load mask, the process-wide object ids that every
// project object, asset included, takes at construction, and what the
// automation and edit lists ask of their project: the session, the local
// session, the asset list and the time comparisons.
#ifndef EDITOR_MODEL_EDL_H
#define EDITOR_MODEL_EDL_H

#include <stdint.h>

class Assets;
class EDLSession;
class LocalSession;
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
  // The parts are attached by whoever builds the project; until the project
  // tree owns them, the builder also deletes them.
  EDL(EDL *parent_edl = nullptr);
  ~EDL();

  // 1 when two times (or unit counts) are the same within the project's
  // tolerance: half a frame with the cursor on frames, else one sample.
  int equivalent(double position1, double position2);
  // A time moved onto a frame boundary when the cursor is on frames.
  double align_to_frame(double position, int round);

  // A new process-unique id, taken under id_lock.
  static int next_id();

  EDL *parent_edl;
  EDLSession *session;
  LocalSession *local_session;
  Assets *assets;

  // Made once by main before any project object exists.
  static Mutex *id_lock;
};

#endif
