/*
 * Stores pan keyframes for audio tracks and works out the stick position between them. Each
 * keyframe holds the stick and a fixed array of gains, of which the first channel_count() are
 * saved, loaded, printed and recomputed. PanAutos creates the keyframes through new_auto, and
 * get_handle interpolates the stick alone, never the gains. Gains follow a changed channel count
 * only when rechannel is called.
 */
#include "editor/model/panautos.h"

#include <stdio.h>
#include <stdlib.h>

#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "base/gxpanmath.h"

PanAuto::PanAuto(EDL *edl, PanAutos *autos) : Auto(edl, autos), handle_x(0), handle_y(0) {
  for (int i = 0; i < MAXCHANNELS; i++) values[i] = 0;
}

PanAuto::~PanAuto() {}

int PanAuto::operator==(Auto &that) {
  PanAuto *pan = (PanAuto *)&that;
  return pan->handle_x == handle_x && pan->handle_y == handle_y;
}

void PanAuto::copy_from(Auto *that) { copy_from((PanAuto *)that); }

// Copies the whole gain array, not just the channels in use, so gains beyond the current channel
// count survive the copy.
void PanAuto::copy_from(PanAuto *that) {
  Auto::copy_from(that);
  for (int i = 0; i < MAXCHANNELS; i++) values[i] = that->values[i];
  handle_x = that->handle_x;
  handle_y = that->handle_y;
}

// Bounds the loops over values. Without a session it returns 0, so nothing is saved or loaded; a
// project with 20 channels gives 16, the size of the array.
int PanAuto::channel_count() {
  if (!edl || !edl->session) return 0;
  int count = edl->session->audio_channels;
  if (count < 0) return 0;
  return count > MAXCHANNELS ? MAXCHANNELS : count;
}

void PanAuto::copy(int64_t start, int64_t end, FileXML *file, int default_only) {
  file->tag.set_title("AUTO");
  // Positions are saved relative to the start of the copied range: a keyframe at 500 in a range
  // from 400 is written as 100.
  file->tag.set_property("POSITION", default_only ? (int64_t)0 : position - start);
  file->tag.set_property("HANDLE_X", (int64_t)handle_x);
  file->tag.set_property("HANDLE_Y", (int64_t)handle_y);
  int count = channel_count();
  for (int i = 0; i < count; i++) {
    char name[32];
    snprintf(name, sizeof(name), "VALUE%d", i);
    file->tag.set_property(name, values[i]);
  }
  file->append_tag();
  file->tag.set_title("/AUTO");
  file->append_tag();
}

void PanAuto::load(FileXML *file) {
  // Clears the full array first, so channels past the project's count hold 0 rather than old
  // gains.
  for (int i = 0; i < MAXCHANNELS; i++) values[i] = 0;
  // The current stick is the fallback here, so a tag without the attribute leaves it unchanged,
  // while a missing gain becomes 0.
  handle_x = (int)file->tag.get_property("HANDLE_X", (int64_t)handle_x);
  handle_y = (int)file->tag.get_property("HANDLE_Y", (int64_t)handle_y);
  int count = channel_count();
  for (int i = 0; i < count; i++) {
    char name[32];
    snprintf(name, sizeof(name), "VALUE%d", i);
    values[i] = file->tag.get_property(name, 0.0f);
  }
}

void PanAuto::rechannel() {
  if (!edl || !edl->session) return;
  GX_PanMath::stick_to_values(values, channel_count(), edl->session->achannel_positions, handle_x,
                              handle_y, 50, 1.0f);
}

void PanAuto::dump() {
  printf("\t\thandle_x %d\n", handle_x);
  printf("\t\thandle_y %d\n", handle_y);
  int count = channel_count();
  for (int i = 0; i < count; i++) printf("\t\tvalue %d %f\n", i, values[i]);
}

PanAutos::PanAutos(EDL *edl, Track *track) : Autos(edl, track) { type = AUTOS_TYPE_PAN; }

PanAutos::~PanAutos() {}

Auto *PanAutos::new_auto() { return new PanAuto(edl, this); }

void PanAutos::get_handle(int &handle_x, int &handle_y, int64_t position, int direction,
                          PanAuto *&previous, PanAuto *&next) {
  // The caller's previous and next serve as search hints and are then replaced by the keyframes
  // found, so they can be passed in again on the next call.
  Auto *hint = previous;
  previous = (PanAuto *)get_prev_auto(position, direction, hint, 1);
  hint = next;
  next = (PanAuto *)get_next_auto(position, direction, hint, 1);

  // Equal positions must return early, since the span below would be 0 and is used as a divisor.
  if ((previous->handle_x == next->handle_x && previous->handle_y == next->handle_y) ||
      previous->position == next->position) {
    handle_x = previous->handle_x;
    handle_y = previous->handle_y;
    return;
  }

  double span = (double)llabs(next->position - previous->position);
  double fraction = direction == PLAY_FORWARD ? (position - previous->position) / span
                                              : (previous->position - position) / span;
  // The cast drops the fraction. Playing forward from x 10 at position 100 to x 35 at 200,
  // position 130 gives 10 + 0.3 * 25 = 17.5, stored as 17.
  handle_x = (int)(previous->handle_x + fraction * (next->handle_x - previous->handle_x));
  handle_y = (int)(previous->handle_y + fraction * (next->handle_y - previous->handle_y));
}

void PanAutos::dump() {
  printf("\tPanAutos::dump %p\n", this);
  printf("\tDefault: position %ld\n", (long)default_keyframe->position);
  ((PanAuto *)default_keyframe)->dump();
  for (PanAuto *current = (PanAuto *)first; current; current = (PanAuto *)current->next) {
    printf("\tposition %ld\n", (long)current->position);
    current->dump();
  }
}
