// The settings of a project that are not part of its timeline: output
// format, default track counts, editing preferences, compositor and viewer
// window state, playback and recording settings with their devices, and
// the recording format. Stored in the project (SESSION, VIDEO and AUDIO
// elements) and in the defaults file, so a new project starts with the last
// settings. Only the top project has one; its clips share it.
#ifndef EDITOR_MODEL_EDLSESSION_H
#define EDITOR_MODEL_EDLSESSION_H

#include <stdint.h>

class Asset;
class AudioInConfig;
class AudioOutConfig;
class AutoConf;
class EDL;
class FileXML;
class GX_Hash;
class PlaybackConfig;
class VideoInConfig;

#define EDLSESSION_TEXT_SIZE 2048
// Entries of the per-channel arrays.
#define EDLSESSION_CHANNELS 16

class EDLSession {
 public:
  EDLSession(EDL *edl);
  ~EDLSession();
  EDLSession(const EDLSession &) = delete;
  EDLSession &operator=(const EDLSession &) = delete;

  int load_defaults(GX_Hash *defaults);
  int save_defaults(GX_Hash *defaults);
  int save_xml(FileXML *file);
  int save_video_config(FileXML *file);
  int save_audio_config(FileXML *file);
  // With APPEND set nothing is read.
  int load_xml(FileXML *file, int append, uint32_t load_flags);
  int load_video_config(FileXML *file, int append, uint32_t load_flags);
  int load_audio_config(FileXML *file, int append, uint32_t load_flags);
  int copy(EDLSession *session);
  // Brings every setting into its range; nothing is reported.
  void boundaries();
  // Clears *RESULT when the rendered output would differ; lowers it to the
  // background-render start when only that differs.
  void equivalent_output(EDLSession *session, double *result);
  int need_rerender(EDLSession *ptr);
  int64_t get_frame_offset();
  // The compositor's X display, or null for the default one.
  char *get_cwindow_display();
  void dump();

  EDL *edl;

  // Format and tracks.
  int audio_tracks;
  int audio_channels;
  int achannel_positions[EDLSESSION_CHANNELS];
  int64_t sample_rate;
  int video_tracks;
  int video_channels;
  int vchannel_x[EDLSESSION_CHANNELS];
  int vchannel_y[EDLSESSION_CHANNELS];
  double frame_rate;
  float frames_per_foot;
  int output_w;
  int output_h;
  float aspect_w;
  float aspect_h;
  int color_model;
  int interlace_mode;
  int interpolation_type;
  int interpolate_raw;
  int white_balance_raw;
  float actual_frame_rate;
  int crop_x1, crop_x2, crop_y1, crop_y2;

  // Editing.
  int auto_keyframes;
  int autos_follow_edits;
  int labels_follow_edits;
  int plugins_follow_edits;
  int cursor_on_frames;
  int editing_mode;
  int edit_handle_mode[3];
  char default_atransition[EDLSESSION_TEXT_SIZE];
  char default_vtransition[EDLSESSION_TEXT_SIZE];
  double default_transition_length;
  int time_format;
  int timecode_offset[4];
  int nudge_format;
  int highlighted_track;
  AutoConf *auto_conf;
  double brender_start;

  // Windows and folders.
  int assetlist_format;
  int asset_columns[2];
  int folderlist_format;
  char current_folder[EDLSESSION_TEXT_SIZE];
  int show_assets;
  int show_titles;
  int safe_regions;
  int tool_window;
  int cwindow_dest;
  int cwindow_mask;
  int cwindow_meter;
  int cwindow_operation;
  int cwindow_scrollbars;
  int cwindow_xscroll;
  int cwindow_yscroll;
  float cwindow_zoom;
  int vwindow_meter;
  float vwindow_zoom;
  char vwindow_folder[EDLSESSION_TEXT_SIZE];
  int vwindow_source;
  int meter_format;
  int min_meter_db;
  int max_meter_db;
  int view_follows_playback;

  // Playback and recording.
  PlaybackConfig *playback_config;
  int64_t playback_buffer;
  int64_t playback_preload;
  int playback_software_position;
  int real_time_playback;
  int test_playback_edits;
  int video_every_frame;
  int video_asynchronous;
  int mpeg4_deblock;
  int decode_subtitles;
  int subtitle_number;
  float scrub_speed;
  int si_useduration;
  float si_duration;
  int enable_duplex;
  int real_time_record;
  int record_software_position;
  int record_sync_drives;
  int64_t record_write_length;
  int video_write_length;
  Asset *recording_format;
  AudioInConfig *aconfig_in;
  VideoInConfig *vconfig_in;
  AudioOutConfig *duplex_audio_config;

  // The next id that EDL::next_id hands out.
  static int current_id;
};

#endif
