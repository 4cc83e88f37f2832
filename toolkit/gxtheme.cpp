/*
 * Turns an archive in memory, a table of names followed by encoded images, into decoded frames
 * that are kept in sets and found again by title. set_data fills parallel arrays that point into
 * the archive without copying the images, so the archive must stay in memory for as long as images
 * are decoded from it. A decoded frame goes into a one-image set that owns it; sets built from
 * several names only refer to such frames. The button and toggle builders also blend an overlay
 * into their frames before they register the set.
 */
#include "toolkit/gxtheme.h"

#include <libintl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "toolkit/gxwindowbase.h"

GX_ThemeSet::GX_ThemeSet(const char *title, int total, int is_reference) {
  this->title = new char[strlen(title ? title : "") + 1];
  strcpy(this->title, title ? title : "");
  this->total = total;
  this->is_reference = is_reference;
  // One slot is allocated even for an empty set, so data is a real array whatever the total.
  data = new VFrame *[total > 0 ? total : 1];
  for (int i = 0; i < total; i++) data[i] = 0;
}

GX_ThemeSet::~GX_ThemeSet() {
  // The frames of a reference set belong to other sets, and deleting them here too would free them
  // twice. The pointer array is the set's own in both cases.
  if (!is_reference)
    for (int i = 0; i < total; i++) delete data[i];
  delete[] data;
  delete[] title;
}

GX_Theme::GX_Theme() {
  contents = 0;
  table = 0;
  last_image = 0;
  last_image_data = 0;
  archive_end = 0;
}

GX_Theme::~GX_Theme() {
  image_sets.remove_all_objects();
  unlisted_sets.remove_all_objects();
}

// Builds the number byte by byte, so neither the host's byte order nor the alignment of p matters:
// 0x10, 0x02, 0, 0 gives 528. The top byte is widened first because shifting an int of 128 or more
// by 24 bits would overflow.
static uint32_t read_le32(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

void GX_Theme::set_data(unsigned char *archive) { parse_table(archive, -1); }

void GX_Theme::set_data(unsigned char *archive, long size) {
  // The first 4 bytes hold the offset of the data area. A shorter archive is refused before
  // parse_table clears anything, so the tables of an earlier archive stay in place.
  if (size < 4) {
    printf("GX_Theme::set_data: archive of %ld bytes has no table\n", size);
    return;
  }
  parse_table(archive, size);
}

// SIZE -1: a trusted archive. Otherwise nothing beyond SIZE bytes is read,
// and an entry whose image does not start inside the archive is dropped.
void GX_Theme::parse_table(unsigned char *archive, long size) {
  image_names.total = 0;
  image_data.total = 0;
  used.total = 0;
  last_image = 0;
  last_image_data = 0;

  long data_offset = read_le32(archive);
  // The table begins at byte 4, so the data area cannot start earlier. An offset equal to size is
  // accepted and means an empty data area.
  if (size >= 0 && (data_offset < 4 || data_offset > size)) {
    printf(
        "GX_Theme::set_data: table size %ld outside the archive of %ld "
        "bytes\n",
        data_offset, size);
    return;
  }
  contents = archive + data_offset;
  table = (char *)archive + 4;
  archive_end = size >= 0 ? archive + size : 0;
  long data_size = size >= 0 ? size - data_offset : -1;

  char *end = (char *)contents;
  char *p = table;
  // An entry is a name, its zero byte and a 4-byte offset counted from the data area. If the data
  // area starts at byte 15, the table covers bytes 4 to 14 and has room for one entry named
  // up.png, 7 bytes of name and 4 of offset. A stored offset of 0 then means byte 15 of the
  // archive.
  while (p < end) {
    char *name = p;
    while (p < end && *p) p++;
    if (p >= end) {
      // A name that runs out of the table has no terminator to rely on.
      if (size >= 0) {
        printf(
            "GX_Theme::set_data: unterminated name at table offset "
            "%ld\n",
            (long)(name - (char *)archive));
        break;
      }
    }
    p++;
    if (p + 4 > end) {
      // No room for the offset: the image is taken at the data area.
      used.append(0);
      image_names.append(name);
      image_data.append(contents);
      break;
    }
    long offset = read_le32((unsigned char *)p);
    p += 4;
    // At least 4 bytes must remain for the image: with 100 bytes of data, offset 96 passes and 97
    // is dropped. p is already past the entry, so the loop carries on with the next one.
    if (data_size >= 0 && offset + 4 > data_size) {
      printf("GX_Theme::set_data: image %s lies outside the archive\n", name);
      continue;
    }
    // The three arrays grow together, here and above, because get_image_data uses one index for
    // all of them.
    used.append(0);
    image_names.append(name);
    image_data.append(contents + offset);
  }
}

// Names match regardless of case, and the first of several equal names wins. The last hit is
// remembered so that repeated requests skip the scan; its used mark was set when the scan found
// it.
unsigned char *GX_Theme::get_image_data(const char *name) {
  if (!contents) {
    fprintf(stderr, "GX_Theme::get_image_data: no data set\n");
    return 0;
  }
  if (last_image && !strcasecmp(name, last_image)) return last_image_data;
  for (int i = 0; i < image_names.total; i++) {
    if (!strcasecmp(name, image_names.values[i])) {
      last_image = image_names.values[i];
      last_image_data = image_data.values[i];
      used.values[i] = 1;
      return last_image_data;
    }
  }
  fprintf(stderr, gettext("Theme::get_image: %s not found.\n"), name);
  return 0;
}

// The result is a new frame that the caller must own, and it is never null: a missing or
// undecodable image gives a frame without the picture, plus a message.
VFrame *GX_Theme::decode_image(const char *name) {
  unsigned char *blob = get_image_data(name);
  VFrame *frame = new VFrame;
  if (blob) {
    // With a known archive size the decoder is told how many bytes are left from the image to the
    // end of the archive, not the length of the image itself.
    int failed = archive_end ? frame->read_png(blob, archive_end - blob)
                             : frame->read_png(blob);
    if (failed)
      printf("GX_Theme::new_image: image %s cannot be decoded\n", name);
  }
  return frame;
}

// Unlike image names, titles are case-sensitive. The first match in order of registration is
// returned, and title must not be null.
GX_ThemeSet *GX_Theme::get_image_set_object(const char *title) {
  for (int i = 0; i < image_sets.total; i++)
    if (!strcmp(image_sets.values[i]->title, title))
      return image_sets.values[i];
  return 0;
}

VFrame *GX_Theme::new_image(const char *title, const char *name) {
  // Anonymous sets all carry the title "", so a lookup with it would return some unrelated image.
  // For a title already registered, name is ignored and the existing frame is returned.
  if (title && title[0]) {
    GX_ThemeSet *existing = get_image_set_object(title);
    if (existing) return existing->data[0];
  }
  GX_ThemeSet *set = new GX_ThemeSet(title, 1, 0);
  set->data[0] = decode_image(name);
  image_sets.append(set);
  return set->data[0];
}

VFrame *GX_Theme::new_image(const char *name) { return new_image("", name); }

static VFrame **make_image_set(GX_Theme *theme, const char *title, int total,
                               va_list list) {
  // A known title returns the existing array, and the names in the list are then not read.
  if (title && title[0]) {
    GX_ThemeSet *existing = theme->get_image_set_object(title);
    if (existing) return existing->data;
  }
  if (total < 0) total = 0;
  GX_ThemeSet *set = new GX_ThemeSet(title, total, 1);
  // Each call adds an anonymous set that owns the frame, which is why this set is made as a
  // reference set. The caller must pass at least total names.
  for (int i = 0; i < total; i++)
    set->data[i] = theme->new_image(va_arg(list, const char *));
  theme->image_sets.append(set);
  return set->data;
}

VFrame **GX_Theme::new_image_set(const char *title, int total, ...) {
  va_list list;
  va_start(list, total);
  VFrame **result = make_image_set(this, title, total, list);
  va_end(list);
  return result;
}

VFrame **GX_Theme::new_image_set(int total, ...) {
  va_list list;
  va_start(list, total);
  VFrame **result = make_image_set(this, "", total, list);
  va_end(list);
  return result;
}

// Takes over the caller's frames, which the set will delete. Where new_image_set keeps an existing
// set of the same title, this replaces it.
VFrame **GX_Theme::new_image_set_images(const char *title, int total, ...) {
  if (title && title[0]) {
    GX_ThemeSet *existing = get_image_set_object(title);
    if (existing) image_sets.remove_object(existing);
  }
  if (total < 0) total = 0;
  GX_ThemeSet *set = new GX_ThemeSet(title, total, 0);
  va_list list;
  va_start(list, total);
  for (int i = 0; i < total; i++) set->data[i] = va_arg(list, VFrame *);
  va_end(list);
  image_sets.append(set);
  return set->data;
}

// FRAMES are owned by sets already; the overlay is blended into each and
// a referencing set of them is registered under TITLE when there is one.
VFrame **GX_Theme::new_overlay_set(const char *title, const char *overlay_path,
                                   VFrame **frames, int total, int shifted) {
  VFrame *overlay_frame = decode_image(overlay_path);
  GX_ThemeSet *set = new GX_ThemeSet(title ? title : "", total, 1);
  for (int i = 0; i < total; i++) {
    set->data[i] = frames[i];
    // Only the frame at index shifted gets the overlay moved one pixel right and down.
    overlay(frames[i], overlay_frame, -1, -1, i == shifted);
  }
  delete overlay_frame;
  // A set without a title is not registered, but the array it returns
  // must live as long as the theme.
  if (title)
    image_sets.append(set);
  else
    unlisted_sets.append(set);
  return set->data;
}

// The frame order up, hi, dn fixes the index 2 passed for the shifted one. Loading by path without
// a title decodes a fresh frame each time, so the blend cannot touch a frame used elsewhere.
VFrame **GX_Theme::new_button(const char *overlay_path, const char *up_path,
                              const char *hi_path, const char *dn_path,
                              const char *title) {
  VFrame *frames[3] = {new_image(up_path), new_image(hi_path),
                       new_image(dn_path)};
  return new_overlay_set(title, overlay_path, frames, 3, 2);
}

// Copies of the caller's frames, owned by anonymous one-image sets.
static VFrame *own_copy(GX_Theme *theme, VFrame *frame) {
  // The overlay is blended in place, so it goes into this copy. The caller keeps ownership of the
  // frame it passed.
  VFrame *copy = new VFrame(*frame);
  theme->new_image_set_images("", 1, copy);
  return copy;
}

VFrame **GX_Theme::new_button(const char *overlay_path, VFrame *up, VFrame *hi,
                              VFrame *dn, const char *title) {
  VFrame *frames[3] = {own_copy(this, up), own_copy(this, hi),
                       own_copy(this, dn)};
  return new_overlay_set(title, overlay_path, frames, 3, 2);
}

VFrame **GX_Theme::new_button4(const char *overlay_path, const char *up_path,
                               const char *hi_path, const char *dn_path,
                               const char *disabled_path, const char *title) {
  VFrame *frames[4] = {new_image(up_path), new_image(hi_path),
                       new_image(dn_path), new_image(disabled_path)};
  return new_overlay_set(title, overlay_path, frames, 4, 2);
}

VFrame **GX_Theme::new_toggle(const char *overlay_path, const char *up_path,
                              const char *hi_path, const char *checked_path,
                              const char *dn_path, const char *checkedhi_path,
                              const char *title) {
  // The checked frame comes before dn here, so the shifted index is 3 and not 2 as for buttons.
  VFrame *frames[5] = {new_image(up_path), new_image(hi_path),
                       new_image(checked_path), new_image(dn_path),
                       new_image(checkedhi_path)};
  return new_overlay_set(title, overlay_path, frames, 5, 3);
}

VFrame **GX_Theme::new_toggle(const char *overlay_path, VFrame *up, VFrame *hi,
                              VFrame *checked, VFrame *dn, VFrame *checkedhi,
                              const char *title) {
  VFrame *frames[5] = {own_copy(this, up), own_copy(this, hi),
                       own_copy(this, checked), own_copy(this, dn),
                       own_copy(this, checkedhi)};
  return new_overlay_set(title, overlay_path, frames, 5, 3);
}

VFrame **GX_Theme::get_image_set(const char *title, int use_default) {
  GX_ThemeSet *set = get_image_set_object(title);
  if (set) return set->data;
  if (!use_default) return 0;
  printf("GX_Theme::get_image_set: image set \"%s\" not found.\n", title);
  // The fallback is the set with the most frames, which gives a caller that indexes several of
  // them the best chance of staying inside the array. Among equal totals the earliest wins; with
  // no sets at all the result is null.
  GX_ThemeSet *largest = 0;
  for (int i = 0; i < image_sets.total; i++)
    if (!largest || image_sets.values[i]->total > largest->total)
      largest = image_sets.values[i];
  return largest ? largest->data : 0;
}

VFrame *GX_Theme::get_image(const char *title, int use_default) {
  GX_ThemeSet *set = get_image_set_object(title);
  if (set && set->total) return set->data[0];
  // A set that exists but is empty gives null without a message or a fallback, even when
  // use_default is set.
  if (set) return 0;
  if (!use_default) return 0;
  printf("GX_Theme::get_image: image \"%s\" not found.\n", title);
  if (image_sets.total && image_sets.values[0]->total)
    return image_sets.values[0]->data[0];
  return 0;
}

// Blends src over dst in place, starting at the left edge of dst. A negative in_x1 takes src from
// its first column; otherwise columns in_x1 up to but not including in_x2 are used. Other colour
// models than those tested leave dst unchanged.
void GX_Theme::overlay(VFrame *dst, VFrame *src, int in_x1, int in_x2,
                       int shift) {
  if (src->get_color_model() != GX_RGBA8888) return;
  int dst_model = dst->get_color_model();
  if (dst_model != GX_RGB888 && dst_model != GX_RGBA8888) return;
  int dst_components = dst_model == GX_RGBA8888 ? 4 : 3;

  int w, h;
  if (in_x1 < 0) {
    w = dst->get_w() < src->get_w() ? dst->get_w() : src->get_w();
    in_x1 = 0;
  } else {
    w = in_x2 - in_x1;
  }
  h = dst->get_h() < src->get_h() ? dst->get_h() : src->get_h();
  // A column range outside either frame would read or write past a row.
  if (w > dst->get_w()) w = dst->get_w();
  // For columns 10 to 30 of a src 25 wide, w drops from 20 to 15. A start beyond the right edge
  // makes w negative, which the next test catches.
  if (in_x1 + w > src->get_w()) w = src->get_w() - in_x1;
  if (w <= 0 || h <= 0) return;

  unsigned char **dst_rows = dst->get_rows();
  unsigned char **src_rows = src->get_rows();
  // When shifted, the pixel at 1,1 of dst takes the first overlay pixel. Row 0 and column 0 of dst
  // stay as they were, and the overlay's last row and column fall away if the sizes are equal.
  int first = shift ? 1 : 0;
  for (int y = first; y < h; y++) {
    unsigned char *out_row = dst_rows[y];
    unsigned char *in_row = src_rows[y - first];
    for (int x = first; x < w; x++) {
      unsigned char *out = out_row + x * dst_components;
      unsigned char *in = in_row + (in_x1 + x - first) * 4;
      int a = in[3];
      // Alpha 0 keeps the old value and 255 replaces it. With 100 below, 200 above and alpha 128
      // the result is 38300 / 255, or 150.
      for (int c = 0; c < 3; c++)
        out[c] = (out[c] * (255 - a) + in[c] * a) / 255;
      // The larger alpha is kept, so an overlay also shows where dst was transparent and never
      // makes dst more transparent.
      if (dst_components == 4 && a > out[3]) out[3] = a;
    }
  }
}

void GX_Theme::dump() {
  printf("GX_Theme::dump 1 image_sets=%d contents=%d\n", image_sets.total,
         image_names.total);
  for (int i = 0; i < image_names.total; i++)
    printf("    %s %p\n", image_names.values[i], image_data.values[i]);
}

void GX_Theme::check_used() {}

GX_Resources *GX_Theme::get_resources() {
  return GX_WindowBase::get_resources();
}
