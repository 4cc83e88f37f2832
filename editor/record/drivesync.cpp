/*
 * Repeats a flush and a wait of up to one second until done is set.
 */
#include "editor/record/drivesync.h"

#include <unistd.h>

#include <chrono>

DriveSync::DriveSync(std::function<void()> flush)
    : Thread(1, 0, 0), done(0), flush(std::move(flush)) {}

DriveSync::~DriveSync() {
  set_done();
  join();
}

void DriveSync::set_done() {
  std::lock_guard<std::mutex> guard(lock);
  done = 1;
  wake.notify_all();
}

void DriveSync::run() {
  std::unique_lock<std::mutex> guard(lock);
  while (!done) {
    // Unlocked while flushing, so set_done need not wait; the predicate below catches a done set
    // meanwhile.
    guard.unlock();
    if (flush)
      flush();
    else
      sync();
    guard.lock();
    wake.wait_for(guard, std::chrono::seconds(1), [this] { return done != 0; });
  }
}
