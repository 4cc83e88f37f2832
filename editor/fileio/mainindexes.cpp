/*
 * Queues copies of assets and builds their indexes one at a time on a single thread.
 * add_next_asset fills the queue, start_build lets the thread drain it, and index_done is called
 * after each success. One mutex guards the queue and flags but is released during a build, so
 * assets can be queued meanwhile.
 */
#include "editor/fileio/mainindexes.h"

#include <string.h>

#include "editor/fileio/indexfile.h"
#include "editor/model/asset.h"

MainIndexes::MainIndexes(Preferences *preferences) : indexer(preferences) {
  this->preferences = preferences;
  build_requested = false;
  building = false;
  quit = false;
}

MainIndexes::MainIndexes(IndexerHost *host)
    : MainIndexes(host->indexer_preferences()) {
  indexer.set_host(host);
}

// The build is stopped first, so that the join does not wait for a whole file.
MainIndexes::~MainIndexes() {
  interrupt_build();
  {
    std::lock_guard<std::mutex> guard(lock);
    quit = true;
    wake.notify_all();
  }
  if (thread.joinable()) thread.join();
}

void MainIndexes::start_loop() {
  if (thread.joinable()) return;
  thread = std::thread(&MainIndexes::run, this);
}

void MainIndexes::add_next_asset(File *file, Asset *asset) {
  if (!asset || !asset->audio_data) return;
  {
    IndexFile index(preferences);
    // open_index writes into the asset it is given, so a copy is tested.
    Asset *probe = new Asset;
    probe->copy_from(asset, 1);
    int valid = !index.open_index(probe);
    index.close_index();
    Garbage::delete_object(probe);
    if (valid) return;
  }
  std::lock_guard<std::mutex> guard(lock);
  for (Asset *queued : queue)
    if (!strcmp(queued->path, asset->path)) return;
  Asset *copy = new Asset;
  copy->copy_from(asset, 0);
  queue.push_back(copy);
}

void MainIndexes::start_build() {
  std::lock_guard<std::mutex> guard(lock);
  build_requested = true;
  wake.notify_all();
}

void MainIndexes::run() {
  std::unique_lock<std::mutex> guard(lock);
  while (!quit) {
    if (!build_requested || queue.empty()) {
      // Assets queued from here on wait for the next start_build.
      build_requested = false;
      idle.notify_all();
      wake.wait(guard);
      continue;
    }
    Asset *asset = queue.front();
    queue.pop_front();
    building = true;
    guard.unlock();
    int result = indexer.build_one(asset);
    if (!result && index_done) index_done(asset);
    Garbage::delete_object(asset);
    guard.lock();
    building = false;
  }
  idle.notify_all();
}

void MainIndexes::interrupt_build() {
  std::unique_lock<std::mutex> guard(lock);
  for (Asset *asset : queue) Garbage::delete_object(asset);
  queue.clear();
  // Stays set until the build has ended; the wait releases the lock, which run needs to clear
  // building.
  indexer.interrupt = true;
  indexer.close_question();
  while (building) idle.wait(guard);
  indexer.interrupt = false;
}

void MainIndexes::wait_idle() {
  std::unique_lock<std::mutex> guard(lock);
  // Without a thread, queued assets are not waited for, as nothing would take them.
  while (building || (build_requested && !queue.empty() && thread.joinable()))
    idle.wait(guard);
}
