// Two process services of the controller. SigHandler keeps the media files
// being written and, when the program dies on a fatal signal, closes them so
// that an interrupted render or recording still leaves readable files.
// RemoveThread deletes files without making the caller wait: the file takes
// a new name at once and is deleted later on its own thread.
#ifndef EDITOR_MAINWINDOW_SIGHANDLER_H
#define EDITOR_MAINWINDOW_SIGHANDLER_H

#include <string>

#include "base/arraylist.h"
#include "base/gxsignals.h"
#include "base/thread.h"

class Condition;
class File;
class Mutex;

class SigHandler : public GX_Signals {
 public:
  SigHandler();

  // FILE was just opened for writing; listed once.
  void push_file(File *file);
  // FILE is about to be closed normally.
  void pull_file(File *file);
  // Closes every listed file in order.
  void signal_handler(int signum) override;

  ArrayList<File *> files;
};

class RemoveThread : public Thread {
 public:
  RemoveThread();
  ~RemoveThread() override;

  // Starts the deleting thread.
  void create_objects();
  // Renames PATH to PATH followed by a new UUID and queues that name.
  void remove_file(const char *path);
  void run() override;
  // Queued names not yet deleted.
  int pending();

  ArrayList<std::string *> files;
  Condition *input_lock;
  Mutex *file_lock;
};

#endif
