// The queue of assets whose waveform index is missing or stale, and the
// thread that builds them one after the other.
#ifndef EDITOR_FILEIO_MAININDEXES_H
#define EDITOR_FILEIO_MAININDEXES_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "editor/fileio/threadindexer.h"

class Asset;
class File;
class Preferences;

class MainIndexes {
 public:
  MainIndexes(Preferences *preferences);
  // The controller's builder: the host's preferences, and the host asked
  // about media files that went missing.
  MainIndexes(IndexerHost *host);
  ~MainIndexes();

  // Starts the index thread.
  void start_loop();
  // Queues a copy of ASSET when it lacks a valid index. FILE may be null:
  // the builder opens the media file itself when it comes to it.
  void add_next_asset(File *file, Asset *asset);
  // Wakes the thread to build what is queued.
  void start_build();
  // Stops the build under way, drops the queue and waits.
  void interrupt_build();
  // Waits until everything queued has been built.
  void wait_idle();

  // Called on the index thread after each index is written.
  std::function<void(Asset *)> index_done;
  ThreadIndexer indexer;

 private:
  void run();

  Preferences *preferences;
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<Asset *> queue;
  bool build_requested;
  bool building;
  bool quit;
  std::thread thread;
};

#endif
