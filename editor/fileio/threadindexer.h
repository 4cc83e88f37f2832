// The background indexer of the file layer: builds the waveform indexes of
// a list of assets on a thread of its own. When the media file of one
// cannot be opened it asks where the file has gone, through the
// controller's locate-file dialog, and indexes the file chosen there; the
// project's assets of the old path take the new one.
#ifndef EDITOR_FILEIO_THREADINDEXER_H
#define EDITOR_FILEIO_THREADINDEXER_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Asset;
class GX_FileBox;
class MWindow;
class Preferences;

class ThreadIndexer {
 public:
  // MWINDOW, the controller, may be null: nobody is then asked about
  // missing files unless the missing-file hook is set.
  ThreadIndexer(Preferences *preferences, MWindow *mwindow = nullptr);
  ~ThreadIndexer();

  // Indexes copies of ASSETS (those with audio) in the background.
  void start_build(const std::vector<Asset *> &assets);
  // Stops the build under way, closing an open locate-file dialog as
  // cancelled, and waits for it.
  void interrupt_build();
  // Closes an open locate-file dialog as cancelled.
  void close_question();
  // The locate-file dialog while it is open, else null.
  GX_FileBox *open_question();
  // Waits for the build to finish.
  void wait_build();
  bool is_running();

  // Builds the index of ASSET now; 0 on success. A file that cannot be
  // opened is located first (ASSET's path then becomes the located one);
  // 1 when it is not found.
  int build_one(Asset *asset);
  // Where the media file of ASSET has gone: the missing-file hook's answer
  // when the hook is set, else the answer of the controller's locate-file
  // dialog. Empty when cancelled or when there is nobody to ask.
  std::string locate_file(Asset *asset);

  void set_mwindow(MWindow *mwindow) { this->mwindow = mwindow; }

  std::function<std::string(Asset *)> missing_file;
  std::atomic<bool> interrupt;

 private:
  void run();

  Preferences *preferences;
  MWindow *mwindow;
  std::vector<Asset *> queue;
  std::thread thread;
  std::atomic<bool> running;
  // The open locate-file dialog, under question_lock.
  std::mutex question_lock;
  GX_FileBox *question;
};

#endif
