/*
 * Paints the track area in two layers. draw() clears background_pixmap and draw_resources() fills
 * it with one ResourcePixmap per visible edit; draw_overlays() then copies it to the window and
 * paints transitions, plugin bars, markers and keyframes on top. The dimension methods place
 * everything through time_to_pixel(). Pictures survive between redraws in resource_pixmaps, looked
 * up by edit id, and the media thread draws into them too, so a normal full redraw halts that
 * thread while it works. create_objects() has to run first, and draw() leaves the flash to its
 * caller.
 */
#include "editor/timeline/trackcanvas.h"

#include <string.h>

#include <algorithm>
#include <string>

#include "base/timer.h"
#include "base/units.h"
#include "base/vframe.h"
#include "editor/fileio/indexfile.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/autoconf.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/model/transition.h"
#include "editor/plugins/pluginserver.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/plugintoggles.h"
#include "editor/timeline/resourcepixmap.h"
#include "editor/timeline/resourcethread.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtoggle.h"

// Without a theme the canvas sits at 0, 0. The -1 values mean "not known yet": heights are
// measured on first use, and indexed_total matches no list length, so the first lookup builds the
// index.
TrackCanvas::TrackCanvas(MWindow *mwindow, MWindowGUI *gui)
    : GX_SubWindow(mwindow->theme ? mwindow->theme->mcanvas_x : 0,
                   mwindow->theme ? mwindow->theme->mcanvas_y : 0, gui->view_w,
                   gui->view_h),
      mwindow(mwindow),
      gui(gui),
      background_pixmap(nullptr),
      keyframe_pixmap(nullptr),
      pankeyframe_pixmap(nullptr),
      modekeyframe_pixmap(nullptr),
      maskkeyframe_pixmap(nullptr),
      drag_popup(nullptr),
      active(0),
      drag_scroll(0),
      hourglass_enabled(0),
      resource_timer(new Timer),
      resource_thread(new ResourceThread(mwindow)),
      selection_midpoint(0),
      indexed_total(-1),
      title_bg(nullptr),
      title_bg_h(-1),
      plugin_bg_h(-1) {}

TrackCanvas::~TrackCanvas() {
  // The media thread draws into the pictures: it goes first.
  delete resource_thread;
  resource_pixmaps.remove_all_objects();
  delete keyframe_pixmap;
  delete pankeyframe_pixmap;
  delete modekeyframe_pixmap;
  delete maskkeyframe_pixmap;
  delete title_bg;
  delete background_pixmap;
  delete resource_timer;
}

int TrackCanvas::create_objects() {
  background_pixmap = new GX_Pixmap(this, get_w(), get_h());
  Theme *theme = mwindow->theme;
  if (theme) {
    // The order has to match theme->keyframe_pictures: picture i goes into the member at place i.
    // A picture the theme lacks leaves its member null.
    GX_Pixmap **icons[] = {&keyframe_pixmap, &pankeyframe_pixmap,
                           &modekeyframe_pixmap, &maskkeyframe_pixmap};
    for (int i = 0; i < 4; i++) {
      VFrame *picture = theme->keyframe_pictures[i];
      if (picture) *icons[i] = new GX_Pixmap(this, picture, PIXMAP_ALPHA);
    }
  }
  resource_thread->create_objects();
  draw(0, 1);
  update_cursor();
  flash();
  return 0;
}

// The height of a theme image, 0 without one.
static int image_height(Theme *theme, const char *name) {
  VFrame *image = theme ? theme->get_image(name) : nullptr;
  return image ? image->get_h() : 0;
}

// The switch is tested before the cached height, so turning titles on or off takes effect at once.
// The image is measured only once, and a missing theme or image is remembered as 0.
int TrackCanvas::title_height() {
  if (!mwindow->edl->session->show_titles) return 0;
  if (title_bg_h < 0)
    title_bg_h = image_height(mwindow->theme, "title_bg_data");
  return title_bg_h;
}

int TrackCanvas::plugin_row_height() {
  if (plugin_bg_h < 0)
    plugin_bg_h = image_height(mwindow->theme, "plugin_bg_data");
  return plugin_bg_h;
}

// Made on first use and kept until the destructor. Null without a theme or image, and looked for
// again on the next call.
GX_Pixmap *TrackCanvas::title_picture() {
  if (!title_bg && mwindow->theme) {
    VFrame *image = mwindow->theme->get_image("title_bg_data");
    if (image) title_bg = new GX_Pixmap(this, image, PIXMAP_ALPHA);
  }
  return title_bg;
}

// Column 0 is the left edge of the view, so results may be negative or beyond the width. With
// 48000 samples per second, zoom_sample 960 and view_start 30, second 2 is column 2 * 48000 / 960
// - 30 = 70.
int64_t TrackCanvas::time_to_pixel(double seconds) {
  LocalSession *local = mwindow->edl->local_session;
  return Units::round(seconds * mwindow->edl->session->sample_rate /
                          local->zoom_sample -
                      local->view_start);
}

// The inverse of time_to_pixel(), to within its rounding: with the same numbers, column 70 gives
// (70 + 30) * 960 / 48000 = 2 seconds.
double TrackCanvas::pixel_to_time(int64_t x) {
  LocalSession *local = mwindow->edl->local_session;
  return (double)(x + local->view_start) * local->zoom_sample /
         mwindow->edl->session->sample_rate;
}

// The full canvas width, and the track's whole vertical span as the track itself reckons it,
// unlike edit_dimensions(), which stops above the plugin rows.
void TrackCanvas::track_dimensions(Track *track, int64_t &x, int64_t &y,
                                   int64_t &w, int64_t &h) {
  x = 0;
  y = track->y_pixel;
  w = get_w();
  h = track->vertical_span(mwindow->theme);
}

void TrackCanvas::edit_dimensions(Edit *edit, int64_t &x, int64_t &y,
                                  int64_t &w, int64_t &h) {
  x = time_to_pixel(edit->track->from_units(edit->startproject));
  // The width is the difference of two rounded edges, so an edit ends on the very column where the
  // next one starts. Edges at 10.4 and 20.6 give 10 and 21, width 11; rounding the length 10.2
  // would give 10 and leave a gap.
  w = time_to_pixel(edit->track->from_units(edit->end())) - x;
  y = edit->track->y_pixel;
  h = mwindow->edl->local_session->zoom_track + title_height();
}

void TrackCanvas::plugin_dimensions(Plugin *plugin, int64_t &x, int64_t &y,
                                    int64_t &w, int64_t &h) {
  Track *track = plugin->track;
  x = time_to_pixel(track->from_units(plugin->startproject));
  w = Units::round(track->from_units(plugin->length) *
                   mwindow->edl->session->sample_rate /
                   mwindow->edl->local_session->zoom_sample);
  // Rows are stacked under the title and media by the set's number; a plugin without a set takes
  // row 0. With y_pixel 100, zoom_track 64, titles 20 high and rows 30 high, set 1 starts at 100 +
  // 64 + 30 + 20 = 214.
  int number = plugin->plugin_set ? plugin->plugin_set->get_number() : 0;
  y = track->y_pixel + mwindow->edl->local_session->zoom_track +
      number * plugin_row_height() + title_height();
  h = plugin_row_height();
}

// Takes the edit's rectangle in and gives back a 30 by 30 box, centred on the edit's left edge and
// on the height below the title. An edit at x 100, y 50, height 84 with a 20 high title gives x
// 85, y 50 + 20 + 32 - 15 = 87.
void TrackCanvas::get_transition_coords(int64_t &x, int64_t &y, int64_t &w,
                                        int64_t &h) {
  int t = title_height();
  x -= 15;
  if (mwindow->edl->session->show_titles)
    y = y + t + (h - t) / 2 - 15;
  else
    y = y + h / 2 - 15;
  w = 30;
  h = 30;
}

// Clips the edit's columns to the canvas, so a long edit needs a picture no wider than the window.
// On a canvas 100 wide, an edit at -50 of width 200 becomes 0 and 150, then 0 and 100. The height
// isn't clipped.
void TrackCanvas::get_pixmap_size(Edit *edit, int64_t edit_x, int64_t edit_w,
                                  int64_t &pixmap_x, int64_t &pixmap_w,
                                  int64_t &pixmap_h) {
  pixmap_x = edit_x;
  pixmap_w = edit_w;
  if (pixmap_x < 0) {
    pixmap_w += pixmap_x;
    pixmap_x = 0;
  }
  if (pixmap_x + pixmap_w > get_w()) pixmap_w = get_w() - pixmap_x;
  // An edit wholly off either side comes out negative above; 0 tells draw_resources() to skip it.
  if (pixmap_w < 0) pixmap_w = 0;
  pixmap_h = mwindow->edl->local_session->zoom_track + title_height();
}

double TrackCanvas::time_visible() {
  return (double)get_w() * mwindow->edl->local_session->zoom_sample /
         mwindow->edl->session->sample_rate;
}

// MODE is handed down to draw_resources(): 2 throws away the kept pictures, 3 leaves the media
// thread undisturbed.
void TrackCanvas::draw(int mode, int hide_cursor) {
  // The background has to match the window, as draw_overlays() copies it over the full width and
  // height.
  if (!background_pixmap || background_pixmap->get_w() != get_w() ||
      background_pixmap->get_h() != get_h()) {
    delete background_pixmap;
    background_pixmap = new GX_Pixmap(this, get_w(), get_h());
  }
  if (hide_cursor && gui->cursor) gui->cursor->hide(0);
  draw_top_background(get_parent(), 0, 0, get_w(), get_h(), background_pixmap);
  draw_resources(mode, 0, nullptr);
  draw_overlays();
}

int TrackCanvas::resize_event() {
  draw(0, 0);
  flash();
  return 1;
}

// Redraws just the audio edits made from ASSET, over the present background without clearing it.
// Nothing happens while zoom_sample is below the asset's index_zoom.
void TrackCanvas::draw_indexes(Asset *asset) {
  if (!asset) return;
  if (mwindow->edl->local_session->zoom_sample < asset->index_zoom) return;
  draw_resources(0, 1, asset);
  draw_overlays();
  flash();
  flush();
}

void TrackCanvas::index_pixmaps() {
  // The list only grows by appending and shrinks by deleting, so its
  // length tells whether the index is stale.
  if (indexed_total == resource_pixmaps.total) return;
  // The map holds bare pointers, so it is emptied before refilling: entries of deleted pictures
  // must not outlive them.
  pixmap_index.clear();
  for (int i = 0; i < resource_pixmaps.total; i++)
    pixmap_index[resource_pixmaps.values[i]->edit] = resource_pixmaps.values[i];
  // A removal followed by an append would bring back the same length and hide the change. Code
  // that deletes pictures therefore has to set indexed_total to -1.
  indexed_total = resource_pixmaps.total;
}

ResourcePixmap *TrackCanvas::find_pixmap(int64_t edit_id) {
  index_pixmaps();
  auto found = pixmap_index.find(edit_id);
  return found == pixmap_index.end() ? nullptr : found->second;
}

ResourcePixmap *TrackCanvas::create_pixmap(Edit *edit, int64_t edit_x,
                                           int64_t edit_w, int64_t pixmap_x,
                                           int64_t pixmap_w, int64_t pixmap_h) {
  // The lookup also brings the index up to date, which lets the lines after the append add just
  // the new entry and length instead of forcing a rebuild.
  ResourcePixmap *result = find_pixmap(edit->id);
  if (result) return result;
  result =
      new ResourcePixmap(mwindow, this, edit, (int)pixmap_w, (int)pixmap_h);
  resource_pixmaps.append(result);
  pixmap_index[edit->id] = result;
  indexed_total = resource_pixmaps.total;
  return result;
}

// Compares addresses and never follows PIXMAP, so it can be asked about a picture that may have
// been deleted.
int TrackCanvas::has_pixmap(ResourcePixmap *pixmap) {
  for (int i = 0; i < resource_pixmaps.total; i++)
    if (resource_pixmaps.values[i] == pixmap) return 1;
  return 0;
}

void TrackCanvas::draw_resources(int mode, int indexes_only,
                                 Asset *index_asset) {
  EDL *edl = mwindow->edl;
  if (!edl->session->show_assets) return;
  // The media thread draws into the pictures that are resized and deleted below, so it stops here
  // and starts again at the end. Index redraws and mode 3 leave it as it is.
  if (!indexes_only && mode != 3) resource_thread->stop_draw(1);
  // Starts the clock that test_timer() reads to decide on the hourglass.
  resource_timer->update();
  if (!indexes_only)
    for (int i = 0; i < resource_pixmaps.total; i++)
      resource_pixmaps.values[i]->visible--;
  if (mode == 2) resource_pixmaps.remove_all_objects();
  // Others may have changed the list since the last redraw.
  indexed_total = -1;

  for (Track *track = edl->tracks->first; track; track = track->next) {
    for (Edit *edit = track->edits->first; edit; edit = edit->next) {
      if (!edit->asset) continue;
      if (indexes_only && (track->data_type != TRACK_AUDIO || !index_asset ||
                           !edit->asset->test_path(index_asset->path)))
        continue;
      int64_t edit_x, edit_y, edit_w, edit_h;
      edit_dimensions(edit, edit_x, edit_y, edit_w, edit_h);
      if (!MWindowGUI::visible(edit_x, edit_x + edit_w, 0, get_w()) ||
          !MWindowGUI::visible(edit_y, edit_y + edit_h, 0, get_h()))
        continue;
      ResourcePixmap *existing = find_pixmap(edit->id);
      // Cancels the countdown made above, and does so before the size test, so an edit too narrow
      // to draw still keeps its picture.
      if (existing) existing->visible = 1;
      int64_t pixmap_x, pixmap_w, pixmap_h;
      get_pixmap_size(edit, edit_x, edit_w, pixmap_x, pixmap_w, pixmap_h);
      // A very short edit can have both edges on one column, which gives width 0.
      if (pixmap_w <= 0 || pixmap_h <= 0) continue;
      ResourcePixmap *pixmap =
          create_pixmap(edit, edit_x, edit_w, pixmap_x, pixmap_w, pixmap_h);
      // Only a picture too small in either direction is resized; a larger one is reused.
      if (pixmap->pixmap_w < pixmap_w || pixmap->pixmap_h < pixmap_h)
        pixmap->resize((int)pixmap_w, (int)pixmap_h);
      pixmap->draw_data(edit, edit_x, edit_w, pixmap_x, pixmap_w, pixmap_h,
                        mode, indexes_only);
      // Column and width are read from the picture after draw_data(), not from the local values
      // worked out above.
      background_pixmap->draw_pixmap(pixmap, (int)pixmap->pixmap_x,
                                     track->y_pixel, (int)pixmap->pixmap_w,
                                     (int)edit_h, 0, 0);
    }
  }

  if (!indexes_only) {
    // Each full redraw without the edit lowers visible by one. From 1 it reaches -5 after six such
    // redraws and is dropped at -6 on the seventh, so scrolling briefly away and back keeps the
    // picture. Counting down keeps the numbers still to be visited valid while items are removed.
    for (int i = resource_pixmaps.total - 1; i >= 0; i--)
      if (resource_pixmaps.values[i]->visible < -5) {
        resource_pixmaps.remove_object_number(i);
        indexed_total = -1;
      }
  }
  // Undoes what test_timer() may have switched on during this redraw.
  if (hourglass_enabled) {
    gui->stop_hourglass();
    hourglass_enabled = 0;
  }
  if (!indexes_only && mode != 3) resource_thread->start_draw();
}

// Shows the hourglass once the redraw has taken more than 1000 on the timer. The flag makes it
// start once, to be matched by the single stop in draw_resources().
int TrackCanvas::test_timer() {
  int64_t elapsed = resource_timer->get_difference();
  if (elapsed > 1000 && !hourglass_enabled) {
    gui->start_hourglass();
    hourglass_enabled = 1;
  }
  return (int)elapsed;
}

// The copy of the background wipes the previous overlays, so it has to come first; whatever is
// painted later lies on top.
void TrackCanvas::draw_overlays() {
  if (background_pixmap)
    draw_pixmap(background_pixmap, 0, 0, get_w(), get_h(), 0, 0);
  if (mwindow->edl->session->auto_conf &&
      mwindow->edl->session->auto_conf->transitions)
    draw_transitions();
  draw_plugins();
  draw_loop_points();
  draw_brender_start();
  draw_highlighting();
  // The call needs places for these results, but nothing here reads them.
  int new_cursor = 0, update = 0, rerender = 0;
  do_keyframes(0, 0, 1, 0, new_cursor, update, rerender);
  if (gui->cursor) gui->cursor->restore(0);
  draw_drag_handle();
}

// Clips a bar at X, W to the canvas.
static void clip_span(int64_t &x, int64_t &w, int64_t canvas_w) {
  // On a canvas 60 wide, a bar at -20 of width 100 becomes 0 and 80, then 0 and 60. A bar wholly
  // outside would get a negative width, so callers test visibility first.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (x + w > canvas_w) w = canvas_w - x;
}

void TrackCanvas::draw_transitions() {
  EDL *edl = mwindow->edl;
  if (!edl->session->show_assets) return;
  VFrame *bar =
      mwindow->theme ? mwindow->theme->get_image("plugin_bg_data") : nullptr;
  for (Track *track = edl->tracks->first; track; track = track->next) {
    for (Edit *edit = track->edits->first; edit; edit = edit->next) {
      if (!edit->transition) continue;
      int64_t x, y, w, h;
      edit_dimensions(edit, x, y, w, h);
      int64_t bar_x = x, bar_y = y + title_height();
      int64_t bar_w = Units::round(track->from_units(edit->transition->length) *
                                   edl->session->sample_rate /
                                   edl->local_session->zoom_sample);
      // Starts as the edit's rectangle, which get_transition_coords() turns into the icon's box.
      int64_t box_x = x, box_y = y, box_w = w, box_h = h;
      get_transition_coords(box_x, box_y, box_w, box_h);
      if (MWindowGUI::visible(box_x, box_x + box_w, 0, get_w()) &&
          MWindowGUI::visible(box_y, box_y + box_h, 0, get_h())) {
        PluginServer *server =
            mwindow->scan_plugindb(edit->transition->title, track->data_type);
        if (server && server->picon)
          draw_vframe(server->picon, (int)box_x, (int)box_y, (int)box_w,
                      (int)box_h, 0, 0, server->picon->get_w(),
                      server->picon->get_h());
      }
      if (bar && MWindowGUI::visible(bar_x, bar_x + bar_w, 0, get_w()) &&
          MWindowGUI::visible(bar_y, bar_y + 30, 0, get_h())) {
        int64_t clip_x = bar_x, clip_w = bar_w;
        clip_span(clip_x, clip_w, get_w());
        // Gets both the clipped span to paint and the bar's full span, which may reach beyond the
        // canvas.
        draw_3segmenth((int)clip_x, (int)bar_y, (int)clip_w, (int)bar_x,
                       (int)bar_w, bar);
      }
    }
  }
}

void TrackCanvas::draw_plugins() {
  EDL *edl = mwindow->edl;
  // Counts the plugin bars drawn so far and is also the place of each bar's switches in both
  // toggle lists.
  int counter = 0;
  for (int i = 0; i < plugin_on_toggles.total; i++)
    ((PluginOn *)plugin_on_toggles.values[i])->in_use = 0;
  for (int i = 0; i < plugin_show_toggles.total; i++)
    ((PluginShow *)plugin_show_toggles.values[i])->in_use = 0;
  if (edl->session->show_assets) {
    VFrame *bar =
        mwindow->theme ? mwindow->theme->get_image("plugin_bg_data") : nullptr;
    for (Track *track = edl->tracks->first; track; track = track->next) {
      if (!track->expand_view) continue;
      for (int i = 0; i < track->plugin_set.total; i++) {
        PluginSet *set = track->plugin_set.values[i];
        for (Plugin *plugin = (Plugin *)set->first; plugin;
             plugin = (Plugin *)plugin->next) {
          if (plugin->plugin_type == PLUGIN_TYPE_NONE) continue;
          int64_t x, y, w, h;
          plugin_dimensions(plugin, x, y, w, h);
          if (!MWindowGUI::visible(x, x + w, 0, get_w()) ||
              !MWindowGUI::visible(y, y + h, 0, get_h()))
            continue;
          int64_t clip_x = x, clip_w = w;
          clip_span(clip_x, clip_w, get_w());
          if (bar)
            draw_3segmenth((int)clip_x, (int)y, (int)clip_w, (int)x, (int)w,
                           bar);
          set_color(get_resources()->default_text_color);
          set_font(MEDIUMFONT | SHADOW_FONT);
          char text[PLUGIN_TITLE_SIZE];
          plugin->calculate_title(text, 0);
          std::string title = text;
          // Drops characters from the end until the title and its 5 column margin fit the visible
          // part. A bar showing 60 columns leaves 55 for text; a very narrow one gets none.
          while (!title.empty() &&
                 get_text_width(MEDIUMFONT, title.c_str()) + 5 > clip_w)
            title.pop_back();
          // A bar that starts left of the canvas has its title at column 5, so it stays readable
          // while scrolling.
          draw_text((int)std::max<int64_t>(x + 5, 5),
                    (int)(y + get_text_ascent(MEDIUMFONT) + 2), title.c_str());
          set_font(MEDIUMFONT);
          int64_t right = std::min<int64_t>(x + w, get_w() - 5);
          update_plugin_toggles(counter, plugin, right, y);
          counter++;
        }
      }
    }
  }
  // Deletes the switches no bar claimed. Each removal moves the next one down to the same place:
  // with 5 switches and 3 bars, place 3 is removed twice. With assets hidden the counter is 0 and
  // all go.
  while (plugin_on_toggles.total > counter &&
         plugin_show_toggles.total > counter) {
    plugin_on_toggles.remove_object_number(counter);
    plugin_show_toggles.remove_object_number(counter);
  }
}

// COUNTER has to rise from 0 without gaps within a redraw, since a new switch is appended and must
// land at that place. With RIGHT at 795 and both switches 20 wide, the on switch goes to 765 and
// the show switch to 735.
void TrackCanvas::update_plugin_toggles(int counter, Plugin *plugin,
                                        int64_t right, int64_t y) {
  // The switches' pictures come from the theme.
  if (!mwindow->theme) return;
  // The on switch at the bar's right end, the show switch left of it; the
  // switches of earlier redraws are reused by their place in the lists.
  int on_x = (int)(right - PluginOn::calculate_w(mwindow) - 10);
  int show_x = on_x - PluginShow::calculate_w(mwindow) - 10;
  if (counter < plugin_on_toggles.total) {
    ((PluginOn *)plugin_on_toggles.values[counter])
        ->update(on_x, (int)y, plugin);
  } else {
    PluginOn *toggle = new PluginOn(mwindow, on_x, (int)y, plugin);
    add_subwindow(toggle);
    plugin_on_toggles.append(toggle);
  }
  if (counter < plugin_show_toggles.total) {
    ((PluginShow *)plugin_show_toggles.values[counter])
        ->update(show_x, (int)y, plugin);
  } else {
    PluginShow *toggle = new PluginShow(mwindow, show_x, (int)y, plugin);
    add_subwindow(toggle);
    plugin_show_toggles.append(toggle);
  }
}

// Moves each switch to the position it already has, purely for what reposition_window() does
// besides; the lists and coordinates stay the same.
void TrackCanvas::refresh_plugintoggles() {
  for (int i = 0; i < plugin_on_toggles.total; i++) {
    GX_Toggle *toggle = plugin_on_toggles.values[i];
    toggle->reposition_window(toggle->get_x(), toggle->get_y());
  }
  for (int i = 0; i < plugin_show_toggles.total; i++) {
    GX_Toggle *toggle = plugin_show_toggles.values[i];
    toggle->reposition_window(toggle->get_x(), toggle->get_y());
  }
}

void TrackCanvas::draw_vertical_line(int64_t x, int color) {
  // Besides skipping hidden lines, this keeps the casts to int below exact: a far away column may
  // not fit an int.
  if (!MWindowGUI::visible(x, x + 1, 0, get_w())) return;
  set_color(color);
  draw_line((int)x, 0, (int)x, get_h());
}

void TrackCanvas::draw_loop_points() {
  LocalSession *local = mwindow->edl->local_session;
  if (!local->loop_playback) return;
  draw_vertical_line(time_to_pixel(local->loop_start), 0x00ff00);
  draw_vertical_line(time_to_pixel(local->loop_end), 0x00ff00);
}

void TrackCanvas::draw_brender_start() {
  if (!mwindow->preferences || !mwindow->preferences->use_brender) return;
  draw_vertical_line(time_to_pixel(mwindow->edl->session->brender_start),
                     0xff0000);
}

void TrackCanvas::draw_drag_handle() {
  // The line is drawn only while an edit's or plugin's handle is being dragged.
  if (!mwindow->session) return;
  int operation = mwindow->session->current_operation;
  if (operation != DRAG_EDIT_HANDLE_MOVE &&
      operation != DRAG_PLUGIN_HANDLE_MOVE)
    return;
  int64_t x = time_to_pixel(mwindow->session->drag_position);
  if (!MWindowGUI::visible(x, x + 1, 0, get_w())) return;
  set_color(0x00ff00);
  set_inverse();
  draw_line((int)x, 0, (int)x, get_h());
  // Back to normal drawing, or whatever is drawn next would be inverted too.
  set_opaque();
}

int TrackCanvas::activate() {
  if (active) return 0;
  GX_WindowBase *top = get_top_level();
  if (top->active_subwindow && top->active_subwindow != this)
    top->active_subwindow->deactivate();
  // The deactivations come before active is set, so one that reaches this canvas can't clear the
  // new state.
  top->deactivate();
  active = 1;
  top->set_active_subwindow(this);
  if (gui->cursor) gui->cursor->activate();
  return 0;
}

int TrackCanvas::deactivate() {
  if (active) {
    active = 0;
    if (gui->cursor) gui->cursor->deactivate();
  }
  return 0;
}

// The flag pairs each set_repeat() with one unset_repeat(), however often a drag calls start or
// stop.
void TrackCanvas::start_dragscroll() {
  if (!drag_scroll) {
    drag_scroll = 1;
    set_repeat(get_resources()->scroll_repeat);
  }
}

void TrackCanvas::stop_dragscroll() {
  if (drag_scroll) {
    drag_scroll = 0;
    unset_repeat(get_resources()->scroll_repeat);
  }
}

int TrackCanvas::cursor_leave_event() { return 0; }
int TrackCanvas::keypress_event() { return 0; }
