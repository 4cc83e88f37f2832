/*
 * Produces the video frames of a playback or render, one position at a time. For each frame it
 * picks the cheapest source that gives the right picture: the background render, a direct read of
 * the single edit playing, or the full render graph. The thread's loop then times the showing of
 * the frame against the playback clock, skips ahead when late, and advances the position. The
 * project is read under a shared hold of edl_lock, taken separately for each stage of the loop.
 */
#include "editor/engine/vrender.h"

#include "base/units.h"
#include "base/vframe.h"
#include "colormodels/interlacemodes.h"
#include "editor/compositing/overlayframe.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videodevice.h"
#include "editor/engine/cicache.h"
#include "editor/engine/module.h"
#include "editor/engine/playabletracks.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/virtualvconsole.h"
#include "editor/fileio/file.h"
#include "base/condition.h"
#include "editor/model/asset.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/model/vedits.h"

VRender::VRender(RenderEngine *renderengine) : CommonRender(renderengine) {
  data_type = TRACK_VIDEO;
  video_out = nullptr;
  int cpus =
      renderengine->preferences ? renderengine->preferences->processors : 1;
  overlayer = new OverlayFrame(cpus > 0 ? cpus : 1);
  input_temp = nullptr;
  transition_temp = nullptr;
  first_frame = 1;
  session_frame = 0;
  framerate_counter = 0;
}

VRender::~VRender() {
  // The thread and the graph go first: they use the frames below.
  join();
  // The nodes point at modules, so the graph is deleted before them.
  delete_vconsole();
  delete_modules();
  delete input_temp;
  delete transition_temp;
  delete overlayer;
}

int VRender::get_total_tracks() {
  return renderengine->edl->tracks->total_video_tracks();
}

Module *VRender::new_module(Track *track) {
  return new VModule(renderengine, this, nullptr, track);
}

VirtualConsole *VRender::new_vconsole_object() {
  return new VirtualVConsole(renderengine, this);
}

int VRender::get_datatype() { return TRACK_VIDEO; }

int64_t VRender::tounits(double position, int round) {
  double frames = position * renderengine->edl->session->frame_rate;
  return round ? Units::round(frames) : Units::saturate(frames);
}

// Gives seconds: frame 60 at 30 frames per second is 2.0.
double VRender::fromunits(int64_t position) {
  return (double)position / renderengine->edl->session->frame_rate;
}

int64_t VRender::clock_position() { return renderengine->sync_position(); }

void VRender::delay(int64_t milliseconds) { Timer::delay((long)milliseconds); }

int64_t VRender::framerate_milliseconds() {
  return framerate_timer.get_difference();
}

// Reads straight into the frame that will be shown, with no working frame or projector between;
// get_use_vconsole decides when that is enough.
int VRender::read_direct(VEdit *edit, int use_cache, int use_asynchronous) {
  return edit->read_frame(
      video_out, current_position, renderengine->command->get_direction(),
      renderengine->get_vcache(), 1, use_cache, use_asynchronous);
}

void VRender::flash_output() {
  if (renderengine->video)
    renderengine->video->write_buffer(video_out, renderengine->edl);
}

// Returns 0 when the graph can be bypassed. With use_brender set, playable_edit stays as the
// caller left it. Otherwise there must be exactly one playable track, copyable as it stands, with
// an edit whose asset has the output's size and needs no interlace fix. A 1280x720 asset in a
// 1920x1080 project goes through the graph, since it has to be placed by the projector.
int VRender::get_use_vconsole(Edit *&playable_edit, int64_t position,
                              int &use_brender) {
  TransportCommand *command = renderengine->command;
  int direction = command->get_direction();
  use_brender = renderengine->brender_available((int)position, direction);
  if (use_brender) return 0;

  VirtualVConsole *console = (VirtualVConsole *)vconsole;
  if (!console || !console->playable_tracks ||
      console->playable_tracks->total != 1)
    return 1;
  Track *track = console->playable_tracks->values[0];
  if (!track->direct_copy_possible(position, direction, 1)) return 1;
  playable_edit = track->edits->editof(position, direction, 1);
  if (!playable_edit) return 1;
  Asset *asset = playable_edit->asset;
  if (!asset) return 1;
  EDLSession *session = renderengine->edl->session;
  if (asset->width != session->output_w || asset->height != session->output_h)
    return 1;
  if (ilaceautofixmethod2(session->interlace_mode, asset->interlace_autofix,
                          asset->interlace_mode,
                          asset->interlace_fixmethod) != GX_ILACEFIX_DO_NOTHING)
    return 1;
  return 0;
}

int VRender::get_colormodel(Edit *playable_edit, int use_vconsole,
                            int use_brender) {
  int colormodel = renderengine->edl->session->color_model;
  // The graph composites in the session's color model, and a single frame uses it too.
  if (use_vconsole || renderengine->command->single_frame()) return colormodel;
  // A frame read straight into the device's buffer comes in the model the
  // file decodes best for the output driver.
  Asset *asset = use_brender     ? renderengine->preferences->brender_asset
                 : playable_edit ? playable_edit->asset
                                 : nullptr;
  CICache *cache = renderengine->get_vcache();
  // A file that cannot be had leaves the session's model in place. One that was checked out has to
  // be checked in again before returning.
  File *file =
      asset && cache ? cache->check_out(asset, renderengine->edl, 1) : nullptr;
  if (file) {
    colormodel =
        file->get_best_colormodel(renderengine->config->video_config->driver);
    cache->check_in(asset);
  }
  return colormodel;
}

// Entry for a caller that brings its own frame and position. The parameter hides the member of the
// same name, so it is stored first; the overload below and the graph's nodes draw into the member.
// The graph is rebuilt beforehand if the playable tracks call for it.
int VRender::process_buffer(VFrame *video_out, int64_t input_position,
                            int last_buffer) {
  this->video_out = video_out;
  current_position = input_position;
  last_playback = last_buffer;
  int64_t length = 1;
  if (test_reconfigure(current_position, length)) restart_playback();
  return process_buffer(current_position);
}

int VRender::process_buffer(int64_t input_position) {
  // The project copy is read under the shared hold; the device, which
  // takes window locks, is asked for its buffer without it.
  std::shared_lock<std::shared_mutex> reading(renderengine->edl_lock);
  TransportCommand *command = renderengine->command;
  // A single frame uses the frame cache; decoding ahead in a thread is for realtime play only.
  int use_cache = command->single_frame();
  int use_asynchronous =
      command->realtime && renderengine->edl->session->video_asynchronous;
  Edit *playable_edit = nullptr;
  int use_brender = 0;
  int use_vconsole =
      get_use_vconsole(playable_edit, input_position, use_brender);
  int colormodel = get_colormodel(playable_edit, use_vconsole, use_brender);

  if (command->realtime && renderengine->video) {
    reading.unlock();
    renderengine->video->new_output_buffer(&video_out, colormodel);
    reading.lock();
  }
  // When no device supplies a buffer, this is the frame already held in the member; with none
  // there is nothing to draw into.
  if (!video_out) return 1;

  if (use_vconsole)
    return ((VirtualVConsole *)vconsole)->process_buffer(input_position);

  if (use_brender) {
    Asset *asset = renderengine->preferences->brender_asset;
    CICache *cache = renderengine->get_vcache();
    File *file = asset && cache ? cache->check_out(asset, renderengine->edl, 1)
                                : nullptr;
    if (file) {
      // The same convention as in the nodes: played in reverse, position 10 shows frame 9.
      int64_t frame = current_position;
      if (command->get_direction() == PLAY_REVERSE) frame--;
      if (use_asynchronous)
        file->start_video_decode_thread();
      else
        file->stop_video_thread();
      // Caching is switched on just for this read and off again before the file goes back to the
      // cache, so the setting does not follow the file to its next user.
      if (use_cache) file->set_cache_frames(1);
      file->set_video_position(frame,
                               (float)renderengine->edl->session->frame_rate);
      file->read_frame(video_out);
      if (use_cache) file->set_cache_frames(0);
      cache->check_in(asset);
    }
    return 0;
  }
  if (playable_edit)
    return read_direct((VEdit *)playable_edit, use_cache, use_asynchronous);
  return 0;
}

void VRender::run() {
  TransportCommand *command = renderengine->command;
  EDLSession *session = renderengine->edl->session;
  int sample_rate = (int)session->sample_rate;
  float frame_rate = (float)session->frame_rate;
  first_frame = 1;
  session_frame = 0;
  framerate_counter = 0;
  framerate_timer.update();
  start_lock->unlock();
  // After a skip the first early frame is shown without waiting; one late
  // frame is tolerated before skipping.
  int no_delay_yet = 1;
  int late_allowed = 1;

  while (!done && !last_playback &&
         !(renderengine->video && renderengine->video->get_interrupted())) {
    renderengine->take_parameters();
    {
      // The hold ends with this block because process_buffer takes the same lock itself, and a
      // thread may not lock a shared_mutex it already holds.
      std::shared_lock<std::shared_mutex> reading(renderengine->edl_lock);
      int64_t length = 1;
      if (test_reconfigure(current_position, length)) restart_playback();
    }
    process_buffer(current_position);

    int64_t step = 1;
    if (command->single_frame()) {
      flash_output();
      // Ends the loop only after the rest of this pass, which still opens first_frame_lock and
      // advances the position.
      done = 1;
    } else {
      // The clock is scaled by the speed to be comparable with project time: at double speed 48000
      // samples played count as 96000.
      int64_t clock_sample = (int64_t)(clock_position() * command->get_speed());
      int64_t frame_sample =
          Units::tosamples((float)session_frame, sample_rate, frame_rate);
      int64_t previous_sample =
          Units::tosamples((float)(session_frame - 1), sample_rate, frame_rate);
      // The frame is late once the clock has passed its start. The first frame also comes this way
      // and is shown at once, using up the tolerance for one late frame unless every frame must be
      // shown.
      if (first_frame || clock_sample > frame_sample) {
        flash_output();
        if (!session->video_every_frame) {
          if (late_allowed) {
            late_allowed = 0;
          } else {
            // Steps to the first frame beyond the clock. At 48000 samples and 30 frames per
            // second, frame 10 starts at 16000; with the clock at 20000, inside frame 12, the step
            // is 12 + 1 - 10 = 3, so two frames are skipped and frame 13 is next.
            step =
                (int64_t)Units::toframes(clock_sample, sample_rate,
                                         frame_rate) +
                1 -
                (int64_t)Units::toframes(frame_sample, sample_rate, frame_rate);
            no_delay_yet = 1;
            if (step > 1) frames_skipped += step - 1;
          }
        }
      } else {
        if (!no_delay_yet) {
          // Waits only until the start of the preceding frame, so a frame may appear up to one
          // frame early. With the clock at 12000 and that start at 14400, the wait is 2400 * 1000
          // / 48000 = 50 ms.
          if (clock_sample < previous_sample)
            delay((previous_sample - clock_sample) * 1000 / sample_rate);
          late_allowed = 1;
        }
        flash_output();
        no_delay_yet = 0;
      }
    }

    // The clock is reset once the first frame is out, so the time spent preparing it does not make
    // the following frames late.
    if (first_frame) {
      renderengine->first_frame_lock->unlock();
      first_frame = 0;
      renderengine->reset_sync_position();
    }

    // Skipped frames count too, which keeps session_frame in line with the clock.
    session_frame += step;
    int64_t remaining = step;
    std::shared_lock<std::shared_mutex> reading(renderengine->edl_lock);
    // get_boundaries may shorten the piece, so a step over several frames can be taken in parts. A
    // piece of zero would never use up the remainder, hence the break.
    while (remaining > 0 && !last_playback) {
      int64_t piece = remaining;
      get_boundaries(piece);
      advance_position(piece);
      remaining -= piece;
      if (piece <= 0) break;
    }
    reading.unlock();

    if (command->realtime && renderengine->playback_engine &&
        command->command != TRANSPORT_CURRENT_FRAME)
      renderengine->playback_engine->update_tracking(
          fromunits(current_position));

    // Counts passes, not skipped frames: 30 frames shown in 1.5 seconds are reported as 20 per
    // second. Count and timer then start afresh for the next measurement.
    framerate_counter++;
    if (framerate_counter >= session->frame_rate && command->realtime) {
      double seconds = framerate_milliseconds() / 1000.0;
      if (seconds > 0)
        renderengine->update_framerate((float)(framerate_counter / seconds));
      framerate_counter = 0;
      framerate_timer.update();
    }
  }

  // Opened again here for the case where the loop ended before a first frame, so that nobody is
  // left waiting for one.
  renderengine->first_frame_lock->unlock();
  stop_plugins();
}
