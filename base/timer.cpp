/*
 * Measures elapsed time between two gettimeofday readings: the constructor or update takes the
 * start, and get_difference takes the end and leaves the difference in current_time. The start
 * stays put, so later readings count from the same moment.
 */
#include "base/timer.h"

#include <sys/select.h>

Timer::Timer() {
  gettimeofday(&start_time, 0);
  current_time.tv_sec = 0;
  current_time.tv_usec = 0;
}

Timer::~Timer() {}

int Timer::update() {
  gettimeofday(&start_time, 0);
  return 0;
}

int64_t Timer::get_difference(struct timeval *result) {
  gettimeofday(&current_time, 0);
  current_time.tv_sec -= start_time.tv_sec;
  current_time.tv_usec -= start_time.tv_usec;
  // Borrows a second: 5.1 s less 3.9 s gives 2 s and -800000 us, stored as 1 s and 200000 us.
  if (current_time.tv_usec < 0) {
    current_time.tv_usec += 1000000;
    current_time.tv_sec--;
  }
  if (result) *result = current_time;
  return (int64_t)current_time.tv_sec * 1000 +
         (int64_t)current_time.tv_usec / 1000;
}

int64_t Timer::get_difference() { return get_difference(0); }

int64_t Timer::get_scaled_difference(long denominator) {
  get_difference(0);
  return (int64_t)denominator * current_time.tv_sec +
         (int64_t)((long double)(current_time.tv_usec / 1000000.0) *
                   denominator);
}

int Timer::delay(long milliseconds) {
  struct timeval timeout;
  timeout.tv_sec = milliseconds / 1000;
  timeout.tv_usec = (milliseconds % 1000) * 1000;
  select(0, 0, 0, 0, &timeout);
  return 0;
}
