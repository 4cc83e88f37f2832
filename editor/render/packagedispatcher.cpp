/*
 * Splits a render job into packages and hands them to the renderers. create_packages() must come
 * first: it turns the time range into sample and frame positions, then plans the whole job, passes
 * it to a packaging engine, or for background rendering only sets the package length.
 * get_package() then gives out the packages under package_lock, and in background rendering
 * creates them as they are asked for. Packages from the dispatcher's own plan stay in the packages
 * array until the destructor, so renderers and the returned queue only borrow them.
 */
#include "editor/render/packagedispatcher.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/mutex.h"
#include "base/units.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/confirmsave.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/labels.h"
#include "editor/model/preferences.h"

PackageDispatcher::PackageDispatcher()
    : edl(nullptr),
      audio_position(0),
      video_position(0),
      audio_end(0),
      video_end(0),
      total_start(0),
      total_end(0),
      total_len(0),
      strategy(STRATEGY_ONE_FILE),
      default_asset(nullptr),
      preferences(nullptr),
      current_number(0),
      number_start(0),
      total_digits(0),
      package_len(0),
      min_package_len(0),
      total_packages(0),
      total_allocated(0),
      mwindow(nullptr),
      packages(nullptr),
      current_package(0),
      package_lock(new Mutex("PackageDispatcher::package_lock")),
      packaging_engine(nullptr) {}

PackageDispatcher::~PackageDispatcher() {
  for (int64_t i = 0; i < total_packages; i++) delete packages[i];
  delete[] packages;
  delete packaging_engine;
  delete package_lock;
}

// NaN, infinite, zero and negative rates all become 0, which get_package() treats as no
// measurement and does not scale by.
double PackageDispatcher::usable_rate(double frames_per_second) {
  return std::isfinite(frames_per_second) && frames_per_second > 0
             ? frames_per_second
             : 0;
}

// Fills in only the starts and the track kinds. The caller sets ends and path, and moves the
// positions on for the next package.
RenderPackage *PackageDispatcher::new_package() {
  RenderPackage *package = new RenderPackage;
  package->audio_start = audio_position;
  package->video_start = video_position;
  package->audio_do = default_asset->audio_data;
  package->video_do = default_asset->video_data;
  return package;
}

int PackageDispatcher::create_packages(MWindow *mwindow, EDL *edl,
                                       Preferences *preferences, int strategy,
                                       Asset *default_asset, double total_start,
                                       double total_end, int test_overwrite) {
  this->mwindow = mwindow;
  this->edl = edl;
  this->preferences = preferences;
  this->strategy = strategy;
  this->default_asset = default_asset;
  this->total_start = total_start;
  this->total_end = total_end;
  double sample_rate = default_asset->sample_rate;
  double frame_rate = default_asset->frame_rate;
  // Seconds become absolute positions: a start of 2 s at 48000 Hz and 25 fps gives sample 96000
  // and frame 50.
  audio_position = Units::to_int64(total_start * sample_rate);
  video_position = Units::to_int64(total_start * frame_rate);
  audio_end = Units::to_int64(total_end * sample_rate);
  video_end = Units::to_int64(total_end * frame_rate);
  current_package = 0;
  total_len = total_end - total_start;

  switch (strategy) {
    case STRATEGY_ONE_FILE: {
      package_len = min_package_len = total_len;
      packages = new RenderPackage *[1];
      RenderPackage *package = new_package();
      package->audio_end = audio_end;
      package->video_end = video_end;
      snprintf(package->path, sizeof(package->path), "%s", default_asset->path);
      packages[0] = package;
      total_packages = total_allocated = 1;
      break;
    }
    case STRATEGY_LABEL_FILES:
    case STRATEGY_FARM_LABEL_FILES: {
      int labels = 0;
      for (Label *label = edl->labels->first; label; label = label->next)
        labels++;
      // Labels inside the range cut it into at most labels + 1 packages, so this leaves one slot
      // spare.
      int64_t room = labels + 2;
      packages = new RenderPackage *[room];
      Render::get_starting_number(default_asset->path, current_number,
                                  number_start, total_digits, 2);
      Label *label = edl->labels->first;
      // Audio decides the cut; a job without audio walks the video positions.
      bool by_audio = sample_rate > 0 && audio_end > audio_position;
      while ((by_audio ? audio_position < audio_end
                       : video_position < video_end) &&
             total_packages < room) {
        RenderPackage *package = new_package();
        double position =
            by_audio
                ? audio_position / sample_rate
                : (frame_rate > 0 ? video_position / frame_rate : total_end);
        // Skips labels at or before the current position, with a millisecond of tolerance for
        // rounding, so no empty package is cut. For 0 to 10 s with labels at 0, 4 and 7, the cuts
        // are 4, 7 and 10.
        while (label && (label->position < position ||
                         fabs(label->position - position) < 0.001))
          label = label->next;
        double cut = label ? label->position : total_end;
        package->audio_end = Units::to_int64(sample_rate * cut);
        package->video_end = Units::to_int64(cut * frame_rate);
        if (package->audio_end > audio_end) package->audio_end = audio_end;
        if (package->video_end > video_end) package->video_end = video_end;
        // A cut that does not move the walk ends it, so a bad plan cannot loop.
        if (package->audio_end <= audio_position &&
            package->video_end <= video_position) {
          // Not in the array yet, so the destructor would not free it.
          delete package;
          break;
        }
        audio_position = package->audio_end;
        video_position = package->video_end;
        Render::create_filename(package->path, default_asset->path,
                                current_number, total_digits, number_start);
        current_number++;
        packages[total_packages++] = package;
      }
      // Drops the spare room from the count, as the progress maximum and get_total_packages() are
      // based on total_allocated.
      total_allocated = total_packages;
      break;
    }
    case STRATEGY_FARM_ONE_FILE:
      // The engine takes over the plan here; the packages array stays empty and later calls are
      // passed on to it.
      packaging_engine = File::new_packaging_engine(default_asset);
      packaging_engine->create_packages_single_farm(
          edl, preferences, default_asset, total_start, total_end);
      break;
    case STRATEGY_BACKGROUND:
      // Nothing is planned ahead: get_package() sizes each package by the speed of the node that
      // asks.
      total_packages = total_allocated = 0;
      Render::get_starting_number(default_asset->path, current_number,
                                  number_start, total_digits, 6);
      if (preferences->renderfarm_nodes.total == 1 || frame_rate <= 0) {
        package_len = min_package_len = total_len;
      } else {
        // In seconds: a fragment of 50 frames at 25 fps is 2 s, with one frame, 0.04 s, as the
        // least.
        package_len = preferences->brender_fragment / frame_rate;
        min_package_len = 1.0 / frame_rate;
      }
      return 0;
  }

  // Existing files are never overwritten unasked: with a window the user
  // answers, without one the answer is no.
  if (test_overwrite) {
    ArrayList<char *> paths;
    get_package_paths(&paths);
    int result = ConfirmSave::test_files(mwindow, &paths);
    paths.remove_all_objects();
    return result;
  }
  return 0;
}

RenderPackage *PackageDispatcher::get_package(double frames_per_second,
                                              int client_number,
                                              int use_local_rate) {
  frames_per_second = usable_rate(frames_per_second);
  package_lock->lock("PackageDispatcher::get_package");
  // The rate is recorded before the average is read, and under the lock, because several renderers
  // can report here at once.
  preferences->set_rate((float)frames_per_second, client_number);
  if (mwindow && mwindow->preferences && mwindow->preferences != preferences)
    mwindow->preferences->copy_rates_from(preferences);
  float avg_frames_per_second = preferences->get_avg_rate(use_local_rate);

  RenderPackage *result = nullptr;
  // Returned packages go first under every strategy, oldest first. This path leaves early and has
  // to release the lock itself.
  if (!returned.empty()) {
    result = returned.front();
    returned.erase(returned.begin());
    package_lock->unlock();
    return result;
  }
  switch (strategy) {
    case STRATEGY_ONE_FILE:
    case STRATEGY_LABEL_FILES:
    case STRATEGY_FARM_LABEL_FILES:
      if (current_package < total_packages)
        result = packages[current_package++];
      break;
    case STRATEGY_FARM_ONE_FILE:
      result = packaging_engine->get_package_single_farm(
          frames_per_second, client_number, use_local_rate);
      break;
    case STRATEGY_BACKGROUND: {
      if (video_position >= video_end) break;
      // Grows to 256 slots, then 512 and so on. Only the pointers are copied, so packages already
      // handed out stay where they are.
      if (total_packages >= total_allocated) {
        int64_t room = total_allocated ? total_allocated * 2 : 256;
        RenderPackage **grown = new RenderPackage *[room];
        for (int64_t i = 0; i < total_packages; i++) grown[i] = packages[i];
        delete[] packages;
        packages = grown;
        total_allocated = room;
      }
      double len = package_len;
      // Gives faster nodes longer packages, so that each takes about the same time: with a
      // package_len of 2 s and an average of 10 fps, a node at 20 fps gets 4 s and one at 5 fps
      // gets 1 s. Without usable rates the length stays package_len.
      if (fabs(frames_per_second) >= 0.001 &&
          fabs(avg_frames_per_second) >= 0.001)
        len = frames_per_second * package_len / avg_frames_per_second;
      if (len <= min_package_len) len = min_package_len;
      RenderPackage *package = new_package();
      package->audio_end =
          audio_position + Units::to_int64(len * default_asset->sample_rate);
      // At least one frame, or video_position would stand still and the job would never run out of
      // packages.
      int64_t frames = Units::to_int64(len * default_asset->frame_rate);
      package->video_end = video_position + (frames < 1 ? 1 : frames);
      package->use_brender = 1;
      audio_position = package->audio_end;
      video_position = package->video_end;
      Render::create_filename(package->path, default_asset->path, 0,
                              total_digits, number_start);
      current_number++;
      packages[total_packages++] = package;
      current_package++;
      result = package;
      break;
    }
  }
  package_lock->unlock();
  return result;
}

void PackageDispatcher::return_package(RenderPackage *package) {
  package_lock->lock("PackageDispatcher::return_package");
  // The package keeps its place in the array and current_package is not wound back, so
  // get_asset_list() still lists it once.
  returned.push_back(package);
  package_lock->unlock();
}

int PackageDispatcher::returned_packages() {
  package_lock->lock("PackageDispatcher::returned_packages");
  int total = (int)returned.size();
  package_lock->unlock();
  return total;
}

ArrayList<Asset *> *PackageDispatcher::get_asset_list() {
  ArrayList<Asset *> *assets = new ArrayList<Asset *>;
  if (strategy == STRATEGY_FARM_ONE_FILE) return assets;
  // Stops at current_package, so planned packages that no renderer took give no asset. This runs
  // without package_lock, while get_package() can replace the array, so call it when handing out
  // is over.
  for (int i = 0; i < current_package && i < total_packages; i++) {
    RenderPackage *package = packages[i];
    Asset *asset = new Asset;
    asset->copy_from(default_asset, 0);
    asset->update_path(package->path);
    asset->audio_length = package->audio_end - package->audio_start;
    asset->video_length = package->video_end - package->video_start;
    assets->append(asset);
  }
  return assets;
}

void PackageDispatcher::get_package_paths(ArrayList<char *> *path_list) {
  if (strategy == STRATEGY_FARM_ONE_FILE) {
    packaging_engine->get_package_paths(path_list);
    return;
  }
  for (int64_t i = 0; i < total_allocated && i < total_packages; i++)
    path_list->append(strdup(packages[i]->path));
  path_list->array_delete = 2;
}

int64_t PackageDispatcher::get_progress_max() {
  if (strategy == STRATEGY_FARM_ONE_FILE)
    return packaging_engine->get_progress_max();
  double sample_rate = default_asset ? default_asset->sample_rate : 0;
  double preroll = preferences ? preferences->renderfarm_preroll : 0;
  // Counted in samples, with a preroll for each package: 10 s at 48000 Hz in three packages with 1
  // s of preroll is 480000 + 144000 = 624000.
  return Units::to_int64(sample_rate * total_len) +
         Units::to_int64(total_allocated * preroll * sample_rate);
}

int PackageDispatcher::packages_are_done() {
  // The other strategies report 0 here; running out shows as a null from get_package().
  if (strategy == STRATEGY_FARM_ONE_FILE)
    return packaging_engine->packages_are_done();
  return 0;
}

int PackageDispatcher::get_total_packages() { return (int)total_allocated; }
