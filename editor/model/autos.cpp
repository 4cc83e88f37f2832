#include "editor/model/autos.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/units.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"

Auto::Auto() : edl(nullptr), autos(nullptr), is_default(0), position(0), index_slot(-1) {}

Auto::Auto(EDL *edl, Autos *autos)
    : edl(edl), autos(autos), is_default(0), position(0), index_slot(-1) {}

std::atomic<uint64_t> Auto::destroyed(0);

Auto::~Auto() { destroyed.fetch_add(1, std::memory_order_relaxed); }

Auto &Auto::operator=(Auto &that) {
  copy_from(&that);
  return *this;
}

int Auto::operator==(Auto &that) {
  printf("Auto::operator== called\n");
  return 0;
}

void Auto::copy_from(Auto *that) { position = that->position; }

void Auto::interpolate_from(Auto *a1, Auto *a2, int64_t position) { copy_from(a1); }

void Auto::copy(int64_t start, int64_t end, FileXML *file, int default_only) {
  printf("Auto::copy called\n");
}

void Auto::load(FileXML *file) { printf("Auto::load\n"); }

void Auto::get_caption(char *text) {}

float Auto::value_to_percentage() { return 0; }

float Auto::invalue_to_percentage() { return 0; }

float Auto::outvalue_to_percentage() { return 0; }

void Auto::value_to_str(char *string, float value) {}

Autos::Autos(EDL *edl, Track *track)
    : edl(edl), track(track), default_keyframe(nullptr), automation_slot(-1), autogrouptype(-1),
      type(-1), index_spacing(0), index_destroyed(0), index_stale(1) {
  index_busy.clear();
}

Autos::~Autos() {
  while (last) delete last;
  delete default_keyframe;
}

void Autos::create_objects() {
  default_keyframe = new_auto();
  default_keyframe->is_default = 1;
}

Auto *Autos::new_auto() { return new Auto(edl, this); }

void Autos::get_extents(float *min, float *max, int *coords_undefined, int64_t unitstart,
                        int64_t unitend) {}

void Autos::dump() {}

void Autos::straighten(int64_t start, int64_t end) {}

int Autos::slope_adjustment(int64_t ax, double slope) { return (int)(ax * slope); }

void Autos::release_auto_derived() {}

int Autos::automation_is_constant(int64_t start, int64_t end) { return 0; }

double Autos::get_automation_constant(int64_t start, int64_t end) { return 0; }

Auto *Autos::append_auto() { return append(new_auto()); }

void Autos::clear_all() {
  while (last) delete last;
  append_auto();
}

void Autos::copy_from(Autos *autos) {
  if (autos->first && !autos->last) {
    printf("Autos::copy_from inconsistent pointers\n");
    exit(1);
  }
  default_keyframe->copy_from(autos->default_keyframe);
  Auto *mine = first;
  for (Auto *theirs = autos->first; theirs; theirs = theirs->next) {
    if (!mine) mine = append(new_auto());
    mine->copy_from(theirs);
    mine = mine->next;
  }
  while (mine) {
    Auto *next = mine->next;
    delete mine;
    mine = next;
  }
}

int64_t Autos::get_length() { return last ? last->position + 1 : 0; }

int Autos::get_type() { return type; }

int Autos::positions_equivalent(int64_t a, int64_t b) {
  if (edl && edl->session) return edl->equivalent((double)a, (double)b);
  return a == b;
}

// How far a search walks from a hint before it turns to the index, and how
// far a walk from the index may go before the index is rebuilt.
#define HINT_STEPS 4
#define INDEX_STEPS 32
// Entries of the position array a coarse entry stands for.
#define INDEX_BLOCK 64

Auto *Autos::index_start(int64_t position, Auto *hint) {
  if (index_busy.test_and_set(std::memory_order_acquire)) return first;
  uint64_t destroyed = Auto::destroyed.load(std::memory_order_relaxed);
  if (index_stale || index_destroyed != destroyed) {
    index.total = 0;
    index_positions.total = 0;
    index_coarse.total = 0;
    for (Auto *current = first; current; current = current->next) {
      if (index.total % INDEX_BLOCK == 0) index_coarse.append(current->position);
      current->index_slot = index.total;
      index.append(current);
      index_positions.append(current->position);
    }
    index_destroyed = destroyed;
    int64_t spacing = 0;
    if (index.total > 1) spacing = (last->position - first->position) / (index.total - 1);
    index_spacing.store(spacing, std::memory_order_relaxed);
    index_stale = 0;
  }
  // The search reads the positions as they were at the rebuild, side by
  // side in one array; a keyframe moved since only lengthens the walk that
  // follows, which checks the list itself.
  const int64_t *at = index_positions.values;
  // Entries before LOW lie at or before POSITION, those from HIGH after it.
  int low = 0, high = index.total;
  // From a hint the index still holds where it put it, the range is found
  // by doubling steps out from the hint's entry: a search a hundred
  // keyframes away reads a dozen entries instead of the whole height. A
  // target further than a few hundred entries away is left to the plain
  // search over what remains, so far jumps cost no more than without a hint.
  int slot = hint ? hint->index_slot : -1;
  const int far = 256;
  // A hint that by the mean spacing lies well past the doubling's reach
  // (a jump while scrubbing) would only cost its probes' cache misses.
  int64_t spacing = index_spacing.load(std::memory_order_relaxed);
  if (slot >= 0 && spacing > 0) {
    int64_t distance =
        position > hint->position ? position - hint->position : hint->position - position;
    if (distance / spacing > 2 * far) slot = -1;
  }
  if (slot >= 0 && slot < index.total && index.values[slot] == hint) {
    if (at[slot] <= position) {
      low = slot + 1;
      for (int step = 1; step <= far; step *= 2) {
        if (step > index.total - 1 - slot) break;
        int probe = slot + step;
        if (at[probe] > position) {
          high = probe;
          break;
        }
        low = probe + 1;
      }
    } else {
      high = slot;
      for (int step = 1; step <= far; step *= 2) {
        if (step > slot) break;
        int probe = slot - step;
        if (at[probe] <= position) {
          low = probe + 1;
          break;
        }
        high = probe;
      }
    }
  }
  // A wide range is first narrowed to one block through the coarse array:
  // a search of a long list then reads a few cached entries and one block
  // instead of a probe per level of the whole array.
  if (high - low > 2 * INDEX_BLOCK) {
    const int64_t *coarse = index_coarse.values;
    int clow = 0, chigh = index_coarse.total;
    while (clow < chigh) {
      int middle = clow + (chigh - clow) / 2;
      if (coarse[middle] <= position)
        clow = middle + 1;
      else
        chigh = middle;
    }
    // Entry (clow - 1) * INDEX_BLOCK lies at or before POSITION, entry
    // clow * INDEX_BLOCK after it.
    if (clow > 0 && (clow - 1) * INDEX_BLOCK + 1 > low) low = (clow - 1) * INDEX_BLOCK + 1;
    if (clow < index_coarse.total && clow * INDEX_BLOCK < high) high = clow * INDEX_BLOCK;
    if (low > high) low = high;
    // The block's positions and keyframes are fetched at once, not miss by
    // miss as the search below and its result would read them.
    for (int i = low; i < high; i += 8) {
      __builtin_prefetch(at + i);
      __builtin_prefetch(index.values + i);
    }
  }
  while (low < high) {
    int middle = low + (high - low) / 2;
    if (at[middle] <= position)
      low = middle + 1;
    else
      high = middle;
  }
  Auto *result = low > 0 ? index.values[low - 1] : first;
  index_busy.clear(std::memory_order_release);
  return result;
}

// Each walk is the plain rule for a sorted list: forward past keyframes
// that still qualify, then back over those that do not. A walk from a hint
// gives up after HINT_STEPS; one from the index always finishes.
template <class Ahead, class Behind>
Auto *Autos::walk(int64_t position, Auto *hint, Ahead ahead, Behind behind) {
  // A hint further than the walk could reach is only searched from in the
  // index; the spacing is a guess, so a wrong one costs time, never a result.
  int first_pass = hint ? 0 : 1;
  if (hint) {
    int64_t spacing = index_spacing.load(std::memory_order_relaxed);
    int64_t distance =
        position > hint->position ? position - hint->position : hint->position - position;
    if (spacing > 0 && distance > spacing * HINT_STEPS) first_pass = 1;
  }
  for (int pass = first_pass; pass < 2; pass++) {
    Auto *current = pass ? index_start(position, hint) : hint;
    int steps = 0, limit = pass ? -1 : HINT_STEPS;
    while (current && ahead(current) && steps != limit) {
      current = current->next;
      steps++;
    }
    while (current && behind(current) && steps != limit) {
      current = current->previous;
      steps++;
    }
    if (steps == limit) continue;
    if (pass && steps > INDEX_STEPS) index_stale = 1;
    return current;
  }
  return nullptr;
}

Auto *Autos::last_at_or_before(int64_t position, Auto *hint) {
  return walk(
      position, hint, [=](Auto *a) { return a->next && a->next->position <= position; },
      [=](Auto *a) { return a->position > position; });
}

Auto *Autos::first_at_or_after(int64_t position, Auto *hint) {
  return walk(
      position, hint, [=](Auto *a) { return a->position < position; },
      [=](Auto *a) { return a->previous && a->previous->position >= position; });
}

Auto *Autos::first_after(int64_t position, Auto *hint) {
  return walk(
      position, hint, [=](Auto *a) { return a->position <= position; },
      [=](Auto *a) { return a->previous && a->previous->position > position; });
}

// A hint that is not a member of this list (the default keyframe, or a
// keyframe of another list) cannot be walked from.
Auto *Autos::get_prev_auto(int64_t position, int direction, Auto *&current, int use_default) {
  if (direction != PLAY_FORWARD && direction != PLAY_REVERSE) return current;
  Auto *hint = current && current->owner == this ? current : nullptr;

  if (direction == PLAY_FORWARD) {
    // Playback steps by buffers far shorter than the keyframes' spacing: the
    // answer is nearly always the hint itself or the keyframe after it,
    // which the general walk would also end on.
    if (hint && hint->position <= position) {
      Auto *next = hint->next;
      if (!next || next->position > position) return current = hint;
      if (!next->next || next->next->position > position) return current = next;
    }
    current = last_at_or_before(position, hint);
    if (!current && use_default) current = first ? first : default_keyframe;
  } else {
    current = first_at_or_after(position, hint);
    if (!current && use_default) current = last ? last : default_keyframe;
  }
  return current;
}

Auto *Autos::get_prev_auto(int direction, Auto *&current) {
  double seconds = edl->local_session->get_selectionstart(1);
  seconds = edl->align_to_frame(seconds, 0);
  return get_prev_auto(track->to_units(seconds, 0), direction, current, 1);
}

Auto *Autos::get_next_auto(int64_t position, int direction, Auto *&current, int use_default) {
  if (direction != PLAY_FORWARD && direction != PLAY_REVERSE) return current;
  Auto *hint = current && current->owner == this ? current : nullptr;

  if (direction == PLAY_FORWARD) {
    // From a hint a keyframe lying at the position counts as next, so a
    // segment search that shares one hint sees that keyframe on both sides;
    // without one the next keyframe lies strictly after the position.
    current = hint ? first_at_or_after(position, hint) : first_after(position, nullptr);
    if (!current && use_default) current = last ? last : default_keyframe;
  } else {
    current = last_at_or_before(position, hint);
    if (!current && use_default) current = first ? first : default_keyframe;
  }
  return current;
}

Auto *Autos::autoof(int64_t position) { return first_at_or_after(position, nullptr); }

Auto *Autos::nearest_before(int64_t position) {
  Auto *current = last_at_or_before(position, nullptr);
  while (current && current->position >= position) current = current->previous;
  return current;
}

Auto *Autos::nearest_after(int64_t position) { return first_after(position, nullptr); }

// Walking a hint forward or back, as the plain rule does, ends where these
// searches end in a sorted list.
int Autos::get_neighbors(int64_t start, int64_t end, Auto **left, Auto **right) {
  *left = last_at_or_before(start, *left && (*left)->owner == this ? *left : nullptr);
  *right = first_at_or_after(end, *right && (*right)->owner == this ? *right : nullptr);
  return 0;
}

Auto *Autos::get_auto_at_position(double position) {
  int64_t unit_position = track->to_units(position, 0);
  for (Auto *current = first; current; current = current->next) {
    if (positions_equivalent(current->position, unit_position)) return current;
  }
  return nullptr;
}

Auto *Autos::insert_auto(int64_t position) {
  for (Auto *current = first; current; current = current->next) {
    if (positions_equivalent(current->position, position)) return current;
  }
  Auto *before = last;
  while (before && before->position > position) before = before->previous;
  Auto *result = new_auto();
  if (before) {
    insert_after(before, result);
    result->copy_from(before);
  } else {
    Auto *template_auto = first ? first : default_keyframe;
    insert_before(first, result);
    result->copy_from(template_auto);
  }
  result->position = position;
  return result;
}

Auto *Autos::insert_auto_for_editing(int64_t position) {
  for (Auto *current = first; current; current = current->next) {
    if (positions_equivalent(current->position, position)) return current;
  }
  Auto *before = last;
  while (before && before->position > position) before = before->previous;
  Auto *result = new_auto();
  if (before) {
    Auto *after = before->next;
    insert_after(before, result);
    result->interpolate_from(before, after, position);
  } else {
    Auto *template_auto = first ? first : default_keyframe;
    insert_before(first, result);
    result->copy_from(template_auto);
  }
  result->position = position;
  return result;
}

Auto *Autos::get_auto_for_editing(double position) {
  if (position < 0) position = edl->local_session->get_selectionstart(1);
  position = edl->align_to_frame(position, 0);
  int64_t unit_position = track->to_units(position, 0);
  if (edl->session->auto_keyframes) return insert_auto_for_editing(unit_position);
  Auto *current = nullptr;
  return get_prev_auto(unit_position, PLAY_FORWARD, current, 1);
}

int Autos::auto_exists_for_editing(double position) {
  if (!edl->session->auto_keyframes) return 1;
  return get_auto_at_position(edl->align_to_frame(position, 0)) != nullptr;
}

void Autos::clear(int64_t start, int64_t end, int shift_autos) {
  Auto *current = autoof(start);
  if (start == end) {
    while (current && current->position == start) {
      Auto *next = current->next;
      delete current;
      current = next;
    }
  } else {
    while (current && current->position < end) {
      Auto *next = current->next;
      delete current;
      current = next;
    }
  }
  if (shift_autos) {
    for (; current; current = current->next) current->position -= end - start;
  }
}

void Autos::clear_auto(int64_t position) {
  Auto *current = autoof(position);
  if (current && current->position == position) delete current;
}

void Autos::insert(int64_t start, int64_t end) {
  for (Auto *current = autoof(start); current; current = current->next)
    current->position += end - start;
}

void Autos::paste_silence(int64_t start, int64_t end) { insert(start, end); }

void Autos::insert_track(Autos *automation, int64_t start_unit, int64_t length_units,
                         int replace_default) {
  for (Auto *current = first; current; current = current->next) {
    if (current->position >= start_unit) current->position += length_units;
  }
  if (replace_default) default_keyframe->copy_from(automation->default_keyframe);
  for (Auto *source = automation->first; source; source = source->next) {
    Auto *dest = insert_auto(start_unit + source->position);
    dest->copy_from(source);
    dest->position = start_unit + source->position;
  }
}

int Autos::remove_nonsequential(Auto *keyframe) {
  if ((keyframe->next && keyframe->next->position <= keyframe->position) ||
      (keyframe->previous && keyframe->previous->position >= keyframe->position)) {
    delete keyframe;
    return 1;
  }
  return 0;
}

void Autos::optimize() {
  if (default_keyframe) default_keyframe->position = 0;
  int equal_pairs = 0;
  for (Auto *current = first ? first->next : nullptr; current; current = current->next) {
    Auto *previous = current->previous;
    if (*current == *previous) {
      // Four equal keyframes in a row: the inner ones change nothing.
      if (++equal_pairs > 2) {
        delete previous;
        return;
      }
    } else {
      equal_pairs = 0;
    }
    if (current->position <= previous->position) {
      delete current;
      return;
    }
  }
}

void Autos::resample(double old_rate, double new_rate) {
  for (Auto *current = first; current; current = current->next)
    current->position = (int64_t)(current->position * new_rate / old_rate + 0.5);
}

void Autos::scale_time(float rate_scale, int scale_edits, int scale_autos, int64_t start,
                       int64_t end) {
  if (!scale_autos) return;
  for (Auto *current = first; current; current = current->next)
    current->position = (int64_t)(start + rate_scale * (current->position - start) + 0.5);
}

// A skipped keyframe element is read through its own closing tag, so that
// the closing tags of a mask keyframe's children do not end the list.
static void skip_auto_element(FileXML *file) {
  while (!file->read_tag()) {
    if (!strcmp(file->tag.title, "/AUTO")) return;
  }
}

int Autos::load(FileXML *file) {
  while (last) delete last;
  int first_auto = 1;
  while (!file->read_tag()) {
    const char *title = file->tag.title;
    if (!strcmp(title, "/AUTO")) continue;
    if (title[0] == '/') break;
    if (strcmp(title, "AUTO")) continue;
    if (first_auto) {
      default_keyframe->load(file);
      default_keyframe->position = 0;
      first_auto = 0;
    } else {
      Auto *current = append_auto();
      current->position = file->tag.get_property("POSITION", (int64_t)0);
      current->load(file);
    }
  }
  return 0;
}

void Autos::copy(int64_t start, int64_t end, FileXML *file, int default_only, int autos_only) {
  if (!autos_only) default_keyframe->copy(0, 0, file, default_only);
  if (default_only) {
    default_keyframe->copy(0, 0, file, default_only);
    return;
  }
  for (Auto *current = first; current; current = current->next) {
    if (current->position >= start && current->position <= end) current->copy(start, end, file, 0);
  }
}

void Autos::paste(int64_t start, int64_t length, double scale, FileXML *file, int default_only) {
  int total = 0;
  while (!file->read_tag()) {
    const char *title = file->tag.title;
    if (!strcmp(title, "/AUTO")) continue;
    if (title[0] == '/') break;
    if (strcmp(title, "AUTO")) continue;
    if (default_only) {
      if (total == 1)
        default_keyframe->load(file);
      else
        skip_auto_element(file);
    } else if (total == 0) {
      default_keyframe->load(file);
    } else {
      int64_t position = file->tag.get_property("POSITION", (int64_t)0);
      Auto *current = insert_auto(Units::to_int64(position * scale + start));
      current->load(file);
    }
    total++;
  }
}

int Autos::equivalent_output(Autos *autos, int64_t startproject, int64_t *result) {
  auto lower = [result](int64_t value) {
    if (*result < 0 || *result > value) *result = value;
  };
  if (!first && !(*default_keyframe == *autos->default_keyframe)) {
    lower(startproject);
    return 0;
  }
  Auto *mine = first, *theirs = autos->first;
  while (mine || theirs) {
    if (!theirs) {
      int64_t other_end = autos->last ? autos->last->position : startproject;
      lower(other_end < mine->position ? other_end : mine->position);
      return 0;
    }
    if (!mine) {
      int64_t my_end = last ? last->position : startproject;
      lower(my_end < theirs->position ? my_end : theirs->position);
      return 0;
    }
    if (*mine == *theirs && mine->position == theirs->position) {
      mine = mine->next;
      theirs = theirs->next;
      continue;
    }
    int64_t mine_before = mine->previous ? mine->previous->position : startproject;
    int64_t theirs_before = theirs->previous ? theirs->previous->position : startproject;
    lower(mine_before < theirs_before ? mine_before : theirs_before);
    return 0;
  }
  return 0;
}

void Autos::init_automation(int64_t &buffer_position, int64_t &input_start, int64_t &input_end,
                            int &automate, double &constant, int64_t input_position,
                            int64_t buffer_len, Auto **before, Auto **after, int reverse) {
  buffer_position = 0;
  if (reverse) {
    input_start = input_position - buffer_len;
    input_end = input_position;
  } else {
    input_start = input_position;
    input_end = input_position + buffer_len;
  }
  if (automate && automation_is_constant(input_start, input_end)) {
    constant += get_automation_constant(input_start, input_end);
    automate = 0;
  }
}

void Autos::init_slope(Auto **current_auto, double &slope_start, double &slope_value,
                       double &slope_position, int64_t &input_start, int64_t &input_end,
                       Auto **before, Auto **after, int reverse) {
  *current_auto = reverse ? *after : *before;
  if (!*current_auto) {
    slope_start = input_start;
    *current_auto = reverse ? last : first;
    slope_position = 0;
  } else {
    slope_start = (*current_auto)->position;
    if (reverse) {
      *current_auto = (*current_auto)->previous;
      slope_position = slope_start - input_end;
    } else {
      *current_auto = (*current_auto)->next;
      slope_position = input_start - slope_start;
    }
  }
}

void Autos::get_slope(Auto **current_auto, double &slope_start, double &slope_end,
                      double &slope_value, double &slope, int64_t buffer_len,
                      int64_t buffer_position, int reverse) {
  if (!*current_auto) {
    slope = 0;
    slope_end = buffer_len - buffer_position;
    return;
  }
  if (reverse)
    slope_end = slope_start - (*current_auto)->position;
  else
    slope_end = (*current_auto)->position - slope_start;
  if (slope_end != 0) slope = 0;
}

void Autos::advance_slope(Auto **current_auto, double &slope_start, double &slope_value,
                          double &slope_position, int reverse) {
  if (!*current_auto) return;
  slope_start = (*current_auto)->position;
  *current_auto = reverse ? (*current_auto)->previous : (*current_auto)->next;
  slope_position = 0;
}
