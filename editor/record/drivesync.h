// Flushes the file systems once a second while a recording pass runs, when
// the project's recording settings ask for it ("Sync drives
// automatically"), so that what was recorded so far is on the disks should
// the machine go down. The flush runs on this thread of its own: the
// capture threads never wait for it.
#ifndef EDITOR_RECORD_DRIVESYNC_H
#define EDITOR_RECORD_DRIVESYNC_H

#include <condition_variable>
#include <functional>
#include <mutex>

#include "base/thread.h"

class DriveSync : public Thread {
 public:
  // FLUSH flushes the drives; the system's sync() when empty.
  explicit DriveSync(std::function<void()> flush = nullptr);
  // Sets done and joins the thread.
  ~DriveSync() override;
  DriveSync(const DriveSync &) = delete;
  DriveSync &operator=(const DriveSync &) = delete;

  // No flush after this; a wait between two flushes ends at once.
  void set_done();
  void run() override;

  int done;

 private:
  std::function<void()> flush;
  std::mutex lock;
  std::condition_variable wake;
};

#endif
