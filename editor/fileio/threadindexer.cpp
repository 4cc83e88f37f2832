#include "editor/fileio/threadindexer.h"

#include <unistd.h>

#include "editor/fileio/indexfile.h"
#include "editor/model/asset.h"

ThreadIndexer::ThreadIndexer(Preferences *preferences)
    : interrupt(false), running(false) {
  this->preferences = preferences;
}

ThreadIndexer::~ThreadIndexer() { interrupt_build(); }

int ThreadIndexer::build_one(Asset *asset) {
  if (access(asset->path, R_OK)) {
    if (missing_file) missing_file(asset);
    return 1;
  }
  IndexFile index(preferences);
  return index.create_index(asset, nullptr, &interrupt);
}

void ThreadIndexer::run() {
  for (Asset *asset : queue) {
    if (!interrupt) build_one(asset);
    Garbage::delete_object(asset);
  }
  queue.clear();
  running = false;
}

void ThreadIndexer::start_build(const std::vector<Asset *> &assets) {
  interrupt_build();
  for (Asset *asset : assets) {
    if (!asset->audio_data) continue;
    Asset *copy = new Asset;
    copy->copy_from(asset, 0);
    queue.push_back(copy);
  }
  interrupt = false;
  running = true;
  thread = std::thread(&ThreadIndexer::run, this);
}

void ThreadIndexer::interrupt_build() {
  interrupt = true;
  wait_build();
  interrupt = false;
}

void ThreadIndexer::wait_build() {
  if (thread.joinable()) thread.join();
}

bool ThreadIndexer::is_running() { return running; }
