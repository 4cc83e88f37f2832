/*
 * Carries one package at a time from an open file to a closed one. initialize() makes the project
 * copy and the caches that successive packages share; render_package() opens the output, builds an
 * engine, loops over do_video() and do_audio(), and takes it all down again. Audio sets the pace
 * while it lasts: the video of a pass runs up to the time that pass's audio reaches. Both
 * positions begin ahead of the package by the preroll, which is passed through but not written.
 * The member result gathers failures from the steps and ends the loop.
 */
#include "editor/render/packagerenderer.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "base/units.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/engine/arender.h"
#include "editor/engine/cicache.h"
#include "editor/engine/playabletracks.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/vrender.h"
#include "editor/fileio/file.h"
#include "editor/fileio/indexfile.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/sighandler.h"
#include "editor/model/asset.h"
#include "editor/model/autos.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/model/vedits.h"
#include "editor/render/render.h"

PackageRenderer::PackageRenderer()
    : frames_copied(0),
      frames_rendered(0),
      mwindow(nullptr),
      edl(nullptr),
      preferences(nullptr),
      default_asset(nullptr),
      plugindb(nullptr),
      command(nullptr),
      audio_cache(nullptr),
      video_cache(nullptr),
      package(nullptr),
      asset(nullptr),
      file(nullptr),
      render_engine(nullptr),
      playable_tracks(nullptr),
      compressed_output(nullptr),
      audio_position(0),
      audio_preroll(0),
      audio_read_length(0),
      audio_output(nullptr),
      video_position(0),
      video_preroll(0),
      video_read_length(0),
      video_write_length(0),
      video_write_position(0),
      video_output(nullptr),
      video_output_ptr(nullptr),
      direct_frame_copying(0),
      result(0) {
  for (int i = 0; i < MAXCHANNELS; i++) audio_output_ptr[i] = nullptr;
}

// The engine, the file and the asset live only within render_package(), which releases them
// itself, so just what initialize() made is deleted here.
PackageRenderer::~PackageRenderer() {
  delete command;
  delete audio_cache;
  delete video_cache;
}

// Has to run before render_package(), which uses the command and the caches made here. The command
// holds its own copy of the project, and rendering works from that copy. A repeated call replaces
// the command and caches of the one before. default_asset is kept as a pointer and written to by
// each package, so it must stay alive as long as packages are rendered.
int PackageRenderer::initialize(MWindow *mwindow, EDL *edl,
                                Preferences *preferences, Asset *default_asset,
                                ArrayList<PluginServer *> *plugindb) {
  this->mwindow = mwindow;
  this->edl = edl;
  this->preferences = preferences;
  this->default_asset = default_asset;
  this->plugindb = plugindb;

  delete command;
  command = new TransportCommand;
  command->command = TRANSPORT_PLAY;
  command->get_edl()->copy_all(edl);
  command->change_type = CHANGE_ALL;
  command->realtime = 0;
  command->set_playback_range(edl);

  EDLSession *session = command->get_edl()->session;
  default_asset->frame_rate = session->frame_rate;
  default_asset->sample_rate = (int)session->sample_rate;
  // 16 by 9 gives about 1.78, the cast keeping the fraction; a height of 0 gives 1 instead of a
  // division by zero.
  default_asset->aspect_ratio =
      session->aspect_h > 0 ? (double)session->aspect_w / session->aspect_h : 1;

  delete audio_cache;
  delete video_cache;
  audio_cache = new CICache(preferences, plugindb);
  video_cache = new CICache(preferences, plugindb);
  return Render::check_asset(command->get_edl(), *default_asset);
}

// With two buffers one can be filled while the file's thread writes the other; on a single
// processor one buffer makes the two take turns.
int PackageRenderer::ring_buffers() {
  return preferences->processors > 1 ? 2 : 1;
}

// Opens the package's file with an asset of its own: the settings of default_asset under the
// package's path. A nonzero return means the file did not open, but asset and file exist even
// then, so close_output() has to follow in both cases.
int PackageRenderer::create_output() {
  asset = new Asset;
  asset->copy_from(default_asset, 0);
  asset->update_path(package->path);
  file = new File;
  file->set_processors(preferences->processors);
  EDLSession *session = command->get_edl()->session;
  int error = file->open_file(preferences, asset, 0, 1, session->sample_rate,
                              (float)session->frame_rate);
  if (mwindow) {
    if (!error) {
      // The signal handler is given the file only once it is open; close_output() takes it back
      // before the file is deleted.
      if (mwindow->sighandler) mwindow->sighandler->push_file(file);
      // An index built from an earlier file at this path would describe other content.
      IndexFile::delete_index(preferences, asset);
    } else {
      std::string text = std::string("Couldn't open ") + asset->path;
      Render::error_box(mwindow, text.c_str());
    }
  }
  return error;
}

void PackageRenderer::start_video_thread() {
  file->start_video_thread(video_write_length,
                           command->get_edl()->session->color_model,
                           ring_buffers(), 0);
}

// Needs the asset and the open file of create_output(), since it starts the file's threads. The
// asset's flags decide which of the threads run, and stop_output() tests the same flags to stop
// them.
void PackageRenderer::create_engine() {
  EDLSession *session = command->get_edl()->session;
  audio_read_length = session->sample_rate;
  render_engine = new RenderEngine(nullptr, preferences, command, nullptr,
                                   plugindb, nullptr);
  render_engine->set_acache(audio_cache);
  render_engine->set_vcache(video_cache);
  render_engine->arm_command(command);

  double sample_rate = default_asset->sample_rate;
  double frame_rate = default_asset->frame_rate;
  // The two settings come in different units: the background one counts frames, the farm one
  // seconds. Ten frames at 25 per second and 48000 Hz give 10 / 25 * 48000 = 19200 samples; half a
  // second gives 24000 samples.
  if (package->use_brender) {
    video_preroll = preferences->brender_preroll;
    audio_preroll =
        frame_rate > 0
            ? Units::to_int64(video_preroll / frame_rate * sample_rate)
            : 0;
  } else {
    audio_preroll =
        Units::to_int64(preferences->renderfarm_preroll * sample_rate);
    video_preroll =
        Units::to_int64(preferences->renderfarm_preroll * frame_rate);
  }
  // Nothing lies before the project's start: the preroll ends there.
  audio_preroll =
      std::max<int64_t>(0, std::min(audio_preroll, package->audio_start));
  video_preroll =
      std::max<int64_t>(0, std::min(video_preroll, package->video_start));
  // A package starting at sample 96000 with a preroll of 24000 begins rendering at 72000. One
  // starting at 10000 had its preroll cut to 10000 and begins at 0.
  audio_position = package->audio_start - audio_preroll;
  video_position = package->video_start - video_preroll;

  if (asset->audio_data)
    file->start_audio_thread(audio_read_length, ring_buffers());
  if (asset->video_data) {
    compressed_output = new VFrame;
    video_write_length =
        preferences->processors > 0 ? preferences->processors : 1;
    // Background-rendered frames are handed over one at a time, so each
    // reaches the map, and playback, as soon as it is written.
    if (package->use_brender) video_write_length = 1;
    video_write_position = 0;
    direct_frame_copying = 0;
    start_video_thread();
    // The compositor's preview of the frames rendered is shown by the
    // compositor window once it provides its canvas; rendering needs none.
  }
  playable_tracks =
      new PlayableTracks(render_engine, video_position, TRACK_VIDEO, 1);
}

// Renders the next audio_read_length samples into a buffer of the file and hands on the part past
// the preroll. The position moves on even when the asset has no audio.
int PackageRenderer::do_audio() {
  if (asset->audio_data) {
    audio_output = file->get_audio_buffer();
    // Channels the asset does not have are set to null; the loop that shifts samples below stops
    // at the first null.
    for (int i = 0; i < MAXCHANNELS; i++)
      audio_output_ptr[i] =
          audio_output && i < asset->channels ? audio_output[i] : nullptr;
    int error = !audio_output;
    // An engine without an arender means silence. The buffer is cleared for it, as it may still
    // hold samples of an earlier pass.
    if (!error && render_engine->arender)
      error = ((ARender *)render_engine->arender)
                  ->process_buffer(audio_output_ptr, audio_read_length,
                                   audio_position, 0);
    else if (!error)
      for (int i = 0; i < asset->channels; i++)
        memset(audio_output[i], 0, sizeof(double) * audio_read_length);
    result |= error;

    int64_t write_length = audio_read_length;
    if (audio_preroll > 0) {
      // With reads of 48000 and a preroll of 72000, the first pass writes nothing and leaves
      // 24000. The second moves its last 24000 samples to the front and writes those. The counter
      // then falls to -24000, and being no longer above zero it leaves later passes whole.
      if (audio_read_length > audio_preroll) {
        write_length = audio_read_length - audio_preroll;
        for (int i = 0; i < MAXCHANNELS && audio_output_ptr[i]; i++)
          memmove(audio_output_ptr[i], audio_output_ptr[i] + audio_preroll,
                  sizeof(double) * write_length);
      } else {
        write_length = 0;
      }
      audio_preroll -= audio_read_length;
    }
    // A length of 0 is handed over too, so the buffer taken above goes back to the file.
    if (!result) result |= file->write_audio_buffer(write_length);
  }
  audio_position += audio_read_length;
  return result;
}

// The frame qualifies only if exactly one video track plays here, it has an edit at this position,
// the file accepts that edit's frames at the output size, and the track itself allows a direct
// copy. After a return of 1 do_video() renders nothing for this position.
int PackageRenderer::direct_frame_copy() {
  EDL *copy = command->get_edl();
  Track *playable = nullptr;
  int playable_count = 0;
  for (Track *track = copy->tracks->first; track; track = track->next) {
    if (track->data_type != TRACK_VIDEO) continue;
    if (playable_tracks->is_playable(track, video_position, 1)) {
      playable = track;
      playable_count++;
    }
  }
  if (playable_count != 1) return 0;
  Edit *edit = playable->edits->get_playable_edit(video_position, 1);
  if (!edit) return 0;
  if (!file->can_copy_from(edit, video_position + playable->nudge,
                           copy->session->output_w, copy->session->output_h))
    return 0;
  if (!playable->direct_copy_possible(video_position, PLAY_FORWARD, 1))
    return 0;

  // A preroll frame that could be copied is just counted off, with nothing read or written.
  if (video_preroll > 0) {
    video_preroll--;
    return 1;
  }
  if (!package->use_brender &&
      ((VEdit *)edit)
          ->read_frame(compressed_output, video_position, PLAY_FORWARD,
                       video_cache, 1, 0, 0))
    return 0;  // The stored frame could not be read: it is rendered instead.

  // First copied frame after rendered ones. The partly filled buffer is written and the thread
  // stopped before frames go to the file directly, or they would land out of order. With 3 frames
  // waiting at position 50, the buffer begins at frame 47.
  if (!direct_frame_copying) {
    if (video_write_position)
      result |= write_video_frames(video_position - video_write_position,
                                   video_write_position);
    video_write_position = 0;
    result |= file->stop_video_thread();
    if (!result) result = enter_written(1);
    // Buffer numbers start afresh with the next thread, so entries numbered under the old one must
    // not stay.
    map_pending.clear();
    direct_frame_copying = 1;
  }
  // In background rendering a copied frame is neither read nor written; the map entry alone
  // records it.
  if (package->use_brender) {
    result = set_video_map(video_position, SCANNED_DIRECT);
  } else {
    VFrame *layer[1] = {compressed_output};
    VFrame **frames[1] = {layer};
    compressed_output->set_number((int32_t)video_position);
    result |= file->write_frames(frames, 1);
  }
  frames_copied++;
  return 1;
}

// Takes the frames from video_position on, at most video_read_length of them and not past the
// package's end. What direct_frame_copy() turns down is rendered into the file's buffer.
int PackageRenderer::do_video() {
  if (!asset->video_data) {
    video_position += video_read_length;
    return result;
  }
  int64_t video_end = video_position + video_read_length;
  if (video_end > package->video_end) video_end = package->video_end;
  while (video_position < video_end && !result) {
    if (!direct_frame_copy() && !result) {
      // Copying had stopped the writing thread, so it must run again before a buffer is asked for.
      // video_write_position is 0 at this point, so a new buffer is fetched below.
      if (direct_frame_copying) {
        start_video_thread();
        direct_frame_copying = 0;
      }
      // A buffer takes video_write_length frames: it is fetched for the first of them and kept in
      // video_output for the others.
      if (video_write_position == 0) video_output = file->get_video_buffer();
      if (!video_output) {
        result = 1;
        break;
      }
      video_output_ptr = video_output[0][video_write_position];
      if (render_engine->vrender)
        result = ((VRender *)render_engine->vrender)
                     ->process_buffer(video_output_ptr, video_position, 0);
      else
        video_output_ptr->clear_frame();

      // The engine renders preroll frames like others, but a count of 0 gives the buffer back with
      // nothing to write.
      if (video_preroll > 0) {
        video_preroll--;
        result |= file->write_video_buffer(0);
        video_write_position = 0;
      } else if (!result) {
        video_output_ptr->set_number((int32_t)video_position);
        frames_rendered++;
        video_write_position++;
        if (video_write_position >= video_write_length) {
          // video_position has not moved on yet, hence the + 1: when frame 103 fills a buffer of
          // four, the first frame is 103 + 1 - 4 = 100.
          result = write_video_frames(video_position + 1 - video_write_position,
                                      video_write_position);
          video_write_position = 0;
        }
      }
    }
    video_position++;
    if (!result && (get_result() || progress_cancelled())) result = 1;
  }
  return result;
}

// The buffer's number is read after the hand-over, so it is the number of this very buffer. The
// local result hides the member; callers merge the return value themselves.
int PackageRenderer::write_video_frames(int64_t first, int64_t count) {
  int result = file->write_video_buffer(count);
  if (!package->use_brender || result) return result;
  map_pending.push_back({file->video_buffers_handed(), first, count});
  return enter_written(0);
}

// Entries stand in the order of hand-over, so the walk ends at the first buffer not yet written.
// With buffers 5, 6 and 7 pending and 6 written, 5 and 6 are entered and 7 stays. INT64_MAX as the
// limit lets all of them through.
int PackageRenderer::enter_written(int all) {
  int64_t written = all ? INT64_MAX : file->video_buffers_written();
  size_t done = 0;
  int result = 0;
  for (; done < map_pending.size() && !result; done++) {
    const MapPending &pending = map_pending[done];
    if (pending.buffer > written) break;
    for (int64_t i = 0; i < pending.count && !result; i++)
      result = set_video_map(pending.first + i, SCANNED_RENDERED);
  }
  map_pending.erase(map_pending.begin(), map_pending.begin() + done);
  return result;
}

void PackageRenderer::stop_engine() {
  delete render_engine;
  render_engine = nullptr;
  delete playable_tracks;
  playable_tracks = nullptr;
}

// Writes the last, partly filled buffer before stopping the thread, and enters the map after it.
// It uses asset and file, so it has to come before close_output(). An earlier failure in result is
// kept.
void PackageRenderer::stop_output() {
  int error = 0;
  if (asset->audio_data) error |= file->stop_audio_thread();
  if (asset->video_data) {
    delete compressed_output;
    compressed_output = nullptr;
    if (video_write_position && !direct_frame_copying)
      error |= write_video_frames(video_position - video_write_position,
                                  video_write_position);
    video_write_position = 0;
    // Everything handed over is written once the thread stopped.
    error |= file->stop_video_thread();
    if (!error) error = enter_written(1);
    map_pending.clear();
  }
  if (error && !result) result = error;
}

// Closing can fail as well, and then turns a successful package into a failed one.
void PackageRenderer::close_output() {
  if (mwindow && mwindow->sighandler) mwindow->sighandler->pull_file(file);
  if (file->close_file() && !result) result = 1;
  delete file;
  file = nullptr;
  Garbage::delete_object(asset);
  asset = nullptr;
}

int PackageRenderer::render_package(RenderPackage *package) {
  this->package = package;
  result = 0;
  frames_copied = frames_rendered = 0;
  default_asset->video_data = package->video_do;
  default_asset->audio_data = package->audio_do;
  // The flags just set are what the package asks for; this clears those that the project or the
  // format cannot serve.
  Render::check_asset(command->get_edl(), *default_asset);

  if (create_output()) {
    result = 1;
    close_output();
    set_result(result);
    return result;
  }

  int audio_done = !asset->audio_data;
  int video_done = !asset->video_data;
  create_engine();
  double sample_rate = default_asset->sample_rate;
  double frame_rate = default_asset->frame_rate;
  // An empty package writes nothing.
  if (asset->audio_data && audio_position + audio_preroll >= package->audio_end)
    audio_done = 1;
  if (asset->video_data && video_position + video_preroll >= package->video_end)
    video_done = 1;
  if (audio_done && !asset->audio_data) audio_read_length = 0;

  while ((!audio_done || !video_done) && !result) {
    int64_t samples_rendered = 0;
    // Remembers the state before the pass: in the last audio pass audio_done is set early, though
    // its samples are still to be rendered below.
    int need_audio = !audio_done;
    if (!audio_done) {
      if (audio_position + audio_read_length >= package->audio_end) {
        audio_read_length = package->audio_end - audio_position;
        audio_done = 1;
      }
      samples_rendered = audio_read_length;
    }
    if (!video_done) {
      if (!audio_done && sample_rate > 0) {
        // Worked out from the absolute time, so rounding does not build up over the passes. At
        // 48000 Hz and 25 frames per second, audio reaching sample 144000 stands at frame 75; with
        // the video at 50, this pass takes 25 frames.
        video_read_length =
            Units::to_int64((audio_position + audio_read_length) / sample_rate *
                            frame_rate) -
            video_position;
      } else {
        // With no audio left to follow, the rest goes in portions of a second's frames but at
        // least 30, so progress and cancelling are still looked at in between.
        video_read_length = package->video_end - video_position;
        int64_t limit = (int64_t)frame_rate;
        if (limit < 30) limit = 30;
        if (video_read_length > limit) video_read_length = limit;
      }
      if (video_read_length < 0) video_read_length = 0;
      if (video_position + video_read_length >= package->video_end) {
        video_read_length = package->video_end - video_position;
        video_done = 1;
      }
      // Progress is counted in samples, so a pass without audio converts its frames: 30 frames at
      // 25 per second are 1.2 seconds, or 57600 samples at 48000 Hz.
      if (audio_done && !need_audio && frame_rate > 0)
        samples_rendered =
            Units::round(video_read_length / frame_rate * sample_rate);
      if (!result) do_video();
    }
    if (need_audio && !result) do_audio();
    if (result) {
      set_result(result);
      break;
    }
    set_progress(samples_rendered);
    if (progress_cancelled()) {
      result = 1;
      set_result(1);
      break;
    }
    result = get_result();
  }

  stop_output();
  stop_engine();
  close_output();
  set_result(result);
  return result;
}
