/*
 * Stores mask shapes as keyframes and works out the shape between them. A keyframe owns a row of
 * submasks, each owning its points, and copies are deep, so no two keyframes share a point. A
 * submask's index is its identity: saving writes it as NUMBER, loading uses it to find the slot,
 * and interpolation pairs submasks by it. Points blend linearly between neighbouring keyframes,
 * while mode, value and feather are held from the earlier one.
 */
#include "editor/model/maskautos.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "editor/model/filexml.h"

#define MASK_POINT_TEXT 2048

MaskPoint::MaskPoint() : x(0), y(0), in_x(0), in_y(0), out_x(0), out_y(0) {}

MaskPoint &MaskPoint::operator=(const MaskPoint &that) {
  x = that.x;
  y = that.y;
  in_x = that.in_x;
  in_y = that.in_y;
  out_x = that.out_x;
  out_y = that.out_y;
  return *this;
}

// Each coordinate may differ by just under 0.001, so small rounding differences do not count as a
// change.
int MaskPoint::operator==(const MaskPoint &that) const {
  return fabsf(x - that.x) < 0.001f && fabsf(y - that.y) < 0.001f &&
         fabsf(in_x - that.in_x) < 0.001f && fabsf(in_y - that.in_y) < 0.001f &&
         fabsf(out_x - that.out_x) < 0.001f && fabsf(out_y - that.out_y) < 0.001f;
}

// KEYFRAME is the owner whose list copy() searches for this mask's number.
SubMask::SubMask(MaskAuto *keyframe) : keyframe(keyframe) {}

SubMask::~SubMask() { points.remove_all_objects(); }

// Points are compared in order, so the same outline started from another point is different.
int SubMask::operator==(SubMask &that) {
  if (points.total != that.points.total) return 0;
  for (int i = 0; i < points.total; i++) {
    if (!(*points.values[i] == *that.points.values[i])) return 0;
  }
  return 1;
}

void SubMask::copy_from(SubMask &that) {
  // Clears the old points first, so THAT must be another mask.
  points.remove_all_objects();
  for (int i = 0; i < that.points.total; i++) {
    MaskPoint *point = new MaskPoint;
    *point = *that.points.values[i];
    points.append(point);
  }
}

void SubMask::copy(FileXML *file) {
  // An empty mask is left out of the file; load() on the keyframe empties all slots beforehand to
  // match.
  if (!points.total) return;
  // The number is the mask's index in its keyframe, found by pointer. If only the third slot has
  // points, the file holds a single MASK with NUMBER 2. Without a keyframe it stays 0.
  int number = 0;
  if (keyframe) {
    for (int i = 0; i < keyframe->masks.total; i++) {
      if (keyframe->masks.values[i] == this) {
        number = i;
        break;
      }
    }
  }
  file->tag.set_title("MASK");
  file->tag.set_property("NUMBER", (int32_t)number);
  file->append_tag();
  file->append_newline();
  for (int i = 0; i < points.total; i++) {
    MaskPoint *point = points.values[i];
    file->append_newline();
    file->tag.set_title("POINT");
    file->append_tag();
    char text[MASK_POINT_TEXT];
    // Seven significant digits, separated by the commas that load() looks for.
    snprintf(text, sizeof(text), "%.7g, %.7g, %.7g, %.7g, %.7g, %.7g", point->x, point->y,
             point->in_x, point->in_y, point->out_x, point->out_y);
    file->append_text(text);
    file->tag.set_title("/POINT");
    file->append_tag();
  }
  file->append_newline();
  file->tag.set_title("/MASK");
  file->append_tag();
  file->append_newline();
}

void SubMask::load(FileXML *file) {
  points.remove_all_objects();
  while (!file->read_tag()) {
    if (!strcmp(file->tag.title, "/MASK")) break;
    // Tags other than POINT are skipped, including the closing ones.
    if (strcmp(file->tag.title, "POINT")) continue;
    char text[MASK_POINT_TEXT];
    text[0] = 0;
    file->read_text_until("/POINT", text, sizeof(text));

    // The six numbers in order; missing ones stay 0.
    MaskPoint *point = new MaskPoint;
    const char *cursor = text;
    // strtod stops at the first character that is not part of the number, here the comma. From
    // "10, 20, 1" come x 10, y 20 and in_x 1, and the other three stay 0.
    point->x = (float)strtod(cursor, nullptr);
    float *rest[] = {&point->y, &point->in_x, &point->in_y, &point->out_x, &point->out_y};
    for (float *field : rest) {
      cursor = strchr(cursor, ',');
      if (!cursor) break;
      cursor++;
      *field = (float)strtod(cursor, nullptr);
    }
    points.append(point);
  }
}

void SubMask::dump() {
  for (int i = 0; i < points.total; i++) {
    MaskPoint *p = points.values[i];
    printf("\t  point=%d x=%.2f y=%.2f in_x=%.2f in_y=%.2f out_x=%.2f out_y=%.2f\n", i, p->x, p->y,
           p->in_x, p->in_y, p->out_x, p->out_y);
  }
}

MaskAuto::MaskAuto(EDL *edl, MaskAutos *autos)
    : Auto(edl, autos), mode(MASK_MODE_SUBTRACT), feather(0), value(100), apply_before_plugins(0) {
  // All slots exist from the start, without points, so loading by NUMBER has somewhere to go.
  for (int i = 0; i < SUBMASKS; i++) masks.append(new SubMask(this));
}

MaskAuto::~MaskAuto() { masks.remove_all_objects(); }

// The cast is unchecked: THAT must be a MaskAuto.
int MaskAuto::operator==(Auto &that) { return identical((MaskAuto *)&that); }

int MaskAuto::operator==(MaskAuto &that) { return identical(&that); }

// Position is not compared, so two keyframes at different times can be identical. Feather must
// match exactly, unlike the points.
int MaskAuto::identical(MaskAuto *that) {
  if (value != that->value || mode != that->mode || feather != that->feather ||
      masks.total != that->masks.total || apply_before_plugins != that->apply_before_plugins)
    return 0;
  for (int i = 0; i < masks.total; i++) {
    if (!(*masks.values[i] == *that->masks.values[i])) return 0;
  }
  return 1;
}

void MaskAuto::copy_from(Auto *that) { copy_from((MaskAuto *)that); }

void MaskAuto::copy_from(MaskAuto *that) {
  Auto::copy_from(that);
  mode = that->mode;
  feather = that->feather;
  value = that->value;
  apply_before_plugins = that->apply_before_plugins;
  masks.remove_all_objects();
  for (int i = 0; i < that->masks.total; i++) {
    // Created with this keyframe as owner; a submask pointing at the source would not find its
    // number when saved.
    SubMask *mask = new SubMask(this);
    mask->copy_from(*that->masks.values[i]);
    masks.append(mask);
  }
}

// Makes this keyframe the state at POSITION between A1 and A2. Without a usable second keyframe it
// becomes a copy of the first. It must be a separate object, because its own submasks are deleted
// before the inputs are read.
void MaskAuto::interpolate_from(Auto *a1, Auto *a2, int64_t position) {
  MaskAuto *first = (MaskAuto *)a1;
  MaskAuto *second = (MaskAuto *)a2;
  if (!second || !second->masks.total) {
    copy_from(first);
    return;
  }
  // These settings do not blend; they hold until the next keyframe.
  mode = first->mode;
  feather = first->feather;
  value = first->value;
  apply_before_plugins = first->apply_before_plugins;
  this->position = position;
  masks.remove_all_objects();
  for (int i = 0; i < first->masks.total; i++) {
    SubMask *mask = new SubMask(this);
    masks.append(mask);
    // The empty submask was appended already, so the later ones keep their index even when the
    // second keyframe has fewer.
    if (i >= second->masks.total) continue;
    SubMask *mask1 = first->masks.values[i];
    SubMask *mask2 = second->masks.values[i];
    int total =
        mask1->points.total < mask2->points.total ? mask1->points.total : mask2->points.total;
    // Points pair up by index and the surplus is dropped: 5 points against 3 give 3.
    for (int j = 0; j < total; j++) {
      MaskPoint *point = new MaskPoint;
      MaskAutos::avg_points(point, mask1->points.values[j], mask2->points.values[j], position,
                            first->position, second->position);
      mask->points.append(point);
    }
  }
}

void MaskAuto::copy(int64_t start, int64_t end, FileXML *file, int default_only) {
  file->tag.set_title("AUTO");
  file->tag.set_property("MODE", (int32_t)mode);
  file->tag.set_property("VALUE", (int32_t)value);
  file->tag.set_property("FEATHER", feather);
  file->tag.set_property("APPLY_BEFORE_PLUGINS", (int32_t)apply_before_plugins);
  // Relative to START, so a copied range begins at 0; the default keyframe has no place in time
  // and is written at 0.
  file->tag.set_property("POSITION", default_only ? (int64_t)0 : position - start);
  file->append_tag();
  file->append_newline();
  for (int i = 0; i < masks.total; i++) masks.values[i]->copy(file);
  file->append_newline();
  file->tag.set_title("/AUTO");
  file->append_tag();
  file->append_newline();
}

void MaskAuto::load(FileXML *file) {
  // The current value serves as the default, so a missing attribute changes nothing.
  mode = file->tag.get_property("MODE", (int32_t)mode);
  feather = file->tag.get_property("FEATHER", feather);
  value = file->tag.get_property("VALUE", (int32_t)value);
  apply_before_plugins =
      file->tag.get_property("APPLY_BEFORE_PLUGINS", (int32_t)apply_before_plugins);
  // Keeps the number of slots but empties them. Masks without points are not in the file, so old
  // points would otherwise survive the load.
  int count = masks.total;
  masks.remove_all_objects();
  for (int i = 0; i < count; i++) masks.append(new SubMask(this));

  while (!file->read_tag()) {
    if (!strcmp(file->tag.title, "/AUTO")) break;
    if (strcmp(file->tag.title, "MASK")) continue;
    int number = file->tag.get_property("NUMBER", (int32_t)0);
    // A number outside the slots is ignored, and the loop then skips that mask's tags one by one.
    if (number >= 0 && number < masks.total) masks.values[number]->load(file);
  }
}

// Clamps to the existing slots: with three of them, 7 gives the last and -1 the first. Null only
// when there are none.
SubMask *MaskAuto::get_submask(int number) {
  if (!masks.total) return nullptr;
  if (number < 0) number = 0;
  if (number >= masks.total) number = masks.total - 1;
  return masks.values[number];
}

// Moves x and y only; the in and out values stay as they are.
void MaskAuto::translate_submasks(float translate_x, float translate_y) {
  for (int i = 0; i < masks.total; i++) {
    SubMask *mask = masks.values[i];
    for (int j = 0; j < mask->points.total; j++) {
      mask->points.values[j]->x += translate_x;
      mask->points.values[j]->y += translate_y;
    }
  }
}

void MaskAuto::dump() {
  printf("\t mode=%d value=%d\n", mode, value);
  for (int i = 0; i < masks.total; i++) {
    printf("\t submask %d\n", i);
    masks.values[i]->dump();
  }
}

MaskAutos::MaskAutos(EDL *edl, Track *track) : Autos(edl, track) { type = AUTOS_TYPE_MASK; }

MaskAutos::~MaskAutos() {}

Auto *MaskAutos::new_auto() { return new MaskAuto(edl, this); }

// Linear blend by the share of the way from POSITION1 to POSITION2. At 125 between 100 and 200, f
// is 0.25, so x values 10 and 30 give 15. Positions outside the pair are not clamped and
// extrapolate.
void MaskAutos::avg_points(MaskPoint *output, MaskPoint *input1, MaskPoint *input2,
                           int64_t output_position, int64_t position1, int64_t position2) {
  // Avoids a division by zero; get_points relies on it when one keyframe serves as both ends.
  if (position1 == position2) {
    *output = *input1;
    return;
  }
  double f = (double)(output_position - position1) / (double)(position2 - position1);
  double g = 1.0 - f;
  output->x = (float)(g * input1->x + f * input2->x);
  output->y = (float)(g * input1->y + f * input2->y);
  output->in_x = (float)(g * input1->in_x + f * input2->in_x);
  output->in_y = (float)(g * input1->in_y + f * input2->in_y);
  output->out_x = (float)(g * input1->out_x + f * input2->out_x);
  output->out_y = (float)(g * input1->out_y + f * input2->out_y);
}

// Fills POINTS with new points for one submask at POSITION; those already in the list are deleted
// first. The list stays empty if either keyframe has no submasks.
void MaskAutos::get_points(ArrayList<MaskPoint *> *points, int submask, int64_t position,
                           int direction) {
  // In reverse the unit before POSITION is the one looked up: at 100 a keyframe at 100 does not
  // count yet.
  if (direction == PLAY_REVERSE) position--;

  MaskAuto *begin = (MaskAuto *)last_at_or_before(position, nullptr);
  MaskAuto *end;
  if (begin) {
    // After the last keyframe both ends are the same, which holds its shape.
    end = begin->next ? (MaskAuto *)begin->next : begin;
  } else {
    // Before the first keyframe its shape applies already; a track without keyframes uses the
    // default.
    begin = end = (MaskAuto *)(first ? first : default_keyframe);
  }

  SubMask *mask1 = begin->get_submask(submask);
  SubMask *mask2 = end->get_submask(submask);

  // The old points go by the list's own free mode, which also reports an
  // unknown mode.
  points->remove_all_objects();
  if (!mask1 || !mask2) return;
  int total = mask1->points.total < mask2->points.total ? mask1->points.total : mask2->points.total;
  for (int i = 0; i < total; i++) {
    MaskPoint *point = new MaskPoint;
    avg_points(point, mask1->points.values[i], mask2->points.values[i], position, begin->position,
               end->position);
    points->append(point);
  }
}

int MaskAutos::total_submasks(int64_t position, int direction) {
  if (direction == PLAY_REVERSE) position--;
  MaskAuto *current = (MaskAuto *)last_at_or_before(position, nullptr);
  // With no keyframe at or before the position, the default one is counted.
  return (current ? current : (MaskAuto *)default_keyframe)->masks.total;
}

int MaskAutos::mask_exists(int64_t position, int direction) {
  if (direction == PLAY_REVERSE) position--;
  Auto *current = nullptr;
  MaskAuto *keyframe = (MaskAuto *)get_prev_auto(position, direction, current, 1);
  for (int i = 0; i < keyframe->masks.total; i++) {
    // A single point does not count as a mask; one submask with two or more is enough.
    if (keyframe->masks.values[i]->points.total > 1) return 1;
  }
  return 0;
}

// The default keyframe moves too, because get_points falls back on it when there are no others.
void MaskAutos::translate_masks(float translate_x, float translate_y) {
  ((MaskAuto *)default_keyframe)->translate_submasks(translate_x, translate_y);
  for (MaskAuto *current = (MaskAuto *)first; current; current = (MaskAuto *)current->next)
    current->translate_submasks(translate_x, translate_y);
}

void MaskAutos::dump() {
  printf("\tMaskAutos::dump %p\n", this);
  printf("\tDefault: position %ld submasks %d\n", (long)default_keyframe->position,
         ((MaskAuto *)default_keyframe)->masks.total);
  ((MaskAuto *)default_keyframe)->dump();
  for (MaskAuto *current = (MaskAuto *)first; current; current = (MaskAuto *)current->next) {
    printf("\tposition %ld masks %d\n", (long)current->position, current->masks.total);
    current->dump();
  }
}
