// The asset info dialog "Vizavuv: Asset Info": what the program knows of
// one media file of the project (format, size, bit rate, audio and video
// parameters), with the path, the sample rate, the frame rate, the
// interlacing and its fix, the reel and the time code start open to
// correction, and for a raw PCM file its channels, bits, header, byte
// order and signedness too. It edits a
// copy; on OK a copy that differs is applied to the asset, which is then
// dropped from the caches and, with audio, indexed anew. The editor holds
// a reference of its own on the asset while the dialog is open and applies
// only when the asset is still in the project.
#ifndef EDITOR_WINDOWS_ASSETEDIT_H
#define EDITOR_WINDOWS_ASSETEDIT_H

#include <stdint.h>

#include <atomic>

#include "base/thread.h"
#include "editor/preferences/formatpopups.h"
#include "toolkit/gxcompositetextbox.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtoggle.h"
#include "toolkit/gxwindow.h"

class Asset;
class AssetEditWindow;
class BitsPopup;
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
  enum Kind { PATH, RATE, FRAME_RATE, REEL_NAME, REEL_NUMBER, HEADER, ILACE_MODE, ILACE_FIXMETHOD };
  AssetEditField(AssetEditWindow *window, Kind kind, int x, int y, int w, const char *text);
  int handle_event() override;
  AssetEditWindow *window;
  Kind kind;
};

// The channel count of a raw file, 1 to 16.
class AssetEditChannels : public GX_TumbleTextBox {
 public:
  AssetEditChannels(AssetEditWindow *window, int x, int y);
  int handle_event() override;
  AssetEditWindow *window;
};

// "Lo-Hi" (byte order 1) or "Hi-Lo" (0) of a raw file; choosing one
// clears the other.
class AssetEditByteOrder : public GX_Radial {
 public:
  AssetEditByteOrder(AssetEditWindow *window, int x, int y, int order);
  int handle_event() override;
  AssetEditWindow *window;
  int order;
};

// "Automatically Fix Interlacing": on, the fix method follows from the
// project's and the asset's interlacing.
class Interlaceautofix : public GX_CheckBox {
 public:
  Interlaceautofix(AssetEditWindow *window, int x, int y);
  int handle_event() override;
  // Enables the mode widgets and shows the automatic fix method while the
  // box is set; else enables the fix-method widgets with the asset's own.
  void showhideotherwidgets();
  AssetEditWindow *window;
};

class AssetEditInterlacemodePulldown : public InterlacemodePulldown {
 public:
  AssetEditInterlacemodePulldown(AssetEditWindow *window, GX_TextBox *text, int x, int y);
  int handle_event() override;
  AssetEditWindow *window;
};

// The fix methods: 0 "Do Nothing", 1 "Shift Up 1 pixel", 2 "Shift Down 1
// pixel".
class InterlacefixmethodPulldown : public GX_ListBox {
 public:
  InterlacefixmethodPulldown(AssetEditWindow *window, GX_TextBox *text, int x, int y);
  ~InterlacefixmethodPulldown() override;
  int handle_event() override;
  static const char *fixmethod_to_text(int method);
  AssetEditWindow *window;
  GX_TextBox *text;
  ArrayList<GX_ListBoxItem *> *methods;

 private:
  InterlacefixmethodPulldown(AssetEditWindow *window, GX_TextBox *text, int x, int y,
                             ArrayList<GX_ListBoxItem *> *methods);
};

class AssetEditWindow : public GX_Window {
 public:
  AssetEditWindow(MWindow *mwindow, AssetEdit *asset_edit, int x, int y);
  ~AssetEditWindow() override;
  void create_objects();
  // The bit rate shown for BYTES of a file whose audio lasts AUDIO_LENGTH
  // samples at SAMPLE_RATE and video VIDEO_LENGTH frames at FRAME_RATE:
  // bits per second of the longer, or BYTES when neither lasts.
  static int64_t bit_rate(int64_t bytes, int64_t audio_length, int sample_rate,
                          int64_t video_length, double frame_rate);
  // The four numbers the time code start boxes show for TCSTART frames
  // at FRAME_RATE.
  static void tcstart_fields(int64_t tcstart, double frame_rate, int fields[4]);
  MWindow *mwindow;
  AssetEdit *asset_edit;
  // The working copy.
  Asset *asset;
  // 1 for a raw PCM file, whose audio layout is the user's to say.
  int audio_editable = 0;
  AssetEditByteOrder *lohi = nullptr, *hilo = nullptr;
  BitsPopup *bitspopup = nullptr;
  AssetEditChannels *channels = nullptr;
  Interlaceautofix *autofix = nullptr;
  AssetEditField *ilacemode_text = nullptr, *fixmethod_text = nullptr;
  AssetEditInterlacemodePulldown *ilacemode_pulldown = nullptr;
  InterlacefixmethodPulldown *fixmethod_pulldown = nullptr;
};

#endif
