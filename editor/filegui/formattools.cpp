/*
 * Builds a block of widgets inside someone else's window and ties them to one asset, which they
 * edit directly. create_objects stacks the rows downward and records the block's size; a format
 * choice then runs through set_format and update_format, which switch off the parts the format
 * can't carry. After most edits format->handle_event() is called, so the owner can react. The
 * settings buttons open windows of their own that work on the same asset, so those are stopped
 * before the asset or its format is replaced. Calls made before create_objects find null widgets
 * and skip them.
 */
#include "editor/filegui/formattools.h"

#include <algorithm>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "editor/filegui/bitspopup.h"
#include "editor/filegui/browsebutton.h"
#include "editor/fileio/file.h"
#include "editor/formats/filemov.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/preferences.h"
#include "editor/render/render.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxrecentlist.h"
#include "toolkit/gxtitle.h"

namespace {

// Every format the file layer writes, in menu order.
const int kOutputFormats[] = {
    FILE_AIFF, FILE_AU,     FILE_EXR_LIST, FILE_JPEG_LIST, FILE_AVI, FILE_MOV,      FILE_WAV,
    FILE_OGG,  FILE_VORBIS, FILE_PNG_LIST, FILE_PCM,       FILE_SND, FILE_TGA_LIST, FILE_TIFF_LIST,
};

// Background rendering writes one picture a frame.
const int kBRenderFormats[] = {FILE_JPEG_LIST, FILE_PNG_LIST, FILE_TGA_LIST, FILE_TIFF_LIST};

const int kPathW = 300;
const int kFormatTextW = 200;

// The sample formats a format's writer takes beyond the linear ones.
struct BitsOffer {
  // bits_offer fills these by position, so the order here and the order inside its braces must
  // change together. The names differ from the BitsPopup parameters they feed, whose last two are
  // use_float and use_32linear.
  int ima4, ulaw, adpcm, flt, linear32;
};

// For FILE_MOV the result {1, 1, 0, 1, 1} offers IMA4, mu-law, float and 32 bit linear on top of
// the standing depths, but no ADPCM.
BitsOffer bits_offer(int format) {
  switch (format) {
    case FILE_MOV:
    case FILE_AVI:
      return {1, 1, 0, 1, 1};
    case FILE_WAV:
    case FILE_AU:
    case FILE_SND:
      return {0, 1, 0, 1, 1};
    case FILE_AIFF:
    case FILE_PCM:
      return {0, 0, 0, 1, 1};
  }
  // With nothing extra the chooser still has 8, 16 and 24 bits, which BitsPopup adds
  // unconditionally.
  return {0, 0, 0, 0, 0};
}

// The formats whose video settings show a codec field; for others the settings window says there
// is nothing to set.
int uses_codec(int format) { return format == FILE_MOV || format == FILE_AVI; }

}  // namespace

FormatPathText::FormatPathText(int x, int y, FormatTools *format)
    : GX_TextBox(x, y, kPathW, 1, format->asset->path), format(format) {}

int FormatPathText::handle_event() {
  // A path longer than the asset's buffer is cut to fit and still ends in a null.
  snprintf(format->asset->path, sizeof(format->asset->path), "%s", get_text());
  format->handle_event();
  return 1;
}

FormatFormat::FormatFormat(int x, int y, FormatTools *format)
    : GX_ListBox(x, y, kFormatTextW, 200, LISTBOX_TEXT, &format->format_items, 0, 0, 1, 0, 1),
      format(format) {}

int FormatFormat::handle_event() {
  // The row number indexes format_numbers, which works because create_objects fills it in the same
  // order as the menu's items. A number outside the list, as when no row is selected, changes
  // nothing.
  int number = get_selection_number(0, 0);
  if (number >= 0 && number < format->format_numbers.total)
    format->set_format(format->format_numbers.values[number]);
  return 1;
}

FormatAudio::FormatAudio(int x, int y, FormatTools *format, int default_)
    : GX_CheckBox(x, y, default_,
                  format->recording ? "Record audio tracks" : "Render audio tracks"),
      format(format) {}

int FormatAudio::handle_event() {
  format->asset->audio_data = get_value();
  format->handle_event();
  return 1;
}

FormatVideo::FormatVideo(int x, int y, FormatTools *format, int default_)
    : GX_CheckBox(x, y, default_,
                  format->recording ? "Record video tracks" : "Render video tracks"),
      format(format) {}

int FormatVideo::handle_event() {
  format->asset->video_data = get_value();
  format->handle_event();
  return 1;
}

// The box is ticked for the farm variant of the label strategy too, since the two differ in who
// renders and not in how files are split.
FormatMultiple::FormatMultiple(FormatTools *format, int x, int y, int *output)
    : GX_CheckBox(x, y, *output == STRATEGY_LABEL_FILES || *output == STRATEGY_FARM_LABEL_FILES,
                  "Create new file at each label"),
      format(format),
      output(output) {}

// The farm switch is read again at the click, so a preference changed since the block was built is
// taken into account.
int FormatMultiple::handle_event() {
  *output = format->label_strategy(get_value());
  format->handle_event();
  return 1;
}

FormatChannels::FormatChannels(int x, int y, FormatTools *format)
    : GX_TextBox(x, y, 100, 1, format->asset->channels), format(format) {}

int FormatChannels::handle_event() {
  // Only a count the file layer can hold is taken.
  int channels = atoi(get_text());
  // atoi gives 0 for text without a number, so an empty box keeps the old count in the asset. The
  // owner is notified whether or not the count was taken.
  if (channels > 0 && channels <= ASSET_MAX_CHANNELS) format->asset->channels = channels;
  format->handle_event();
  return 1;
}

FormatSettingsThread::FormatSettingsThread(FormatTools *format, int video)
    : format(format), video(video) {}

// Stopped here and not left to a base destructor, because by then this class's new_gui and its
// fields would be gone.
FormatSettingsThread::~FormatSettingsThread() { stop_dialog(); }

// The window is built from the asset as it is at this call, so a format chosen earlier decides
// which settings appear. It opens at the pointer.
GX_WindowBase *FormatSettingsThread::new_gui() {
  GX_DisplayInfo info("", 0);
  FormatSettingsWindow *window =
      new FormatSettingsWindow(format, video, info.get_abs_cursor_x(), info.get_abs_cursor_y());
  window->create_objects();
  return window;
}

FormatSettingsButton::FormatSettingsButton(int x, int y, FormatTools *format, int video)
    : GX_GenericButton(x, y, video ? "Video settings..." : "Audio settings..."),
      format(format),
      thread(new FormatSettingsThread(format, video)) {}

// Deleting the thread stops its dialog, so a settings window does not outlive its button.
FormatSettingsButton::~FormatSettingsButton() { delete thread; }

int FormatSettingsButton::handle_event() {
  thread->start();
  return 1;
}

FormatCodecText::FormatCodecText(int x, int y, FormatTools *format, GX_Title *title)
    : GX_TextBox(x, y, 100, 1, format->asset->vcodec), format(format), title(title) {}

// Widens TITLE's window when the title reaches into its right margin of 10,
// so that a codec's long name is shown whole.
static void fit_title(GX_Title *title) {
  GX_WindowBase *window = title->get_top_level();
  // A title at x 250 that is 120 wide needs 250 + 120 + 10 = 380, so a window 350 wide grows to
  // 380. A shorter name later does not shrink it again.
  int right = title->get_x() + title->get_w() + 10;
  if (right > window->get_w()) window->resize_window(right, window->get_h());
}

int FormatCodecText::handle_event() {
  snprintf(format->asset->vcodec, sizeof(format->asset->vcodec), "%s", get_text());
  // The name is looked up from the stored codec and not from the typed text, so it describes what
  // the asset holds even if the text was cut to fit.
  title->update(FileMOV::compressiontostr(format->asset->vcodec));
  fit_title(title);
  return 1;
}

FormatSettingsWindow::FormatSettingsWindow(FormatTools *format, int video, int x, int y)
    : GX_Window(video ? "Vizavuv: Video Compression" : "Vizavuv: Audio Compression", x, y, 350, 150,
                -1, -1, 0, 0, 1),
      format(format),
      video(video),
      bits(nullptr) {}

// bits is null in a video window, and deleting null does nothing.
FormatSettingsWindow::~FormatSettingsWindow() { delete bits; }

void FormatSettingsWindow::create_objects() {
  lock_window("FormatSettingsWindow::create_objects");
  Asset *asset = format->asset;
  int x = 10, y = 10;
  if (!video) {
    add_subwindow(new GX_Title(x, y, "Sample format:"));
    BitsOffer offer = bits_offer(asset->format);
    bits = new BitsPopup(this, x + 130, y, &asset->bits, offer.ima4, offer.ulaw, offer.adpcm,
                         offer.flt, offer.linear32);
    bits->create_objects();
  } else if (uses_codec(asset->format)) {
    add_subwindow(new GX_Title(x, y, "Compression:"));
    // The codec box starts at 140 and is 100 wide, so the title at 250 leaves a gap of 10 between
    // them.
    GX_Title *codec_title = new GX_Title(x + 240, y, FileMOV::compressiontostr(asset->vcodec));
    FormatCodecText *codec = new FormatCodecText(x + 130, y, format, codec_title);
    add_subwindow(codec);
    add_subwindow(codec_title);
    // Follows add_subwindow, since fit_title finds the window to widen through the title.
    fit_title(codec_title);
    // A capture driver that delivers compressed frames fixes the codec.
    if (!format->locked_compressor.empty()) codec->disable();
  } else {
    add_subwindow(new GX_Title(x, y, "This format has no compression settings."));
  }
  add_subwindow(new GX_OKButton(this));
  show_window(1);
  unlock_window();
}

FormatTools::FormatTools(MWindow *mwindow, GX_WindowBase *window, Asset *asset)
    : mwindow(mwindow),
      window(window),
      asset(asset),
      strategy(nullptr),
      do_audio(0),
      do_video(0),
      prompt_audio(0),
      prompt_video(0),
      prompt_audio_channels(0),
      prompt_video_compression(0),
      recording(0),
      brender(0),
      path_textbox(nullptr),
      path_recent(nullptr),
      path_button(nullptr),
      format_title(nullptr),
      format_text(nullptr),
      format_button(nullptr),
      audio_title(nullptr),
      aparams_button(nullptr),
      audio_switch(nullptr),
      channels_title(nullptr),
      channels_text(nullptr),
      video_title(nullptr),
      vparams_button(nullptr),
      video_switch(nullptr),
      multiple_files(nullptr),
      x(0),
      y(0),
      w(0),
      h(0) {}

// The settings windows are stopped first, while the asset pointer and widgets they use still
// exist. The recent list and browse button go before the path box they were given, and the format
// menu goes before the items it shows.
FormatTools::~FormatTools() {
  close_format_windows();
  delete path_recent;
  delete path_button;
  delete path_textbox;
  delete format_button;
  delete format_text;
  delete format_title;
  delete aparams_button;
  delete audio_switch;
  delete audio_title;
  delete channels_text;
  delete channels_title;
  delete vparams_button;
  delete video_switch;
  delete video_title;
  delete multiple_files;
  format_items.remove_all_objects();
}

// Appends without clearing, so a list that already has entries keeps them in front. FormatCheck
// uses the same list with brender 0 to decide what can be written.
void FormatTools::output_formats(int brender, ArrayList<int> &formats) {
  if (brender) {
    for (int format : kBRenderFormats) formats.append(format);
  } else {
    for (int format : kOutputFormats) formats.append(format);
  }
}

// Without a main window or preferences the farm counts as off.
int FormatTools::label_strategy(int create_new_files) {
  int farm = mwindow && mwindow->preferences ? mwindow->preferences->use_renderfarm : 0;
  return Render::fix_strategy(create_new_files ? STRATEGY_LABEL_FILES : STRATEGY_ONE_FILE, farm);
}

// init_x is read but not changed, while init_y comes back as the first free row below the block.
// do_audio and do_video decide which rows exist at all; the asset's own flags decide whether their
// boxes start ticked. A null strategy leaves out the label check box. It is meant to run once per
// object, as the format lists are appended to.
void FormatTools::create_objects(int &init_x, int &init_y, int do_audio, int do_video,
                                 int prompt_audio, int prompt_video, int prompt_audio_channels,
                                 int prompt_video_compression, const char *locked_compressor,
                                 int recording, int *strategy, int brender) {
  x = init_x;
  y = init_y;
  this->do_audio = do_audio;
  this->do_video = do_video;
  this->prompt_audio = prompt_audio;
  this->prompt_video = prompt_video;
  this->prompt_audio_channels = prompt_audio_channels;
  this->prompt_video_compression = prompt_video_compression;
  this->locked_compressor = locked_compressor ? locked_compressor : "";
  this->recording = recording;
  this->strategy = strategy;
  this->brender = brender;
  // A fixed codec overwrites the asset's choice before any settings window can open, so the codec
  // field shows the fixed name.
  if (!this->locked_compressor.empty())
    snprintf(asset->vcodec, sizeof(asset->vcodec), "%s", locked_compressor);
  // The strategy follows the render-farm switch as it is now.
  if (strategy) {
    int farm = mwindow && mwindow->preferences ? mwindow->preferences->use_renderfarm : 0;
    *strategy = Render::fix_strategy(*strategy, farm);
  }

  // These two lists must keep the same order and length: the menu shows one and its handler looks
  // up the other.
  output_formats(brender, format_numbers);
  for (int i = 0; i < format_numbers.total; i++)
    format_items.append(new GX_ListBoxItem(File::formattostr(format_numbers.values[i])));

  int ypos = y;
  // When recording there is no path row, so the path widgets stay null and later calls test for
  // that.
  if (!recording) {
    window->add_subwindow(path_textbox = new FormatPathText(x, ypos, this));
    // The paths used before, kept per format in the settings.
    if (mwindow && mwindow->defaults) {
      path_recent = new GX_RecentList("PATH", mwindow->defaults, path_textbox, 10, x + kPathW, ypos,
                                      kPathW, 100);
      window->add_subwindow(path_recent);
      // The list is loaded under the current format's name; set_format loads another when the
      // format changes.
      path_recent->load_items(File::formattostr(asset->format));
    }
    window->add_subwindow(path_button = new BrowseButton(
                              mwindow, window, path_textbox, x + kPathW + 24, ypos - 4, asset->path,
                              "Output to file", "Select a file to write to:", 0));
    w = x + kPathW + 24 + path_button->get_w() - init_x;
    ypos += 35;
  }

  window->add_subwindow(format_title = new GX_Title(x, ypos, "File Format:"));
  int fx = x + 100;
  // Starts empty; update_format writes the name at the end, once the switches it also adjusts
  // exist.
  window->add_subwindow(format_text = new GX_TextBox(fx, ypos, kFormatTextW, 1, ""));
  window->add_subwindow(format_button = new FormatFormat(fx + kFormatTextW, ypos, this));
  // w keeps the widest row so far. With a path button of 26 and a menu button of 20, the path
  // row's 324 + 26 = 350 stands against 300 + 20 = 320. When recording, w starts at 0 and becomes
  // 320.
  if (fx + kFormatTextW + format_button->get_w() - init_x > w)
    w = fx + kFormatTextW + format_button->get_w() - init_x;
  ypos += 30;

  if (do_audio) {
    window->add_subwindow(audio_title = new GX_Title(x, ypos, "Audio:"));
    window->add_subwindow(aparams_button = new FormatSettingsButton(x + 80, ypos, this, 0));
    window->add_subwindow(audio_switch = new FormatAudio(x + 80 + aparams_button->get_w() + 10,
                                                         ypos, this, asset->audio_data));
    // Moved below the button before fit_switch is called, so a check box that does not fit lands
    // on the next row and not over the button.
    ypos += aparams_button->get_h() + 5;
    ypos = fit_switch(audio_switch, ypos);
    // The channel count has a row only inside the audio part; without do_audio this switch has no
    // effect.
    if (prompt_audio_channels) {
      window->add_subwindow(channels_title = new GX_Title(x, ypos, "Channels:"));
      window->add_subwindow(channels_text = new FormatChannels(x + 80, ypos, this));
      ypos += 30;
    }
  }

  if (do_video) {
    window->add_subwindow(video_title = new GX_Title(x, ypos, "Video:"));
    window->add_subwindow(vparams_button = new FormatSettingsButton(x + 80, ypos, this, 1));
    // The button stays visible but dead when the caller does not let the user choose the
    // compression.
    if (!prompt_video_compression) vparams_button->disable();
    window->add_subwindow(video_switch = new FormatVideo(x + 80 + vparams_button->get_w() + 10,
                                                         ypos, this, asset->video_data));
    ypos += vparams_button->get_h() + 5;
    ypos = fit_switch(video_switch, ypos);
  }

  if (strategy) {
    window->add_subwindow(multiple_files = new FormatMultiple(this, x, ypos, strategy));
    ypos += 30;
  }

  // Has to come after the switches are made, because an unsupported part is unticked and disabled
  // there, and its flag in the asset cleared.
  update_format();
  // Kept for reposition_window, which moves its caller's y past the block by this height.
  h = ypos - y;
  init_y = ypos;
}

int FormatTools::fit_switch(GX_CheckBox *box, int ypos) {
  // A check box that would run past the window's right edge beside its
  // settings button goes on a row of its own below the button; either way
  // the block's width takes the box in, so that what its owner puts beside
  // the block stays clear of it.
  int fits = box->get_x() + box->get_w() <= window->get_w() - 5;
  // In a window 400 wide the limit is 395. A box at x 210 and 180 wide ends at 390 and stays; at
  // 190 wide it ends at 400 and moves to x + 80 on the row at ypos, and the next row starts 5
  // below it.
  if (!fits) box->reposition_window(x + 80, ypos);
  // Read after the possible move, so the width counts the box where it ended up.
  w = std::max(w, box->get_x() + box->get_w() - x);
  return fits ? ypos : ypos + box->get_h() + 5;
}

// Before create_objects there is no text box and the call returns at once, leaving the asset's
// flags alone. A part that was switched off is not ticked again when a later format supports it:
// enable makes the box usable, but audio_data or video_data stays 0 until the user ticks it.
void FormatTools::update_format() {
  if (!format_text) return;
  format_text->update(format_text_override.empty() ? File::formattostr(asset->format)
                                                   : format_text_override.c_str());
  // Parts the format cannot carry are switched off and cannot be chosen.
  if (audio_switch) {
    if (File::supports_audio(asset->format)) {
      audio_switch->enable();
    } else {
      audio_switch->update(0);
      audio_switch->disable();
      asset->audio_data = 0;
    }
  }
  if (video_switch) {
    if (File::supports_video(asset->format)) {
      video_switch->enable();
    } else {
      video_switch->update(0);
      video_switch->disable();
      asset->video_data = 0;
    }
  }
}

// The settings windows close first, since their contents were picked for the old format. A format
// chosen by hand also drops a name set by update_driver. The owner is notified last, when the
// asset's flags already match the new format.
void FormatTools::set_format(int format) {
  close_format_windows();
  asset->format = format;
  format_text_override.clear();
  update_format();
  if (path_recent) path_recent->load_items(File::formattostr(format));
  handle_event();
}

void FormatTools::update(Asset *asset, int *strategy) {
  // An open audio settings window holds a pointer into the old asset's bits, so it has to close
  // before the asset is swapped.
  close_format_windows();
  this->asset = asset;
  this->strategy = strategy;
  format_text_override.clear();
  if (path_textbox) path_textbox->update(asset->path);
  if (audio_switch) audio_switch->update(asset->audio_data);
  if (video_switch) video_switch->update(asset->video_data);
  if (channels_text) channels_text->update(asset->channels);
  if (multiple_files && strategy) {
    // The check box has its own copy of the pointer, so it is redirected along with the field
    // above; otherwise a click would still write to the old variable.
    multiple_files->output = strategy;
    multiple_files->update(*strategy == STRATEGY_LABEL_FILES ||
                           *strategy == STRATEGY_FARM_LABEL_FILES);
  }
  // Runs after the switches took the new asset's flags, so that parts its format can't carry end
  // up off.
  update_format();
}

void FormatTools::update_driver(int driver) {
  close_format_windows();
  format_text_override.clear();
  switch (driver) {
    case FORMAT_DRIVER_MJPEG_A:
    case FORMAT_DRIVER_MJPEG_B:
    case FORMAT_DRIVER_DV_A:
    case FORMAT_DRIVER_DV_B: {
      // These drivers need a format that carries a codec: AVI is kept if already chosen, and a WAV
      // asset, for example, becomes MOV.
      if (asset->format != FILE_MOV && asset->format != FILE_AVI) asset->format = FILE_MOV;
      int dv = driver == FORMAT_DRIVER_DV_A || driver == FORMAT_DRIVER_DV_B;
      locked_compressor = dv ? "dvsd" : "mjpa";
      if (dv) snprintf(asset->vcodec, sizeof(asset->vcodec), "%s", "dvsd");
      break;
    }
    case FORMAT_DRIVER_MPEG_TS:
      asset->format = FILE_MPEG;
      // FILE_MPEG is not among the formats the menu lists; this text is shown in place of the
      // format's own name until another format, asset or driver is set.
      format_text_override = "MPEG transport stream";
      locked_compressor.clear();
      asset->audio_data = 1;
      asset->video_data = 1;
      if (audio_switch) audio_switch->update(1);
      if (video_switch) video_switch->update(1);
      break;
    default:
      locked_compressor.clear();
      break;
  }
  // The transport stream case has set both boxes already; for other drivers they are brought back
  // in line with the asset.
  if (driver != FORMAT_DRIVER_MPEG_TS) {
    if (audio_switch) audio_switch->update(asset->audio_data);
    if (video_switch) video_switch->update(asset->video_data);
  }
  update_format();
}

// Called ahead of changes to the asset or format, and on destruction. The buttons are null until
// create_objects, and one stays null if its part was not asked for. The browse button's file box
// is not touched.
void FormatTools::close_format_windows() {
  if (aparams_button) aparams_button->thread->stop_dialog();
  if (vparams_button) vparams_button->thread->stop_dialog();
}

int FormatTools::get_w() { return w; }

void FormatTools::reposition_window(int &init_x, int &init_y) {
  // The shift is taken before x and y are overwritten. Moving the block from (10, 10) to (20, 40)
  // gives dx 10 and dy 30, so a widget at (90, 45) goes to (100, 75). Distances inside the block
  // stay as they were, including a check box that fit_switch put on its own row.
  int dx = init_x - x, dy = init_y - y;
  x = init_x;
  y = init_y;
  auto move = [&](GX_SubWindow *widget) {
    if (widget) widget->reposition_window(widget->get_x() + dx, widget->get_y() + dy);
  };
  if (path_textbox)
    path_textbox->reposition_window(path_textbox->get_x() + dx, path_textbox->get_y() + dy);
  if (path_recent)
    path_recent->reposition_window(path_recent->get_x() + dx, path_recent->get_y() + dy);
  if (path_button)
    path_button->reposition_window(path_button->get_x() + dx, path_button->get_y() + dy);
  move(format_title);
  if (format_text)
    format_text->reposition_window(format_text->get_x() + dx, format_text->get_y() + dy);
  if (format_button)
    format_button->reposition_window(format_button->get_x() + dx, format_button->get_y() + dy);
  move(audio_title);
  if (aparams_button)
    aparams_button->reposition_window(aparams_button->get_x() + dx, aparams_button->get_y() + dy);
  if (audio_switch)
    audio_switch->reposition_window(audio_switch->get_x() + dx, audio_switch->get_y() + dy);
  move(channels_title);
  if (channels_text)
    channels_text->reposition_window(channels_text->get_x() + dx, channels_text->get_y() + dy);
  move(video_title);
  if (vparams_button)
    vparams_button->reposition_window(vparams_button->get_x() + dx, vparams_button->get_y() + dy);
  if (video_switch)
    video_switch->reposition_window(video_switch->get_x() + dx, video_switch->get_y() + dy);
  if (multiple_files)
    multiple_files->reposition_window(multiple_files->get_x() + dx, multiple_files->get_y() + dy);
  // As in create_objects, the caller's y ends just below the block and its x is left alone.
  init_y += h;
}
