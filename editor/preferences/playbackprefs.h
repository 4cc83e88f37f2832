// The Playback page: output devices, audio buffering and offset, clock
// source and priority, frame dropping, the compositor's scaling, movie
// read-ahead, subtitles, raw camera images and the timecode offset, all in
// the working copy of the project's session. It also shows the frame rate
// playback achieves.
#ifndef EDITOR_PREFERENCES_PLAYBACKPREFS_H
#define EDITOR_PREFERENCES_PLAYBACKPREFS_H

#include "editor/preferences/preferencesthread.h"

class ADevicePrefs;
class EDLSession;
class GX_Title;
class PlaybackConfig;
class PrefsCheckBox;
class PrefsPopupMenu;
class PrefsRadial;
class PrefsTextBox;
class PrefsTumbleBox;
class VDevicePrefs;

class PlaybackPrefs : public PreferencesDialog {
 public:
  PlaybackPrefs(MWindow *mwindow, PreferencesWindow *pwindow);
  ~PlaybackPrefs() override;

  int create_objects() override;
  int draw_framerate() override;
  // Stores the scaling equation and sets the radio buttons.
  void update(int interpolation);
  EDLSession *session();

  PlaybackConfig *playback_config = nullptr;
  ADevicePrefs *audio_device = nullptr;
  VDevicePrefs *video_device = nullptr;
  GX_Title *framerate_title = nullptr;
  PrefsPopupMenu *fragment = nullptr;
  PrefsTumbleBox *audio_offset = nullptr;
  PrefsRadial *nearest = nullptr, *cubic_linear = nullptr, *linear_linear = nullptr;
  PrefsCheckBox *every_frame = nullptr, *asynchronous = nullptr;
  PrefsCheckBox *interpolate_raw = nullptr, *white_balance_raw = nullptr;
  PrefsTextBox *preload = nullptr;
  PrefsTumbleBox *subtitle_number = nullptr;
  PrefsTextBox *timecode[4] = {};
};

#endif
