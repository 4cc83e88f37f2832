// The fields of a project's session, in the order of the defaults file.
// The project keeps most of them as attributes of its SESSION, VIDEO and
// AUDIO elements; the slot numbers give their order there.
#ifndef EDITOR_MODEL_EDLSESSIONFIELDS_H
#define EDITOR_MODEL_EDLSESSIONFIELDS_H

#include "base/units.h"
#include "colormodels/colormodels.h"
#include "colormodels/interlacemodes.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videoinconfig.h"
#include "editor/model/asset.h"
#include "editor/model/autoconf.h"
#include "editor/model/edlsession.h"
#include "editor/model/settingsfields.h"

// Lists the fields of an EDLSession once, as calls on a visitor, so that whatever walks the
// session meets the same keys, defaults and project positions. edlsession_fields hands the visitor
// a description, the member itself and often a default; nested configurations go to it whole as
// parts. Two orders live side by side: the calls run in the order of the defaults file, while the
// numbers given to xml() place a field within one of these three elements. The small functions
// ahead of the walk compute defaults or bring loaded values into range. Some defaults read the
// session itself, so a call can depend on what the members hold when it is reached.
enum { SESSION_ELEMENT, SESSION_VIDEO_ELEMENT, SESSION_AUDIO_ELEMENT };

namespace edlsession_detail {

// The frame rate read from a project is brought into its range at once,
// and a transition length beyond any project's length keeps the current
// one: rates and lengths are turned into unit counts before the loaded
// project is clamped.
inline double loaded_frame_rate(double value, double current) {
  // Finiteness is dealt with before the clamp, because NaN compares false with both limits and
  // could slip between them. The clamp works on value in place: 0 becomes 1.0 and 100000 becomes
  // 65536.0.
  value = field_finite(value, current);
  Workarounds::clamp(value, 1.0, 65536.0);
  return value;
}
inline double loaded_transition_length(double value, double current) {
  // An unusable length is replaced, not clamped: 2e9, NaN or an infinity gives back current, while
  // exactly 1e9 is accepted. The sign is not tested, so -5 passes through unchanged.
  return isfinite(value) && fabs(value) <= 1e9 ? value : current;
}

// The speaker angles of a new project: left, right, then around the circle.
inline int default_channel_angle(int channel) {
  // Channels 0, 1 and 3 break the rule of 30 degrees per channel. Channel 2 gets 60 and channel 3
  // gets 300, its mirror image across the line from left to right; channel 4 is back on the rule
  // with 120.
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

// FieldCode wants a reader that takes a second int, which cmodel_from_text has no use for here, so
// this wrapper drops it. ilacemode_from_xmltext fits the table as it is.
inline int color_model_from_text(const char *text, int) { return cmodel_from_text(text); }
// Each pair puts the writer first and the reader second; the two must agree on the names, or a
// saved value would not read back as itself.
const FieldCode color_model_code = {cmodel_to_text, color_model_from_text};
const FieldCode interlace_code = {ilacemode_to_xmltext, ilacemode_from_xmltext};

}  // namespace edlsession_detail

// Where channel I of a picture OUTPUT_W wide sits when the channels stand
// side by side; a width from a project file can be anything.
inline int side_by_side(int i, int output_w) {
  // The cast comes before the multiplication, so the product is formed in 64 bits; in int, channel
  // 2 at width 2000000000 would overflow, which is undefined. Here it gives 4000000000 and is cut
  // to INT32_MAX. Channel 2 at width 720 gives 1440, and channel 0 is at 0 whatever the width.
  int64_t x = (int64_t)i * output_w;
  return x > INT32_MAX ? INT32_MAX : x < INT32_MIN ? INT32_MIN : (int)x;
}

// V needs item(), coded() and part(). Moving a call changes the order of the defaults file, but
// not the slot a field has in the project. A new project field needs a slot of its own in its
// element; only numbered series share one.
template <class V>
void edlsession_fields(EDLSession *s, V &v) {
  using namespace edlsession_detail;
  const int S = SESSION_ELEMENT, VIDEO = SESSION_VIDEO_ELEMENT, AUDIO = SESSION_AUDIO_ELEMENT;

  // Format and tracks.
  v.item(SettingsField("ATRACKS"), s->audio_tracks, 2);
  // The project calls this CHANNELS, as it does the video count further down. The two do not
  // clash, since one belongs to the AUDIO element and the other to VIDEO.
  v.item(SettingsField("ACHANNELS").xml(AUDIO, 1, "CHANNELS").count(), s->audio_channels, 2);
  // The numbered keys are made once, not on every walk.
  static const SettingsKeys angle_keys("ACHANNEL_ANGLE_%d", EDLSESSION_CHANNELS);
  // Being static inside a template, these tables exist once for each visitor type and are built on
  // the first walk with that type.
  static const SettingsKeys x_keys("VCHANNEL_X_%d", EDLSESSION_CHANNELS);
  static const SettingsKeys y_keys("VCHANNEL_Y_%d", EDLSESSION_CHANNELS);
  static const SettingsKeys handle_keys("EDIT_HANDLE_MODE%d", 3);
  static const SettingsKeys timecode_keys("TIMECODE_OFFSET_%d", 4);
  static const SettingsKeys column_keys("ASSET_COLUMN%d", 2);
  for (int i = 0; i < EDLSESSION_CHANNELS; i++) {
    // All angles share slot 2, so the channel index is what tells them apart.
    v.item(SettingsField(angle_keys[i]).xml(AUDIO, 2).channel(i), s->achannel_positions[i],
           default_channel_angle(i));
  }
  v.item(SettingsField("SAMPLERATE").xml(AUDIO, 0), s->sample_rate, 48000);
  v.item(SettingsField("VTRACKS"), s->video_tracks, 1);
  v.item(SettingsField("VCHANNELS").xml(VIDEO, 5, "CHANNELS").count(), s->video_channels, 1);
  // The default is about 29.97. The literal 30000.0 keeps the division in floating point; whole
  // numbers would give 29.
  v.item(SettingsField("FRAMERATE").xml(VIDEO, 7).loaded(loaded_frame_rate), s->frame_rate,
         30000.0 / 1001);
  v.item(SettingsField("FRAMES_PER_FOOT").xml(VIDEO, 8).loaded(field_finite), s->frames_per_foot,
         16);
  v.item(SettingsField("OUTPUTW").xml(VIDEO, 9), s->output_w, 720);
  v.item(SettingsField("OUTPUTH").xml(VIDEO, 10), s->output_h, 480);
  // Channels without a position sit side by side at the width held before.
  for (int i = 0; i < EDLSESSION_CHANNELS; i++) {
    // The default is worked out on every walk from output_w as it stands at this call: 0, 720,
    // 1440 and so on at a width of 720.
    v.item(SettingsField(x_keys[i]).xml(VIDEO, 6).channel(i).reset(), s->vchannel_x[i],
           side_by_side(i, s->output_w));
    // X and Y share slot 6 and are visited in pairs, channel by channel. An XMLTag refuses
    // properties beyond XMLTAG_MAX_PROPERTIES, so raising EDLSESSION_CHANNELS can add two to VIDEO
    // for each new channel.
    v.item(SettingsField(y_keys[i]).xml(VIDEO, 6).channel(i).reset(), s->vchannel_y[i], 0);
  }
  v.item(SettingsField("ASPECTW").xml(VIDEO, 11).loaded(field_finite), s->aspect_w, 4);
  v.item(SettingsField("ASPECTH").xml(VIDEO, 12).loaded(field_finite), s->aspect_h, 3);
  // coded() carries the model through color_model_code, as a name in text instead of the number
  // behind the enum.
  v.coded(SettingsField("COLOR_MODEL").xml(VIDEO, 3, "COLORMODEL"), s->color_model, GX_RGBA8888,
          color_model_code);
  v.coded(SettingsField("INTERLACE_MODE").xml(VIDEO, 4).reset(), s->interlace_mode,
          GX_ILACE_NOTINTERLACED, interlace_code);
  // This field and the next two pass no default, so the walk itself supplies no starting value for
  // them.
  v.item(SettingsField("INTERPOLATION_TYPE").xml(VIDEO, 0), s->interpolation_type);
  v.item(SettingsField("INTERPOLATE_RAW").xml(VIDEO, 1), s->interpolate_raw);
  v.item(SettingsField("WHITE_BALANCE_RAW").xml(VIDEO, 2), s->white_balance_raw);
  v.item(SettingsField("ACTUAL_FRAME_RATE"), s->actual_frame_rate, -1);
  v.item(SettingsField("CROP_X1").xml(S, 6), s->crop_x1, 0);
  // The slots interleave the corners: the project has X1, Y1, X2, Y2 (6 to 9), while the walk goes
  // X1, X2, Y1, Y2.
  v.item(SettingsField("CROP_X2").xml(S, 8), s->crop_x2, 320);
  v.item(SettingsField("CROP_Y1").xml(S, 7), s->crop_y1, 0);
  v.item(SettingsField("CROP_Y2").xml(S, 9), s->crop_y2, 240);

  // Editing.
  v.item(SettingsField("AUTO_KEYFRAMES").xml(S, 3), s->auto_keyframes, 0);
  v.item(SettingsField("AUTOS_FOLLOW_EDITS").xml(S, 4), s->autos_follow_edits, 1);
  v.item(SettingsField("LABELS_FOLLOW_EDITS").xml(S, 26), s->labels_follow_edits, 1);
  v.item(SettingsField("PLUGINS_FOLLOW_EDITS").xml(S, 28), s->plugins_follow_edits, 1);
  v.item(SettingsField("CURSOR_ON_FRAMES").xml(S, 11), s->cursor_on_frames, 1);
  v.item(SettingsField("EDITING_MODE").xml(S, 23), s->editing_mode, 1);
  // The default is the index itself, so the three handles start with modes 0, 1 and 2.
  for (int i = 0; i < 3; i++) v.item(SettingsField(handle_keys[i]), s->edit_handle_mode[i], i);
  v.item(SettingsField("DEFAULT_ATRANSITION").xml(S, 20), s->default_atransition, "Crossfade");
  v.item(SettingsField("DEFAULT_VTRANSITION").xml(S, 21), s->default_vtransition, "Dissolve");
  v.item(SettingsField("DEFAULT_TRANSITION_LENGTH").xml(S, 22).loaded(loaded_transition_length),
         s->default_transition_length, 1);
  v.item(SettingsField("TIME_FORMAT").xml(S, 34), s->time_format, 0);
  // The four offsets share slot 35; the number in the key separates them and the loop gives their
  // order.
  for (int i = 0; i < 4; i++)
    v.item(SettingsField(timecode_keys[i]).xml(S, 35), s->timecode_offset[i], 0);
  v.item(SettingsField("NUDGE_FORMAT").xml(S, 36), s->nudge_format, 1);
  v.item(SettingsField("HIGHLIGHTED_TRACK").unread().xml(S, 25).reset(), s->highlighted_track, 0);
  // auto_conf is handed over whole, and slot 2 sets its place in SESSION between the asset columns
  // and AUTO_KEYFRAMES.
  v.part(SettingsField::part().xml(S, 2), s->auto_conf);
  v.item(SettingsField("BRENDER_START").xml(S, 5).loaded(field_finite), s->brender_start);

  // Windows and folders.
  v.item(SettingsField("ASSETLIST_FORMAT").xml(S, 0), s->assetlist_format, 1);
  for (int i = 0; i < 2; i++)
    v.item(SettingsField(column_keys[i]).xml(S, 1), s->asset_columns[i], 100);
  v.item(SettingsField("FOLDERLIST_FORMAT").xml(S, 24), s->folderlist_format, 1);
  v.item(SettingsField("CURRENT_FOLDER").xml(S, 10), s->current_folder, "Media");
  v.item(SettingsField("SHOW_ASSETS").xml(S, 31).reset(), s->show_assets, 1);
  v.item(SettingsField("SHOW_TITLES").xml(S, 32).reset(), s->show_titles, 1);
  v.item(SettingsField("SAFE_REGIONS").xml(S, 30), s->safe_regions, 1);
  v.item(SettingsField("TOOL_WINDOW").xml(S, 37), s->tool_window, 0);
  v.item(SettingsField("CWINDOW_DEST").xml(S, 12), s->cwindow_dest, 0);
  v.item(SettingsField("CWINDOW_MASK").xml(S, 13), s->cwindow_mask, 0);
  v.item(SettingsField("CWINDOW_METER").xml(S, 14), s->cwindow_meter, 1);
  v.item(SettingsField("CWINDOW_OPERATION").xml(S, 15), s->cwindow_operation, 0);
  v.item(SettingsField("CWINDOW_SCROLLBARS").xml(S, 16), s->cwindow_scrollbars, 1);
  v.item(SettingsField("CWINDOW_XSCROLL").xml(S, 17), s->cwindow_xscroll, 0);
  v.item(SettingsField("CWINDOW_YSCROLL").xml(S, 18), s->cwindow_yscroll, 0);
  v.item(SettingsField("CWINDOW_ZOOM").xml(S, 19).loaded(field_finite), s->cwindow_zoom, 1);
  v.item(SettingsField("VWINDOW_METER").xml(S, 38), s->vwindow_meter, 1);
  v.item(SettingsField("VWINDOW_ZOOM").xml(S, 41).loaded(field_finite), s->vwindow_zoom, 1);
  // The viewer's source belongs to the project; a new one starts empty.
  v.item(SettingsField::in(S, 39, "VWINDOW_FOLDER"), s->vwindow_folder);
  v.item(SettingsField::in(S, 40, "VWINDOW_SOURCE"), s->vwindow_source);
  v.item(SettingsField("METER_FORMAT"), s->meter_format, 0);
  v.item(SettingsField("MIN_METER_DB"), s->min_meter_db, -85);
  v.item(SettingsField("MAX_METER_DB"), s->max_meter_db, 6);
  v.item(SettingsField("VIEW_FOLLOWS_PLAYBACK"), s->view_follows_playback, 1);

  // Playback and recording. The monitor output goes first, so the keys it
  // shares with the playback output end with the playback values.
  v.part(SettingsField::part(), s->duplex_audio_config);
  v.part(SettingsField::part().fresh(), s->playback_config);
  v.item(SettingsField("PLAYBACK_BUFFER"), s->playback_buffer, 4096);
  v.item(SettingsField("PLAYBACK_PRELOAD").xml(S, 29), s->playback_preload, 0);
  v.item(SettingsField("PLAYBACK_SOFTWARE_POSITION"), s->playback_software_position, 0);
  v.item(SettingsField("PLAYBACK_REALTIME"), s->real_time_playback, 0);
  v.item(SettingsField::in(S, 33, "TEST_PLAYBACK_EDITS").xml_unread(), s->test_playback_edits);
  v.item(SettingsField("VIDEO_EVERY_FRAME"), s->video_every_frame, 1);
  v.item(SettingsField("VIDEO_ASYNCHRONOUS"), s->video_asynchronous, 0);
  v.item(SettingsField("MPEG4_DEBLOCK").xml(S, 27), s->mpeg4_deblock);
  v.item(SettingsField("DECODE_SUBTITLES").xml(S, 42), s->decode_subtitles);
  // The project spells this name in lower case, unlike its neighbours. XMLTag look-ups fold ASCII
  // case, so either spelling is found, but a written tag keeps the spelling it was given.
  v.item(SettingsField("SUBTITLE_NUMBER").xml(S, 43, "subtitle_number"), s->subtitle_number);
  v.item(SettingsField("SCRUB_SPEED"), s->scrub_speed, 2);
  v.item(SettingsField("SI_USEDURATION"), s->si_useduration, 0);
  v.item(SettingsField("SI_DURATION"), s->si_duration, 5);
  v.item(SettingsField("ENABLE_DUPLEX"), s->enable_duplex, 1);
  v.item(SettingsField("REALTIME_RECORD"), s->real_time_record, 0);
  v.item(SettingsField("RECORD_SOFTWARE_POSITION"), s->record_software_position, 1);
  v.item(SettingsField("RECORD_SYNC_DRIVES"), s->record_sync_drives, 0);
  v.item(SettingsField("RECORD_WRITE_LENGTH"), s->record_write_length, 131072);
  v.item(SettingsField("VIDEO_WRITE_LENGTH"), s->video_write_length, 30);
  // The group mask limits the walk to five parts of the asset. The session's own RECORD_ keys
  // above begin with the same prefix, so a key added on either side must not repeat one on the
  // other.
  v.part(SettingsField::part("RECORD_").group(ASSET_FORMAT_PART | ASSET_COMPRESSION_PART |
                                              ASSET_PATH_PART | ASSET_DATA_TYPES_PART |
                                              ASSET_BITS_PART),
         s->recording_format);
  // Neither input configuration is given a prefix or an element, so its keys stand among the
  // session's own and must differ from them.
  v.part(SettingsField::part(), s->aconfig_in);
  v.part(SettingsField::part(), s->vconfig_in);
}

#endif
