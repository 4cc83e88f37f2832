#include "editor/model/edl.h"

#include <math.h>
#include <stdio.h>

#include "base/mutex.h"
#include "base/units.h"
#include "editor/model/edlsession.h"

Mutex *EDL::id_lock = nullptr;

EDL::EDL(EDL *parent_edl)
    : parent_edl(parent_edl), session(nullptr), local_session(nullptr), assets(nullptr) {}

EDL::~EDL() {}

int EDL::next_id() {
  id_lock->lock("EDL::next_id");
  int result = EDLSession::current_id++;
  id_lock->unlock();
  return result;
}

int EDL::equivalent(double position1, double position2) {
  double threshold;
  if (session->cursor_on_frames)
    threshold = 0.5 / session->frame_rate;
  else
    threshold = 1.0 / session->sample_rate;
  return fabs(position2 - position1) < threshold;
}

double EDL::align_to_frame(double position, int round) {
  if (!session->cursor_on_frames) return position;
  if (session->sample_rate == 0) printf("EDL::align_to_frame: sample_rate == 0\n");
  if (session->frame_rate == 0) printf("EDL::align_to_frame: frame_rate == 0\n");
  double frames = position * session->frame_rate;
  double whole = round ? (double)Units::round(frames) : (double)Units::to_int64(frames);
  return whole / session->frame_rate;
}
