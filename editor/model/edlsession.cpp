/*
 * Sets up a project's settings, moves them between memory, the defaults hash and project XML, and
 * compares two sets of them. Loading, saving and copying go through walk, which applies
 * edlsession_fields to a visitor, so one field list serves all directions. The constructor leaves
 * several fields at impossible negative values, and boundaries later brings these into range;
 * load_defaults and load_xml both finish with it. The two comparison methods and boundaries name
 * their fields by hand, so a new field that matters to them must be added there as well.
 */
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
#include "editor/model/edlsessionfields.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"

int EDLSession::current_id = 0;

// The -10 and -1000 values are placeholders outside the legal ranges, not usable settings. Until
// real values are loaded, boundaries turns them into the lower limits: audio_tracks -10 becomes 0,
// audio_channels -10 becomes 1 and output_w -1000 becomes 16. Code that uses a fresh session must
// load or clamp it first.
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
  // Each handle starts with its own index as its mode: 0, 1, 2.
  for (int i = 0; i < 3; i++) edit_handle_mode[i] = i;
  // Writing the first byte is enough for an empty C string; the rest of the buffer stays unset, so
  // read these as strings and not as whole arrays.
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

  // The session owns these six objects and the destructor releases them. The edl pointer is only
  // borrowed.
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
  // The asset is released through Garbage, unlike the plain configuration objects above, which are
  // deleted directly.
  Garbage::delete_object(recording_format);
}

// The visitor type V decides what happens to each field: read, write or copy. The session is
// passed as a pointer so that the static helpers below can use it too.
template <class V>
static void walk(EDLSession *s, V &v) {
  edlsession_fields(s, v);
}

int EDLSession::load_defaults(GX_Hash *defaults) {
  FieldLoader loader(defaults);
  walk(this, loader);
  // The viewer's source is the project's own; a new one starts without.
  vwindow_folder[0] = 0;
  vwindow_source = -1;
  // Comes last so that whatever the defaults file held is within range before anyone uses it.
  boundaries();
  return 0;
}

int EDLSession::save_defaults(GX_Hash *defaults) {
  FieldSaver saver(defaults);
  walk(this, saver);
  return 0;
}

// Order matters here: the output size must be final before the crop edges are limited to it, and
// the frame rate is clamped before fix_framerate sees it.
void EDLSession::boundaries() {
  Workarounds::clamp(audio_tracks, 0, 65536);
  // The limit is 15, one less than the per-channel array size, so even the channel count itself is
  // a valid index into those arrays.
  Workarounds::clamp(audio_channels, 1, EDLSESSION_CHANNELS - 1);
  // Goes through a long long because int64_t may be plain long on some platforms, and the variable
  // then has the same type as the limits.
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
  // Clearing the lowest bit makes the size even, so 721 becomes 720. Both limits, 16 and 65536,
  // are even, so the result stays in range.
  output_w &= ~1;
  output_h &= ~1;
  // Uses the rounded size: with an output_w of 721 made 720, a crop_x2 of 721 also ends at 720.
  Workarounds::clamp(crop_x1, 0, output_w);
  Workarounds::clamp(crop_x2, 0, output_w);
  Workarounds::clamp(crop_y1, 0, output_h);
  Workarounds::clamp(crop_y2, 0, output_h);
  if (brender_start < 0) brender_start = 0;
  Workarounds::clamp(subtitle_number, 0, 31);
  frame_rate = Units::fix_framerate(frame_rate);
}

// Writes ELEMENT's attributes as the tag TITLE with its end tag.
static void save_element(EDLSession *s, FileXML *file, int element, const char *title,
                         const char *end_title) {
  file->tag.set_title(title);
  {
    // The inner scope destroys the saver before append_tag, so anything its destructor still does
    // to the tag happens before the tag is written out.
    FieldXmlSaver saver(file, element, EDLSESSION_CHANNELS);
    walk(s, saver);
  }
  file->append_tag();
  file->tag.set_title(end_title);
  file->append_tag();
  file->append_newline();
  file->append_newline();
}

static void load_element(EDLSession *s, FileXML *file, int element) {
  FieldXmlLoader loader(file, element, EDLSESSION_CHANNELS);
  walk(s, loader);
}

int EDLSession::save_xml(FileXML *file) {
  save_element(this, file, SESSION_ELEMENT, "SESSION", "/SESSION");
  return 0;
}

int EDLSession::load_xml(FileXML *file, int append, uint32_t load_flags) {
  // Leaves before any field is touched, so appending a project keeps the settings already in
  // place.
  if (append) return 0;
  load_element(this, file, SESSION_ELEMENT);
  boundaries();
  return 0;
}

int EDLSession::save_video_config(FileXML *file) {
  save_element(this, file, SESSION_VIDEO_ELEMENT, "VIDEO", "/VIDEO");
  return 0;
}

// Does not clamp what it reads; the ranges are certain again only after the next boundaries call.
// load_audio_config works the same way.
int EDLSession::load_video_config(FileXML *file, int append, uint32_t load_flags) {
  if (append) return 0;
  load_element(this, file, SESSION_VIDEO_ELEMENT);
  return 0;
}

int EDLSession::save_audio_config(FileXML *file) {
  save_element(this, file, SESSION_AUDIO_ELEMENT, "AUDIO", "/AUDIO");
  return 0;
}

int EDLSession::load_audio_config(FileXML *file, int append, uint32_t load_flags) {
  if (append) return 0;
  load_element(this, file, SESSION_AUDIO_ELEMENT);
  return 0;
}

int EDLSession::copy(EDLSession *session) {
  // The generic lambda wraps walk because a function template cannot be passed as an argument by
  // itself; with auto parameters copy_fields can call it with whatever visitor types it needs.
  copy_fields(this, session, [](auto *s, auto &v) { walk(s, v); });
  return 0;
}

// A negative *result means that no difference has been found yet. A change in a setting listed
// first affects the output from the very start, hence 0.
void EDLSession::equivalent_output(EDLSession *session, double *result) {
  if (session->output_w != output_w || session->output_h != output_h ||
      session->frame_rate != frame_rate || session->color_model != color_model ||
      session->interpolation_type != interpolation_type ||
      session->interpolate_raw != interpolate_raw ||
      session->white_balance_raw != white_balance_raw || session->mpeg4_deblock != mpeg4_deblock ||
      session->decode_subtitles != decode_subtitles || session->subtitle_number != subtitle_number)
    *result = 0;
  // Lowers the result to this session's start only if none is set or the present one is later.
  // With brender_start 12, a result of -1 or 20 becomes 12, while 5 stays 5. A 0 set above also
  // stays, as boundaries keeps the start from being negative.
  if (session->brender_start != brender_start && (*result < 0 || *result > brender_start))
    *result = brender_start;
}

// Returns 1 as soon as one of the listed playback or decoding settings differs, else 0. Output
// size and frame rate are not compared here; equivalent_output covers those.
int EDLSession::need_rerender(EDLSession *ptr) {
  return playback_preload != ptr->playback_preload ||
         interpolation_type != ptr->interpolation_type ||
         video_every_frame != ptr->video_every_frame ||
         video_asynchronous != ptr->video_asynchronous ||
         real_time_playback != ptr->real_time_playback ||
         playback_software_position != ptr->playback_software_position ||
         test_playback_edits != ptr->test_playback_edits ||
         playback_buffer != ptr->playback_buffer || decode_subtitles != ptr->decode_subtitles ||
         subtitle_number != ptr->subtitle_number || interpolate_raw != ptr->interpolate_raw ||
         white_balance_raw != ptr->white_balance_raw;
}

// The offset is stored as frames, seconds, minutes, hours from index 0 up. For {10, 5, 1, 0} at 25
// frames per second this gives 65 * 25 + 10 = 1635. With a fractional rate the cast drops the
// remainder: at 29.97 the sum 1958.05 becomes 1958.
int64_t EDLSession::get_frame_offset() {
  return (int64_t)((timecode_offset[3] * 3600 + timecode_offset[2] * 60 + timecode_offset[1]) *
                       frame_rate +
                   timecode_offset[0]);
}

// The returned pointer refers to the text inside playback_config, so the caller must not free it
// or keep it beyond the session's life.
char *EDLSession::get_cwindow_display() {
  char *display = playback_config->video_config->x11_out_device;
  return display[0] ? display : nullptr;
}

void EDLSession::dump() {
  printf("EDLSession::dump\n");
  // sample_rate is cast because %lld needs a long long, which int64_t is not on every platform.
  printf(
      "    audio_tracks=%d audio_channels=%d sample_rate=%lld video_tracks=%d "
      "frame_rate=%f output_w=%d output_h=%d aspect_w=%f aspect_h=%f decode subtitles=%d "
      "subtitle_number=%d\n",
      audio_tracks, audio_channels, (long long)sample_rate, video_tracks, frame_rate, output_w,
      output_h, aspect_w, aspect_h, decode_subtitles, subtitle_number);
}
