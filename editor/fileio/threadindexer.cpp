#include "editor/fileio/threadindexer.h"

#include <libintl.h>
#include <stdio.h>
#include <unistd.h>

#include "editor/fileio/indexfile.h"
#include "editor/mainwindow/load.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"

#define _(text) gettext(text)

ThreadIndexer::ThreadIndexer(Preferences *preferences, MWindow *mwindow)
    : interrupt(false), running(false) {
  this->preferences = preferences;
  this->mwindow = mwindow;
  question = nullptr;
}

ThreadIndexer::~ThreadIndexer() { interrupt_build(); }

std::string ThreadIndexer::locate_file(Asset *asset) {
  if (missing_file) return missing_file(asset);
  if (!mwindow || !getenv("DISPLAY")) return "";
  std::string caption =
      std::string(_("Where has this file gone: ")) + asset->path;
  LocateFileWindow *window =
      new LocateFileWindow(mwindow, asset->path, caption.c_str());
  window->create_objects();
  {
    std::lock_guard<std::mutex> guard(question_lock);
    question = window;
    // An interrupt that came before the dialog was known ends it at once.
    if (interrupt) window->set_done(1);
  }
  int result = window->run_window();
  {
    std::lock_guard<std::mutex> guard(question_lock);
    question = nullptr;
  }
  std::string path;
  if (!result && window->get_submitted_path())
    path = window->get_submitted_path();
  delete window;
  return path;
}

int ThreadIndexer::build_one(Asset *asset) {
  if (access(asset->path, R_OK)) {
    if (interrupt) return 1;
    std::string located = locate_file(asset);
    if (located.empty() || located == asset->path ||
        located.size() >= sizeof(asset->path) || access(located.c_str(), R_OK))
      return 1;
    // The project's assets of the old path use the located file from now.
    if (mwindow && mwindow->edl && mwindow->edl->assets) {
      if (mwindow->gui) mwindow->gui->lock_window("ThreadIndexer::build_one");
      mwindow->edl->assets->update_old_filename(asset->path, located.c_str());
      if (mwindow->gui) mwindow->gui->unlock_window();
    }
    snprintf(asset->path, sizeof(asset->path), "%s", located.c_str());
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

void ThreadIndexer::close_question() {
  std::lock_guard<std::mutex> guard(question_lock);
  if (question) question->set_done(1);
}

GX_FileBox *ThreadIndexer::open_question() {
  std::lock_guard<std::mutex> guard(question_lock);
  return question;
}

void ThreadIndexer::interrupt_build() {
  interrupt = true;
  close_question();
  wait_build();
  interrupt = false;
}

void ThreadIndexer::wait_build() {
  if (thread.joinable()) thread.join();
}

bool ThreadIndexer::is_running() { return running; }
