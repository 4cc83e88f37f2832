/*
 * Shows an asset's properties in a dialog on its own thread and writes accepted changes back to
 * the project. edit_asset() takes a reference and starts run(), which builds a working copy; the
 * widgets change that copy while the dialog is open. A result of zero leads to apply(), which
 * copies the changes to the real asset under the main window's lock and refreshes caches, audio
 * index and display. The busy flag allows one dialog at a time and is cleared as the last step of
 * run().
 */
#include "editor/windows/assetedit.h"

#include <libintl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <math.h>

#include <algorithm>

#include "base/filesystem.h"
#include "base/units.h"
#include "colormodels/interlacemodes.h"
#include "editor/engine/transportque.h"
#include "editor/filegui/bitspopup.h"
#include "editor/filegui/browsebutton.h"
#include "editor/fileio/file.h"
#include "editor/fileio/indexfile.h"
#include "editor/formats/filempeg.h"
#include "editor/mainwindow/theme.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

AssetEdit::AssetEdit(MWindow *mwindow) : Thread(1, 0, 0), mwindow(mwindow) {}

// Ends an open dialog with 1, a result that run() does not apply, and then waits for the thread,
// which uses this object's members until run() returns.
AssetEdit::~AssetEdit() {
  if (AssetEditWindow *open = window) {
    open->lock_window("AssetEdit::~AssetEdit");
    open->set_done(1);
    open->unlock_window();
  }
  if (running()) join();
}

void AssetEdit::edit_asset(Asset *new_asset) {
  if (!new_asset) return;
  // The exchange tests and sets the flag in one step, so two callers cannot both start a dialog. A
  // second call raises the open dialog and drops its own asset.
  if (busy.exchange(1)) {
    if (AssetEditWindow *open = window) {
      open->lock_window("AssetEdit::edit_asset");
      open->raise_window();
      open->unlock_window();
    }
    return;
  }
  // run() clears busy just before it returns, so the previous thread may still be finishing; it is
  // joined before the Thread object is started again.
  if (running()) join();
  // Held until the dialog ends, so that a removal meanwhile cannot free
  // it under the dialog.
  new_asset->add_user();
  asset = new_asset;
  start();
}

// Compares addresses, so a different asset with the same path does not count.
int AssetEdit::in_project(EDL *project, Asset *asset) {
  if (!project || !asset) return 0;
  for (Asset *a = project->assets->first; a; a = a->next)
    if (a == asset) return 1;
  return 0;
}

// Returns 1 if changes were written, 0 if the copy equals the asset or the asset has left the
// project. An unchanged asset costs no cache or index work.
int AssetEdit::apply() {
  if (asset->equivalent(*working_copy, 1, 1)) return 0;
  MWindowGUI *gui = mwindow->gui;
  // One hold of the lock spans the membership test and the copy. The gui pointer may be null, so
  // each use is tested.
  if (gui) gui->lock_window("AssetEdit::apply");
  // The asset may have left the project while the dialog was open; then
  // there is nothing left to correct.
  if (!in_project(mwindow->edl, asset)) {
    if (gui) gui->unlock_window();
    return 0;
  }
  // Goes before the copy so that the removal sees the asset with its old path and parameters.
  mwindow->remove_asset_from_caches(asset);
  asset->copy_from(working_copy, 0);
  if (gui) gui->update(0, 2, 0, 0, 0, 0, 0);
  if (asset->audio_data) {
    if (mwindow->preferences) IndexFile::delete_index(mwindow->preferences, asset);
    asset->index_status = INDEX_STATUS_UNTESTED;
    mwindow->queue_index(nullptr, asset);
    mwindow->start_index_build();
  }
  if (gui) gui->unlock_window();
  mwindow->edit_update_assets();
  mwindow->restart_brender();
  mwindow->sync_parameters(CHANGE_ALL);
  return 1;
}

void AssetEdit::run() {
  working_copy = new Asset(asset->path);
  working_copy->copy_from(asset, 1);
  int x = 0, y = 0;
  if (MWindowGUI *gui = mwindow->gui) {
    gui->lock_window("AssetEdit::run");
    x = gui->get_abs_cursor_x(0);
    y = gui->get_abs_cursor_y(0);
    gui->unlock_window();
  }
  AssetEditWindow *dialog = new AssetEditWindow(mwindow, this, x - 200, y - 275);
  dialog->create_objects();
  // Published after the widgets exist and withdrawn before the delete, because edit_asset() and
  // the destructor lock whatever dialog this points to.
  window = dialog;
  int result = dialog->run_window();
  window = nullptr;
  delete dialog;
  // Has to run before the releases below, as it reads both the copy and the asset.
  if (!result) apply();
  Garbage::delete_object(working_copy);
  working_copy = nullptr;
  Asset *done = asset;
  asset = nullptr;
  done->remove_user();
  busy = 0;
}

AssetEditTCStartTextBox::AssetEditTCStartTextBox(AssetEditWindow *window, int value, int x, int y,
                                                 int multiplier)
    : GX_TextBox(x, y, 30, 1, value), window(window), previous(value), multiplier(multiplier) {}

// Replaces one field's share of the frame count and leaves the others alone. At 25 frames per
// second the minutes field has a multiplier of 1500, so going from 2 to 3 turns 10000 into 10000 -
// 3000 + 4500 = 11500.
int64_t AssetEditTCStartTextBox::adjust(int64_t tcstart, int multiplier, int previous, int value) {
  return tcstart - (int64_t)(multiplier * previous) + (int64_t)(multiplier * value);
}

int AssetEditTCStartTextBox::handle_event() {
  int value = atoi(get_text());
  window->asset->tcstart = adjust(window->asset->tcstart, multiplier, previous, value);
  // The next edit subtracts this value, so it has to match what is now counted in tcstart. An
  // empty box reads as 0 and takes its share out.
  previous = value;
  return 1;
}

AssetEditField::AssetEditField(AssetEditWindow *window, Kind kind, int x, int y, int w,
                               const char *text)
    : GX_TextBox(x, y, w, 1, text), window(window), kind(kind) {}

// Each edit goes straight into the working copy, so Cancel needs no undo. Text that does not start
// with a number gives 0 in the numeric fields, and path and reel name are cut to the size of their
// arrays.
int AssetEditField::handle_event() {
  Asset *asset = window->asset;
  const char *text = get_text();
  switch (kind) {
    case PATH:
      snprintf(asset->path, sizeof(asset->path), "%s", text);
      break;
    case RATE:
      asset->sample_rate = atoi(text);
      break;
    case FRAME_RATE:
      asset->frame_rate = atof(text);
      break;
    case REEL_NAME:
      snprintf(asset->reel_name, sizeof(asset->reel_name), "%s", text);
      break;
    case HEADER:
      asset->header = atoi(text);
      break;
    case ILACE_MODE:
      asset->interlace_mode = ilacemode_from_text(text, GX_ILACE_UNKNOWN);
      break;
    case ILACE_FIXMETHOD:
      asset->interlace_fixmethod = ilacefixmethod_from_text(text, GX_ILACEFIX_SHIFT_UPONE);
      break;
    case REEL_NUMBER: {
      // Only digits: a typed letter goes again.
      size_t length = strlen(text);
      if (length && (text[length - 1] < '0' || text[length - 1] > '9')) {
        // With "12a" the box goes back to "12"; the text is then read again so that the stored
        // number matches what is shown.
        std::string digits(text, length - 1);
        update(digits.c_str());
        text = get_text();
      }
      asset->reel_number = atoi(text);
      break;
    }
  }
  return 1;
}

AssetEditChannels::AssetEditChannels(AssetEditWindow *window, int x, int y)
    : GX_TumbleTextBox(window, window->asset->channels, 1, 16, x, y, 50), window(window) {}

int AssetEditChannels::handle_event() {
  window->asset->channels = atoi(get_text());
  return 1;
}

AssetEditByteOrder::AssetEditByteOrder(AssetEditWindow *window, int x, int y, int order)
    : GX_Radial(x, y, window->asset->byte_order == order, order ? _("Lo-Hi") : _("Hi-Lo")),
      window(window),
      order(order) {}

int AssetEditByteOrder::handle_event() {
  window->asset->byte_order = order;
  window->lohi->update(order == 1);
  window->hilo->update(order == 0);
  return 1;
}

Interlaceautofix::Interlaceautofix(AssetEditWindow *window, int x, int y)
    : GX_CheckBox(x, y, window->asset->interlace_autofix, _("Automatically Fix Interlacing")),
      window(window) {}

int Interlaceautofix::handle_event() {
  window->asset->interlace_autofix = get_value();
  showhideotherwidgets();
  return 1;
}

// With the box set, the asset's interlacing can be edited and the method follows from it and the
// project's mode; with it clear, the method can be edited instead. The four widgets are used
// without a null test, so they must exist before the first call.
void Interlaceautofix::showhideotherwidgets() {
  Asset *asset = window->asset;
  if (get_value()) {
    window->ilacemode_text->enable();
    window->ilacemode_pulldown->enable();
    window->fixmethod_text->disable();
    window->fixmethod_pulldown->disable();
    // Shown only: the copy keeps its own method for when the box is
    // cleared again.
    int method =
        ilaceautofixmethod(window->mwindow->edl->session->interlace_mode, asset->interlace_mode);
    window->fixmethod_text->update(InterlacefixmethodPulldown::fixmethod_to_text(method));
  } else {
    window->ilacemode_text->disable();
    window->ilacemode_pulldown->disable();
    window->fixmethod_text->enable();
    window->fixmethod_pulldown->enable();
    window->fixmethod_text->update(
        InterlacefixmethodPulldown::fixmethod_to_text(asset->interlace_fixmethod));
  }
}

AssetEditInterlacemodePulldown::AssetEditInterlacemodePulldown(AssetEditWindow *window,
                                                               GX_TextBox *text, int x, int y)
    : InterlacemodePulldown(&window->asset->interlace_mode, text, x, y), window(window) {}

int AssetEditInterlacemodePulldown::handle_event() {
  InterlacemodePulldown::handle_event();
  // The shown method may depend on the mode just chosen, so it is worked out again.
  if (window->autofix) window->autofix->showhideotherwidgets();
  return 1;
}

static ArrayList<GX_ListBoxItem *> *new_fixmethod_list() {
  auto *list = new ArrayList<GX_ListBoxItem *>;
  // Relies on the method constants being consecutive from the first to the last named here. Each
  // item carries its method number, so the choice needs no parsing of its text.
  for (int method = GX_ILACEFIX_DO_NOTHING; method <= GX_ILACEFIX_SHIFT_DOWNONE; method++)
    list->append(new NumberedItem(InterlacefixmethodPulldown::fixmethod_to_text(method), method));
  return list;
}

// Delegates so that the list is built once, before the base class, which needs it; the other
// constructor then also keeps the pointer for the destructor to free.
InterlacefixmethodPulldown::InterlacefixmethodPulldown(AssetEditWindow *window, GX_TextBox *text,
                                                       int x, int y)
    : InterlacefixmethodPulldown(window, text, x, y, new_fixmethod_list()) {}

InterlacefixmethodPulldown::InterlacefixmethodPulldown(AssetEditWindow *window, GX_TextBox *text,
                                                       int x, int y,
                                                       ArrayList<GX_ListBoxItem *> *methods)
    : GX_ListBox(x, y, 200, 150, LISTBOX_TEXT, methods, 0, 0, 1, 0, 1),
      window(window),
      text(text),
      methods(methods) {}

InterlacefixmethodPulldown::~InterlacefixmethodPulldown() {
  methods->remove_all_objects();
  delete methods;
}

// Each method has its own static row, so the returned pointer stays usable and texts of different
// methods do not overwrite each other. A number outside 0 to 2 is shown as the shift-up method.
const char *InterlacefixmethodPulldown::fixmethod_to_text(int method) {
  static char names[3][GX_ILACE_TEXT_SIZE];
  if (method < 0 || method > 2) method = GX_ILACEFIX_SHIFT_UPONE;
  ilacefixmethod_to_text(names[method], method);
  return names[method];
}

int InterlacefixmethodPulldown::handle_event() {
  if (auto *item = dynamic_cast<NumberedItem *>(get_selection(0, 0))) {
    text->update(item->get_text());
    window->asset->interlace_fixmethod = item->value;
  }
  return 1;
}

// Here asset is the working copy, not the project's asset, so what the widgets write reaches the
// project only through apply().
AssetEditWindow::AssetEditWindow(MWindow *mwindow, AssetEdit *asset_edit, int x, int y)
    : GX_Window(_("Vizavuv: Asset Info"), x, y, 400, 660, 400, 560, 0, 0, 1, -1, "", 1),
      mwindow(mwindow),
      asset_edit(asset_edit),
      asset(asset_edit->working_copy) {}

// The composite widgets take their parts away from the window first.
AssetEditWindow::~AssetEditWindow() {
  delete bitspopup;
  delete channels;
}

// Uses the longer of the two durations. For 1000000 bytes with 480000 samples at 48000 Hz (10 s)
// and 240 frames at 25 per second (9.6 s) the result is 8000000 / 10 = 800000. Under a millisecond
// the byte count itself is returned, which avoids dividing by zero.
int64_t AssetEditWindow::bit_rate(int64_t bytes, int64_t audio_length, int sample_rate,
                                  int64_t video_length, double frame_rate) {
  double seconds = 0;
  if (audio_length > 0 && sample_rate > 0) seconds = (double)audio_length / sample_rate;
  if (video_length > 0 && frame_rate > 0)
    seconds = std::max(seconds, (double)video_length / frame_rate);
  if (fabs(seconds) < 0.001) return bytes;
  return (int64_t)(bytes * 8 / seconds);
}

// Lets the time formatter split the frame count and parses its text back: 90000 frames at 25 per
// second are 3600 seconds, giving 1, 0, 0, 0. A rate of zero or less is treated as time zero, and
// fields that sscanf does not reach stay 0.
void AssetEditWindow::tcstart_fields(int64_t tcstart, double frame_rate, int fields[4]) {
  char text[64];
  Units::totext(text, frame_rate > 0 ? tcstart / frame_rate : 0, TIME_HMSF, 0, (float)frame_rate,
                0);
  fields[0] = fields[1] = fields[2] = fields[3] = 0;
  sscanf(text, "%d:%d:%d:%d", &fields[0], &fields[1], &fields[2], &fields[3]);
}

void AssetEditWindow::create_objects() {
  lock_window("AssetEditWindow::create_objects");
  // A FILE_PCM asset gets input widgets for its audio layout, while other formats show it as text;
  // the sample rate is editable for both.
  audio_editable = asset->format == FILE_PCM;
  const int x = 10, x2 = 160;
  const int value_color = mwindow->theme ? mwindow->theme->assetedit_color : -1;
  char text[1024];
  auto value = [&](int y, const char *shown) {
    add_subwindow(new GX_Title(x2, y, shown, MEDIUMFONT, value_color));
  };
  auto number = [&](int64_t n) {
    snprintf(text, sizeof(text), "%lld", (long long)n);
    Units::punctuate(text);
    return text;
  };
  AssetEditField *path = new AssetEditField(this, AssetEditField::PATH, 5, 10, 300, asset->path);
  add_subwindow(path);
  add_subwindow(new BrowseButton(mwindow, this, path, 310, 10, asset->path,
                                 _("Vizavuv: Asset path"), _("Select a file for this asset:")));
  int y = 40;
  add_subwindow(new GX_Title(x, y, _("File format:")));
  value(y, File::formattostr(mwindow->plugindb, asset->format));
  y += 20;
  // An MPEG stream with video counts the bytes the stream library reports
  // (its subtitle tracks with them); any other file its size on disk.
  FileSystem fs;
  int64_t bytes = 0;
  int subtitle_tracks = 0;
  // get_info() returns zero on success, and the tests before it keep it from running on other
  // files. If it fails, the size on disk is used as well.
  int mpeg_info = asset->format == FILE_MPEG && asset->video_data &&
                  !FileMPEG::get_info(asset, &bytes, &subtitle_tracks);
  if (!mpeg_info) bytes = fs.get_size(asset->path);
  add_subwindow(new GX_Title(x, y, _("Bytes:")));
  value(y, number(bytes));
  y += 20;
  add_subwindow(new GX_Title(x, y, _("Bitrate (bits/sec):")));
  value(y, number(bit_rate(bytes, asset->audio_length, asset->sample_rate, asset->video_length,
                           asset->frame_rate)));
  y = 110;
  if (asset->audio_data) {
    add_subwindow(new GX_Bar(x, y, get_w() - 2 * x));
    add_subwindow(new GX_Title(x, y + 5, _("Audio:"), LARGEFONT, 0xff0000));
    y += 35;
    int step = audio_editable ? 30 : 20;
    if (const char *codec = asset->get_compression_text(1, 0)) {
      add_subwindow(new GX_Title(x, y, _("Compression:")));
      value(y, codec);
      y += step;
    }
    add_subwindow(new GX_Title(x, y, _("Channels:")));
    if (audio_editable) {
      channels = new AssetEditChannels(this, x2, y);
      channels->create_objects();
    } else {
      snprintf(text, sizeof(text), "%d", asset->channels);
      value(y, text);
    }
    y += step;
    add_subwindow(new GX_Title(x, y, _("Sample rate:")));
    snprintf(text, sizeof(text), "%d", asset->sample_rate);
    AssetEditField *rate = new AssetEditField(this, AssetEditField::RATE, x2, y, 100, text);
    add_subwindow(rate);
    add_subwindow(new SampleRatePulldown(mwindow->theme, rate, x2 + rate->get_w(), y));
    y += 30;
    add_subwindow(new GX_Title(x, y, _("Bits:")));
    if (audio_editable) {
      bitspopup = new BitsPopup(this, x2, y, &asset->bits, 1, 1, 1, 0, 1);
      bitspopup->create_objects();
    } else {
      value(y, File::bitstostr(asset->bits));
    }
    y += step;
    add_subwindow(new GX_Title(x, y, _("Header length:")));
    snprintf(text, sizeof(text), "%d", asset->header);
    if (audio_editable)
      add_subwindow(new AssetEditField(this, AssetEditField::HEADER, x2, y, 100, text));
    else
      value(y, text);
    y += step;
    add_subwindow(new GX_Title(x, y, _("Byte order:")));
    if (audio_editable) {
      add_subwindow(lohi = new AssetEditByteOrder(this, x2, y, 1));
      add_subwindow(hilo = new AssetEditByteOrder(this, x2 + 70, y, 0));
    } else {
      value(y, asset->byte_order ? _("Lo-Hi") : _("Hi-Lo"));
    }
    y += step;
    // The check box works on the copy's is_signed through its address. For other formats the text
    // says unsigned only for 8 bits without the flag, so 16 bits without it still reads as signed.
    if (audio_editable)
      add_subwindow(new GX_CheckBox(x, y, &asset->is_signed, _("Values are signed")));
    else
      add_subwindow(new GX_Title(x, y,
                                 asset->is_signed || asset->bits != 8 ? _("Values are signed")
                                                                      : _("Values are unsigned")));
    y += step + 10;
  }
  if (asset->video_data) {
    add_subwindow(new GX_Bar(x, y, get_w() - 2 * x));
    add_subwindow(new GX_Title(x, y + 5, _("Video:"), LARGEFONT, 0xff0000));
    y += 35;
    if (const char *codec = asset->get_compression_text(0, 1)) {
      add_subwindow(new GX_Title(x, y, _("Compression:")));
      value(y, codec);
      y += 20;
    }
    add_subwindow(new GX_Title(x, y, _("Frame rate:")));
    snprintf(text, sizeof(text), "%.2f", asset->frame_rate);
    AssetEditField *frame_rate =
        new AssetEditField(this, AssetEditField::FRAME_RATE, x2, y, 100, text);
    add_subwindow(frame_rate);
    add_subwindow(new FrameRatePulldown(mwindow->theme, frame_rate, 265, y));
    y += 30;
    add_subwindow(new GX_Title(x, y, _("Width:")));
    snprintf(text, sizeof(text), "%d", asset->width);
    value(y, text);
    y += 20;
    add_subwindow(new GX_Title(x, y, _("Height:")));
    snprintf(text, sizeof(text), "%d", asset->height);
    value(y, text);
    y += 25;
    if (asset->format == FILE_MPEG) {
      add_subwindow(new GX_Title(x, y, _("Subtitle tracks:")));
      snprintf(text, sizeof(text), "%d", subtitle_tracks);
      value(y, text);
      y += 25;
    }
    add_subwindow(new GX_Title(x, y, _("Fix interlacing:")));
    add_subwindow(autofix = new Interlaceautofix(this, x2, y));
    y += 30;
    add_subwindow(new GX_Title(x, y, _("Asset's interlacing:")));
    add_subwindow(ilacemode_text =
                      new AssetEditField(this, AssetEditField::ILACE_MODE, x2, y, 200, ""));
    add_subwindow(ilacemode_pulldown = new AssetEditInterlacemodePulldown(
                      this, ilacemode_text, x2 + ilacemode_text->get_w(), y));
    ilacemode_pulldown->update(asset->interlace_mode);
    y += 30;
    add_subwindow(new GX_Title(x, y, _("Interlace correction:")));
    add_subwindow(fixmethod_text =
                      new AssetEditField(this, AssetEditField::ILACE_FIXMETHOD, x2, y, 200, ""));
    add_subwindow(fixmethod_pulldown = new InterlacefixmethodPulldown(
                      this, fixmethod_text, x2 + fixmethod_text->get_w(), y));
    fixmethod_text->update(
        InterlacefixmethodPulldown::fixmethod_to_text(asset->interlace_fixmethod));
    autofix->showhideotherwidgets();
    y += 30;
    add_subwindow(new GX_Title(x, y, _("Reel Name:")));
    add_subwindow(
        new AssetEditField(this, AssetEditField::REEL_NAME, x2, y, 200, asset->reel_name));
    y += 30;
    add_subwindow(new GX_Title(x, y, _("Reel Number:")));
    snprintf(text, sizeof(text), "%d", asset->reel_number);
    add_subwindow(new AssetEditField(this, AssetEditField::REEL_NUMBER, x2, y, 200, text));
    y += 30;
    add_subwindow(new GX_Title(x, y, _("Time Code Start:")));
    int fields[4];
    tcstart_fields(asset->tcstart, asset->frame_rate, fields);
    int rate = (int)asset->frame_rate;
    // Frames per hour, minute, second and frame, in the order of the fields: 90000, 1500, 25 and 1
    // at a rate of 25.
    int multipliers[4] = {rate * 3600, rate * 60, rate, 1};
    for (int i = 0; i < 4; i++) {
      // Boxes are 30 wide and 40 apart, which leaves 10 pixels for the colon: the first spans 160
      // to 190 and the second starts at 200.
      add_subwindow(new AssetEditTCStartTextBox(this, fields[i], x2 + i * 40, y, multipliers[i]));
      if (i < 3) add_subwindow(new GX_Title(x2 + i * 40 + 30, y, ":"));
    }
  }
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  show_window();
  unlock_window();
}
