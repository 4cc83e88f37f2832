#include "editor/model/edlsession.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/gxhash.h"
#include "base/units.h"
#include "colormodels/colormodels.h"
#include "colormodels/interlacemodes.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videoinconfig.h"
#include "editor/model/asset.h"
#include "editor/model/autoconf.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"

int EDLSession::current_id = 0;

static void set_text(char *out, const char *text) {
  snprintf(out, EDLSESSION_TEXT_SIZE, "%s", text);
}

// A channel count read from a file, kept within the per-channel arrays
// before it drives any loop over them.
static int channel_count(int64_t count) {
  if (count < 0) return 0;
  return count > EDLSESSION_CHANNELS ? EDLSESSION_CHANNELS : (int)count;
}

// A number from a project file that is not finite (an overflowing exponent,
// "nan") keeps the current value: rates and lengths are turned into unit
// counts before the loaded project is clamped.
static double finite_or(double value, double current) { return isfinite(value) ? value : current; }
static float finite_or(float value, float current) { return isfinite(value) ? value : current; }

// The speaker angles of a new project: left, right, then around the circle.
static int default_channel_angle(int channel) {
  switch (channel) {
    case 0:
      return 180;
    case 1:
      return 0;
    case 3:
      return 300;
  }
  return 30 * channel;
}

EDLSession::EDLSession(EDL *edl) {
  // Every field starts defined; the values that matter are set below and
  // the rest come from the defaults file or a project.
  memset(achannel_positions, 0, sizeof(achannel_positions));
  memset(vchannel_x, 0, sizeof(vchannel_x));
  memset(vchannel_y, 0, sizeof(vchannel_y));
  this->edl = edl;
  audio_tracks = -10;
  audio_channels = -10;
  sample_rate = -10;
  video_tracks = -10;
  video_channels = -10;
  frame_rate = -10;
  frames_per_foot = -10;
  output_w = output_h = -1000;
  aspect_w = 4;
  aspect_h = 3;
  color_model = -100;
  interlace_mode = GX_ILACE_UNKNOWN;
  interpolation_type = 2;
  interpolate_raw = 1;
  white_balance_raw = 1;
  actual_frame_rate = -1;
  crop_x1 = crop_y1 = 0;
  crop_x2 = 320;
  crop_y2 = 240;

  auto_keyframes = 0;
  autos_follow_edits = 1;
  labels_follow_edits = 1;
  plugins_follow_edits = 1;
  cursor_on_frames = 1;
  editing_mode = 1;
  for (int i = 0; i < 3; i++) edit_handle_mode[i] = i;
  default_atransition[0] = 0;
  default_vtransition[0] = 0;
  default_transition_length = 1.0;
  time_format = 0;
  for (int i = 0; i < 4; i++) timecode_offset[i] = 0;
  nudge_format = 1;
  highlighted_track = 0;
  brender_start = 0;

  assetlist_format = 1;
  asset_columns[0] = asset_columns[1] = 100;
  folderlist_format = 1;
  current_folder[0] = 0;
  show_assets = show_titles = 1;
  safe_regions = 1;
  tool_window = 0;
  cwindow_dest = cwindow_mask = cwindow_operation = 0;
  cwindow_meter = cwindow_scrollbars = 1;
  cwindow_xscroll = cwindow_yscroll = 0;
  cwindow_zoom = 1;
  vwindow_meter = 1;
  vwindow_zoom = 1;
  vwindow_folder[0] = 0;
  vwindow_source = -1;
  meter_format = 0;
  min_meter_db = max_meter_db = -1000;
  view_follows_playback = 1;

  playback_buffer = 4096;
  playback_preload = 0;
  playback_software_position = 0;
  real_time_playback = 0;
  test_playback_edits = 1;
  video_every_frame = 1;
  video_asynchronous = 0;
  mpeg4_deblock = 1;
  decode_subtitles = 0;
  subtitle_number = 0;
  scrub_speed = 2;
  si_useduration = 0;
  si_duration = 5;
  enable_duplex = 1;
  real_time_record = 0;
  record_software_position = 1;
  record_sync_drives = 0;
  record_write_length = 131072;
  video_write_length = -1000;

  aconfig_in = new AudioInConfig;
  duplex_audio_config = new AudioOutConfig(1);
  vconfig_in = new VideoInConfig;
  recording_format = new Asset;
  playback_config = new PlaybackConfig;
  auto_conf = new AutoConf;
}

EDLSession::~EDLSession() {
  delete aconfig_in;
  delete duplex_audio_config;
  delete vconfig_in;
  delete playback_config;
  delete auto_conf;
  Garbage::delete_object(recording_format);
}

int EDLSession::load_defaults(GX_Hash *defaults) {
  char string[EDLSESSION_TEXT_SIZE];

  // Format and tracks.
  audio_tracks = defaults->get("ATRACKS", 2);
  audio_channels = defaults->get("ACHANNELS", 2);
  for (int i = 0; i < EDLSESSION_CHANNELS; i++) {
    snprintf(string, sizeof(string), "ACHANNEL_ANGLE_%d", i);
    achannel_positions[i] = defaults->get(string, default_channel_angle(i));
  }
  sample_rate = defaults->get("SAMPLERATE", (long long)48000);
  video_tracks = defaults->get("VTRACKS", 1);
  video_channels = defaults->get("VCHANNELS", 1);
  frame_rate = defaults->get("FRAMERATE", (double)30000 / 1001);
  frames_per_foot = defaults->get("FRAMES_PER_FOOT", (float)16);
  output_w = defaults->get("OUTPUTW", 720);
  output_h = defaults->get("OUTPUTH", 480);
  // The channel positions default to a row of outputs, so the width comes
  // first.
  for (int i = 0; i < EDLSESSION_CHANNELS; i++) {
    snprintf(string, sizeof(string), "VCHANNEL_X_%d", i);
    vchannel_x[i] = defaults->get(string, i * output_w);
    snprintf(string, sizeof(string), "VCHANNEL_Y_%d", i);
    vchannel_y[i] = defaults->get(string, 0);
  }
  aspect_w = defaults->get("ASPECTW", (float)4);
  aspect_h = defaults->get("ASPECTH", (float)3);
  cmodel_to_text(string, GX_RGBA8888);
  defaults->get("COLOR_MODEL", string);
  color_model = cmodel_from_text(string);
  ilacemode_to_xmltext(string, GX_ILACE_NOTINTERLACED);
  defaults->get("INTERLACE_MODE", string);
  interlace_mode = ilacemode_from_xmltext(string, GX_ILACE_NOTINTERLACED);
  interpolation_type = defaults->get("INTERPOLATION_TYPE", interpolation_type);
  interpolate_raw = defaults->get("INTERPOLATE_RAW", interpolate_raw);
  white_balance_raw = defaults->get("WHITE_BALANCE_RAW", white_balance_raw);
  actual_frame_rate = defaults->get("ACTUAL_FRAME_RATE", (float)-1);
  crop_x1 = defaults->get("CROP_X1", 0);
  crop_x2 = defaults->get("CROP_X2", 320);
  crop_y1 = defaults->get("CROP_Y1", 0);
  crop_y2 = defaults->get("CROP_Y2", 240);

  // Editing.
  auto_keyframes = defaults->get("AUTO_KEYFRAMES", 0);
  autos_follow_edits = defaults->get("AUTOS_FOLLOW_EDITS", 1);
  labels_follow_edits = defaults->get("LABELS_FOLLOW_EDITS", 1);
  plugins_follow_edits = defaults->get("PLUGINS_FOLLOW_EDITS", 1);
  cursor_on_frames = defaults->get("CURSOR_ON_FRAMES", 1);
  editing_mode = defaults->get("EDITING_MODE", 1);
  for (int i = 0; i < 3; i++) {
    snprintf(string, sizeof(string), "EDIT_HANDLE_MODE%d", i);
    edit_handle_mode[i] = defaults->get(string, i);
  }
  set_text(default_atransition, "Crossfade");
  defaults->get("DEFAULT_ATRANSITION", default_atransition);
  set_text(default_vtransition, "Dissolve");
  defaults->get("DEFAULT_VTRANSITION", default_vtransition);
  default_transition_length = defaults->get("DEFAULT_TRANSITION_LENGTH", (double)1);
  time_format = defaults->get("TIME_FORMAT", 0);
  for (int i = 0; i < 4; i++) {
    snprintf(string, sizeof(string), "TIMECODE_OFFSET_%d", i);
    timecode_offset[i] = defaults->get(string, 0);
  }
  nudge_format = defaults->get("NUDGE_FORMAT", 1);
  auto_conf->load_defaults(defaults);
  brender_start = defaults->get("BRENDER_START", brender_start);

  // Windows and folders.
  assetlist_format = defaults->get("ASSETLIST_FORMAT", 1);
  asset_columns[0] = defaults->get("ASSET_COLUMN0", 100);
  asset_columns[1] = defaults->get("ASSET_COLUMN1", 100);
  folderlist_format = defaults->get("FOLDERLIST_FORMAT", 1);
  set_text(current_folder, "Media");
  defaults->get("CURRENT_FOLDER", current_folder);
  show_assets = defaults->get("SHOW_ASSETS", 1);
  show_titles = defaults->get("SHOW_TITLES", 1);
  safe_regions = defaults->get("SAFE_REGIONS", 1);
  tool_window = defaults->get("TOOL_WINDOW", 0);
  cwindow_dest = defaults->get("CWINDOW_DEST", 0);
  cwindow_mask = defaults->get("CWINDOW_MASK", 0);
  cwindow_meter = defaults->get("CWINDOW_METER", 1);
  cwindow_operation = defaults->get("CWINDOW_OPERATION", 0);
  cwindow_scrollbars = defaults->get("CWINDOW_SCROLLBARS", 1);
  cwindow_xscroll = defaults->get("CWINDOW_XSCROLL", 0);
  cwindow_yscroll = defaults->get("CWINDOW_YSCROLL", 0);
  cwindow_zoom = defaults->get("CWINDOW_ZOOM", (float)1);
  vwindow_meter = defaults->get("VWINDOW_METER", 1);
  vwindow_zoom = defaults->get("VWINDOW_ZOOM", (float)1);
  vwindow_folder[0] = 0;
  vwindow_source = -1;
  meter_format = defaults->get("METER_FORMAT", 0);
  min_meter_db = defaults->get("MIN_METER_DB", -85);
  max_meter_db = defaults->get("MAX_METER_DB", 6);
  view_follows_playback = defaults->get("VIEW_FOLLOWS_PLAYBACK", 1);

  // Playback and recording. The monitor output goes first, so the keys it
  // shares with the playback output end with the playback values.
  duplex_audio_config->load_defaults(defaults);
  delete playback_config;
  playback_config = new PlaybackConfig;
  playback_config->load_defaults(defaults);
  playback_buffer = defaults->get("PLAYBACK_BUFFER", (long long)4096);
  playback_preload = defaults->get("PLAYBACK_PRELOAD", (long long)0);
  playback_software_position = defaults->get("PLAYBACK_SOFTWARE_POSITION", 0);
  real_time_playback = defaults->get("PLAYBACK_REALTIME", 0);
  video_every_frame = defaults->get("VIDEO_EVERY_FRAME", 1);
  video_asynchronous = defaults->get("VIDEO_ASYNCHRONOUS", 0);
  mpeg4_deblock = defaults->get("MPEG4_DEBLOCK", mpeg4_deblock);
  decode_subtitles = defaults->get("DECODE_SUBTITLES", decode_subtitles);
  subtitle_number = defaults->get("SUBTITLE_NUMBER", subtitle_number);
  scrub_speed = defaults->get("SCRUB_SPEED", (float)2);
  si_useduration = defaults->get("SI_USEDURATION", 0);
  si_duration = defaults->get("SI_DURATION", (float)5);
  enable_duplex = defaults->get("ENABLE_DUPLEX", 1);
  real_time_record = defaults->get("REALTIME_RECORD", 0);
  record_software_position = defaults->get("RECORD_SOFTWARE_POSITION", 1);
  record_sync_drives = defaults->get("RECORD_SYNC_DRIVES", 0);
  record_write_length = defaults->get("RECORD_WRITE_LENGTH", (long long)131072);
  video_write_length = defaults->get("VIDEO_WRITE_LENGTH", 30);
  recording_format->load_defaults(defaults, "RECORD_", 1, 1, 1, 1, 1);
  aconfig_in->load_defaults(defaults);
  vconfig_in->load_defaults(defaults);

  boundaries();
  return 0;
}

int EDLSession::save_defaults(GX_Hash *defaults) {
  char string[EDLSESSION_TEXT_SIZE];

  defaults->update("ATRACKS", audio_tracks);
  defaults->update("ACHANNELS", audio_channels);
  for (int i = 0; i < EDLSESSION_CHANNELS; i++) {
    snprintf(string, sizeof(string), "ACHANNEL_ANGLE_%d", i);
    defaults->update(string, achannel_positions[i]);
  }
  defaults->update("SAMPLERATE", (long long)sample_rate);
  defaults->update("VTRACKS", video_tracks);
  defaults->update("VCHANNELS", video_channels);
  defaults->update("FRAMERATE", frame_rate);
  defaults->update("FRAMES_PER_FOOT", frames_per_foot);
  defaults->update("OUTPUTW", output_w);
  defaults->update("OUTPUTH", output_h);
  for (int i = 0; i < EDLSESSION_CHANNELS; i++) {
    snprintf(string, sizeof(string), "VCHANNEL_X_%d", i);
    defaults->update(string, vchannel_x[i]);
    snprintf(string, sizeof(string), "VCHANNEL_Y_%d", i);
    defaults->update(string, vchannel_y[i]);
  }
  defaults->update("ASPECTW", aspect_w);
  defaults->update("ASPECTH", aspect_h);
  cmodel_to_text(string, color_model);
  defaults->update("COLOR_MODEL", string);
  ilacemode_to_xmltext(string, interlace_mode);
  defaults->update("INTERLACE_MODE", string);
  defaults->update("INTERPOLATION_TYPE", interpolation_type);
  defaults->update("INTERPOLATE_RAW", interpolate_raw);
  defaults->update("WHITE_BALANCE_RAW", white_balance_raw);
  defaults->update("ACTUAL_FRAME_RATE", actual_frame_rate);
  defaults->update("CROP_X1", crop_x1);
  defaults->update("CROP_X2", crop_x2);
  defaults->update("CROP_Y1", crop_y1);
  defaults->update("CROP_Y2", crop_y2);

  defaults->update("AUTO_KEYFRAMES", auto_keyframes);
  defaults->update("AUTOS_FOLLOW_EDITS", autos_follow_edits);
  defaults->update("LABELS_FOLLOW_EDITS", labels_follow_edits);
  defaults->update("PLUGINS_FOLLOW_EDITS", plugins_follow_edits);
  defaults->update("CURSOR_ON_FRAMES", cursor_on_frames);
  defaults->update("EDITING_MODE", editing_mode);
  for (int i = 0; i < 3; i++) {
    snprintf(string, sizeof(string), "EDIT_HANDLE_MODE%d", i);
    defaults->update(string, edit_handle_mode[i]);
  }
  defaults->update("DEFAULT_ATRANSITION", default_atransition);
  defaults->update("DEFAULT_VTRANSITION", default_vtransition);
  defaults->update("DEFAULT_TRANSITION_LENGTH", default_transition_length);
  defaults->update("TIME_FORMAT", time_format);
  for (int i = 0; i < 4; i++) {
    snprintf(string, sizeof(string), "TIMECODE_OFFSET_%d", i);
    defaults->update(string, timecode_offset[i]);
  }
  defaults->update("NUDGE_FORMAT", nudge_format);
  defaults->update("HIGHLIGHTED_TRACK", highlighted_track);
  auto_conf->save_defaults(defaults);
  defaults->update("BRENDER_START", brender_start);

  defaults->update("ASSETLIST_FORMAT", assetlist_format);
  defaults->update("ASSET_COLUMN0", asset_columns[0]);
  defaults->update("ASSET_COLUMN1", asset_columns[1]);
  defaults->update("FOLDERLIST_FORMAT", folderlist_format);
  defaults->update("CURRENT_FOLDER", current_folder);
  defaults->update("SHOW_ASSETS", show_assets);
  defaults->update("SHOW_TITLES", show_titles);
  defaults->update("SAFE_REGIONS", safe_regions);
  defaults->update("TOOL_WINDOW", tool_window);
  defaults->update("CWINDOW_DEST", cwindow_dest);
  defaults->update("CWINDOW_MASK", cwindow_mask);
  defaults->update("CWINDOW_METER", cwindow_meter);
  defaults->update("CWINDOW_OPERATION", cwindow_operation);
  defaults->update("CWINDOW_SCROLLBARS", cwindow_scrollbars);
  defaults->update("CWINDOW_XSCROLL", cwindow_xscroll);
  defaults->update("CWINDOW_YSCROLL", cwindow_yscroll);
  defaults->update("CWINDOW_ZOOM", cwindow_zoom);
  defaults->update("VWINDOW_METER", vwindow_meter);
  defaults->update("VWINDOW_ZOOM", vwindow_zoom);
  defaults->update("METER_FORMAT", meter_format);
  defaults->update("MIN_METER_DB", min_meter_db);
  defaults->update("MAX_METER_DB", max_meter_db);
  defaults->update("VIEW_FOLLOWS_PLAYBACK", view_follows_playback);

  duplex_audio_config->save_defaults(defaults);
  playback_config->save_defaults(defaults);
  defaults->update("PLAYBACK_BUFFER", (long long)playback_buffer);
  defaults->update("PLAYBACK_PRELOAD", (long long)playback_preload);
  defaults->update("PLAYBACK_SOFTWARE_POSITION", playback_software_position);
  defaults->update("PLAYBACK_REALTIME", real_time_playback);
  defaults->update("VIDEO_EVERY_FRAME", video_every_frame);
  defaults->update("VIDEO_ASYNCHRONOUS", video_asynchronous);
  defaults->update("MPEG4_DEBLOCK", mpeg4_deblock);
  defaults->update("DECODE_SUBTITLES", decode_subtitles);
  defaults->update("SUBTITLE_NUMBER", subtitle_number);
  defaults->update("SCRUB_SPEED", scrub_speed);
  defaults->update("SI_USEDURATION", si_useduration);
  defaults->update("SI_DURATION", si_duration);
  defaults->update("ENABLE_DUPLEX", enable_duplex);
  defaults->update("REALTIME_RECORD", real_time_record);
  defaults->update("RECORD_SOFTWARE_POSITION", record_software_position);
  defaults->update("RECORD_SYNC_DRIVES", record_sync_drives);
  defaults->update("RECORD_WRITE_LENGTH", (long long)record_write_length);
  defaults->update("VIDEO_WRITE_LENGTH", video_write_length);
  recording_format->save_defaults(defaults, "RECORD_", 1, 1, 1, 1, 1);
  aconfig_in->save_defaults(defaults);
  vconfig_in->save_defaults(defaults);
  return 0;
}

void EDLSession::boundaries() {
  Workarounds::clamp(audio_tracks, 0, 65536);
  Workarounds::clamp(audio_channels, 1, EDLSESSION_CHANNELS - 1);
  long long rate = sample_rate;
  Workarounds::clamp(rate, 1LL, 1000000LL);
  sample_rate = rate;
  Workarounds::clamp(video_tracks, 0, 65536);
  Workarounds::clamp(video_channels, 1, EDLSESSION_CHANNELS - 1);
  Workarounds::clamp(frame_rate, 1.0, 65536.0);
  Workarounds::clamp(min_meter_db, -80, -20);
  Workarounds::clamp(max_meter_db, 0, 10);
  Workarounds::clamp(frames_per_foot, 1.0f, 32.0f);
  Workarounds::clamp(output_w, 16, 65536);
  Workarounds::clamp(output_h, 16, 65536);
  Workarounds::clamp(video_write_length, 1, 1000);
  output_w &= ~1;
  output_h &= ~1;
  Workarounds::clamp(crop_x1, 0, output_w);
  Workarounds::clamp(crop_x2, 0, output_w);
  Workarounds::clamp(crop_y1, 0, output_h);
  Workarounds::clamp(crop_y2, 0, output_h);
  if (brender_start < 0) brender_start = 0;
  Workarounds::clamp(subtitle_number, 0, 31);
  frame_rate = Units::fix_framerate(frame_rate);
}

int EDLSession::save_xml(FileXML *file) {
  XMLTag &tag = file->tag;
  tag.set_title("SESSION");
  tag.set_property("ASSETLIST_FORMAT", (int32_t)assetlist_format);
  tag.set_property("ASSET_COLUMN0", (int32_t)asset_columns[0]);
  tag.set_property("ASSET_COLUMN1", (int32_t)asset_columns[1]);
  auto_conf->save_xml(file);
  tag.set_property("AUTO_KEYFRAMES", (int32_t)auto_keyframes);
  tag.set_property("AUTOS_FOLLOW_EDITS", (int32_t)autos_follow_edits);
  tag.set_property("BRENDER_START", brender_start);
  tag.set_property("CROP_X1", (int32_t)crop_x1);
  tag.set_property("CROP_Y1", (int32_t)crop_y1);
  tag.set_property("CROP_X2", (int32_t)crop_x2);
  tag.set_property("CROP_Y2", (int32_t)crop_y2);
  tag.set_property("CURRENT_FOLDER", current_folder);
  tag.set_property("CURSOR_ON_FRAMES", (int32_t)cursor_on_frames);
  tag.set_property("CWINDOW_DEST", (int32_t)cwindow_dest);
  tag.set_property("CWINDOW_MASK", (int32_t)cwindow_mask);
  tag.set_property("CWINDOW_METER", (int32_t)cwindow_meter);
  tag.set_property("CWINDOW_OPERATION", (int32_t)cwindow_operation);
  tag.set_property("CWINDOW_SCROLLBARS", (int32_t)cwindow_scrollbars);
  tag.set_property("CWINDOW_XSCROLL", (int32_t)cwindow_xscroll);
  tag.set_property("CWINDOW_YSCROLL", (int32_t)cwindow_yscroll);
  tag.set_property("CWINDOW_ZOOM", cwindow_zoom);
  tag.set_property("DEFAULT_ATRANSITION", default_atransition);
  tag.set_property("DEFAULT_VTRANSITION", default_vtransition);
  tag.set_property("DEFAULT_TRANSITION_LENGTH", default_transition_length);
  tag.set_property("EDITING_MODE", (int32_t)editing_mode);
  tag.set_property("FOLDERLIST_FORMAT", (int32_t)folderlist_format);
  tag.set_property("HIGHLIGHTED_TRACK", (int32_t)highlighted_track);
  tag.set_property("LABELS_FOLLOW_EDITS", (int32_t)labels_follow_edits);
  tag.set_property("MPEG4_DEBLOCK", (int32_t)mpeg4_deblock);
  tag.set_property("PLUGINS_FOLLOW_EDITS", (int32_t)plugins_follow_edits);
  tag.set_property("PLAYBACK_PRELOAD", playback_preload);
  tag.set_property("SAFE_REGIONS", (int32_t)safe_regions);
  tag.set_property("SHOW_ASSETS", (int32_t)show_assets);
  tag.set_property("SHOW_TITLES", (int32_t)show_titles);
  tag.set_property("TEST_PLAYBACK_EDITS", (int32_t)test_playback_edits);
  tag.set_property("TIME_FORMAT", (int32_t)time_format);
  char name[32];
  for (int i = 0; i < 4; i++) {
    snprintf(name, sizeof(name), "TIMECODE_OFFSET_%d", i);
    tag.set_property(name, (int32_t)timecode_offset[i]);
  }
  tag.set_property("NUDGE_FORMAT", (int32_t)nudge_format);
  tag.set_property("TOOL_WINDOW", (int32_t)tool_window);
  tag.set_property("VWINDOW_METER", (int32_t)vwindow_meter);
  tag.set_property("VWINDOW_FOLDER", vwindow_folder);
  tag.set_property("VWINDOW_SOURCE", (int32_t)vwindow_source);
  tag.set_property("VWINDOW_ZOOM", vwindow_zoom);
  tag.set_property("DECODE_SUBTITLES", (int32_t)decode_subtitles);
  tag.set_property("subtitle_number", (int32_t)subtitle_number);
  file->append_tag();
  tag.set_title("/SESSION");
  file->append_tag();
  file->append_newline();
  file->append_newline();
  return 0;
}

int EDLSession::load_xml(FileXML *file, int append, uint32_t load_flags) {
  if (append) return 0;
  XMLTag &tag = file->tag;
  assetlist_format = tag.get_property("ASSETLIST_FORMAT", (int32_t)assetlist_format);
  asset_columns[0] = tag.get_property("ASSET_COLUMN0", (int32_t)asset_columns[0]);
  asset_columns[1] = tag.get_property("ASSET_COLUMN1", (int32_t)asset_columns[1]);
  auto_conf->load_xml(file);
  auto_keyframes = tag.get_property("AUTO_KEYFRAMES", (int32_t)auto_keyframes);
  autos_follow_edits = tag.get_property("AUTOS_FOLLOW_EDITS", (int32_t)autos_follow_edits);
  brender_start = finite_or(tag.get_property("BRENDER_START", brender_start), brender_start);
  crop_x1 = tag.get_property("CROP_X1", (int32_t)crop_x1);
  crop_y1 = tag.get_property("CROP_Y1", (int32_t)crop_y1);
  crop_x2 = tag.get_property("CROP_X2", (int32_t)crop_x2);
  crop_y2 = tag.get_property("CROP_Y2", (int32_t)crop_y2);
  tag.get_property("CURRENT_FOLDER", current_folder);
  cursor_on_frames = tag.get_property("CURSOR_ON_FRAMES", (int32_t)cursor_on_frames);
  cwindow_dest = tag.get_property("CWINDOW_DEST", (int32_t)cwindow_dest);
  cwindow_mask = tag.get_property("CWINDOW_MASK", (int32_t)cwindow_mask);
  cwindow_meter = tag.get_property("CWINDOW_METER", (int32_t)cwindow_meter);
  cwindow_operation = tag.get_property("CWINDOW_OPERATION", (int32_t)cwindow_operation);
  cwindow_scrollbars = tag.get_property("CWINDOW_SCROLLBARS", (int32_t)cwindow_scrollbars);
  cwindow_xscroll = tag.get_property("CWINDOW_XSCROLL", (int32_t)cwindow_xscroll);
  cwindow_yscroll = tag.get_property("CWINDOW_YSCROLL", (int32_t)cwindow_yscroll);
  cwindow_zoom = finite_or(tag.get_property("CWINDOW_ZOOM", cwindow_zoom), cwindow_zoom);
  tag.get_property("DEFAULT_ATRANSITION", default_atransition);
  tag.get_property("DEFAULT_VTRANSITION", default_vtransition);
  default_transition_length = finite_or(
      tag.get_property("DEFAULT_TRANSITION_LENGTH", default_transition_length),
      default_transition_length);
  editing_mode = tag.get_property("EDITING_MODE", (int32_t)editing_mode);
  folderlist_format = tag.get_property("FOLDERLIST_FORMAT", (int32_t)folderlist_format);
  highlighted_track = tag.get_property("HIGHLIGHTED_TRACK", (int32_t)0);
  labels_follow_edits = tag.get_property("LABELS_FOLLOW_EDITS", (int32_t)labels_follow_edits);
  mpeg4_deblock = tag.get_property("MPEG4_DEBLOCK", (int32_t)mpeg4_deblock);
  plugins_follow_edits =
      tag.get_property("PLUGINS_FOLLOW_EDITS", (int32_t)plugins_follow_edits);
  playback_preload = tag.get_property("PLAYBACK_PRELOAD", playback_preload);
  safe_regions = tag.get_property("SAFE_REGIONS", (int32_t)safe_regions);
  show_assets = tag.get_property("SHOW_ASSETS", (int32_t)1);
  show_titles = tag.get_property("SHOW_TITLES", (int32_t)1);
  time_format = tag.get_property("TIME_FORMAT", (int32_t)time_format);
  char name[32];
  for (int i = 0; i < 4; i++) {
    snprintf(name, sizeof(name), "TIMECODE_OFFSET_%d", i);
    timecode_offset[i] = tag.get_property(name, (int32_t)timecode_offset[i]);
  }
  nudge_format = tag.get_property("NUDGE_FORMAT", (int32_t)nudge_format);
  tool_window = tag.get_property("TOOL_WINDOW", (int32_t)tool_window);
  vwindow_meter = tag.get_property("VWINDOW_METER", (int32_t)vwindow_meter);
  tag.get_property("VWINDOW_FOLDER", vwindow_folder);
  vwindow_source = tag.get_property("VWINDOW_SOURCE", (int32_t)vwindow_source);
  vwindow_zoom = finite_or(tag.get_property("VWINDOW_ZOOM", vwindow_zoom), vwindow_zoom);
  decode_subtitles = tag.get_property("DECODE_SUBTITLES", (int32_t)decode_subtitles);
  subtitle_number = tag.get_property("subtitle_number", (int32_t)subtitle_number);
  boundaries();
  return 0;
}

int EDLSession::save_video_config(FileXML *file) {
  XMLTag &tag = file->tag;
  char string[EDLSESSION_TEXT_SIZE];
  tag.set_title("VIDEO");
  tag.set_property("INTERPOLATION_TYPE", (int32_t)interpolation_type);
  tag.set_property("INTERPOLATE_RAW", (int32_t)interpolate_raw);
  tag.set_property("WHITE_BALANCE_RAW", (int32_t)white_balance_raw);
  cmodel_to_text(string, color_model);
  tag.set_property("COLORMODEL", string);
  ilacemode_to_xmltext(string, interlace_mode);
  tag.set_property("INTERLACE_MODE", string);
  tag.set_property("CHANNELS", (int32_t)video_channels);
  int channels = channel_count(video_channels);
  for (int i = 0; i < channels; i++) {
    snprintf(string, sizeof(string), "VCHANNEL_X_%d", i);
    tag.set_property(string, (int32_t)vchannel_x[i]);
    snprintf(string, sizeof(string), "VCHANNEL_Y_%d", i);
    tag.set_property(string, (int32_t)vchannel_y[i]);
  }
  tag.set_property("FRAMERATE", frame_rate);
  tag.set_property("FRAMES_PER_FOOT", frames_per_foot);
  tag.set_property("OUTPUTW", (int32_t)output_w);
  tag.set_property("OUTPUTH", (int32_t)output_h);
  tag.set_property("ASPECTW", aspect_w);
  tag.set_property("ASPECTH", aspect_h);
  file->append_tag();
  tag.set_title("/VIDEO");
  file->append_tag();
  file->append_newline();
  file->append_newline();
  return 0;
}

int EDLSession::load_video_config(FileXML *file, int append, uint32_t load_flags) {
  if (append) return 0;
  XMLTag &tag = file->tag;
  char string[EDLSESSION_TEXT_SIZE];
  interpolation_type = tag.get_property("INTERPOLATION_TYPE", (int32_t)interpolation_type);
  interpolate_raw = tag.get_property("INTERPOLATE_RAW", (int32_t)interpolate_raw);
  white_balance_raw = tag.get_property("WHITE_BALANCE_RAW", (int32_t)white_balance_raw);
  cmodel_to_text(string, color_model);
  color_model = cmodel_from_text(tag.get_property("COLORMODEL", string));
  interlace_mode = ilacemode_from_xmltext(tag.get_property("INTERLACE_MODE"),
                                          GX_ILACE_NOTINTERLACED);
  video_channels = channel_count(tag.get_property("CHANNELS", (int64_t)video_channels));
  // Channels without a position sit side by side at the width held before
  // this element.
  for (int i = 0; i < video_channels; i++) {
    snprintf(string, sizeof(string), "VCHANNEL_X_%d", i);
    vchannel_x[i] = tag.get_property(string, (int32_t)(i * output_w));
    snprintf(string, sizeof(string), "VCHANNEL_Y_%d", i);
    vchannel_y[i] = tag.get_property(string, (int32_t)0);
  }
  frame_rate = finite_or(tag.get_property("FRAMERATE", frame_rate), frame_rate);
  frames_per_foot =
      finite_or(tag.get_property("FRAMES_PER_FOOT", frames_per_foot), frames_per_foot);
  output_w = tag.get_property("OUTPUTW", (int32_t)output_w);
  output_h = tag.get_property("OUTPUTH", (int32_t)output_h);
  aspect_w = finite_or(tag.get_property("ASPECTW", aspect_w), aspect_w);
  aspect_h = finite_or(tag.get_property("ASPECTH", aspect_h), aspect_h);
  return 0;
}

int EDLSession::save_audio_config(FileXML *file) {
  XMLTag &tag = file->tag;
  tag.set_title("AUDIO");
  tag.set_property("SAMPLERATE", (int64_t)sample_rate);
  tag.set_property("CHANNELS", (int64_t)audio_channels);
  int channels = channel_count(audio_channels);
  char name[32];
  for (int i = 0; i < channels; i++) {
    snprintf(name, sizeof(name), "ACHANNEL_ANGLE_%d", i);
    tag.set_property(name, (int32_t)achannel_positions[i]);
  }
  file->append_tag();
  tag.set_title("/AUDIO");
  file->append_tag();
  file->append_newline();
  file->append_newline();
  return 0;
}

int EDLSession::load_audio_config(FileXML *file, int append, uint32_t load_flags) {
  if (append) return 0;
  XMLTag &tag = file->tag;
  // The count is limited before it drives the loop over the angles.
  audio_channels = channel_count(tag.get_property("CHANNELS", (int64_t)audio_channels));
  char name[32];
  for (int i = 0; i < audio_channels; i++) {
    snprintf(name, sizeof(name), "ACHANNEL_ANGLE_%d", i);
    achannel_positions[i] = tag.get_property(name, (int32_t)achannel_positions[i]);
  }
  sample_rate = tag.get_property("SAMPLERATE", (int64_t)sample_rate);
  return 0;
}

int EDLSession::copy(EDLSession *session) {
  if (session == this) return 0;
  audio_tracks = session->audio_tracks;
  audio_channels = session->audio_channels;
  memcpy(achannel_positions, session->achannel_positions, sizeof(achannel_positions));
  sample_rate = session->sample_rate;
  video_tracks = session->video_tracks;
  video_channels = session->video_channels;
  memcpy(vchannel_x, session->vchannel_x, sizeof(vchannel_x));
  memcpy(vchannel_y, session->vchannel_y, sizeof(vchannel_y));
  frame_rate = session->frame_rate;
  frames_per_foot = session->frames_per_foot;
  output_w = session->output_w;
  output_h = session->output_h;
  aspect_w = session->aspect_w;
  aspect_h = session->aspect_h;
  color_model = session->color_model;
  interlace_mode = session->interlace_mode;
  interpolation_type = session->interpolation_type;
  interpolate_raw = session->interpolate_raw;
  white_balance_raw = session->white_balance_raw;
  actual_frame_rate = session->actual_frame_rate;
  crop_x1 = session->crop_x1;
  crop_x2 = session->crop_x2;
  crop_y1 = session->crop_y1;
  crop_y2 = session->crop_y2;

  auto_keyframes = session->auto_keyframes;
  autos_follow_edits = session->autos_follow_edits;
  labels_follow_edits = session->labels_follow_edits;
  plugins_follow_edits = session->plugins_follow_edits;
  cursor_on_frames = session->cursor_on_frames;
  editing_mode = session->editing_mode;
  memcpy(edit_handle_mode, session->edit_handle_mode, sizeof(edit_handle_mode));
  set_text(default_atransition, session->default_atransition);
  set_text(default_vtransition, session->default_vtransition);
  default_transition_length = session->default_transition_length;
  time_format = session->time_format;
  memcpy(timecode_offset, session->timecode_offset, sizeof(timecode_offset));
  nudge_format = session->nudge_format;
  highlighted_track = session->highlighted_track;
  auto_conf->copy_from(session->auto_conf);
  brender_start = session->brender_start;

  assetlist_format = session->assetlist_format;
  memcpy(asset_columns, session->asset_columns, sizeof(asset_columns));
  folderlist_format = session->folderlist_format;
  set_text(current_folder, session->current_folder);
  show_assets = session->show_assets;
  show_titles = session->show_titles;
  safe_regions = session->safe_regions;
  tool_window = session->tool_window;
  cwindow_dest = session->cwindow_dest;
  cwindow_mask = session->cwindow_mask;
  cwindow_meter = session->cwindow_meter;
  cwindow_operation = session->cwindow_operation;
  cwindow_scrollbars = session->cwindow_scrollbars;
  cwindow_xscroll = session->cwindow_xscroll;
  cwindow_yscroll = session->cwindow_yscroll;
  cwindow_zoom = session->cwindow_zoom;
  vwindow_meter = session->vwindow_meter;
  vwindow_zoom = session->vwindow_zoom;
  set_text(vwindow_folder, session->vwindow_folder);
  vwindow_source = session->vwindow_source;
  meter_format = session->meter_format;
  min_meter_db = session->min_meter_db;
  max_meter_db = session->max_meter_db;
  view_follows_playback = session->view_follows_playback;

  delete playback_config;
  playback_config = new PlaybackConfig;
  playback_config->copy_from(session->playback_config);
  playback_buffer = session->playback_buffer;
  playback_preload = session->playback_preload;
  playback_software_position = session->playback_software_position;
  real_time_playback = session->real_time_playback;
  test_playback_edits = session->test_playback_edits;
  video_every_frame = session->video_every_frame;
  video_asynchronous = session->video_asynchronous;
  mpeg4_deblock = session->mpeg4_deblock;
  decode_subtitles = session->decode_subtitles;
  subtitle_number = session->subtitle_number;
  scrub_speed = session->scrub_speed;
  si_useduration = session->si_useduration;
  si_duration = session->si_duration;
  enable_duplex = session->enable_duplex;
  real_time_record = session->real_time_record;
  record_software_position = session->record_software_position;
  record_sync_drives = session->record_sync_drives;
  record_write_length = session->record_write_length;
  video_write_length = session->video_write_length;
  recording_format->copy_from(session->recording_format, 0);
  aconfig_in->copy_from(session->aconfig_in);
  *vconfig_in = *session->vconfig_in;
  duplex_audio_config->copy_from(session->duplex_audio_config);
  return 0;
}

void EDLSession::equivalent_output(EDLSession *session, double *result) {
  if (session->output_w != output_w || session->output_h != output_h ||
      session->frame_rate != frame_rate || session->color_model != color_model ||
      session->interpolation_type != interpolation_type ||
      session->interpolate_raw != interpolate_raw ||
      session->white_balance_raw != white_balance_raw ||
      session->mpeg4_deblock != mpeg4_deblock ||
      session->decode_subtitles != decode_subtitles ||
      session->subtitle_number != subtitle_number)
    *result = 0;
  if (session->brender_start != brender_start && (*result < 0 || *result > brender_start))
    *result = brender_start;
}

int EDLSession::need_rerender(EDLSession *ptr) {
  return playback_preload != ptr->playback_preload ||
         interpolation_type != ptr->interpolation_type ||
         video_every_frame != ptr->video_every_frame ||
         video_asynchronous != ptr->video_asynchronous ||
         real_time_playback != ptr->real_time_playback ||
         playback_software_position != ptr->playback_software_position ||
         test_playback_edits != ptr->test_playback_edits ||
         playback_buffer != ptr->playback_buffer ||
         decode_subtitles != ptr->decode_subtitles ||
         subtitle_number != ptr->subtitle_number ||
         interpolate_raw != ptr->interpolate_raw ||
         white_balance_raw != ptr->white_balance_raw;
}

int64_t EDLSession::get_frame_offset() {
  return (int64_t)((timecode_offset[3] * 3600 + timecode_offset[2] * 60 + timecode_offset[1]) *
                       frame_rate +
                   timecode_offset[0]);
}

char *EDLSession::get_cwindow_display() {
  char *display = playback_config->video_config->x11_out_device;
  return display[0] ? display : nullptr;
}

void EDLSession::dump() {
  printf("EDLSession::dump\n");
  printf("    audio_tracks=%d audio_channels=%d sample_rate=%lld video_tracks=%d "
         "frame_rate=%f output_w=%d output_h=%d aspect_w=%f aspect_h=%f decode subtitles=%d "
         "subtitle_number=%d\n",
         audio_tracks, audio_channels, (long long)sample_rate, video_tracks, frame_rate,
         output_w, output_h, aspect_w, aspect_h, decode_subtitles, subtitle_number);
}
