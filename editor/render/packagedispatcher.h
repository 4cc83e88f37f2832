// Plans the render packages of one job by its strategy and hands them out,
// one at a time and under a lock, to the local package renderer and the
// render-farm masters' threads. It names the package files, lists them for
// the overwrite question, turns the packages handed out into assets to load
// into the project, and gives the job's progress maximum.
#ifndef EDITOR_RENDER_PACKAGEDISPATCHER_H
#define EDITOR_RENDER_PACKAGEDISPATCHER_H

#include <stdint.h>

#include <vector>

#include "base/arraylist.h"
#include "editor/render/packagingengine.h"

class Asset;
class EDL;
class Label;
class Mutex;
class MWindow;
class Preferences;

class PackageDispatcher {
 public:
  PackageDispatcher();
  ~PackageDispatcher();
  PackageDispatcher(const PackageDispatcher &) = delete;
  PackageDispatcher &operator=(const PackageDispatcher &) = delete;

  // Plans the job over TOTAL_START..TOTAL_END (seconds). With TEST_OVERWRITE
  // and a main controller, existing package files are asked about first
  // (ConfirmSave); its nonzero answer is returned and nothing is rendered.
  int create_packages(MWindow *mwindow, EDL *edl, Preferences *preferences,
                      int strategy, Asset *default_asset, double total_start,
                      double total_end, int test_overwrite);
  // The next package for a renderer working at FRAMES_PER_SECOND (node -1:
  // this machine); null when none is left. A rate that is not a positive
  // finite number counts as not measured.
  RenderPackage *get_package(double frames_per_second, int client_number,
                             int use_local_rate);
  // A package whose renderer was lost before it finished: the next
  // get_package hands it out again, before any new one.
  void return_package(RenderPackage *package);
  // Packages given back and not yet handed out again.
  int returned_packages();
  // New assets, one per package handed out from the dispatcher's own plan;
  // the caller deletes the list's assets.
  ArrayList<Asset *> *get_asset_list();
  // Appends a malloc'd copy of every package path.
  void get_package_paths(ArrayList<char *> *path_list);
  int64_t get_progress_max();
  int packages_are_done();
  int get_total_packages();

  // A rate worth planning with: 0 for one that is not finite or not above 0.
  static double usable_rate(double frames_per_second);

 private:
  RenderPackage *new_package();

  EDL *edl;
  int64_t audio_position;
  int64_t video_position;
  int64_t audio_end;
  int64_t video_end;
  double total_start;
  double total_end;
  double total_len;
  int strategy;
  Asset *default_asset;
  Preferences *preferences;
  int current_number;
  int number_start;
  int total_digits;
  double package_len;
  double min_package_len;
  int64_t total_packages;
  int64_t total_allocated;
  MWindow *mwindow;
  RenderPackage **packages;
  int current_package;
  Mutex *package_lock;
  std::vector<RenderPackage *> returned;
  PackagingEngine *packaging_engine;
};

#endif
