// The background indexer of the file layer: builds the waveform indexes of
// a list of assets on a thread of its own. A media file it cannot open is
// handed to the missing-file hook (the controller's locate-file dialog).
#ifndef EDITOR_FILEIO_THREADINDEXER_H
#define EDITOR_FILEIO_THREADINDEXER_H

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class Asset;
class Preferences;

class ThreadIndexer {
 public:
  ThreadIndexer(Preferences *preferences);
  ~ThreadIndexer();

  // Indexes copies of ASSETS (those with audio) in the background.
  void start_build(const std::vector<Asset *> &assets);
  // Stops the build under way and waits for it.
  void interrupt_build();
  // Waits for the build to finish.
  void wait_build();
  bool is_running();

  // Builds the index of ASSET now; 0 on success. Calls the missing-file
  // hook when the file cannot be opened.
  int build_one(Asset *asset);

  std::function<void(Asset *)> missing_file;
  std::atomic<bool> interrupt;

 private:
  void run();

  Preferences *preferences;
  std::vector<Asset *> queue;
  std::thread thread;
  std::atomic<bool> running;
};

#endif
