#include "editor/windows/assetedit.h"

#include <libintl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/units.h"
#include "editor/engine/transportque.h"
#include "editor/fileio/indexfile.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/garbage.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

AssetEdit::AssetEdit(MWindow *mwindow) : Thread(1, 0, 0), mwindow(mwindow) {}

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
  if (busy.exchange(1)) {
    if (AssetEditWindow *open = window) {
      open->lock_window("AssetEdit::edit_asset");
      open->raise_window();
      open->unlock_window();
    }
    return;
  }
  if (running()) join();
  // Held until the dialog ends, so that a removal meanwhile cannot free
  // it under the dialog.
  new_asset->add_user();
  asset = new_asset;
  start();
}

int AssetEdit::in_project(EDL *project, Asset *asset) {
  if (!project || !asset) return 0;
  for (Asset *a = project->assets->first; a; a = a->next)
    if (a == asset) return 1;
  return 0;
}

int AssetEdit::apply() {
  if (asset->equivalent(*working_copy, 1, 1)) return 0;
  MWindowGUI *gui = mwindow->gui;
  if (gui) gui->lock_window("AssetEdit::apply");
  // The asset may have left the project while the dialog was open; then
  // there is nothing left to correct.
  if (!in_project(mwindow->edl, asset)) {
    if (gui) gui->unlock_window();
    return 0;
  }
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
  window = dialog;
  int result = dialog->run_window();
  window = nullptr;
  delete dialog;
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

int64_t AssetEditTCStartTextBox::adjust(int64_t tcstart, int multiplier, int previous, int value) {
  return tcstart - (int64_t)(multiplier * previous) + (int64_t)(multiplier * value);
}

int AssetEditTCStartTextBox::handle_event() {
  int value = atoi(get_text());
  window->asset->tcstart = adjust(window->asset->tcstart, multiplier, previous, value);
  previous = value;
  return 1;
}

AssetEditField::AssetEditField(AssetEditWindow *window, Kind kind, int x, int y, int w,
                               const char *text)
    : GX_TextBox(x, y, w, 1, text), window(window), kind(kind) {}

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
    case REEL_NUMBER: {
      // Only digits: a typed letter goes again.
      size_t length = strlen(text);
      if (length && (text[length - 1] < '0' || text[length - 1] > '9')) {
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

AssetEditWindow::AssetEditWindow(MWindow *mwindow, AssetEdit *asset_edit, int x, int y)
    : GX_Window(_("Vizavuv: Asset Info"), x, y, 400, 660, 400, 560, 0, 0, 1, -1, "", 1),
      mwindow(mwindow),
      asset_edit(asset_edit),
      asset(asset_edit->working_copy) {}

void AssetEditWindow::tcstart_fields(int64_t tcstart, double frame_rate, int fields[4]) {
  char text[64];
  Units::totext(text, frame_rate > 0 ? tcstart / frame_rate : 0, TIME_HMSF, 0, (float)frame_rate,
                0);
  fields[0] = fields[1] = fields[2] = fields[3] = 0;
  sscanf(text, "%d:%d:%d:%d", &fields[0], &fields[1], &fields[2], &fields[3]);
}

void AssetEditWindow::create_objects() {
  lock_window("AssetEditWindow::create_objects");
  int x = 10, x2 = 160, y = 10;
  add_subwindow(new AssetEditField(this, AssetEditField::PATH, 5, y, 300, asset->path));
  y = 110;
  char text[64];
  if (asset->audio_data) {
    add_subwindow(new GX_Title(x, y, _("Audio:"), LARGEFONT, 0xff0000));
    y += 30;
    add_subwindow(new GX_Title(x, y, _("Sample rate:")));
    snprintf(text, sizeof(text), "%d", asset->sample_rate);
    add_subwindow(new AssetEditField(this, AssetEditField::RATE, x2, y, 100, text));
    y += 30;
  }
  if (asset->video_data) {
    add_subwindow(new GX_Title(x, y, _("Video:"), LARGEFONT, 0xff0000));
    y += 30;
    add_subwindow(new GX_Title(x, y, _("Frame rate:")));
    snprintf(text, sizeof(text), "%.2f", asset->frame_rate);
    add_subwindow(new AssetEditField(this, AssetEditField::FRAME_RATE, x2, y, 100, text));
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
    int multipliers[4] = {rate * 3600, rate * 60, rate, 1};
    for (int i = 0; i < 4; i++) {
      add_subwindow(new AssetEditTCStartTextBox(this, fields[i], x2 + i * 40, y, multipliers[i]));
      if (i < 3) add_subwindow(new GX_Title(x2 + i * 40 + 30, y, ":"));
    }
  }
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  show_window();
  unlock_window();
}
