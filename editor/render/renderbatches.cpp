// The render controller's batch runs: each enabled job of a batch list is
// read from its project file and rendered in list order, with the batch
// dialog told which job runs and which are done, or, without a main
// controller, each job reported on standard output.
#include <stdio.h>

#include "base/condition.h"
#include "base/timer.h"
#include "base/units.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "editor/render/batchrender.h"
#include "editor/render/render.h"

int Render::start_batches(ArrayList<BatchRenderJob *> *jobs) {
  // A dialog just closed without a render leaves a thread that only saves
  // the settings: it is waited for.
  if (running() && finishing) join();
  if (running()) {
    error_box(mwindow, "Already rendering");
    return 1;
  }
  join();
  batch_jobs = jobs;
  mode = 1;
  batch_cancelled = 0;
  finishing = 0;
  completion->reset();
  Thread::start();
  return 0;
}

int Render::start_batches(ArrayList<BatchRenderJob *> *jobs, GX_Hash *defaults,
                          Preferences *preferences,
                          ArrayList<PluginServer *> *plugindb) {
  batch_jobs = jobs;
  this->defaults = defaults;
  set_environment(preferences, plugindb);
  mode = 1;
  batch_cancelled = 0;
  return run_batches();
}

int Render::run_batches() {
  BatchRenderThread *batch = mwindow ? mwindow->batch_render : nullptr;
  int failed = 0;
  for (int i = 0; !failed && i < batch_jobs->total; i++) {
    BatchRenderJob *job = batch_jobs->values[i];
    if (!job->enabled) continue;
    if (batch)
      batch->update_active(i);
    else
      printf("Render::run: %s\n", job->edl_path);

    FileXML file;
    double seconds = 0;
    EDL *edl = new EDL;
    edl->create_objects();
    if (job->read_project(&file, 0)) {
      failed = 1;
    } else {
      job->forget_project();
      edl->load_xml(plugindb, &file, LOAD_ALL);
      // The job's own settings stay as the user made them: the copy is
      // fitted to the project.
      Asset *asset = new Asset;
      asset->copy_from(job->asset, 0);
      check_asset(edl, *asset);
      // Timed here to the millisecond: a short job still has a time.
      Timer timer;
      failed = render(0, asset, edl, job->strategy, RANGE_SELECTED_OR_IN_OUT);
      seconds = timer.get_difference() / 1000.0;
      Garbage::delete_object(asset);
    }
    delete edl;

    if (failed) {
      if (batch)
        batch->update_active(-1);
      else
        printf("Render::run: failed\n");
    } else if (batch) {
      batch->update_done(i, 1, seconds);
    } else {
      char text[64];
      Units::totext(text, (double)(int64_t)seconds, TIME_H_MM_SS, 0, 0, 0);
      printf("Render::run: done in %s\n", text);
    }
    fflush(stdout);
  }
  if (batch) {
    batch->update_active(-1);
    batch->update_done(-1, 0, 0);
  }
  finishing = 1;
  return failed;
}
