// The Recording page: the file format of recordings, the audio and video
// capture drivers with their parameters, buffer sizes, the captured frame
// size and rate, priority, positioning and drive syncing, and the duration
// given to imported still images.
#ifndef EDITOR_PREFERENCES_RECORDPREFS_H
#define EDITOR_PREFERENCES_RECORDPREFS_H

#include "editor/preferences/preferencesthread.h"

class ADevicePrefs;
class FormatTools;
class PrefsTextBox;
class PrefsTumbleBox;
class VDevicePrefs;

class RecordPrefs : public PreferencesDialog {
 public:
  RecordPrefs(MWindow *mwindow, PreferencesWindow *pwindow);
  ~RecordPrefs() override;
  int create_objects() override;

  FormatTools *recording_format = nullptr;
  ADevicePrefs *audio_in_device = nullptr;
  VDevicePrefs *video_in_device = nullptr;
  PrefsTextBox *write_length = nullptr;
  PrefsTextBox *sample_rate = nullptr;
  PrefsTumbleBox *channels = nullptr;
  PrefsTextBox *video_write_length = nullptr;
  PrefsTextBox *capture_length = nullptr;
  PrefsTextBox *record_w = nullptr, *record_h = nullptr;
  PrefsTextBox *frame_rate = nullptr;
  PrefsTextBox *still_duration = nullptr;
};

#endif
