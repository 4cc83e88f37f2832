// Millisecond stopwatch on the time of day, and a sleep.
#ifndef BASE_TIMER_H
#define BASE_TIMER_H

#include <stdint.h>
#include <sys/time.h>

class Timer {
 public:
  Timer();
  virtual ~Timer();

  // Restarts the stopwatch.
  int update();
  // Milliseconds since the start; the difference stays in current_time.
  int64_t get_difference();
  int64_t get_difference(struct timeval *result);
  // Time since the start in units of 1/DENOMINATOR second (samples, when
  // DENOMINATOR is a sample rate).
  int64_t get_scaled_difference(long denominator);
  // A signal may end the sleep early.
  static int delay(long milliseconds);

  struct timeval start_time;
  struct timeval current_time;
};

#endif
