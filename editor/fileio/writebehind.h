// A ring of buffers that one thread fills and a writer thread empties in
// order, so rendering goes on while the file is written: the filler takes
// the current buffer once the writer is done with it and hands it over with
// the length it filled; the last failed write is reported back.
#ifndef EDITOR_FILEIO_WRITEBEHIND_H
#define EDITOR_FILEIO_WRITEBEHIND_H

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

template <class Buffer>
class WriteBehind {
 public:
  // WRITE(buffer, length) stores one handed-over buffer; nonzero on failure.
  using Write = std::function<int(Buffer, int64_t)>;

  ~WriteBehind() { stop(); }

  bool running() const { return running_; }
  // Buffers handed over since the start, and of them those written (or
  // failed: see the result of put and stop).
  int64_t handed() {
    std::lock_guard<std::mutex> guard(lock_);
    return handed_;
  }
  int64_t written() {
    std::lock_guard<std::mutex> guard(lock_);
    return written_;
  }
  // The buffers of the ring, for their owner to free after stop().
  std::vector<Buffer> &buffers() { return buffers_; }

  // Starts the writer over BUFFERS, each holding up to SIZE units.
  void start(std::vector<Buffer> buffers, int64_t size, Write write) {
    buffers_ = std::move(buffers);
    busy_.assign(buffers_.size(), false);
    size_ = size;
    write_ = std::move(write);
    current_ = 0;
    result_ = 0;
    handed_ = written_ = 0;
    quit_ = false;
    running_ = true;
    thread_ = std::thread(&WriteBehind::loop, this);
  }

  // The current buffer, once the writer is done with it; null when stopped.
  Buffer get() {
    if (!running_) return Buffer();
    std::unique_lock<std::mutex> guard(lock_);
    while (busy_[current_]) cond_.wait(guard);
    return buffers_[current_];
  }

  // Hands the current buffer over with LEN units in it: 1 for a length the
  // buffers cannot hold, else the last failed write's result or 0.
  int put(int64_t len) {
    if (!running_ || len < 0 || len > size_) return 1;
    std::unique_lock<std::mutex> guard(lock_);
    while (busy_[current_]) cond_.wait(guard);
    busy_[current_] = true;
    jobs_.push_back({current_, len});
    handed_++;
    current_ = (current_ + 1) % (int)buffers_.size();
    cond_.notify_all();
    return result_;
  }

  // Writes what was handed over, stops the writer and returns the last
  // failed write's result or 0. The buffers stay for their owner.
  int stop() {
    if (!running_) return 0;
    {
      std::lock_guard<std::mutex> guard(lock_);
      quit_ = true;
      cond_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    running_ = false;
    return result_;
  }

 private:
  struct Job {
    int index;
    int64_t len;
  };

  void loop() {
    std::unique_lock<std::mutex> guard(lock_);
    while (true) {
      if (jobs_.empty()) {
        if (quit_) break;
        cond_.wait(guard);
        continue;
      }
      Job job = jobs_.front();
      jobs_.pop_front();
      guard.unlock();
      int result = write_(buffers_[job.index], job.len);
      guard.lock();
      if (result) result_ = result;
      busy_[job.index] = false;
      written_++;
      cond_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable cond_;
  std::deque<Job> jobs_;
  std::vector<Buffer> buffers_;
  std::vector<bool> busy_;
  int64_t size_ = 0;
  Write write_;
  int current_ = 0;
  int result_ = 0;
  int64_t handed_ = 0, written_ = 0;
  bool quit_ = false;
  bool running_ = false;
  std::thread thread_;
};

#endif
