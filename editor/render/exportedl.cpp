#include "editor/render/exportedl.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "base/gxhash.h"
#include "base/units.h"
#include "editor/mainwindow/mainerror.h"
#include "editor/model/asset.h"
#include "editor/model/edits.h"
#include "editor/model/edlsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/model/transition.h"

namespace {

// The reel of an edit without a media file (black or silence).
const char kBlackReel[] = "   BL   ";

void report(const std::string &text) { MainError::show_error(text.c_str()); }

// The timecodes and reel of one edit, as written on its lines.
struct EventTimes {
  char source_in[EXPORTEDL_TEXT_SIZE];
  char source_out[EXPORTEDL_TEXT_SIZE];
  char record_in[EXPORTEDL_TEXT_SIZE];
  char record_out[EXPORTEDL_TEXT_SIZE];
  char reel[EXPORTEDL_TEXT_SIZE];
};

int is_dissolve(Edit *edit) {
  return edit->transition && !strcmp(edit->transition->title, "Dissolve");
}

// The track's closing silence carries no material of its own.
int is_closing_silence(Edit *edit) {
  return !edit->next && edit->silence() && !edit->transition;
}

}  // namespace

ExportEDLAsset::ExportEDLAsset(MWindow *mwindow, EDL *edl)
    : edl(edl), mwindow(mwindow), edl_type(EDLTYPE_CMX3600), track_number(-1) {
  path[0] = 0;
}

void ExportEDLAsset::load_defaults(GX_Hash *defaults) {
  defaults->get("EDLEXPORT_PATH", path);
  edl_type = defaults->get("EDLEXPORT_TYPE", edl_type);
  track_number = defaults->get("EDLEXPORT_TRACKNUMBER", track_number);
}

void ExportEDLAsset::save_defaults(GX_Hash *defaults) {
  defaults->update("EDLEXPORT_PATH", path);
  defaults->update("EDLEXPORT_TYPE", edl_type);
  defaults->update("EDLEXPORT_TRACKNUMBER", track_number);
}

void ExportEDLAsset::double_to_CMX3600(double seconds, double frame_rate,
                                       char *str) {
  // Room for four 64-bit fields, however large the time.
  char text[128];
  Units::totext(text, seconds, TIME_HMSF, 0, (float)frame_rate, 0);
  // Two-digit hours for the first ten hours.
  std::string timecode =
      (long long)(seconds / 3600) < 10 ? std::string("0") + text : text;
  snprintf(str, EXPORTEDL_TEXT_SIZE, "%s", timecode.c_str());
}

void ExportEDLAsset::edit_to_timecodes(Edit *edit, char *sourceinpoint,
                                       char *sourceoutpoint, char *destinpoint,
                                       char *destoutpoint, char *reel_name) {
  Asset *asset = edit->asset;
  Track *track = edit->track;
  double frame_rate = edl->session->frame_rate;
  double source_in, source_out;

  if (asset) {
    // The file's starting timecode is a frame count at the file's own rate;
    // a file without a frame rate (audio only) has no offset.
    double offset =
        asset->frame_rate > 0 ? (double)asset->tcstart / asset->frame_rate : 0;
    source_in = track->from_units(edit->startsource) + offset;
    source_out = track->from_units(edit->startsource + edit->length) + offset;
    if (strlen(asset->reel_name) > 8)
      printf("Warning: chopping the reel name to eight characters!\n");
    snprintf(reel_name, 9, "%-8.8s", asset->reel_name);
  } else {
    source_in = 0;
    source_out = track->from_units(edit->length);
    snprintf(reel_name, 9, "%s", kBlackReel);
  }

  double_to_CMX3600(source_in, frame_rate, sourceinpoint);
  double_to_CMX3600(source_out, frame_rate, sourceoutpoint);
  double_to_CMX3600(track->from_units(edit->startproject), frame_rate,
                    destinpoint);
  double_to_CMX3600(track->from_units(edit->startproject + edit->length),
                    frame_rate, destoutpoint);
}

Track *ExportEDLAsset::get_track() {
  if (!edl || !edl->tracks || track_number < 0) return nullptr;
  Track *track = edl->tracks->first;
  for (int i = 0; track && i < track_number; i++) track = track->next;
  return track;
}

int ExportEDLAsset::export_it() {
  Track *track = get_track();
  if (!track) {
    report("ExportEDLAsset::export_it: the project has no track " +
           std::to_string(track_number + 1) + " to export.");
    return 1;
  }
  if (!edl->session || !(edl->session->frame_rate > 0)) {
    report("ExportEDLAsset::export_it: the project has no frame rate.");
    return 1;
  }

  FILE *out = fopen(path, "w");
  if (!out) {
    report(std::string("ExportEDLAsset::export_it: can't create ") + path +
           ": " + strerror(errno));
    return 1;
  }

  if (edl_type == EDLTYPE_CMX3600) {
    fprintf(out, "TITLE: Zarorud   FORMAT: CMX 3600 4-Ch\n");
    const char *channel = track->data_type == TRACK_VIDEO ? "V   " : "A   ";
    int event = 1;
    // Set while the line before cannot serve as a dissolve's outgoing line.
    int need_outgoing = 1;
    EventTimes previous;
    int have_previous = 0;

    for (Edit *edit = track->edits->first; edit; edit = edit->next) {
      if (is_closing_silence(edit)) break;
      EventTimes now;
      edit_to_timecodes(edit, now.source_in, now.source_out, now.record_in,
                        now.record_out, now.reel);

      // A dissolve into the first edit has nothing to come from: a cut.
      if (is_dissolve(edit) && have_previous) {
        if (need_outgoing) {
          fprintf(out, "%03d %8s %s %4s %3s %s %s %s %s\n", event,
                  previous.reel, channel, "C   ", "", previous.source_out,
                  previous.source_out, now.record_in, now.record_in);
        } else {
          // The cut line of the previous edit is the outgoing line.
          event--;
        }
        fprintf(out, "%03d %8s %s %4s %03lld %s %s %s %s\n", event, now.reel,
                channel, "D   ", (long long)edit->transition->length,
                now.source_in, now.source_out, now.record_in, now.record_out);
        need_outgoing = 1;
      } else {
        fprintf(out, "%03d %8s %s %4s %3s %s %s %s %s\n", event, now.reel,
                channel, "C   ", "", now.source_in, now.source_out,
                now.record_in, now.record_out);
        need_outgoing = 0;
      }
      event++;
      previous = now;
      have_previous = 1;
    }
  }

  int failed = ferror(out);
  if (fclose(out)) failed = 1;
  if (failed) {
    report(std::string("ExportEDLAsset::export_it: writing ") + path +
           " failed.");
    return 1;
  }
  return 0;
}
