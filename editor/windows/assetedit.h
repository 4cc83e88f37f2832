// The asset info dialog "Vizavuv: Asset Info": what the program knows of
// one media file of the project, with the path, the sample rate, the frame
// rate, the reel and the time code start open to correction. It edits a
// copy; on OK a copy that differs is applied to the asset, which is then
// dropped from the caches and, with audio, indexed anew. The editor holds
// a reference of its own on the asset while the dialog is open and applies
// only when the asset is still in the project.
#ifndef EDITOR_WINDOWS_ASSETEDIT_H
#define EDITOR_WINDOWS_ASSETEDIT_H

#include <stdint.h>

#include <atomic>

#include "base/thread.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxwindow.h"

class Asset;
class AssetEditWindow;
class EDL;
class MWindow;

class AssetEdit : public Thread {
 public:
  explicit AssetEdit(MWindow *mwindow);
  ~AssetEdit() override;
  // Opens the dialog on ASSET, one of the project's; while a dialog is
  // open the open one is raised instead.
  void edit_asset(Asset *asset);
  void run() override;
  // Applies the working copy to the asset when it differs and the asset
  // is still in the project; 1 when it did.
  int apply();
  // 1 when ASSET is in PROJECT's asset list.
  static int in_project(EDL *project, Asset *asset);

  MWindow *mwindow;
  // The project's asset, held with a reference of this editor's own.
  Asset *asset = nullptr;
  Asset *working_copy = nullptr;
  std::atomic<AssetEditWindow *> window{nullptr};
  std::atomic<int> busy{0};
};

// One of the four time code start boxes: hours, minutes, seconds, frames.
class AssetEditTCStartTextBox : public GX_TextBox {
 public:
  AssetEditTCStartTextBox(AssetEditWindow *window, int value, int x, int y, int multiplier);
  int handle_event() override;
  // The new time code start, in frames, after the box's text changed from
  // PREVIOUS to VALUE.
  static int64_t adjust(int64_t tcstart, int multiplier, int previous, int value);
  AssetEditWindow *window;
  int previous;
  int multiplier;
};

// A box that writes its text into one field of the working copy.
class AssetEditField : public GX_TextBox {
 public:
  enum Kind { PATH, RATE, FRAME_RATE, REEL_NAME, REEL_NUMBER };
  AssetEditField(AssetEditWindow *window, Kind kind, int x, int y, int w, const char *text);
  int handle_event() override;
  AssetEditWindow *window;
  Kind kind;
};

class AssetEditWindow : public GX_Window {
 public:
  AssetEditWindow(MWindow *mwindow, AssetEdit *asset_edit, int x, int y);
  void create_objects();
  // The four numbers the time code start boxes show for TCSTART frames
  // at FRAME_RATE.
  static void tcstart_fields(int64_t tcstart, double frame_rate, int fields[4]);
  MWindow *mwindow;
  AssetEdit *asset_edit;
  // The working copy.
  Asset *asset;
};

#endif
