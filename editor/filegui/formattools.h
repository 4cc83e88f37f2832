// The output-format block of the render, batch render, effect, background
// render and recording dialogs: the path with its recent list and browse
// button, the file format, the audio and video parts with their settings
// buttons and switches, and the "Create new file at each label" choice.
// Every change is written into the asset at once.
#ifndef EDITOR_FILEGUI_FORMATTOOLS_H
#define EDITOR_FILEGUI_FORMATTOOLS_H

#include <string>

#include "base/arraylist.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxdialogthread.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtoggle.h"
#include "toolkit/gxwindow.h"

class Asset;
class BitsPopup;
class BrowseButton;
class FormatTools;
class GX_ListBoxItem;
class GX_RecentList;
class GX_Title;
class GX_WindowBase;
class MWindow;

// Capture drivers whose frames come compressed, as update_driver knows
// them.
#define FORMAT_DRIVER_MJPEG_A 2
#define FORMAT_DRIVER_DV_A 5
#define FORMAT_DRIVER_MJPEG_B 6
#define FORMAT_DRIVER_DV_B 7
#define FORMAT_DRIVER_MPEG_TS 8

class FormatPathText : public GX_TextBox {
 public:
  FormatPathText(int x, int y, FormatTools *format);
  int handle_event() override;
  FormatTools *format;
};

// The menu of file formats beside the format's name.
class FormatFormat : public GX_ListBox {
 public:
  FormatFormat(int x, int y, FormatTools *format);
  int handle_event() override;
  FormatTools *format;
};

class FormatAudio : public GX_CheckBox {
 public:
  FormatAudio(int x, int y, FormatTools *format, int default_);
  int handle_event() override;
  FormatTools *format;
};

class FormatVideo : public GX_CheckBox {
 public:
  FormatVideo(int x, int y, FormatTools *format, int default_);
  int handle_event() override;
  FormatTools *format;
};

class FormatMultiple : public GX_CheckBox {
 public:
  FormatMultiple(FormatTools *format, int x, int y, int *output);
  int handle_event() override;
  FormatTools *format;
  int *output;
};

class FormatChannels : public GX_TextBox {
 public:
  FormatChannels(int x, int y, FormatTools *format);
  int handle_event() override;
  FormatTools *format;
};

// The codec settings of one part (audio or video) in a window of its own.
class FormatSettingsThread : public GX_DialogThread {
 public:
  FormatSettingsThread(FormatTools *format, int video);
  ~FormatSettingsThread() override;
  GX_WindowBase *new_gui() override;
  FormatTools *format;
  int video;
};

class FormatSettingsButton : public GX_GenericButton {
 public:
  FormatSettingsButton(int x, int y, FormatTools *format, int video);
  ~FormatSettingsButton() override;
  int handle_event() override;
  FormatTools *format;
  FormatSettingsThread *thread;
};

// The video codec typed in the video settings window.
class FormatCodecText : public GX_TextBox {
 public:
  FormatCodecText(int x, int y, FormatTools *format, GX_Title *title);
  int handle_event() override;
  FormatTools *format;
  GX_Title *title;
};

class FormatSettingsWindow : public GX_Window {
 public:
  FormatSettingsWindow(FormatTools *format, int video, int x, int y);
  ~FormatSettingsWindow() override;
  void create_objects();
  FormatTools *format;
  int video;
  BitsPopup *bits;
};

class FormatTools {
 public:
  FormatTools(MWindow *mwindow, GX_WindowBase *window, Asset *asset);
  virtual ~FormatTools();

  void create_objects(int &init_x, int &init_y, int do_audio, int do_video, int prompt_audio,
                      int prompt_video, int prompt_audio_channels, int prompt_video_compression,
                      const char *locked_compressor, int recording, int *strategy, int brender);
  // Shows ASSET and STRATEGY in place of the ones before.
  void update(Asset *asset, int *strategy);
  // Fits the recording block to capture DRIVER.
  void update_driver(int driver);
  void update_format();
  // Moves BOX below its settings button when it does not fit beside it;
  // the row after the box.
  int fit_switch(GX_CheckBox *box, int ypos);
  int get_w();
  void reposition_window(int &init_x, int &init_y);
  // After any change of the block.
  virtual int handle_event() { return 0; }

  // The format numbers the format menu offers, in its order.
  static void output_formats(int brender, ArrayList<int> &formats);
  // Switches the asset to FORMAT, as choosing it in the menu does.
  void set_format(int format);
  void close_format_windows();
  // The strategy the label choice gives: 0/1 locally, 2/3 with the
  // render farm on.
  int label_strategy(int create_new_files);

  MWindow *mwindow;
  GX_WindowBase *window;
  Asset *asset;
  int *strategy;
  int do_audio, do_video;
  int prompt_audio, prompt_video;
  int prompt_audio_channels, prompt_video_compression;
  std::string locked_compressor;
  int recording;
  int brender;
  // Shown instead of the format's own name (the MPEG capture of driver 8).
  std::string format_text_override;

  FormatPathText *path_textbox;
  GX_RecentList *path_recent;
  BrowseButton *path_button;
  GX_Title *format_title;
  GX_TextBox *format_text;
  FormatFormat *format_button;
  ArrayList<int> format_numbers;
  ArrayList<GX_ListBoxItem *> format_items;
  GX_Title *audio_title;
  FormatSettingsButton *aparams_button;
  FormatAudio *audio_switch;
  GX_Title *channels_title;
  FormatChannels *channels_text;
  GX_Title *video_title;
  FormatSettingsButton *vparams_button;
  FormatVideo *video_switch;
  FormatMultiple *multiple_files;

  // Place and size of the block.
  int x, y, w, h;
};

#endif
