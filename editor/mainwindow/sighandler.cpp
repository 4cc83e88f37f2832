#include "editor/mainwindow/sighandler.h"

#include <stdio.h>
#include <uuid/uuid.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"

SigHandler::SigHandler() {}

void SigHandler::push_file(File *file) {
  for (int i = 0; i < files.total; i++) {
    if (files.values[i] == file) {
      printf("SigHandler::push_file: file %s already on table.\n",
             file->asset ? file->asset->path : "");
      return;
    }
  }
  files.append(file);
}

void SigHandler::pull_file(File *file) {
  for (int i = 0; i < files.total; i++) {
    if (files.values[i] != file) continue;
    for (int j = i; j + 1 < files.total; j++)
      files.values[j] = files.values[j + 1];
    files.total--;
    return;
  }
  printf("SigHandler::pull_file: file %s not on table.\n",
         file->asset ? file->asset->path : "");
}

void SigHandler::signal_handler(int signum) {
  printf("SigHandler::signal_handler total files=%d\n", files.total);
  for (int i = 0; i < files.total; i++) {
    File *file = files.values[i];
    printf("Closing %s\n", file->asset ? file->asset->path : "");
    fflush(stdout);
    // The read-ahead and write-behind threads may hold locks of the dying
    // process: they are left alone.
    file->close_file(1);
  }
}

RemoveThread::RemoveThread()
    : Thread(0, 0, 0),
      input_lock(new Condition(0, "RemoveThread::input_lock")),
      file_lock(new Mutex("RemoveThread::file_lock")) {}

// The thread runs for the life of the process; a controller is not
// destroyed before the process ends.
RemoveThread::~RemoveThread() {}

void RemoveThread::create_objects() { Thread::start(); }

void RemoveThread::remove_file(const char *path) {
  uuid_t id;
  char text[37];
  uuid_generate(id);
  uuid_unparse(id, text);
  std::string new_path = std::string(path) + text;
  // A failure leaves the file where it is; the queued name then names
  // nothing and its deletion fails quietly.
  rename(path, new_path.c_str());
  printf("RemoveThread::run: renaming %s -> %s\n", path, new_path.c_str());
  file_lock->lock("RemoveThread::remove_file");
  files.append(new std::string(new_path));
  file_lock->unlock();
  input_lock->unlock();
}

int RemoveThread::pending() {
  file_lock->lock("RemoveThread::pending");
  int result = files.total;
  file_lock->unlock();
  return result;
}

void RemoveThread::run() {
  while (1) {
    input_lock->lock("RemoveThread::run");
    std::string *path = nullptr;
    file_lock->lock("RemoveThread::run");
    if (files.total) {
      path = files.values[0];
      for (int i = 0; i + 1 < files.total; i++)
        files.values[i] = files.values[i + 1];
      files.total--;
    }
    file_lock->unlock();
    if (path) {
      printf("RemoveThread::run: deleting %s\n", path->c_str());
      remove(path->c_str());
      delete path;
    }
  }
}
