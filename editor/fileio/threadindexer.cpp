/*
 * Builds index files for a list of assets on one background thread. The caller's thread fills the
 * queue before that thread starts and leaves it alone until the join, so the queue needs no lock.
 * The pointer to an open question is shared by both sides and is guarded by question_lock.
 */
#include "editor/fileio/threadindexer.h"

#include <stdio.h>
#include <unistd.h>

#include "editor/fileio/indexfile.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"

ThreadIndexer::ThreadIndexer(Preferences *preferences, IndexerHost *host)
    : interrupt(false), running(false) {
  this->preferences = preferences;
  this->host = host;
  question = nullptr;
}

ThreadIndexer::~ThreadIndexer() { interrupt_build(); }

std::string ThreadIndexer::locate_file(Asset *asset) {
  if (missing_file) return missing_file(asset);
  if (!host) return "";
  return host->locate_missing_file(this, asset);
}

// interrupt_build() raises the flag before it takes this lock, so either it finds the question
// recorded here or this call sees the flag. A null QUESTION clears the record.
void ThreadIndexer::question_opened(GX_FileBox *question) {
  std::lock_guard<std::mutex> guard(question_lock);
  this->question = question;
  // An interrupt that came before the question was known ends it at once.
  if (question && interrupt && host) host->cancel_question(question);
}

int ThreadIndexer::build_one(Asset *asset) {
  if (access(asset->path, R_OK)) {
    if (interrupt) return 1;
    std::string located = locate_file(asset);
    // A path that fills the whole array is refused too, as the terminating zero needs a byte.
    if (located.empty() || located == asset->path ||
        located.size() >= sizeof(asset->path) || access(located.c_str(), R_OK))
      return 1;
    // The project's assets of the old path use the located file from now.
    if (host) host->relocate_assets(asset->path, located.c_str());
    // Overwritten only now, because relocate_assets() needs the old path.
    snprintf(asset->path, sizeof(asset->path), "%s", located.c_str());
  }
  IndexFile index(preferences);
  return index.create_index(asset, nullptr, &interrupt);
}

void ThreadIndexer::run() {
  for (Asset *asset : queue) {
    if (!interrupt) build_one(asset);
    // Skipped assets are released as well, so an interrupt still empties the queue.
    Garbage::delete_object(asset);
  }
  queue.clear();
  running = false;
}

void ThreadIndexer::start_build(const std::vector<Asset *> &assets) {
  // Joins the previous thread; assigning to a joinable std::thread would terminate the program.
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

void ThreadIndexer::close_question() {
  std::lock_guard<std::mutex> guard(question_lock);
  if (question && host) host->cancel_question(question);
}

GX_FileBox *ThreadIndexer::open_question() {
  std::lock_guard<std::mutex> guard(question_lock);
  return question;
}

void ThreadIndexer::interrupt_build() {
  interrupt = true;
  close_question();
  wait_build();
  // Lowered only after the join, or the old thread could go on with its next asset.
  interrupt = false;
}

void ThreadIndexer::wait_build() {
  if (thread.joinable()) thread.join();
}

bool ThreadIndexer::is_running() { return running; }
