/*
 * Divides a time range among numbered files, one package to a file. create_packages_single_farm()
 * sets the names, the starting positions and a planned length; each call of
 * get_package_single_farm() then cuts the next piece off the front, so pieces come in order and
 * adjoin. A piece's length depends on the caller's speed against the average and on the jobs left.
 * No lock is taken here, so callers on different threads have to take turns.
 */
#include "editor/render/packagingengine.h"

#include <math.h>

#include <cmath>
#include <stdlib.h>
#include <string.h>

#include "base/units.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/preferences.h"

RenderPackage::RenderPackage()
    : audio_start(0),
      audio_end(0),
      video_start(0),
      video_end(0),
      use_brender(0),
      video_do(0),
      audio_do(0) {
  path[0] = 0;
}

PackagingEngineDefault::PackagingEngineDefault()
    : packages(nullptr),
      total_packages(0),
      total_allocated(0),
      jobs(1),
      package_len(0),
      min_package_len(0),
      audio_position(0),
      video_position(0),
      audio_end(0),
      video_end(0),
      current_package(0),
      default_asset(nullptr),
      preferences(nullptr),
      total_start(0),
      total_end(0) {}

PackagingEngineDefault::~PackagingEngineDefault() { delete_packages(); }

// Resets the pointer and the counts too, so planning can start with it, whether or not there was
// an earlier plan.
void PackagingEngineDefault::delete_packages() {
  for (int64_t i = 0; i < total_allocated; i++) delete packages[i];
  delete[] packages;
  packages = nullptr;
  total_packages = total_allocated = 0;
}

// preferences and default_asset are kept as pointers and read again at hand-out time, so they must
// outlive the plan.
int PackagingEngineDefault::create_packages_single_farm(
    EDL *edl, Preferences *preferences, Asset *default_asset,
    double total_start, double total_end) {
  delete_packages();
  this->preferences = preferences;
  this->default_asset = default_asset;
  this->total_start = total_start;
  this->total_end = total_end;
  audio_position = Units::to_int64(default_asset->sample_rate * total_start);
  video_position = Units::to_int64(default_asset->frame_rate * total_start);
  audio_end = Units::to_int64(default_asset->sample_rate * total_end);
  video_end = Units::to_int64(default_asset->frame_rate * total_end);
  current_package = 0;

  jobs = preferences->renderfarm_job_count < 1
             ? 1
             : preferences->renderfarm_job_count;
  // 60 seconds with 10 jobs and 3 enabled nodes give 13 packages and a planned length of 6
  // seconds. Packages left when the range is used up are not handed out.
  total_packages = jobs + preferences->get_enabled_nodes();
  package_len = (total_end - total_start) / jobs;
  double frame_rate = edl && edl->session ? edl->session->frame_rate : 0;
  // Two frames at least: 0.08 seconds at 25 frames per second.
  min_package_len = frame_rate > 0 ? 2.0 / frame_rate : 0;

  int current_number, number_start, total_digits;
  // A path without a run of three digits gets a number appended: /tmp/out.mov becomes
  // /tmp/out.mov001, then 002. /tmp/out007.mov goes on as out007.mov, out008.mov.
  Render::get_starting_number(default_asset->path, current_number, number_start,
                              total_digits, 3);
  packages = new RenderPackage *[total_packages];
  total_allocated = total_packages;
  for (int64_t i = 0; i < total_packages; i++) {
    packages[i] = new RenderPackage;
    Render::create_filename(packages[i]->path, default_asset->path,
                            current_number++, total_digits, number_start);
  }
  return 0;
}

// Returns a package owned by this engine, which stays valid until the next plan or the engine's
// end. Audio and video ends come from the same length in seconds but are rounded and clamped
// separately.
RenderPackage *PackagingEngineDefault::get_package_single_farm(
    double frames_per_second, int client_number, int use_local_rate) {
  (void)client_number;
  if (!packages || current_package >= total_packages) return nullptr;
  float avg_frames_per_second = preferences->get_avg_rate(use_local_rate);
  if (audio_position >= audio_end && video_position >= video_end)
    return nullptr;

  RenderPackage *result = packages[current_package];
  result->audio_start = audio_position;
  result->video_start = video_position;
  result->video_do = default_asset->video_data;
  result->audio_do = default_asset->audio_data;
  double sample_rate = default_asset->sample_rate;
  double frame_rate = default_asset->frame_rate;

  // The last package takes whatever is left, regardless of speed, so no part of the range stays
  // over.
  if (current_package == total_packages - 1) {
    result->audio_end = audio_end;
    result->video_end = video_end;
  } else if (!std::isfinite(frames_per_second) ||
             !std::isfinite(avg_frames_per_second) ||
             frames_per_second > 0x7fffff || frames_per_second < 0 ||
             fabs(frames_per_second) < 0.001 ||
             fabs(avg_frames_per_second) < 0.001) {
    // No measured rates yet (or none that can be planned with: a rate
    // that is not a finite number counts as none): packages of the
    // planned length.
    double scaled_len =
        package_len > min_package_len ? package_len : min_package_len;
    result->audio_end = audio_position + Units::round(scaled_len * sample_rate);
    result->video_end = video_position + Units::round(scaled_len * frame_rate);
    // With 4 jobs, packages 0 to 2 get the planned length and package 3 runs to the end.
    if (current_package >= jobs - 1) {
      result->audio_end = audio_end;
      result->video_end = video_end;
    } else {
      if (result->audio_end > audio_end) result->audio_end = audio_end;
      if (result->video_end > video_end) result->video_end = video_end;
    }
  } else {
    // Faster renderers get longer packages.
    double scaled_len = frames_per_second * package_len / avg_frames_per_second;
    // A renderer at 30 frames per second against an average of 15, with 6 seconds planned, gets 30
    // * 6 / 15 = 12 seconds. The floor keeps a very slow one from getting an empty package.
    if (scaled_len <= min_package_len) scaled_len = min_package_len;
    result->audio_end =
        audio_position + Units::to_int64(scaled_len * sample_rate);
    result->video_end =
        video_position + Units::to_int64(scaled_len * frame_rate);
    if (result->audio_end > audio_end) result->audio_end = audio_end;
    if (result->video_end > video_end) result->video_end = video_end;
    // Plans the rest anew from what is left. After a first package of 12 out of 60 seconds with 10
    // jobs, 48 seconds are divided by 10 - 0, which makes 4.8.
    if (current_package < jobs - 1 && sample_rate > 0)
      package_len = (double)(audio_end - result->audio_end) / sample_rate /
                    (double)(jobs - current_package);
  }

  audio_position = result->audio_end;
  video_position = result->video_end;
  current_package++;
  return result;
}

// The range plus two prerolls: 60 seconds at 48000 Hz with half a second of preroll make 2880000 +
// 48000 samples.
int64_t PackagingEngineDefault::get_progress_max() {
  double preroll = preferences ? preferences->renderfarm_preroll : 0;
  double sample_rate = default_asset ? default_asset->sample_rate : 0;
  return Units::to_int64(sample_rate * (total_end - total_start)) +
         Units::to_int64(2 * preroll * sample_rate);
}

// Lists the paths of packages not handed out as well. strdup() memory has to go back through
// free(), which the list is told by the value set at the end.
void PackagingEngineDefault::get_package_paths(ArrayList<char *> *path_list) {
  for (int64_t i = 0; i < total_allocated; i++)
    path_list->append(strdup(packages[i]->path));
  path_list->array_delete = 2;
}

// There is no finishing step here: the numbered files stay as they were rendered.
int PackagingEngineDefault::packages_are_done() { return 0; }
