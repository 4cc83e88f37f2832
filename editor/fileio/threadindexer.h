// The background indexer of the file layer: builds the waveform indexes of
// a list of assets on a thread of its own. When the media file of one
// cannot be opened it asks its host where the file has gone (the
// controller's locate-file dialog) and indexes the file chosen there; the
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
class Preferences;
class ThreadIndexer;

// The program around an indexer: it asks the user where a missing media
// file has gone and moves the project to the file found. The controller is
// the program's host.
class IndexerHost {
 public:
  virtual ~IndexerHost() = default;
  // The preferences indexes are made under.
  virtual Preferences *indexer_preferences() = 0;
  // Asks where the media file of ASSET has gone and waits for the answer:
  // the path chosen, or empty when cancelled or when nobody can be asked.
  // The question is handed to INDEXER's question_opened once it is made,
  // and null there once it is answered, before it is destroyed.
  virtual std::string locate_missing_file(ThreadIndexer *indexer,
                                          Asset *asset) = 0;
  // Ends QUESTION, open on another thread, as cancelled.
  virtual void cancel_question(GX_FileBox *question) = 0;
  // The project's assets of OLD_PATH take NEW_PATH.
  virtual void relocate_assets(const char *old_path, const char *new_path) = 0;
};

class ThreadIndexer {
 public:
  // HOST may be null: nobody is then asked about missing files unless the
  // missing-file hook is set.
  ThreadIndexer(Preferences *preferences, IndexerHost *host = nullptr);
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
  // when the hook is set, else the host's. Empty when cancelled or when
  // there is nobody to ask.
  std::string locate_file(Asset *asset);
  // The host's question while it is open, null once it is answered; a
  // question opened after an interrupt is cancelled at once.
  void question_opened(GX_FileBox *question);

  void set_host(IndexerHost *host) { this->host = host; }

  std::function<std::string(Asset *)> missing_file;
  std::atomic<bool> interrupt;

 private:
  void run();

  Preferences *preferences;
  IndexerHost *host;
  std::vector<Asset *> queue;
  std::thread thread;
  std::atomic<bool> running;
  // The open locate-file dialog, under question_lock.
  std::mutex question_lock;
  GX_FileBox *question;
};

#endif
