#include "editor/devices/captureport.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include "editor/devices/tvcardrequests.h"

namespace {

class KernelPort : public CapturePort {
 public:
  explicit KernelPort(int fd)
      : fd(fd), wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~KernelPort() override {
    close(fd);
    if (wake >= 0) close(wake);
  }

  int request(unsigned long code, void *arg) override {
    // The motion-JPEG card's sync waits for a captured frame: the wait is
    // made here, where an interrupt can end it, and the request is sent
    // once the card has a frame to report.
    if (code == JPEGREQ_SYNC && wait_for_frame() < 0) return -1;
    int result;
    do {
      result = ioctl(fd, code, arg);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? -1 : 0;
  }
  void *map(size_t size, int writable) override {
    void *data = mmap(nullptr, size, PROT_READ | (writable ? PROT_WRITE : 0),
                      MAP_SHARED, fd, 0);
    return data == MAP_FAILED ? nullptr : data;
  }
  void unmap(void *data, size_t size) override {
    if (data) munmap(data, size);
  }
  long read(void *data, size_t size) override { return ::read(fd, data, size); }
  int descriptor() override { return fd; }
  void interrupt() override {
    interrupted.store(1);
    uint64_t one = 1;
    if (wake >= 0 && write(wake, &one, sizeof(one)) < 0) {
      // The counter is full: a wake-up is pending already.
    }
  }

  // 0 once the device reports a frame (or an error, which the request then
  // returns); -1 with EINTR once the port is interrupted.
  int wait_for_frame() {
    for (;;) {
      if (interrupted.load()) {
        errno = EINTR;
        return -1;
      }
      struct pollfd fds[2] = {{fd, POLLIN | POLLPRI, 0}, {wake, POLLIN, 0}};
      // Without a wake-up descriptor the flag is looked at every 100 ms.
      int ready = poll(fds, wake >= 0 ? 2 : 1, wake >= 0 ? -1 : 100);
      if (ready < 0 && errno != EINTR) return -1;
      if (ready > 0 && fds[0].revents) return 0;
    }
  }

  int fd;
  int wake;
  std::atomic<int> interrupted{0};
};

std::atomic<CapturePorts::Opener> opener{nullptr};
std::atomic<void *> opener_data{nullptr};

}  // namespace

CapturePort *CapturePorts::open(const char *path, int flags) {
  if (Opener standin = opener.load())
    return standin(path, flags, opener_data.load());
  int fd = ::open(path, flags);
  if (fd < 0) return nullptr;
  return new KernelPort(fd);
}

void CapturePorts::set_opener(Opener opener_, void *data) {
  opener_data.store(data);
  opener.store(opener_);
}
