/*
 * Reads one audio track's edits into sample buffers at the rate the caller asks for, converting
 * timeline positions from the project rate. render walks the requested range piece by piece,
 * reading each edit through read_edit and mixing in the outgoing edit during a transition. view
 * avoids the copy when one edit covers the whole range and no transition applies. Both pick their
 * starting edit with edit_reaching and take files from the cache, where a successful check_out
 * needs a matching check_in. After a successful view that check_in waits for end_view.
 */
#include <libintl.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "editor/engine/arender.h"
#include "editor/engine/attachmentpoint.h"
#include "editor/engine/cicache.h"
#include "editor/engine/module.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/track.h"
#include "editor/model/transition.h"
#include "editor/plugins/pluginserver.h"

#define _(text) gettext(text)

// VALUE (samples at FROM) at rate TO, truncated, without overflowing on
// long positions.
static int64_t convert_rate(int64_t value, int64_t to, int64_t from) {
  if (from <= 0) return value;
  // Multiplying before dividing keeps the precision. 1001 samples at 48000 become 1001 * 44100 /
  // 48000 = 919.67, so 919 at 44100; negative positions truncate toward zero as well.
  return (int64_t)((__int128)value * to / from);
}

AModule::AModule(RenderEngine *renderengine, CommonRender *commonrender,
                 PluginArray *plugin_array, Track *track)
    : Module(renderengine, commonrender, plugin_array, track),
      level_history(nullptr),
      level_samples(nullptr),
      current_level(0),
      transition_buffer(nullptr),
      transition_buffer_size(0) {
  data_type = TRACK_AUDIO;
}

AModule::AModule(Track *track) : AModule(nullptr, nullptr, nullptr, track) {}

AModule::~AModule() {
  delete[] transition_buffer;
  delete[] level_history;
  delete[] level_samples;
}

int AModule::create_objects() {
  Module::create_objects();
  // Only modules of an audio render thread meter their track.
  ARender *arender = dynamic_cast<ARender *>(commonrender);
  // The rings are made once and keep their size, matching ARender, which keeps total_peaks after
  // first computing it. A position of -1 marks a slot with nothing recorded, since
  // ARender::get_history_number skips negative positions.
  if (arender && !level_history && arender->total_peaks > 0) {
    level_history = new std::atomic<double>[arender->total_peaks];
    std::fill(level_history, level_history + arender->total_peaks, 0.0);
    level_samples = new std::atomic<int64_t>[arender->total_peaks];
    std::fill(level_samples, level_samples + arender->total_peaks, -1);
    current_level = 0;
  }
  return 0;
}

AttachmentPoint *AModule::new_attachment(Plugin *plugin) {
  return new AAttachmentPoint(renderengine, plugin);
}

int AModule::get_buffer_size() {
  return renderengine ? (int)renderengine->fragment_len : 0;
}

// A module built from a track alone has no render engine and falls back on its own cache pointer.
// That can be null, so read_edit and view test the result before using it.
CICache *AModule::get_cache() {
  return renderengine ? renderengine->get_acache() : cache;
}

void AModule::reverse_buffer(double *buffer, int64_t len) {
  std::reverse(buffer, buffer + (len > 0 ? len : 0));
}

// PIECE_START is a timeline position and, like LEN, counts samples at SAMPLE_RATE. An edit without
// an asset is silence and succeeds. The return value is 1 only when the file could not be opened;
// a failed read is silenced and returns 0.
int AModule::read_edit(Edit *edit, double *buffer, int64_t piece_start,
                       int64_t len, int64_t sample_rate) {
  if (!edit->asset) {
    memset(buffer, 0, sizeof(double) * len);
    return 0;
  }
  EDL *edl = get_edl();
  int64_t project_rate = edl->session->sample_rate;
  CICache *cache = get_cache();
  File *file = nullptr;
  if (cache) {
    cache->age();
    file = cache->check_out(edit->asset, edl, 1);
  }
  if (!file) {
    printf(_("VirtualAConsole::load_track Couldn't open %s.\n"),
           edit->asset->path);
    memset(buffer, 0, sizeof(double) * len);
    return 1;
  }
  // The source position is the edit's source start plus the distance into the edit. With a 48000
  // project rendered at 44100, startsource 24000, startproject 96000 and piece_start 88300, this
  // gives 22050 - 88200 + 88300 = 22150, 100 samples into the edit. Converting startproject by
  // itself rounds it just as render rounds the edit's start.
  int64_t source = convert_rate(edit->startsource, sample_rate, project_rate) -
                   convert_rate(edit->startproject, sample_rate, project_rate) +
                   piece_start;
  file->set_audio_position(source, (float)sample_rate);
  file->set_channel(edit->channel);
  if (file->read_samples(buffer, len, sample_rate))
    memset(buffer, 0, sizeof(double) * len);
  cache->check_in(edit->asset);
  return 0;
}

// Scans from the head of the list for the first edit that overlaps START up to but not including
// END, both at RATE. Touching is not overlapping: for the range 100 to 200 an edit ending at 100
// is passed over. COVERS is set only if that one edit spans the whole range, and is 0 when no edit
// is found.
Edit *AModule::edit_reaching(int64_t start, int64_t end, int64_t rate,
                             int64_t project_rate, int &covers) {
  auto at_rate = [&](int64_t project) {
    return convert_rate(project, rate, project_rate);
  };
  Edit *edit = track->edits->first;
  while (edit &&
         !(at_rate(edit->end()) > start && at_rate(edit->startproject) < end))
    edit = edit->next;
  covers = edit && at_rate(edit->startproject) <= start &&
           at_rate(edit->end()) >= end;
  return edit;
}

const short *AModule::view(int64_t input_position, int input_len, int direction,
                           int sample_rate, int &stride, double &scale) {
  // One view can be open at a time, so a second call before end_view gets null. A null return
  // leaves no additional file checked out.
  if (input_len <= 0 || direction != PLAY_FORWARD || sample_rate <= 0 || viewed)
    return nullptr;
  EDL *edl = get_edl();
  CICache *cache = get_cache();
  if (!edl || !track || !track->edits || !cache) return nullptr;
  int64_t rate = sample_rate;
  int64_t project_rate = edl->session->sample_rate;
  int64_t start = input_position;
  // As render finds it: the first edit reaching into the range, which
  // must cover all of it.
  int covers = 0;
  Edit *edit =
      edit_reaching(start, start + input_len, rate, project_rate, covers);
  if (!edit || !edit->asset || !covers) return nullptr;
  // The transition is looked up at a project-rate position, hence the conversion back from RATE.
  // This has to come before the test below, which relies on the member being current for this
  // range.
  update_transition(convert_rate(start, project_rate, rate), PLAY_FORWARD);
  if (transition) return nullptr;

  cache->age();
  File *file = cache->check_out(edit->asset, edl, 1);
  if (!file) return nullptr;
  int64_t source = convert_rate(edit->startsource, rate, project_rate) -
                   convert_rate(edit->startproject, rate, project_rate) + start;
  file->set_audio_position(source, (float)rate);
  file->set_channel(edit->channel);
  const short *samples = file->samples_in_place(input_len, rate, stride, scale);
  if (!samples) {
    cache->check_in(edit->asset);
    return nullptr;
  }
  // The file stays checked out because the caller is still reading its samples in place.
  // Remembering the asset lets end_view give the file back.
  viewed = edit->asset;
  return samples;
}

void AModule::end_view() {
  // Without an open view this does nothing, so it can follow a view call that returned null.
  if (!viewed) return;
  get_cache()->check_in(viewed);
  viewed = nullptr;
}

// Positions and lengths count samples at SAMPLE_RATE. In reverse play INPUT_POSITION is the end of
// the range: position 1000 with length 200 reads 800 to 999 forward and then flips them, so
// buffer[0] holds sample 999. The result is nonzero if a file failed to open, yet the rest of the
// range is still rendered.
int AModule::render(double *buffer, int64_t input_position, int input_len,
                    int direction, int sample_rate, int use_nudge) {
  if (input_len <= 0) return 0;
  EDL *edl = get_edl();
  if (!edl || !track || !track->edits || sample_rate <= 0) {
    memset(buffer, 0, sizeof(double) * input_len);
    return 0;
  }
  int64_t rate = sample_rate;
  int64_t project_rate = edl->session->sample_rate;
  // The nudge is kept at the project rate and has to be converted before it can be added to a
  // position at the render rate.
  if (use_nudge)
    input_position += convert_rate(track->nudge, rate, project_rate);

  // Samples are always read forward; reverse play reverses them after.
  int64_t start =
      direction == PLAY_REVERSE ? input_position - input_len : input_position;
  int64_t end = start + input_len;
  auto at_rate = [&](int64_t project) {
    return convert_rate(project, rate, project_rate);
  };

  int covers = 0;
  Edit *edit = edit_reaching(start, end, rate, project_rate, covers);
  // Inside one edit every sample is read (or silenced when the read fails);
  // elsewhere what no edit covers stays silent.
  if (!covers) memset(buffer, 0, sizeof(double) * input_len);

  int result = 0;
  int64_t piece_start = start;
  // Each pass stops at the next boundary. For edits 0 to 1000 and 1000 to 2000 at equal rates, a
  // range of 900 to 1100 takes two passes, 900 to 1000 from the first edit and 1000 to 1100 from
  // the second.
  while (piece_start < end) {
    double *out = buffer + (piece_start - start);
    int64_t piece_end = std::min(piece_start + (int64_t)input_len, end);
    update_transition(convert_rate(piece_start, project_rate, rate),
                      PLAY_FORWARD);
    // Past the last edit the remainder needs no writing: the range was not covered by one edit, so
    // the buffer was zeroed above.
    if (!edit) {
      piece_start = piece_end;
      continue;
    }
    int64_t edit_start = at_rate(edit->startproject);
    int64_t edit_end = at_rate(edit->end());
    // Before the edit (a gap in the list) stays silent.
    if (piece_start < edit_start) {
      piece_start = std::min(piece_end, edit_start);
      continue;
    }
    if (piece_end > edit_end) piece_end = edit_end;
    int64_t piece_len = piece_end - piece_start;

    if (piece_len > 0)
      result |= read_edit(edit, out, piece_start, piece_len, rate);

    // The outgoing edit is read at the same timeline position as the incoming one, which lies past
    // its own end. If it runs from 0 to 1000 with a source start of 0, a piece at 1000 reads its
    // source from 1000 on, so the file needs material beyond the cut to be heard in the
    // transition.
    Edit *outgoing = edit->previous;
    if (outgoing && transition && transition == edit->transition &&
        transition->on && transition_server && piece_len > 0) {
      int64_t n = piece_len;
      // The buffer only grows and is kept between calls, so a steady fragment size allocates once.
      if (!transition_buffer || transition_buffer_size < n) {
        delete[] transition_buffer;
        transition_buffer = new double[n];
        transition_buffer_size = n;
      }
      int64_t transition_end = edit_start + at_rate(transition->length);
      if (piece_end > transition_end && transition_end > piece_start) {
        piece_end = transition_end;
        piece_len = piece_end - piece_start;
      }
      // An outgoing file that fails to open mixes in silence, never the
      // samples of an earlier buffer.
      result |= read_edit(outgoing, transition_buffer, piece_start, n, rate);
      transition_server->process_transition(transition_buffer, out,
                                            piece_start - edit_start, n,
                                            transition->length);
    }

    if (piece_end >= edit_end) edit = edit->next;
    piece_start = piece_end;
  }

  if (direction == PLAY_REVERSE) reverse_buffer(buffer, input_len);
  return result;
}
