// The off-screen picture of one edit on the track canvas: the media
// background, the waveform of an audio edit's channel or a row of
// thumbnails of a video edit, and the edit's title bar. What is cached or
// indexed is drawn at once; what needs a file read is queued to the
// canvas's resource thread, which draws into the same picture later.
#ifndef EDITOR_TIMELINE_RESOURCEPIXMAP_H
#define EDITOR_TIMELINE_RESOURCEPIXMAP_H

#include <stdint.h>

#include <string>

#include "toolkit/gxpixmap.h"

class Edit;
class MWindow;
class TrackCanvas;

class ResourcePixmap : public GX_Pixmap {
 public:
  ResourcePixmap(MWindow *mwindow, TrackCanvas *canvas, Edit *edit, int w,
                 int h);
  ~ResourcePixmap();

  void reset();
  // Grows the picture to at least W x H; it never shrinks.
  void resize(int w, int h);
  // Draws the whole width in use. Mode 3 keeps what the picture holds.
  void draw_data(Edit *edit, int64_t edit_x, int64_t edit_w, int64_t pixmap_x,
                 int64_t pixmap_w, int64_t pixmap_h, int mode,
                 int indexes_only);
  // One waveform column from the resource thread, clamped to the media area.
  void draw_wave(int x, double high, double low);
  void draw_audio_resource(Edit *edit, int x, int w);
  void draw_audio_source(Edit *edit, int x, int w);
  void draw_video_resource(Edit *edit, int64_t edit_x, int64_t edit_w,
                           int64_t pixmap_x, int64_t pixmap_w, int refresh_x,
                           int refresh_w, int mode);
  void draw_title(Edit *edit, int64_t edit_x, int64_t edit_w, int64_t pixmap_x,
                  int64_t pixmap_w);
  void dump();

  // Top of the media area: the title bar's height when titles are shown.
  int title_height();
  // The row of a sample value in the media area.
  int wave_y(double value);
  // The text of an edit's title bar: its own title, else the file name
  // and the channel.
  static std::string title_text(Edit *edit);

  MWindow *mwindow;
  TrackCanvas *canvas;
  int visible;
  int64_t edit;
  int64_t edit_x;
  int64_t pixmap_x;
  int64_t pixmap_w;
  int64_t pixmap_h;
  int64_t zoom_sample;
  int64_t zoom_track;
  int64_t zoom_y;
  int data_type;
  // Top row of the media area at the last draw.
  int media_top;
  // Set while everything of the last draw was drawn; a read queued to the
  // resource thread or a file that could not be had clears it, so that
  // the next redraw draws the picture again.
  int complete;

 private:
  // What the last complete draw showed: the same again needs no drawing.
  std::string drawn_as(Edit *edit, int64_t edit_w);
  std::string drawn;
};

#endif
