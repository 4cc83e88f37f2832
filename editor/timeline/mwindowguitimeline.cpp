// The timeline's parts of the main window: made at the theme's places,
// moved with the layout, redrawn by the window's general update, and the
// cursor's blink and focus events.
#include "editor/engine/cicache.h"
#include "editor/engine/framecache.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "editor/model/tracks.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/mtimebar.h"
#include "editor/timeline/samplescroll.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/timeline/trackscroll.h"
#include "editor/timeline/wavecache.h"

// Needs the theme and the EDL, and does nothing once the canvas exists. The canvas pointer also
// tells the other timeline methods whether there is anything to update.
void MWindowGUI::create_timeline() {
  Theme *theme = mwindow->theme;
  if (!theme || !mwindow->edl || canvas) return;
  // The controller's caches, when start-up has not made them; the window
  // frees those it made.
  if (!mwindow->audio_cache)
    mwindow->audio_cache = own_audio_cache =
        new CICache(mwindow->preferences, mwindow->plugindb);
  if (!mwindow->video_cache)
    mwindow->video_cache = own_video_cache =
        new CICache(mwindow->preferences, mwindow->plugindb);
  if (!mwindow->frame_cache) mwindow->frame_cache = own_frame_cache = new FrameCache;
  if (!mwindow->wave_cache) mwindow->wave_cache = own_wave_cache = new WaveCache;

  // The cursor can be made before the canvas because its drawing methods return while gui->canvas
  // is null.
  cursor = new MainCursor(mwindow, this);
  cursor->create_objects();
  add_subwindow(timebar = new MTimeBar(mwindow, this, theme->mtimebar_x,
                                       theme->mtimebar_y, theme->mtimebar_w,
                                       theme->mtimebar_h));
  timebar->create_objects();
  add_subwindow(samplescroll = new SampleScroll(mwindow, this,
                                                theme->mhscroll_x,
                                                theme->mhscroll_y,
                                                theme->mhscroll_w));
  samplescroll->set_position();
  add_subwindow(trackscroll = new TrackScroll(mwindow, this,
                                              theme->mvscroll_x,
                                              theme->mvscroll_y,
                                              theme->mvscroll_h));
  add_subwindow(canvas = new TrackCanvas(mwindow, this));
  canvas->create_objects();
  // Has to follow the canvas, since update_timeline() returns at once without one and reads its
  // height for the vertical scroll bar.
  update_timeline(1, 0, 0);
}

// Clearing canvas and cursor turns later resize, update, blink and focus calls into no-ops. The
// ruler and the scroll bars are not deleted here.
void MWindowGUI::delete_timeline() {
  delete canvas;
  canvas = nullptr;
  delete cursor;
  cursor = nullptr;
  // The controller forgets the caches the window made.
  if (mwindow->audio_cache == own_audio_cache) mwindow->audio_cache = nullptr;
  if (mwindow->video_cache == own_video_cache) mwindow->video_cache = nullptr;
  if (mwindow->frame_cache == own_frame_cache) mwindow->frame_cache = nullptr;
  if (mwindow->wave_cache == own_wave_cache) mwindow->wave_cache = nullptr;
  // An own pointer is set only for a cache this window made; deleting a null one does nothing, so
  // caches supplied by the controller survive.
  delete own_audio_cache;
  delete own_video_cache;
  delete own_frame_cache;
  delete own_wave_cache;
  // Cleared so that a second call does not free the caches again.
  own_audio_cache = own_video_cache = nullptr;
  own_frame_cache = nullptr;
  own_wave_cache = nullptr;
}

void MWindowGUI::resize_timeline() {
  if (!canvas) return;
  Theme *theme = mwindow->theme;
  // The canvas takes its new size first because update_timeline() passes its height to the
  // vertical scroll bar.
  canvas->reposition_window(theme->mcanvas_x, theme->mcanvas_y,
                            theme->mcanvas_w, theme->mcanvas_h);
  canvas->resize_event();
  timebar->resize_event();
  samplescroll->resize_event();
  trackscroll->resize_event();
  update_timeline(1, 0, 0);
}

// Each argument selects one part, and 0 leaves that part alone. Returns 0 only when there is no
// canvas.
int MWindowGUI::update_timeline(int scrollbars, int canvas_mode,
                                int timebar_too) {
  if (!canvas) return 0;
  if (scrollbars) {
    samplescroll->set_position();
    EDL *edl = mwindow->edl;
    trackscroll->update_length(edl->get_tracks_height(mwindow->theme),
                               edl->local_session->track_start,
                               canvas->get_h());
  }
  if (canvas_mode) {
    canvas->draw(canvas_mode, 1);
    // Follows the canvas drawing so that a hidden box is drawn on top of the new picture; a box
    // marked as shown is not toggled.
    cursor->show(1);
    canvas->flash();
    // Mode 3 redraws without activating the canvas.
    if (canvas_mode != 3) canvas->activate();
  }
  if (timebar_too) timebar->update(1, 1);
  return 1;
}

int MWindowGUI::repeat_event(int64_t duration) {
  // Returns 0 before the cursor exists; otherwise the cursor accepts only its own blink rate.
  return cursor ? cursor->repeat_event(duration) : 0;
}

int MWindowGUI::focus_out_event() {
  if (cursor) cursor->focus_out_event();
  return 0;
}
