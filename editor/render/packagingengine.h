// Render packages and the engines that plan and hand them out for a job
// rendered as one file by this machine and the render-farm nodes together.
#ifndef EDITOR_RENDER_PACKAGINGENGINE_H
#define EDITOR_RENDER_PACKAGINGENGINE_H

#include <stdint.h>

#include "base/arraylist.h"
#include "editor/render/render.h"

class Asset;
class EDL;
class Preferences;

// One unit of work: a range of the job written to its own file.
class RenderPackage {
 public:
  RenderPackage();

  char path[RENDER_PATH_SIZE];
  // In the output sample rate; the end is the sample after the last one.
  int64_t audio_start;
  int64_t audio_end;
  // In the output frame rate; likewise.
  int64_t video_start;
  int64_t video_end;
  // A background-render fragment.
  int use_brender;
  int video_do;
  int audio_do;
};

class PackagingEngine {
 public:
  // Plans the packages of the range START..END (seconds) of EDL; 0 on
  // success.
  virtual int create_packages_single_farm(EDL *edl, Preferences *preferences,
                                          Asset *default_asset,
                                          double total_start,
                                          double total_end) = 0;
  // The next package for a renderer working at FRAMES_PER_SECOND (node -1:
  // this machine); null when none is left.
  virtual RenderPackage *get_package_single_farm(double frames_per_second,
                                                 int client_number,
                                                 int use_local_rate) = 0;
  // The job's progress maximum in samples.
  virtual int64_t get_progress_max() = 0;
  // Appends a malloc'd copy of every package path; the list frees them.
  virtual void get_package_paths(ArrayList<char *> *path_list) = 0;
  // After every package is rendered; nonzero on failure.
  virtual int packages_are_done() = 0;
  virtual ~PackagingEngine() {}
};

// Cuts the range into one package per farm job plus one per enabled node,
// sized at hand-out time by how fast the asking renderer is.
class PackagingEngineDefault : public PackagingEngine {
 public:
  PackagingEngineDefault();
  ~PackagingEngineDefault() override;

  int create_packages_single_farm(EDL *edl, Preferences *preferences,
                                  Asset *default_asset, double total_start,
                                  double total_end) override;
  RenderPackage *get_package_single_farm(double frames_per_second,
                                         int client_number,
                                         int use_local_rate) override;
  int64_t get_progress_max() override;
  void get_package_paths(ArrayList<char *> *path_list) override;
  int packages_are_done() override;

 protected:
  RenderPackage **packages;
  int64_t total_packages;
  int64_t total_allocated;
  int64_t jobs;
  double package_len;
  double min_package_len;
  int64_t audio_position;
  int64_t video_position;
  int64_t audio_end;
  int64_t video_end;
  int current_package;
  Asset *default_asset;
  Preferences *preferences;
  double total_start;
  double total_end;

 private:
  void delete_packages();
};

#endif
