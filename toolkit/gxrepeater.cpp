/*
 * Runs a thread that asks a window for a repeat message at a steady interval while the count of
 * interested users is above zero. start_repeating and stop_repeating move that count and open or
 * close pause_lock, the gate the thread passes each round. repeat_lock is taken before a message
 * is armed and given back by its dispatch, which holds the thread to one message in flight. After
 * construction, initialize must run before repeats can flow; the destructor ends the thread.
 */
#include "toolkit/gxrepeater.h"

#include <chrono>

#include "base/condition.h"
#include "toolkit/gxwindowbase.h"

// `repeating` is changed by the threads that ask for repeats and read by the
// repeater thread, which checks it again after every wait.
static int load_count(const int *value) {
  return __atomic_load_n(value, __ATOMIC_ACQUIRE);
}

GX_Repeater::GX_Repeater(GX_WindowBase *top_level, long delay)
    : Thread(1, 0, 0) {
  this->top_level = top_level;
  this->delay = delay;
  next_delay = delay;
  repeating = 0;
  interrupted = 0;
  // repeat_lock starts free so the first message can go out at once. The other two start taken:
  // the thread stops at pause_lock until the first user arrives, and initialize waits on
  // startup_lock until run is under way.
  repeat_lock = new Condition(1, "GX_Repeater::repeat_lock", 1);
  pause_lock = new Condition(0, "GX_Repeater::pause_lock", 1);
  startup_lock = new Condition(0, "GX_Repeater::startup_lock", 1);
}

GX_Repeater::~GX_Repeater() {
  {
    // Setting the flag under sleep_lock closes the gap between the thread testing it and going to
    // sleep; otherwise the notify could fall in that gap and the wait would last its full time.
    std::lock_guard<std::mutex> hold(sleep_lock);
    __atomic_store_n(&interrupted, 1, __ATOMIC_RELEASE);
  }
  wake.notify_all();
  // The thread may be blocked on either lock, so both are released. The flag is already set, so it
  // returns at its next check, and the join must finish before the locks are deleted.
  pause_lock->unlock();
  repeat_lock->unlock();
  Thread::join();
  delete pause_lock;
  delete startup_lock;
  delete repeat_lock;
}

void GX_Repeater::pause_between(long milliseconds) {
  std::unique_lock<std::mutex> hold(sleep_lock);
  wake.wait_for(hold, std::chrono::milliseconds(milliseconds),
                [&] { return load_count(&interrupted) != 0; });
}

void GX_Repeater::initialize() {
  start();
  startup_lock->lock("GX_Repeater::initialize");
}

int GX_Repeater::start_repeating() {
  // Only the step from 0 to 1 opens the gate; further users just raise the count.
  if (__atomic_fetch_add(&repeating, 1, __ATOMIC_ACQ_REL) == 0)
    pause_lock->unlock();
  return 0;
}

int GX_Repeater::stop_repeating() {
  // A call with the count at zero changes nothing. The last user to leave takes pause_lock, which
  // can wait briefly while run passes through the gate.
  if (load_count(&repeating) > 0) {
    if (__atomic_sub_fetch(&repeating, 1, __ATOMIC_ACQ_REL) == 0)
      pause_lock->lock("GX_Repeater::stop_repeating");
  }
  return 0;
}

void GX_Repeater::run() {
  next_delay = delay;
  startup_lock->unlock();

  while (!load_count(&interrupted)) {
    pause_between(next_delay);
    if (load_count(&interrupted)) return;

    // Blocks while nobody wants repeats.
    pause_lock->lock("GX_Repeater::run");
    // Given back at once, since the lock is only a gate here and stop_repeating must be able to
    // take it.
    pause_lock->unlock();
    if (load_count(&interrupted)) return;
    timer.update();
    if (!load_count(&repeating)) continue;

    // Wait until the previous message has been dispatched.
    repeat_lock->lock("GX_Repeater::run");
    if (load_count(&interrupted)) {
      repeat_lock->unlock();
      return;
    }
    // The last user may have left during the wait. No message will be armed this round, so no
    // dispatch would release repeat_lock, and keeping it would block the next round.
    if (!load_count(&repeating)) {
      repeat_lock->unlock();
      continue;
    }

    top_level->lock_window("GX_Repeater::run");
    if (load_count(&interrupted)) {
      top_level->unlock_window();
      repeat_lock->unlock();
      return;
    }
    if (!load_count(&repeating)) {
      repeat_lock->unlock();
      top_level->unlock_window();
      continue;
    }
    top_level->arm_repeat(delay);
    top_level->unlock_window();
    // Time spent waiting for the previous dispatch and the window lock comes off the next pause.
    // With a delay of 100, 30 spent gives a pause of 70, and 130 spent gives -30, raised to 0.
    int64_t spent = timer.get_difference();
    next_delay = delay - spent;
    if (next_delay < 0) next_delay = 0;

    // The dispatch of the message releases repeat_lock; with nobody left
    // to receive it, release it here.
    if (!load_count(&repeating)) repeat_lock->unlock();
  }
}
