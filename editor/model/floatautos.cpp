/*
 * Keeps a track's float keyframes and evaluates the curve between them. Playback code can ask for
 * a single value with get_value, for a straight piece with get_fade_automation, or whether a whole
 * range is flat with automation_is_constant. The lookups share one fallback: with no keyframe on
 * one side the nearest one on the other side holds, and with an empty list the default keyframe
 * does. Handles are stored as offsets from their keyframe's value, so moving the value carries
 * them along. Casts from Auto to FloatAuto are unchecked, so a list must hold nothing but
 * FloatAuto objects.
 */
#include "editor/model/floatautos.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"

FloatAuto::FloatAuto(EDL *edl, FloatAutos *autos)
    : Auto(edl, autos), value(0), control_in_value(0), control_out_value(0), control_in_position(0),
      control_out_position(0) {}

FloatAuto::~FloatAuto() {}

int FloatAuto::operator==(Auto &that) { return identical((FloatAuto *)&that); }

int FloatAuto::operator==(FloatAuto &that) { return identical(&that); }

// Values and handle heights match within 0.001, while handle positions must match exactly. The
// keyframe's own position is not compared, so two keyframes at different times can be identical.
int FloatAuto::identical(FloatAuto *src) {
  return fabsf(src->value - value) < 0.001f &&
         fabsf(src->control_in_value - control_in_value) < 0.001f &&
         fabsf(src->control_out_value - control_out_value) < 0.001f &&
         src->control_in_position == control_in_position &&
         src->control_out_position == control_out_position;
}

void FloatAuto::copy_from(Auto *that) { copy_from((FloatAuto *)that); }

void FloatAuto::copy_from(FloatAuto *that) {
  Auto::copy_from(that);
  value = that->value;
  control_in_value = that->control_in_value;
  control_out_value = that->control_out_value;
  control_in_position = that->control_in_position;
  control_out_position = that->control_out_position;
}

// Positions are written relative to the start of the copied range: a keyframe at 150 copied from
// 100 is stored as 50. The default keyframe has no place in the range and is written at 0.
void FloatAuto::copy(int64_t start, int64_t end, FileXML *file, int default_only) {
  file->tag.set_title("AUTO");
  file->tag.set_property("POSITION", default_only ? (int64_t)0 : position - start);
  file->tag.set_property("VALUE", value);
  file->tag.set_property("CONTROL_IN_VALUE", control_in_value);
  file->tag.set_property("CONTROL_OUT_VALUE", control_out_value);
  file->tag.set_property("CONTROL_IN_POSITION", control_in_position);
  file->tag.set_property("CONTROL_OUT_POSITION", control_out_position);
  file->append_tag();
  file->tag.set_title("/AUTO");
  file->append_tag();
  file->append_newline();
}

// Reads from the tag the file currently holds. Each field is passed as its own default, so a
// property missing from the tag leaves that field unchanged. POSITION is not read here.
void FloatAuto::load(FileXML *file) {
  value = file->tag.get_property("VALUE", value);
  control_in_value = file->tag.get_property("CONTROL_IN_VALUE", control_in_value);
  control_out_value = file->tag.get_property("CONTROL_OUT_VALUE", control_out_value);
  control_in_position = file->tag.get_property("CONTROL_IN_POSITION", control_in_position);
  control_out_position = file->tag.get_property("CONTROL_OUT_POSITION", control_out_position);
}

// Maps a value into the range the local session holds for this autogroup type: with limits -40 and
// 10, a value of -15 gives 0.5. The result is not clamped, so a value outside the limits falls
// below 0 or above 1. The group is checked first because it indexes the arrays of limits.
float FloatAuto::to_percentage(float value) {
  if (!edl) return 0;
  int group = autos->autogrouptype;
  if (group < 0 || group >= AUTOGROUPTYPE_COUNT) return 0;
  float min = edl->local_session->automation_mins[group];
  float max = edl->local_session->automation_maxs[group];
  return (value - min) / (max - min);
}

float FloatAuto::value_to_percentage() { return to_percentage(value); }

float FloatAuto::invalue_to_percentage() { return to_percentage(value + control_in_value); }

float FloatAuto::outvalue_to_percentage() { return to_percentage(value + control_out_value); }

// The short text beside a keyframe: a sign and at most two more characters.
void FloatAuto::value_to_str(char *string, float value) {
  if (value > 0)
    sprintf(string, "+%.2f", value);
  else
    sprintf(string, "%.2f", value);
  if (value == 0) {
    string[1] = 0;
  } else if (value > -1 && value < 1) {
    // Drops the zero before the decimal point, so 0.5 goes from "+0.50" to "+.50". The extra byte
    // moves the terminator too, and memmove is needed because source and destination overlap.
    memmove(string + 1, string + 2, strlen(string + 2) + 1);
  } else {
    string[3] = 0;
  }
}

FloatAutos::FloatAutos(EDL *edl, Track *track, float default_value)
    : Autos(edl, track), default_value(default_value) {
  type = AUTOS_TYPE_FLOAT;
}

FloatAutos::~FloatAutos() {}

Auto *FloatAutos::new_auto() {
  FloatAuto *result = new FloatAuto(edl, this);
  result->value = default_value;
  return result;
}

// Previous and next are meant in playing direction, so in reverse previous is the later keyframe.
// Both are passed by reference: what they hold on entry serves as a search hint, and they return
// the keyframes found. A caller stepping through positions should keep them between calls, and
// start them at null or at a keyframe of this list.
float FloatAutos::get_value(int64_t position, int direction, FloatAuto *&previous,
                            FloatAuto *&next) {
  Auto *hint = previous;
  previous = (FloatAuto *)get_prev_auto(position, direction, hint, 0);
  hint = next;
  next = (FloatAuto *)get_next_auto(position, direction, hint, 0);

  if (!next) return previous ? previous->value : ((FloatAuto *)default_keyframe)->value;
  if (!previous || next == previous) return next->value;

  float y0 = previous->value;
  float y3 = next->value;
  float handle1, handle2;
  float t;
  if (direction == PLAY_FORWARD) {
    handle1 = previous->control_out_value;
    handle2 = next->control_in_value;
    if (fabsf(y0 - y3) < 0.001f && fabsf(handle1) < 0.001f && fabsf(handle2) < 0.001f) return y0;
    // Two keyframes at the same position would make the division below divide by zero.
    if (next->position == previous->position) return y0;
    t = (float)((double)(position - previous->position) /
                (double)(next->position - previous->position));
  } else {
    // Going backwards the curve leaves the later keyframe through its in handle and reaches the
    // earlier one through its out handle. With t also counted from the later keyframe, the same
    // formula below serves both directions.
    handle1 = previous->control_in_value;
    handle2 = next->control_out_value;
    if (direction == PLAY_REVERSE) {
      if (fabsf(y0 - y3) < 0.001f && fabsf(handle1) < 0.001f && fabsf(handle2) < 0.001f) return y0;
    }
    if (next->position == previous->position) return y0;
    t = (float)((double)(previous->position - position) /
                (double)(previous->position - next->position));
  }

  // Handles count double in the curve. From 0 to 6 with handles 1 and -1, the inner points are 2
  // and 4, and t = 0.5 gives 0.75 + 1.5 + 0.75 = 3, the middle of a straight line.
  float y1 = y0 + 2 * handle1;
  float y2 = y3 + 2 * handle2;
  double u = 1.0 - t;
  double result =
      u * u * u * y0 + 3 * t * u * u * y1 + 3 * (double)t * t * u * y2 + (double)t * t * t * y3;
  return (float)result;
}

// Treats the segment as a line between the two keyframe values and ignores the handles. Length
// comes in as the wanted count and is only ever shortened, to stop at the next keyframe. Forward
// from 150, between value 0 at 100 and value 10 at 200, a length of 80 gives slope 0.1, intercept
// 5 and length 50. In reverse the slope is per unit travelled backwards.
void FloatAutos::get_fade_automation(double &slope, double &intercept, int64_t position,
                                     int64_t &length, int direction) {
  Auto *hint = nullptr;
  // The last argument is 1 here, unlike in get_value, and the results are used without a null
  // check, so both lookups have to yield a keyframe even for an empty list.
  FloatAuto *previous = (FloatAuto *)get_prev_auto(position, direction, hint, 1);
  FloatAuto *next = (FloatAuto *)get_next_auto(position, direction, hint, 1);

  if (direction == PLAY_FORWARD) {
    // No segment lies ahead, for example when both lookups give the same keyframe. The value
    // holds, and length stays as the caller set it.
    if (next->position <= previous->position) {
      slope = 0;
      intercept = previous->value;
      return;
    }
    slope = ((double)next->value - previous->value) / (next->position - previous->position);
    intercept = previous->value + slope * (position - previous->position);
    if (next->position - position < length) length = next->position - position;
  } else {
    if (previous->position <= next->position) {
      slope = 0;
      intercept = next->value;
      return;
    }
    slope = ((double)next->value - previous->value) / (previous->position - next->position);
    intercept = previous->value + slope * (previous->position - position);
    if (position - next->position < length) length = position - next->position;
  }
}

// The order matters: a must be the earlier keyframe, since its out handle and the in handle of b
// shape the segment between them.
static int flat_pair(FloatAuto *a, FloatAuto *b) {
  return fabsf(a->value - b->value) < 0.001f && fabsf(a->control_out_value) < 0.001f &&
         fabsf(b->control_in_value) < 0.001f;
}

// Constant may be overwritten before a later segment turns out not to be flat, so it means
// something only when the result is 1.
int FloatAutos::automation_is_constant(int64_t start, int64_t length, int direction,
                                       double &constant) {
  int64_t range_start, range_end;
  if (direction == PLAY_FORWARD) {
    range_start = start;
    range_end = start + length;
  } else {
    // The range is half open in both directions. In reverse the start itself belongs to it: start
    // 100 and length 10 cover 90 up to but not including 101.
    range_start = start - length;
    range_end = start + 1;
  }

  if (!first) {
    constant = ((FloatAuto *)default_keyframe)->value;
    return 1;
  }
  if (first == last) {
    constant = ((FloatAuto *)first)->value;
    return 1;
  }
  if (range_start >= last->position) {
    constant = ((FloatAuto *)last)->value;
    return 1;
  }
  if (range_end <= first->position) {
    constant = ((FloatAuto *)first)->value;
    return 1;
  }

  // Keyframes before the range and all but the first after it take no part,
  // so the walk covers only the range and the keyframe that ends it.
  for (FloatAuto *current = (FloatAuto *)first_at_or_after(range_start, nullptr); current;
       current = (FloatAuto *)current->next) {
    FloatAuto *next = (FloatAuto *)current->next;
    FloatAuto *previous = (FloatAuto *)current->previous;
    if (current->position >= range_start && current->position < range_end) {
      constant = current->value;
      // Both neighbouring segments are tested, even where the neighbour lies outside the range,
      // because part of each segment reaches into it.
      if (next && !flat_pair(current, next)) return 0;
      if (previous && !flat_pair(previous, current)) return 0;
    } else if (current->position >= range_end) {
      if (previous && previous->position < range_start) {
        // The range lies inside the segment that ends here.
        constant = current->value;
        if (!flat_pair(previous, current)) return 0;
      }
      break;
    }
  }
  return 1;
}

double FloatAutos::get_automation_constant(int64_t start, int64_t end) {
  Auto *left = nullptr, *right = nullptr;
  get_neighbors(start, end, &left, &right);
  if (left) return ((FloatAuto *)left)->value;
  if (first) return ((FloatAuto *)first)->value;
  return ((FloatAuto *)default_keyframe)->value;
}

// The first value seen sets both limits and clears the flag; later ones only push the limits
// outwards. The flag belongs to the caller, so several calls can gather into one pair of limits.
static void widen(float *min, float *max, int *coords_undefined, float value) {
  if (*coords_undefined) {
    *min = *max = value;
    *coords_undefined = 0;
  } else {
    if (value < *min) *min = value;
    if (value > *max) *max = value;
  }
}

void FloatAutos::get_extents(float *min, float *max, int *coords_undefined, int64_t unitstart,
                             int64_t unitend) {
  if (!edl) {
    printf("FloatAutos::get_extents edl == NULL\n");
    return;
  }
  if (!track) {
    printf("FloatAutos::get_extents track == NULL\n");
    return;
  }

  if (!first) widen(min, max, coords_undefined, ((FloatAuto *)default_keyframe)->value);

  for (FloatAuto *current = (FloatAuto *)first; current; current = (FloatAuto *)current->next) {
    if (current->position >= unitstart && current->position < unitend) {
      widen(min, max, coords_undefined, current->value);
      widen(min, max, coords_undefined, current->value + current->control_in_value);
      widen(min, max, coords_undefined, current->value + current->control_out_value);
    }
  }

  // The curve between keyframes, sampled once per timeline pixel.
  int64_t step = edl->local_session->zoom_sample;
  // The zoom is in audio samples, but a video track counts in frames: 4800 samples at 48000 Hz and
  // 30 frames per second make a step of 3.
  if (track->data_type == TRACK_VIDEO)
    step = (int64_t)(step * edl->session->frame_rate / edl->session->sample_rate);
  // When zoomed in closely the conversion can round down to 0, and the loop below would then never
  // advance.
  if (step < 1) step = 1;
  FloatAuto *previous = nullptr, *next = nullptr;
  for (int64_t position = unitstart; position < unitend; position += step)
    widen(min, max, coords_undefined, get_value(position, PLAY_FORWARD, previous, next));
}

// Changes handles only, not values, so the order of the walk does not matter. A segment is
// straightened from both ends when both its keyframes are in the range; one crossing an edge keeps
// its handles.
void FloatAutos::straighten(int64_t start, int64_t end) {
  for (FloatAuto *current = (FloatAuto *)first; current; current = (FloatAuto *)current->next) {
    if (current->position < start || current->position >= end) continue;
    FloatAuto *previous = (FloatAuto *)current->previous;
    FloatAuto *next = (FloatAuto *)current->next;
    // A handle of a sixth of the step puts the curve's inner control points
    // at the thirds, which makes the segment a straight line.
    if (previous && previous->position >= start) {
      current->control_in_value = (previous->value - current->value) / 6;
      // A handle with no horizontal offset is given one, negative on the in side; an offset
      // already set is kept. get_value does not read these offsets.
      if (!current->control_in_position) current->control_in_position = -track->to_units(1.0, 0);
    }
    if (next && next->position < end) {
      current->control_out_value = (next->value - current->value) / 6;
      if (!current->control_out_position) current->control_out_position = track->to_units(1.0, 0);
    }
  }
}

FloatAuto *FloatAutos::add_auto(int64_t position, float value) {
  FloatAuto *result = (FloatAuto *)new_auto();
  insert_before(autoof(position), result);
  result->position = position;
  result->value = value;
  return result;
}

// Height at cursor_x of the line through (ax, ay): with slope 0.5 through (100, 10), x = 120 gives
// 20.
int FloatAutos::get_testy(float slope, int cursor_x, int ax, int ay) {
  return (int)(ay + (cursor_x - ax) * slope);
}

void FloatAutos::dump() {
  printf("\tFloatAutos::dump %p\n", this);
  printf("\tDefault: position %lld value=%f\n", (long long)default_keyframe->position,
         ((FloatAuto *)default_keyframe)->value);
  for (FloatAuto *current = (FloatAuto *)first; current; current = (FloatAuto *)current->next) {
    printf("\tposition %lld value=%f invalue=%f outvalue=%f inposition=%lld outposition=%lld\n",
           (long long)current->position, current->value, current->control_in_value,
           current->control_out_value, (long long)current->control_in_position,
           (long long)current->control_out_position);
  }
}
