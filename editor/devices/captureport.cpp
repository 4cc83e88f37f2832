#include "editor/devices/captureport.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include "editor/devices/tvcardrequests.h"

namespace {

class KernelPort : public CapturePort {
 public:
  explicit KernelPort(int fd) : fd(fd) {}
  ~KernelPort() override { close(fd); }

  int request(unsigned long code, void *arg) override {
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
  int interrupt() override { return 1; }

  int fd;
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
