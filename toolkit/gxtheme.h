// Images of a GUI theme: a table of named PNG images (the theme image
// archive) decoded on request into frames kept in named image sets, and
// the button and toggle sets composed by blending an overlay image over
// their background images.
//
// Archive layout, integers of the table little-endian 32 bits:
//   0      4      N, the offset of the data area (the table's size)
//   4      N-4    entries: name, zero byte, 4-byte offset into the data area
//   N      ...    images: 4-byte big-endian length L, then L bytes of PNG
#ifndef TOOLKIT_GXTHEME_H
#define TOOLKIT_GXTHEME_H

#include "base/arraylist.h"

class VFrame;
class GX_Resources;

class GX_ThemeSet {
 public:
  // An owning set takes over the frames put into data.
  GX_ThemeSet(const char *title, int total, int is_reference);
  ~GX_ThemeSet();

  VFrame **data;
  char *title;
  int total;
  int is_reference;
};

class GX_Theme {
 public:
  GX_Theme();
  virtual ~GX_Theme();

  // The archive is not copied and must outlive the theme. Without a size
  // the archive is trusted (compiled in); with one, every offset and
  // length is checked against it and entries that do not fit are dropped.
  void set_data(unsigned char *archive);
  void set_data(unsigned char *archive, long size);
  unsigned char *get_image_data(const char *name);

  VFrame *new_image(const char *title, const char *name);
  VFrame *new_image(const char *name);
  VFrame **new_image_set(const char *title, int total, ...);
  VFrame **new_image_set(int total, ...);
  VFrame **new_image_set_images(const char *title, int total, ...);

  VFrame **new_button(const char *overlay_path, const char *up_path,
                      const char *hi_path, const char *dn_path,
                      const char *title);
  VFrame **new_button(const char *overlay_path, VFrame *up, VFrame *hi,
                      VFrame *dn, const char *title);
  VFrame **new_button4(const char *overlay_path, const char *up_path,
                       const char *hi_path, const char *dn_path,
                       const char *disabled_path, const char *title);
  VFrame **new_toggle(const char *overlay_path, const char *up_path,
                      const char *hi_path, const char *checked_path,
                      const char *dn_path, const char *checkedhi_path,
                      const char *title);
  VFrame **new_toggle(const char *overlay_path, VFrame *up, VFrame *hi,
                      VFrame *checked, VFrame *dn, VFrame *checkedhi,
                      const char *title);

  VFrame **get_image_set(const char *title, int use_default = 1);
  VFrame *get_image(const char *title, int use_default = 1);
  GX_ThemeSet *get_image_set_object(const char *title);

  // Blends the RGBA SRC over the RGB or RGBA DST; with SHIFT the source
  // lands one pixel right and down.
  void overlay(VFrame *dst, VFrame *src, int in_x1 = -1, int in_x2 = -1,
               int shift = 0);

  void dump();
  void check_used();
  GX_Resources *get_resources();

  ArrayList<GX_ThemeSet *> image_sets;
  unsigned char *contents;
  char *table;
  ArrayList<char *> image_names;
  ArrayList<unsigned char *> image_data;
  ArrayList<int> used;
  char *last_image;
  unsigned char *last_image_data;

 private:
  // Decodes an entry into a new frame; an unknown entry gives an empty one.
  VFrame *decode_image(const char *name);
  VFrame **new_overlay_set(const char *title, const char *overlay_path,
                           VFrame **frames, int total, int shifted);
  void parse_table(unsigned char *archive, long size);
  ArrayList<GX_ThemeSet *> unlisted_sets;
  // The end of a checked archive, null for a trusted one.
  unsigned char *archive_end;
};

#endif
