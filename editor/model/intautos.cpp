/*
 * Keeps a track's integer keyframes, whose value holds from one keyframe to the next without
 * interpolation. Range queries go through keyframe_at to find the keyframe in force and walk on
 * from there. An empty list falls back on the default keyframe, which callers have to handle
 * before using the result of keyframe_at.
 */
#include "editor/model/intautos.h"

#include <stdio.h>

#include "editor/model/filexml.h"

IntAuto::IntAuto(EDL *edl, IntAutos *autos) : Auto(edl, autos), value(0) {}

IntAuto::~IntAuto() {}

int IntAuto::operator==(Auto &that) { return identical((IntAuto *)&that); }

int IntAuto::operator==(IntAuto &that) { return identical(&that); }

int IntAuto::identical(IntAuto *that) { return that->value == value; }

void IntAuto::copy_from(Auto *that) { copy_from((IntAuto *)that); }

void IntAuto::copy_from(IntAuto *that) {
  Auto::copy_from(that);
  value = that->value;
}

void IntAuto::copy(int64_t start, int64_t end, FileXML *file, int default_only) {
  file->tag.set_title("AUTO");
  file->tag.set_property("POSITION", default_only ? (int64_t)0 : position - start);
  file->tag.set_property("VALUE", (int32_t)value);
  file->append_tag();
  file->tag.set_title("/AUTO");
  file->append_tag();
  file->append_newline();
}

// The current value is the default, so a tag without VALUE leaves it unchanged.
void IntAuto::load(FileXML *file) { value = file->tag.get_property("VALUE", (int32_t)value); }

float IntAuto::value_to_percentage() { return (float)value; }

// Rounds to a switch: 0.5 itself still gives 0, anything above it gives 1.
int IntAuto::percentage_to_value(float percentage) { return percentage > 0.5f ? 1 : 0; }

IntAutos::IntAutos(EDL *edl, Track *track, int default_value)
    : Autos(edl, track), default_value(default_value) {
  type = AUTOS_TYPE_INT;
}

IntAutos::~IntAutos() {}

Auto *IntAutos::new_auto() {
  IntAuto *result = new IntAuto(edl, this);
  result->value = default_value;
  return result;
}

// Values hold between keyframes, so looking at the keyframes in the range is enough and no curve
// is sampled. If keyframes exist but none lies in the range, the limits and the flag stay
// untouched.
void IntAutos::get_extents(float *min, float *max, int *coords_undefined, int64_t unitstart,
                           int64_t unitend) {
  auto widen = [&](float value) {
    if (*coords_undefined) {
      *min = *max = value;
      *coords_undefined = 0;
    } else {
      if (value < *min) *min = value;
      if (value > *max) *max = value;
    }
  };
  if (!first) {
    widen((float)((IntAuto *)default_keyframe)->value);
    return;
  }
  for (IntAuto *current = (IntAuto *)first; current; current = (IntAuto *)current->next) {
    if (current->position >= unitstart && current->position < unitend) widen((float)current->value);
  }
}

// Before the first keyframe there is no left neighbour, and the first one's value applies
// backwards. Null comes back only when the list is empty.
IntAuto *IntAutos::keyframe_at(int64_t start, int64_t end) {
  Auto *left = nullptr, *right = nullptr;
  get_neighbors(start, end, &left, &right);
  return (IntAuto *)(left ? left : first);
}

// A change just after the range also counts: the step takes effect at the
// keyframe, and the caller renders up to it.
int IntAutos::automation_is_constant(int64_t start, int64_t end) {
  if (!first) return 1;
  IntAuto *current = keyframe_at(start, end);
  // With 1 at 0 and 0 at 100, the range 10 to 50 starts from the keyframe at 0, compares it with
  // the one at 100 and returns 0. Keyframes repeating the same value are passed over.
  while (current && current->position < end && current->next) {
    IntAuto *next = (IntAuto *)current->next;
    if (next->value != current->value) return 0;
    current = next;
  }
  return 1;
}

double IntAutos::get_automation_constant(int64_t start, int64_t end) {
  // This test must come first, since keyframe_at gives null for an empty list and its result is
  // dereferenced below.
  if (!first) return (float)((IntAuto *)default_keyframe)->value;
  return (float)keyframe_at(start, end)->value;
}

void IntAutos::dump() {
  printf("\tDefault %p: position: %ld value: %d\n", (void *)default_keyframe,
         (long)default_keyframe->position, ((IntAuto *)default_keyframe)->value);
  for (IntAuto *current = (IntAuto *)first; current; current = (IntAuto *)current->next)
    printf("\t%p position: %ld value: %d\n", (void *)current, (long)current->position,
           current->value);
}
