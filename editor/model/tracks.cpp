#include "editor/model/tracks.h"

#include <stdio.h>
#include <string.h>

#include "editor/model/atrack.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/panautos.h"
#include "toolkit/gxpanmath.h"

Tracks::Tracks(EDL *edl) : edl(edl) {}

Tracks::~Tracks() { delete_all_tracks(); }

Tracks &Tracks::operator=(Tracks &tracks) {
  copy_from(&tracks);
  return *this;
}

void Tracks::copy_from(Tracks *tracks) {
  delete_all_tracks();
  for (Track *current = tracks->first; current; current = current->next) {
    Track *track;
    if (current->data_type == TRACK_VIDEO)
      track = add_video_track(0, nullptr);
    else
      track = add_audio_track(0, nullptr);
    track->copy_from(current);
  }
}

void Tracks::place(Track *track, int above, Track *placeholder) {
  if (placeholder)
    above ? insert_before(placeholder, track) : insert_after(placeholder, track);
  else if (above && first)
    insert_before(first, track);
  else
    append(track);
  // The tracks below the new one are one number further down.
  int index = number_of(track);
  int i = 0;
  for (Track *current = last; current && current != track; current = current->previous) i++;
  int count = index + 1 + i;
  for (int n = count - 1; n > index; n--) change_modules(n - 1, n, 0);
}

ATrack *Tracks::add_audio_track(int above, Track *placeholder) {
  ATrack *track = new ATrack(edl, this);
  place(track, above, placeholder);
  track->create_objects();
  track->set_default_title();

  // Each new audio track pans to the next output channel.
  int channels = edl->session->audio_channels;
  if (channels > 0 && channels <= MAXCHANNELS) {
    int channel = 0;
    for (Track *current = first; current && current != track; current = current->next) {
      if (current->data_type != TRACK_AUDIO) continue;
      if (++channel >= channels) channel = 0;
    }
    PanAuto *pan = (PanAuto *)track->automation->autos[AUTOMATION_PAN]->default_keyframe;
    pan->values[channel] = 1.0;
    GX_PanMath::calculate_stick_position(channels, edl->session->achannel_positions, pan->values,
                                         1.0, 50, pan->handle_x, pan->handle_y);
  }
  return track;
}

VTrack *Tracks::add_video_track(int above, Track *placeholder) {
  VTrack *track = new VTrack(edl, this);
  place(track, above, placeholder);
  track->create_objects();
  track->set_default_title();
  return track;
}

void Tracks::delete_track(Track *track) {
  if (!track) return;
  int index = number_of(track);
  detach_shared_effects(index);
  int i = index;
  for (Track *current = track; current; current = current->next, i++) change_modules(i, i - 1, 0);
  delete track;
}

void Tracks::delete_all_tracks() {
  while (last) delete last;
}

int Tracks::delete_tracks() {
  int total = 0;
  for (int found = 1; found;) {
    found = 0;
    for (Track *current = first; current; current = current->next) {
      if (!current->record) continue;
      delete_track(current);
      total++;
      found = 1;
      break;
    }
  }
  return total;
}

static int count_tracks(Tracks *tracks, int type, int play, int record) {
  int result = 0;
  for (Track *current = tracks->first; current; current = current->next)
    if (current->data_type == type && (!play || current->play) && (!record || current->record))
      result++;
  return result;
}

int Tracks::total_audio_tracks() { return count_tracks(this, TRACK_AUDIO, 0, 0); }
int Tracks::total_video_tracks() { return count_tracks(this, TRACK_VIDEO, 0, 0); }
int Tracks::playable_audio_tracks() { return count_tracks(this, TRACK_AUDIO, 1, 0); }
int Tracks::playable_video_tracks() { return count_tracks(this, TRACK_VIDEO, 1, 0); }
int Tracks::recordable_audio_tracks() { return count_tracks(this, TRACK_AUDIO, 0, 1); }
int Tracks::recordable_video_tracks() { return count_tracks(this, TRACK_VIDEO, 0, 1); }

// TYPE -1 takes every kind.
static double longest(Tracks *tracks, int type, int armed) {
  double total = 0;
  for (Track *current = tracks->first; current; current = current->next) {
    if (type >= 0 && current->data_type != type) continue;
    if (armed && !current->record) continue;
    double length = current->get_length();
    if (length > total) total = length;
  }
  return total;
}

double Tracks::total_length() { return longest(this, -1, 0); }
double Tracks::total_audio_length() { return longest(this, TRACK_AUDIO, 0); }
double Tracks::total_video_length() { return longest(this, TRACK_VIDEO, 0); }
double Tracks::total_recordable_length() { return longest(this, -1, 1); }

int Tracks::number_of(Track *track) {
  int i = 0;
  for (Track *current = first; current; current = current->next, i++)
    if (current == track) return i;
  return i;
}

Track *Tracks::number(int number) {
  Track *current = first;
  for (int i = 0; current && i < number; i++) current = current->next;
  return current;
}

void Tracks::change_plugins(SharedLocation &old_location, SharedLocation &new_location,
                            int do_swap) {
  for (Track *current = first; current; current = current->next)
    current->change_plugins(old_location, new_location, do_swap);
}

void Tracks::change_modules(int old_location, int new_location, int do_swap) {
  for (Track *current = first; current; current = current->next)
    current->change_modules(old_location, new_location, do_swap);
}

void Tracks::detach_shared_effects(int module) {
  for (Track *current = first; current; current = current->next)
    current->detach_shared_effects(module);
}

void Tracks::clear(double start, double end, int clear_plugins) {
  for (Track *current = first; current; current = current->next)
    if (current->record) current->clear(start, end, 1, 1, clear_plugins, 1, nullptr);
}

void Tracks::paste_silence(double start, double end, int edit_plugins) {
  for (Track *current = first; current; current = current->next)
    if (current->record) current->paste_silence(start, end, edit_plugins);
}

void Tracks::swap_tracks(Track *a, Track *b) {
  change_modules(number_of(a), number_of(b), 1);
  swap(a, b);
}

int Tracks::move_track_up(Track *track) {
  Track *other = track->previous ? track->previous : last;
  if (!other || other == track) return 0;
  swap_tracks(track, other);
  return 1;
}

int Tracks::move_track_down(Track *track) {
  Track *other = track->next ? track->next : first;
  if (!other || other == track) return 0;
  swap_tracks(track, other);
  return 1;
}

int Tracks::copy_automation(double selectionstart, double selectionend, FileXML *file,
                            int default_only, int autos_only) {
  file->tag.set_title("AUTO_CLIPBOARD");
  file->tag.set_property("LENGTH", selectionend - selectionstart);
  file->tag.set_property("FRAMERATE", edl->session->frame_rate);
  file->tag.set_property("SAMPLERATE", (int64_t)edl->session->sample_rate);
  file->append_tag();
  file->append_newline();
  file->append_newline();
  for (Track *current = first; current; current = current->next)
    if (current->record)
      current->copy_automation(selectionstart, selectionend, file, default_only, autos_only);
  file->tag.set_title("/AUTO_CLIPBOARD");
  file->append_tag();
  file->append_newline();
  file->terminate_string();
  return 0;
}

// The next armed track of TYPE after CURRENT, from the top when unset.
static Track *next_armed(Tracks *tracks, Track *current, int type) {
  for (current = current ? current->next : tracks->first; current; current = current->next)
    if (current->record && current->data_type == type) return current;
  return nullptr;
}

int Tracks::paste_automation(double selectionstart, FileXML *file, int default_only) {
  int found = 0;
  while (!file->read_tag()) {
    if (file->tag.title_is("AUTO_CLIPBOARD")) {
      found = 1;
      break;
    }
  }
  if (!found) return 1;
  double length = file->tag.get_property("LENGTH", (double)0);
  double frame_rate = file->tag.get_property("FRAMERATE", edl->session->frame_rate);
  int64_t sample_rate = file->tag.get_property("SAMPLERATE", (int64_t)edl->session->sample_rate);
  Track *current_audio = nullptr, *current_video = nullptr;
  while (!file->read_tag()) {
    if (file->tag.title_is("/AUTO_CLIPBOARD")) break;
    if (!file->tag.title_is("TRACK")) continue;
    char type[16] = "";
    file->tag.get_property("TYPE", type);
    Track *&current = strcmp(type, "AUDIO") ? current_video : current_audio;
    current = next_armed(this, current, strcmp(type, "AUDIO") ? TRACK_VIDEO : TRACK_AUDIO);
    if (current) {
      current->paste_automation(selectionstart, length, frame_rate, sample_rate, file,
                                default_only);
    } else {
      while (!file->read_tag())
        if (file->tag.title_is("/TRACK")) break;
    }
  }
  return 0;
}

int Tracks::copy(double start, double end, int all, FileXML *file, const char *output_path) {
  if (!all && start == end) return 1;
  for (Track *current = first; current; current = current->next)
    if (all || current->record) current->copy(start, end, file, output_path);
  return 0;
}

int Tracks::load(FileXML *file, int &track_offset, uint32_t load_flags) {
  if (load_flags & LOAD_EDITS) {
    char type[16] = "AUDIO";
    file->tag.get_property("TYPE", type);
    Track *track;
    if (!strcmp(type, "VIDEO"))
      track = add_video_track(0, nullptr);
    else
      track = add_audio_track(0, nullptr);
    return track->load(file, track_offset, load_flags);
  }
  Track *track = number(track_offset);
  track_offset++;
  if (track) track->load(file, track_offset - 1, load_flags);
  return 0;
}

void Tracks::dump() {
  for (Track *current = first; current; current = current->next) {
    printf("  Track: %p\n", current);
    current->dump();
    printf("\n");
  }
}
