/*
 * Implements the audio and video tracks, which differ mainly in their unit: samples for audio,
 * frames for video. Times in seconds are converted with the rates of the EDL's session, read at
 * each call, so no converted value is kept that could go stale. The constructors set only plain
 * fields; create_objects must run before anything that uses the edits or the automation. For
 * video, camera and projector values are turned into pairs of source and destination rectangles,
 * and the projector's result also decides whether a track is visible at all.
 */
#include "editor/model/atrack.h"

#include <stdio.h>

#include "base/units.h"
#include "editor/model/aedits.h"
#include "editor/model/asset.h"
#include "editor/model/floatautos.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/trackheights.h"
#include "editor/model/filexml.h"
#include "editor/model/localsession.h"
#include "editor/model/pluginset.h"
#include "editor/model/tracks.h"
#include "editor/model/vedits.h"

// Shared by both track types, so that rounding is chosen in one place: a nonzero round asks for
// Units::round, zero for the plain conversion to an integer.
static int64_t convert(double units, int round) {
  return round ? Units::round(units) : Units::to_int64(units);
}

// The number of tracks of TYPE in the list the new track is in.
static int count_of_type(Track *track, int type) {
  // A track outside any list counts as the first of its type, which gives it the title "Audio 1"
  // or "Video 1".
  if (!track->tracks) return 1;
  return type == TRACK_AUDIO ? track->tracks->total_audio_tracks()
                             : track->tracks->total_video_tracks();
}

ATrack::ATrack(EDL *edl, Tracks *tracks) : Track(edl, tracks) { data_type = TRACK_AUDIO; }

ATrack::~ATrack() {}

// Allocates what the constructor leaves out. Calls such as length() go straight through edits, so
// they are valid only after this.
int ATrack::create_objects() {
  automation = new AAutomation(edl, this);
  automation->create_objects();
  edits = new AEdits(edl, this);
  return 0;
}

// Only sets a property on the file's current tag; appending that tag is left to the caller.
int ATrack::save_header(FileXML *file) {
  file->tag.set_property("TYPE", "AUDIO");
  return 0;
}

int ATrack::save_derived(FileXML *file) {
  file->append_newline();
  return 0;
}

PluginSet *ATrack::new_plugins() { return new APluginSet(edl, this); }

// Half a second at 48000 samples per second gives 24000.
int64_t ATrack::to_units(double position, int round) {
  return convert(position * edl->session->sample_rate, round);
}

// Keeps the fraction of a sample that to_units has to drop or round away.
double ATrack::to_doubleunits(double position) { return position * edl->session->sample_rate; }

// The cast makes this a floating-point division; with integers, 24000 / 48000 would give 0 instead
// of 0.5.
double ATrack::from_units(int64_t position) { return (double)position / edl->session->sample_rate; }

// The patch height can only enlarge the span, and only while the track is expanded. A null theme
// skips that step.
int ATrack::vertical_span(TrackHeights *theme) {
  int span = Track::vertical_span(theme);
  if (expand_view && theme && theme->get_audio_patch_h() > span) span = theme->get_audio_patch_h();
  return span;
}

// Positions one sample apart count as the same: 100 matches 101 but not 102. The relation does not
// chain, since 101 matches both.
int ATrack::identical(int64_t sample1, int64_t sample2) {
  return sample1 - sample2 <= 1 && sample2 - sample1 <= 1;
}

// A pan block of the clipboard names the channel the following data is for.
int ATrack::paste_derived(int64_t start, int64_t end, int64_t total_length, FileXML *file,
                          int &current_channel) {
  // Returning 0 tells the caller that the tag was not consumed. For a pan block the present
  // channel is passed as the fallback for a missing CHANNEL.
  if (!file->tag.title_is("PANAUTOS")) return 0;
  current_channel = file->tag.get_property("CHANNEL", (int32_t)current_channel);
  return 1;
}

// Gives the view in samples: a view starting at 2 seconds starts at 96000 with a rate of 48000.
// view_units is set to 0.
int ATrack::get_dimensions(double &view_start, double &view_units, double &zoom_units) {
  view_start = (double)edl->local_session->view_start * edl->session->sample_rate;
  view_units = 0;
  zoom_units = (double)edl->local_session->zoom_sample;
  return 0;
}

void ATrack::set_default_title() {
  snprintf(title, sizeof(title), "Audio %d", count_of_type(this, TRACK_AUDIO));
}

int64_t ATrack::length() { return edits->length(); }

VTrack::VTrack(EDL *edl, Tracks *tracks) : Track(edl, tracks) {
  data_type = TRACK_VIDEO;
  draw = 1;
}

VTrack::~VTrack() {}

int VTrack::create_objects() {
  automation = new VAutomation(edl, this);
  automation->create_objects();
  edits = new VEdits(edl, this);
  return 0;
}

int VTrack::save_header(FileXML *file) {
  file->tag.set_property("TYPE", "VIDEO");
  return 0;
}

PluginSet *VTrack::new_plugins() { return new VPluginSet(edl, this); }

// Half a second at 30 frames per second gives 15.
int64_t VTrack::to_units(double position, int round) {
  return convert(position * edl->session->frame_rate, round);
}

double VTrack::to_doubleunits(double position) { return position * edl->session->frame_rate; }

double VTrack::from_units(int64_t position) { return (double)position / edl->session->frame_rate; }

int VTrack::vertical_span(TrackHeights *theme) {
  int span = Track::vertical_span(theme);
  if (expand_view && theme && theme->get_video_patch_h() > span) span = theme->get_video_patch_h();
  return span;
}

// The same tolerance as for audio, but here the unit is a whole frame.
int VTrack::identical(int64_t sample1, int64_t sample2) {
  return sample1 - sample2 <= 1 && sample2 - sample1 <= 1;
}

// The view start is converted to frames. The zoom is stored in samples, so it goes through the
// sample rate first; a rate of 0 yields a zoom of 0 rather than a division by zero.
int VTrack::get_dimensions(double &view_start, double &view_units, double &zoom_units) {
  view_start = (double)edl->local_session->view_start * edl->session->frame_rate;
  view_units = 0;
  // Samples per pixel as whole seconds of audio, then as frames.
  zoom_units = edl->session->sample_rate
                   ? (double)(edl->local_session->zoom_sample / edl->session->sample_rate) *
                         edl->session->frame_rate
                   : 0;
  return 0;
}

void VTrack::set_default_title() {
  snprintf(title, sizeof(title), "Video %d", count_of_type(this, TRACK_VIDEO));
}

// Shifts the whole camera or projector path by an offset, x and y in turn. Differences between
// keyframes stay as they were, so the motion itself is unchanged.
void VTrack::translate(float offset_x, float offset_y, int do_camera) {
  int slots[2] = {do_camera ? AUTOMATION_CAMERA_X : AUTOMATION_PROJECTOR_X,
                  do_camera ? AUTOMATION_CAMERA_Y : AUTOMATION_PROJECTOR_Y};
  float offsets[2] = {offset_x, offset_y};
  for (int i = 0; i < 2; i++) {
    // The casts rely on these four slots holding float automation. The default keyframe is shifted
    // apart from the list, so that a track without keyframes moves too.
    Autos *autos = automation->autos[slots[i]];
    ((FloatAuto *)autos->default_keyframe)->value += offsets[i];
    for (Auto *current = autos->first; current; current = current->next)
      ((FloatAuto *)current)->value += offsets[i];
  }
}

// Finds which part of the asset the camera sees and where it lands on the track. The in rectangle
// is in asset pixels, the out rectangle in track pixels, and the zoom z is the ratio between them.
void VTrack::calculate_input_transfer(Asset *asset, int64_t position, int direction, float *in_x,
                                      float *in_y, float *in_w, float *in_h, float *out_x,
                                      float *out_y, float *out_w, float *out_h) {
  float cx = 0, cy = 0, z = 1;
  automation->get_camera(&cx, &cy, &z, position, direction);
  int width = asset->width, height = asset->height;
  // The view is centred on the asset and spans track_w / z of its pixels. With asset and track
  // both 800 wide, no offset and z = 2, it runs from 200 to 600, and those 400 pixels fill the
  // track.
  float left = cx + width / 2 - track_w / 2 / z;
  float top = cy + height / 2 - track_h / 2 / z;
  // A view that begins before the asset starts reading at 0 and leaves a margin on the track,
  // scaled by z.
  if (left < 0) {
    *in_x = 0;
    *out_x = -z * left;
  } else {
    *in_x = left;
    *out_x = 0;
  }
  if (top < 0) {
    *in_y = 0;
    *out_y = -z * top;
  } else {
    *in_y = top;
    *out_y = 0;
  }
  // The far edges are clipped in the same way. An asset 400 wide on a track of 800 at z = 1 gives
  // left -200 and right 600, so out_x is 200 and both widths are 400. The sizes subtract the
  // origins, which must therefore be set first.
  float right = left + track_w / z;
  float bottom = top + track_h / z;
  *out_w = (right > width ? track_w - z * (right - width) : track_w) - *out_x;
  *out_h = (bottom > height ? track_h - z * (bottom - height) : track_h) - *out_y;
  *in_w = (right < width ? right : width) - *in_x;
  *in_h = (bottom < height ? bottom : height) - *in_y;
}

// Places a picture of the given size on the output through the projector and clips both rectangles
// to what is visible. A picture wholly outside gets a negative size, not zero.
void VTrack::output_transfer(int width, int height, int64_t position, int direction, float *in_x,
                             float *in_y, float *in_w, float *in_h, float *out_x, float *out_y,
                             float *out_w, float *out_h) {
  float px = 0, py = 0, z = 1;
  automation->get_projector(&px, &py, &z, position, direction);
  int output_w = edl->session->output_w, output_h = edl->session->output_h;
  // The projector offset is measured from the centre of the output. For a picture 960 wide on an
  // output of 1920 at z = 4, left is -960.
  float left = output_w / 2 + px - z * (width / 2);
  float top = output_h / 2 + py - z * (height / 2);
  // What hangs over the near edge is skipped in the source, divided by z because left is in output
  // pixels: -960 at z = 4 skips 240.
  if (left < 0) {
    *in_x = -left / z;
    *out_x = 0;
  } else {
    *in_x = 0;
    *out_x = left;
  }
  if (top < 0) {
    *in_y = -top / z;
    *out_y = 0;
  } else {
    *in_y = 0;
    *out_y = top;
  }
  // In the same example right is 2880, so 240 source pixels are cut there too. The remaining 480,
  // times 4, fill the output's 1920.
  float right = left + z * width;
  float bottom = top + z * height;
  *in_w = (right > output_w ? width - (right - output_w) / z : width) - *in_x;
  *in_h = (bottom > output_h ? height - (bottom - output_h) / z : height) - *in_y;
  *out_w = (right < output_w ? right : output_w) - *out_x;
  *out_h = (bottom < output_h ? bottom : output_h) - *out_y;
}

void VTrack::calculate_output_transfer(int64_t position, int direction, float *in_x, float *in_y,
                                       float *in_w, float *in_h, float *out_x, float *out_y,
                                       float *out_w, float *out_h) {
  output_transfer(track_w, track_h, position, direction, in_x, in_y, in_w, in_h, out_x, out_y,
                  out_w, out_h);
}

void VTrack::get_projection(float &in_x1, float &in_y1, float &in_x2, float &in_y2, float &out_x1,
                            float &out_y1, float &out_x2, float &out_y2, int frame_w, int frame_h,
                            int64_t real_position, int direction) {
  output_transfer(frame_w, frame_h, real_position, direction, &in_x1, &in_y1, &in_x2, &in_y2,
                  &out_x1, &out_y1, &out_x2, &out_y2);
}

// Relies on sizes that drop to zero or below when the projector moves the picture off the output;
// a picture that merely touches the edge is not playable either.
int VTrack::is_playable(int64_t position, int direction) {
  float in_x, in_y, in_w, in_h, out_x, out_y, out_w, out_h;
  calculate_output_transfer(position, direction, &in_x, &in_y, &in_w, &in_h, &out_x, &out_y, &out_w,
                            &out_h);
  return out_w > 0 && out_h > 0;
}

// Returns 1 only if the frame can go to the output unchanged: equal sizes, automation that permits
// it, and no plugin or transition at that position. The nudge is added first so that the later
// tests look at the shifted position.
int VTrack::direct_copy_possible(int64_t start, int direction, int use_nudge) {
  if (use_nudge) start += nudge;
  if (track_w != edl->session->output_w || track_h != edl->session->output_h) return 0;
  if (!automation->direct_copy_possible(start, direction)) return 0;
  if (plugin_used(start, direction)) return 0;
  if (get_current_transition((double)start, PLAY_FORWARD, 0, 0)) return 0;
  return 1;
}
