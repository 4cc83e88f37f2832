/*
 * Shows what is being captured in a window of its own: the picture, the meters and, depending on
 * the driver, a channel picker, a field swap box and a deck transport. RecordMonitor takes frames
 * and peak levels from its callers and passes them to two worker threads, so that the callers do
 * not wait for drawing. The picture thread holds one frame at a time and skips those that come
 * while it is busy; the meter thread merges waiting peaks instead. On the way down the worker
 * threads end first, then the window's loop, then the device, and the window goes last.
 */
#include "editor/record/recordmonitor.h"

#include <libintl.h>
#include <string.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/meterpanel.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/preferences.h"
#include "editor/record/record.h"
#include "editor/record/recordchannelpicker.h"
#include "editor/record/recorddeck.h"
#include "editor/record/recordgui.h"
#include "movcore/dv.h"
#include "movcore/mjpeg.h"

#define _(text) gettext(text)

namespace {
// Frames of these drivers are decoded on the display thread. The same test decides whether the
// window has a swap-fields box.
int decodes_mjpeg(int driver) {
  return driver == CAPTURE_V4L2JPEG || driver == CAPTURE_BUZ;
}
int decodes_dv(int driver) {
  return driver == CAPTURE_DV1394 || driver == CAPTURE_IEC61883;
}
// The two drivers of decodes_mjpeg are in this list too, so with them the window has both a
// channel picker and a swap-fields box.
int tunes_channels(int driver) {
  return driver == CAPTURE_V4L || driver == CAPTURE_V4L2 ||
         driver == CAPTURE_V4L2JPEG || driver == CAPTURE_BUZ;
}
}  // namespace

// ---- Display thread ----

RecordMonitorThread::RecordMonitorThread(Record *record, VideoDevice *device,
                                         int driver)
    : Thread(1, 0, 0),
      record(record),
      device(device),
      driver(driver),
      input_frame(nullptr),
      output_frame(nullptr),
      output_colormodel(GX_RGB888),
      input_lock(new Mutex("RecordMonitor::input_lock")),
      output_lock(new Condition(0, "RecordMonitor::output_lock")),
      ready(0),
      done(0),
      shown(0),
      skipped(0),
      mjpeg_decoder(nullptr),
      dv_decoder(nullptr),
      initialized(0) {}

// Playback stops first, because the thread uses the frame and both locks until it is joined. After
// an earlier explicit stop the decoders are already null and are not freed twice.
RecordMonitorThread::~RecordMonitorThread() {
  stop_playback();
  delete input_frame;
  delete input_lock;
  delete output_lock;
}

// ready is set before the thread starts, so the first frame to arrive is accepted. The condition
// is reset because stop_playback leaves it unlocked, and that old wake-up would let run go on
// without a new frame.
void RecordMonitorThread::start_playback() {
  input_lock->lock("RecordMonitorThread::start_playback");
  store_shared(ready, 1);
  input_lock->unlock();
  store_shared(done, 0);
  output_lock->reset();
  Thread::start();
}

// done is set before the unlock, since the thread sleeps on output_lock and tests done as soon as
// it wakes. The decoders are freed only after the join, because render_frame works with them.
// Clearing initialized makes a later start build new ones.
void RecordMonitorThread::stop_playback() {
  store_shared(done, 1);
  output_lock->unlock();
  join();
  if (mjpeg_decoder) mjpeg_delete((mjpeg_t *)mjpeg_decoder);
  if (dv_decoder) dv_delete((dv_t *)dv_decoder);
  mjpeg_decoder = nullptr;
  dv_decoder = nullptr;
  initialized = 0;
}

// Takes a frame only when the display is idle. ready is the token of the handover: this method
// sets it to 0 with the copy, run sets it back to 1 after drawing, and in between the input frame
// belongs to the display thread. If frames 2 and 3 arrive while frame 1 is drawn, skipped grows by
// 2 and frame 4 is taken.
void RecordMonitorThread::write_frame(VFrame *frame) {
  input_lock->lock("RecordMonitorThread::write_frame");
  if (!ready) {
    skipped++;
    input_lock->unlock();
    return;
  }
  store_shared(ready, 0);
  // The copy is the display's own: the capture thread grabs into its
  // frame again at once, or hands it to the file.
  if (frame->get_color_model() == GX_COMPRESSED) {
    // A frame that held raw pixels is replaced when compressed data comes, and the raw branch
    // below does the same the other way round.
    if (!input_frame || input_frame->get_color_model() != GX_COMPRESSED) {
      delete input_frame;
      input_frame = new VFrame;
    }
    // The buffer only grows: after a frame of 60000 bytes one of 40000 is copied into the same
    // memory, and set_compressed_size records how much of it counts.
    long size = frame->get_compressed_size();
    if (input_frame->get_compressed_allocated() < size)
      input_frame->allocate_compressed_data(size);
    memcpy(input_frame->get_data(), frame->get_data(), size);
    input_frame->set_compressed_size(size);
    // render_frame hands this offset to the decoder, so it has to travel with the bytes.
    input_frame->set_field2_offset(frame->get_field2_offset());
  } else {
    // A steady stream reuses one frame; only a change of width, height or color model makes a new
    // one.
    if (!input_frame ||
        !input_frame->params_match(frame->get_w(), frame->get_h(),
                                   frame->get_color_model())) {
      delete input_frame;
      input_frame = new VFrame(nullptr, frame->get_w(), frame->get_h(),
                               frame->get_color_model(), -1);
    }
    input_frame->copy_from(frame);
  }
  input_lock->unlock();
  // Sent after the copy is complete and the lock is free, so the display thread wakes to a whole
  // frame.
  output_lock->unlock();
}

// Runs on the display thread at its first wake-up and once for each playback. With a decoder the
// output is a 4:2:2 model that the decoder fills directly, planar for JPEG and packed for DV.
// Other drivers get no decoder, and the output asks for the record's own color model, which lets
// render_frame copy where the sizes agree too.
void RecordMonitorThread::init_output_format() {
  Asset *format = record->record_format;
  if (decodes_mjpeg(driver)) {
    mjpeg_decoder = mjpeg_new(format->width, format->height, 2);
    output_colormodel = GX_YUV422P;
  } else if (decodes_dv(driver)) {
    dv_decoder = dv_new();
    output_colormodel = GX_YUV422;
  } else {
    output_colormodel = record->video_colormodel;
  }
  initialized = 1;
}

// The decoder that init_output_format made picks the path. Without one, equal color model and size
// allow a plain copy, and any difference goes through cmodel_transfer, which converts and scales
// in one step. A 720x480 input for a 640x480 buffer takes that last path even when the color
// models are equal.
void RecordMonitorThread::render_frame() {
  if (mjpeg_decoder) {
    int cpus = record->mwindow->preferences
                   ? record->mwindow->preferences->processors
                   : 1;
    mjpeg_decompress(
        (mjpeg_t *)mjpeg_decoder, input_frame->get_data(),
        input_frame->get_compressed_size(), input_frame->get_field2_offset(),
        output_frame->get_rows(), output_frame->get_y(), output_frame->get_u(),
        output_frame->get_v(), output_frame->get_color_model(), cpus);
  } else if (dv_decoder) {
    dv_read_video((dv_t *)dv_decoder, output_frame->get_rows(),
                  input_frame->get_data(), input_frame->get_compressed_size(),
                  output_frame->get_color_model());
  } else if (output_frame->get_color_model() ==
                 input_frame->get_color_model() &&
             output_frame->get_w() == input_frame->get_w() &&
             output_frame->get_h() == input_frame->get_h()) {
    output_frame->copy_from(input_frame);
  } else {
    cmodel_transfer(
        output_frame->get_rows(), input_frame->get_rows(),
        output_frame->get_y(), output_frame->get_u(), output_frame->get_v(),
        input_frame->get_y(), input_frame->get_u(), input_frame->get_v(), 0, 0,
        input_frame->get_w(), input_frame->get_h(), 0, 0, output_frame->get_w(),
        output_frame->get_h(), input_frame->get_color_model(),
        output_frame->get_color_model(), 0, input_frame->get_w(),
        output_frame->get_w());
  }
}

void RecordMonitorThread::run() {
  while (!load_shared(done)) {
    output_lock->lock("RecordMonitorThread::run");
    // stop_playback wakes this wait without a new frame, so done is tested again before anything
    // is drawn.
    if (load_shared(done)) break;
    // Nothing else touches the input frame until ready is set again.
    if (!initialized) init_output_format();
    // Cleared so that the test below can tell when the device supplied no buffer. Such a frame is
    // not drawn, yet ready is still set at the end of the pass; otherwise write_frame would skip
    // all frames after it.
    output_frame = nullptr;
    device->new_output_buffer(&output_frame, output_colormodel);
    if (output_frame && input_frame) {
      render_frame();
      device->write_buffer(output_frame, record->monitor_edl);
      shown++;
      // Called on this thread while ready is still 0, so write_frame cannot change the input frame
      // during the call.
      if (on_show) on_show(output_frame);
    }
    input_lock->lock("RecordMonitorThread::run");
    store_shared(ready, 1);
    input_lock->unlock();
  }
}

// ---- Canvas ----

RecordMonitorCanvas::RecordMonitorCanvas(MWindow *mwindow,
                                         RecordMonitorGUI *window,
                                         Record *record, int x, int y, int w,
                                         int h)
    : Canvas(mwindow, window, x, y, w, h, record->record_format->width,
             record->record_format->height, 0, 0, 1, 0),
      mwindow(mwindow),
      window(window),
      record(record) {}

// Moving the captured area with the mouse depends on this test, which reads the session's driver
// anew at each event.
static int screen_capture(MWindow *mwindow) {
  return mwindow->edl->session->vconfig_in->driver == CAPTURE_SCREEN;
}

// The window changes by as much as the canvas has to, which leaves the room for the meters and
// controls as it was. A 460 wide window with a 400 wide canvas becomes 460 + 640 - 400 = 700 wide
// for a 640 wide picture.
void RecordMonitorCanvas::zoom_resize_window(float percentage) {
  int w = 0, h = 0;
  calculate_sizes(mwindow->edl->get_aspect_ratio(),
                  record->record_format->width, record->record_format->height,
                  percentage, w, h);
  Theme *theme = window->get_theme();
  int new_w = window->get_w() + w - theme->rmonitor_canvas_w;
  int new_h = window->get_h() + h - theme->rmonitor_canvas_h;
  window->resize_window(new_w, new_h);
  // Lays the widgets out for the new size at once and stores that size in the session.
  window->resize_event(new_w, new_h);
}

int RecordMonitorCanvas::cursor_enter_event() {
  if (screen_capture(mwindow)) set_cursor(MOVE_CURSOR);
  return 0;
}

// The base canvas sees the press first, and one that it takes starts no drag. Otherwise the
// pointer and the translation are both kept as they are now, because cursor_motion_event measures
// from this pair.
int RecordMonitorCanvas::button_press_event() {
  if (Canvas::button_press_event()) return 1;
  if (!screen_capture(mwindow)) return 0;
  window->dragging = 1;
  record->get_translation(window->drag_video_x, window->drag_video_y);
  window->drag_cursor_x = get_cursor_x();
  window->drag_cursor_y = get_cursor_y();
  return 1;
}

int RecordMonitorCanvas::button_release_event() {
  window->dragging = 0;
  return 0;
}

// Each position is worked out from the start of the drag and not from the last event, so skipped
// motion events add no error. With a translation of 100 and a press at 50, a pointer at 80 gives
// 100 + 80 - 50 = 130.
int RecordMonitorCanvas::cursor_motion_event() {
  if (!window->dragging || !screen_capture(mwindow)) return 0;
  // The captured area follows the pointer from where the drag began.
  record->set_translation(
      window->drag_video_x + get_cursor_x() - window->drag_cursor_x,
      window->drag_video_y + get_cursor_y() - window->drag_cursor_y);
  return 1;
}

// The state is kept in the session and not in the canvas. Without a session the monitor counts as
// windowed and set_fullscreen has no effect.
int RecordMonitorCanvas::get_fullscreen() {
  return mwindow->session ? mwindow->session->rwindow_fullscreen : 0;
}

void RecordMonitorCanvas::set_fullscreen(int value) {
  if (mwindow->session) mwindow->session->rwindow_fullscreen = value;
}

void RecordMonitorCanvas::reset_translation() { record->set_translation(0, 0); }

// ---- Window ----

ReverseInterlace::ReverseInterlace(Record *record, int x, int y)
    : GX_CheckBox(x, y, record->reverse_interlace, _("Swap fields")),
      record(record) {}

int ReverseInterlace::handle_event() {
  record->reverse_interlace = get_value();
  return 1;
}

// Returns x, y, width or height for which from 0 to 3; the array has no other entries. A kept
// width or height below 10 counts as unset, and then all four values come from the defaults, so a
// kept place is not mixed with a default size.
static int monitor_geometry(MWindow *mwindow, int which) {
  const int defaults[] = {660, 0, 400, 320};
  MainSession *session = mwindow->session;
  if (!session || session->rmonitor_w < 10 || session->rmonitor_h < 10)
    return defaults[which];
  const int values[] = {session->rmonitor_x, session->rmonitor_y,
                        session->rmonitor_w, session->rmonitor_h};
  return values[which];
}

RecordMonitorGUI::RecordMonitorGUI(MWindow *mwindow, Record *record,
                                   RecordMonitor *thread, int min_w)
    : GX_Window(_("Vizavuv: Video in"), monitor_geometry(mwindow, 0),
                monitor_geometry(mwindow, 1), monitor_geometry(mwindow, 2),
                monitor_geometry(mwindow, 3), min_w, 50, 1, 1, 1),
      mwindow(mwindow),
      record(record),
      thread(thread),
      meters(nullptr),
      canvas(nullptr),
      swap_fields_box(nullptr),
      channel_picker(nullptr),
      deck(nullptr),
      dragging(0),
      drag_cursor_x(0),
      drag_cursor_y(0),
      drag_video_x(0),
      drag_video_y(0),
      own_theme(nullptr) {}

RecordMonitorGUI::~RecordMonitorGUI() {
  // The timecode thread updates a title of this window: it stops first.
  delete deck;
  delete channel_picker;
  delete canvas;
  delete meters;
  delete own_theme;
}

Theme *RecordMonitorGUI::get_theme() {
  if (mwindow->theme) return mwindow->theme;
  // Without a theme plug-in the base layout serves.
  if (!own_theme) {
    // Made once and then kept: place_widgets leaves its results in the theme's fields, and the
    // callers read them there afterwards through get_theme.
    own_theme = new Theme;
    own_theme->mwindow = mwindow;
  }
  return own_theme;
}

// Works out the layout into the theme's fields but moves nothing; create_objects and resize_event
// then place the widgets from those fields. The session is written first, because the theme reads
// the window size from it.
void RecordMonitorGUI::place_widgets(int w, int h, int with_deck) {
  Asset *format = record->record_format;
  int driver = mwindow->edl->session->vconfig_in->driver;
  int interlace = format->video_data && decodes_mjpeg(driver);
  Theme *theme = get_theme();
  // The theme lays out from the size kept in the session. The place goes
  // with it: a size kept without its place would open the next run's
  // monitor at the session's unset position, on top of the recording
  // window.
  if (mwindow->session) {
    mwindow->session->rmonitor_x = get_x();
    mwindow->session->rmonitor_y = get_y();
    mwindow->session->rmonitor_w = w;
    mwindow->session->rmonitor_h = h;
  }
  int picker = format->video_data && tunes_channels(driver);
  theme->get_rmonitor_sizes(format->audio_data, format->video_data, picker,
                            interlace, with_deck, format->channels);
  // The swap-fields box sits above the picture.
  if (interlace && theme->rmonitor_canvas_y < 30) {
    // The height gives up what the top edge moves down, so the bottom edge stays. A canvas at y 10
    // with height 300 becomes y 30 with height 280, and both end at 310. The height has to be
    // changed first, as it needs the old y.
    theme->rmonitor_canvas_h -= 30 - theme->rmonitor_canvas_y;
    theme->rmonitor_canvas_y = 30;
  }
  // A small window, or the cut for the box above, can leave nothing or less than nothing for the
  // picture. Both sides are kept at 10 or more.
  if (theme->rmonitor_canvas_w < 10) theme->rmonitor_canvas_w = 10;
  if (theme->rmonitor_canvas_h < 10) theme->rmonitor_canvas_h = 10;
}

// The layout comes before the widgets, since they take their places from the theme when they are
// made. Which widgets exist is settled here by format and driver, and the other methods test the
// pointers: without video there is no canvas, without audio there are no meters.
void RecordMonitorGUI::create_objects() {
  Asset *format = record->record_format;
  Theme *theme = get_theme();
  int driver = mwindow->edl->session->vconfig_in->driver;
  // A deck's transport goes where the layout with a deck puts it; without
  // an answering deck the layout leaves it out.
  int dv = format->video_data && decodes_dv(driver);
  place_widgets(get_w(), get_h(), dv);
  if (dv)
    deck = RecordDeck::create(mwindow, this, driver, theme->rmonitor_tx_x,
                              theme->rmonitor_tx_y);
  // No widget but the deck takes its place from the first layout, so it can be replaced here
  // without moving anything.
  if (dv && !deck) place_widgets(get_w(), get_h(), 0);
  theme->draw_rmonitor_bg(this);
  if (format->video_data) {
    canvas = new RecordMonitorCanvas(
        mwindow, this, record, theme->rmonitor_canvas_x,
        theme->rmonitor_canvas_y, theme->rmonitor_canvas_w,
        theme->rmonitor_canvas_h);
    canvas->create_objects(record->monitor_edl);
    if (tunes_channels(driver)) {
      channel_picker = new RecordChannelPicker(
          mwindow, record, this, record->channeldb, theme->rmonitor_channel_x,
          theme->rmonitor_channel_y);
      channel_picker->create_objects();
    }
    if (decodes_mjpeg(driver))
      add_subwindow(swap_fields_box = new ReverseInterlace(
                        record, theme->rmonitor_interlace_x,
                        theme->rmonitor_interlace_y));
  }
  if (format->audio_data) {
    meters = new MeterPanel(mwindow, this, theme->rmonitor_meter_x,
                            theme->rmonitor_meter_y, theme->rmonitor_meter_h,
                            format->channels, 1, 1);
    meters->create_objects();
  }
  flash();
}

// Repeats the layout for the new size and moves the widgets that exist. Whether room is left for a
// transport depends on the deck made in create_objects, not on the driver.
int RecordMonitorGUI::resize_event(int w, int h) {
  if (mwindow->session) {
    mwindow->session->rmonitor_x = get_x();
    mwindow->session->rmonitor_y = get_y();
  }
  place_widgets(w, h, deck != nullptr);
  Theme *theme = get_theme();
  theme->draw_rmonitor_bg(this);
  if (deck) deck->reposition(theme->rmonitor_tx_x, theme->rmonitor_tx_y);
  // The theme keeps the picker at one place whatever the size.
  if (channel_picker) channel_picker->reposition();
  if (swap_fields_box)
    swap_fields_box->reposition_window(theme->rmonitor_interlace_x,
                                       theme->rmonitor_interlace_y);
  if (canvas)
    canvas->reposition_window(
        record->monitor_edl, theme->rmonitor_canvas_x, theme->rmonitor_canvas_y,
        theme->rmonitor_canvas_w, theme->rmonitor_canvas_h);
  if (meters)
    meters->reposition_window(theme->rmonitor_meter_x, theme->rmonitor_meter_y,
                              theme->rmonitor_meter_h);
  GX_WindowBase::resize_event(w, h);
  flash();
  flush();
  return 1;
}

// A move without a change of size does not go through place_widgets, so the new place is stored
// here.
int RecordMonitorGUI::translation_event() {
  if (mwindow->session) {
    mwindow->session->rmonitor_x = get_x();
    mwindow->session->rmonitor_y = get_y();
  }
  return 0;
}

// Only hides the window: its loop is not told to end, and RecordMonitor::show can bring it back.
// The flags are cleared before the recording window is told, because its toggles are set from
// them. The caller holds this window's lock, which is given up for the update and held again on
// return.
int RecordMonitorGUI::close_event() {
  store_shared(record->monitor_video, 0);
  store_shared(record->monitor_audio, 0);
  record->monitor_open = 0;
  // The two window locks are never held together.
  unlock_window();
  RecordGUI *gui = record->record_window;
  if (gui) {
    gui->lock_window("RecordMonitorGUI::close_event");
    gui->update_monitor_toggles();
    gui->unlock_window();
  }
  lock_window("RecordMonitorGUI::close_event");
  hide_window();
  return 1;
}

// An arrow key moves the captured area by one, and with Ctrl it changes the zoom by 0.1 instead.
// Keys that are not arrows go to the canvas first and then to the deck.
int RecordMonitorGUI::keypress_event() {
  int key = get_keypress();
  if (key == 'w') {
    close_event();
    return 1;
  }
  // Zoom and translation are read before the switch and both written back after it, whichever one
  // the key changed. At a translation of 5, 3 the Up key stores 5, 2 and the same zoom as before.
  int x, y;
  record->get_translation(x, y);
  float zoom = record->video_zoom;
  int handled = 1;
  switch (key) {
    case UP:
      if (ctrl_down())
        zoom -= 0.1;
      else
        y--;
      break;
    case DOWN:
      if (ctrl_down())
        zoom += 0.1;
      else
        y++;
      break;
    case LEFT:
      if (ctrl_down())
        zoom -= 0.1;
      else
        x--;
      break;
    case RIGHT:
      if (ctrl_down())
        zoom += 0.1;
      else
        x++;
      break;
    default:
      handled = 0;
  }
  if (handled) {
    record->video_zoom = zoom;
    record->set_translation(x, y);
    return 1;
  }
  if (canvas && canvas->keypress_event(this)) return 1;
  // Space goes to the deck too, which never takes a key; its buttons
  // take their own keys.
  return deck ? deck->keypress_event(key) : 0;
}

// Presses are handed on from here only in full screen; otherwise the result is 0.
int RecordMonitorGUI::button_press_event() {
  if (canvas && canvas->get_fullscreen())
    return canvas->button_press_event_base(canvas->get_canvas());
  return 0;
}

// The canvas is missing when the format has no video, so this and the handlers below test for it
// before they pass the event on.
int RecordMonitorGUI::button_release_event() {
  return canvas && canvas->get_canvas() ? canvas->button_release_event() : 0;
}

int RecordMonitorGUI::cursor_motion_event() {
  return canvas && canvas->get_canvas() ? canvas->cursor_motion_event() : 0;
}

int RecordMonitorGUI::cursor_enter_event() {
  return canvas && canvas->get_canvas() ? canvas->cursor_enter_event() : 0;
}

int RecordMonitorGUI::cursor_leave_event() {
  return canvas && canvas->get_canvas() ? canvas->cursor_leave_event() : 0;
}

// ---- Meters ----

RecordMeterThread::RecordMeterThread(RecordMonitorGUI *window)
    : Thread(1, 0, 0),
      draws(0),
      window(window),
      value_lock(new Mutex("RecordMeterThread::value_lock")),
      wake(new Condition(0, "RecordMeterThread::wake", 1)),
      channels(0),
      update_pending(0),
      reset_pending(0),
      done(0) {
  for (double &level : levels) level = 0;
}

// done is set under the lock and the thread is then woken, since it may be asleep in run. The lock
// and the condition must outlast the join, because the thread still uses both on its way out.
RecordMeterThread::~RecordMeterThread() {
  value_lock->lock("RecordMeterThread::~RecordMeterThread");
  done = 1;
  value_lock->unlock();
  wake->unlock();
  join();
  delete value_lock;
  delete wake;
}

void RecordMeterThread::update(const double *levels, int channels) {
  int n = channels < 16 ? channels : 16;
  value_lock->lock("RecordMeterThread::update");
  // Peaks left since the last draw are kept: the highest of each channel.
  for (int i = 0; i < n; i++) {
    if (!update_pending || levels[i] > this->levels[i])
      this->levels[i] = levels[i];
  }
  // The first update after a draw also clears the channels it does not carry: with two channels,
  // entries 2 to 15 become 0. Later updates leave them alone, as they may hold peaks that still
  // wait.
  for (int i = n; i < 16 && !update_pending; i++) this->levels[i] = 0;
  if (!update_pending || n > this->channels) this->channels = n;
  update_pending = 1;
  value_lock->unlock();
  wake->unlock();
}

void RecordMeterThread::reset() {
  value_lock->lock("RecordMeterThread::reset");
  // A reset drops the peaks before it.
  update_pending = 0;
  reset_pending = 1;
  value_lock->unlock();
  wake->unlock();
}

void RecordMeterThread::run() {
  while (1) {
    wake->lock("RecordMeterThread::run");
    value_lock->lock("RecordMeterThread::run");
    if (done) {
      value_lock->unlock();
      break;
    }
    // The levels are copied and the flags cleared under value_lock, which is released before the
    // window lock is taken. A caller of update therefore waits for this short copy and not for the
    // drawing.
    double drawn[16];
    for (int i = 0; i < 16; i++) drawn[i] = levels[i];
    int do_reset = reset_pending;
    int do_update = update_pending;
    reset_pending = update_pending = 0;
    value_lock->unlock();
    // The pass before may already have taken the values that this wake-up was sent for.
    if (!do_reset && !do_update) continue;
    window->lock_window("RecordMeterThread::run");
    if (window->meters) {
      // The reset goes first. Levels that wait together with a reset came after it, since reset
      // drops the earlier ones, and they have to stay visible.
      if (do_reset) window->meters->reset_meters();
      if (do_update) window->meters->update(drawn);
    }
    window->unlock_window();
    store_shared(draws, draws + 1);
  }
}

// ---- Monitor ----

RecordMonitor::RecordMonitor(MWindow *mwindow, Record *record)
    : Thread(1, 0, 0),
      mwindow(mwindow),
      record(record),
      thread(nullptr),
      window(nullptr),
      device(nullptr),
      meter_thread(nullptr) {}

RecordMonitor::~RecordMonitor() {
  // The meters' thread draws into the window: it ends first.
  delete meter_thread;
  meter_thread = nullptr;
  if (thread) {
    // The picture thread writes to the device, so it ends before the device is closed.
    thread->stop_playback();
    delete thread;
    thread = nullptr;
  }
  if (window) {
    window->lock_window("RecordMonitor::~RecordMonitor");
    // Ends run_window on the monitor's own thread; without it the join below would wait for a loop
    // that goes on.
    window->set_done(0);
    window->unlock_window();
  }
  join();
  if (device) {
    // The device was opened on the window's canvas, so it is closed while the window still exists.
    device->close_all();
    delete device;
  }
  delete window;
}

// Builds in the order of need: the window with its canvas and meters, the meter thread that draws
// into them, the device on the canvas, the display thread on the device, and last the window's
// event loop. It has to run before show, which uses the window without a test.
void RecordMonitor::create_objects() {
  Asset *format = record->record_format;
  // Each monitor starts in its window, whatever state the last one left in the session.
  if (mwindow->session) mwindow->session->rwindow_fullscreen = 0;
  // With video the least width is fixed; without it the window must be wide enough for the meters
  // of all the channels.
  int min_w = format->video_data
                  ? 150
                  : MeterPanel::get_meters_width(format->channels, 1);
  window = new RecordMonitorGUI(mwindow, record, this, min_w);
  window->create_objects();
  if (window->meters) {
    meter_thread = new RecordMeterThread(window);
    meter_thread->start();
  }
  if (format->video_data) {
    device = new VideoDevice;
    VideoOutConfig config;
    config.driver = PLAYBACK_X11_XV;
    config.x11_use_fields = 0;
    device->open_output(&config, format->frame_rate, format->width,
                        format->height, window->canvas, 0);
    thread = new RecordMonitorThread(record, device,
                                     mwindow->edl->session->vconfig_in->driver);
    thread->start_playback();
  }
  Thread::start();
}

void RecordMonitor::show() {
  window->lock_window("RecordMonitor::show");
  window->show_window();
  window->raise_window();
  window->flush();
  window->unlock_window();
}

void RecordMonitor::run() {
  // Closing the window does not end this loop; the destructor does, through set_done.
  window->run_window();
  // The channel editor tells this window and the recording window; it
  // ends while both still exist.
  if (window->channel_picker) window->channel_picker->close_threads();
}

// Without video there is no display thread, and the frame is ignored.
void RecordMonitor::update(VFrame *frame) {
  if (thread) thread->write_frame(frame);
}

// A channel marked over has to show above full scale even when its peak does not. Marked with a
// peak of 0.99 it is sent as 1.01, while a marked peak of 1.2 stays 1.2. The count is cut to 16,
// the size of the local array, and without meters nothing is sent.
void RecordMonitor::update_meters(double *max, int *over, int channels) {
  if (!meter_thread) return;
  double levels[16];
  int n = channels < 16 ? channels : 16;
  for (int i = 0; i < n; i++)
    levels[i] = over[i] && max[i] <= 1.0 ? 1.01 : max[i];
  meter_thread->update(levels, n);
}

void RecordMonitor::reset_meters() {
  if (meter_thread) meter_thread->reset();
}
