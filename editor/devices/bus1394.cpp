/*
 * Carries frame device requests to the kernel and decides which bus the drivers get. current()
 * returns the installed bus, or kernel_bus when none is installed; kernel_bus wraps opened
 * descriptors in KernelDevice1394 and takes its handles from the user-space library. The caller
 * owns the devices and handles it is given.
 */
#include "editor/devices/bus1394.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include "editor/devices/bus1394library.h"

Device1394File::~Device1394File() {}
Raw1394Handle::~Raw1394Handle() {}
Bus1394::~Bus1394() {}

namespace {

// A kernel frame device: requests are ioctls on its descriptor and its frame
// memory is mapped from it.
class KernelDevice1394 : public Device1394File {
 public:
  explicit KernelDevice1394(int fd) : fd(fd) {}
  ~KernelDevice1394() override {
    unmap();
    close(fd);
  }
  int request(unsigned long code, void *arg) override {
    return ioctl(fd, code, arg);
  }
  unsigned char *map(long bytes) override {
    // Only one mapping is kept, so a second call ends the first and its pointer must no longer be
    // used, even if the new mapping fails.
    unmap();
    void *memory =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return nullptr;
    mapped = (unsigned char *)memory;
    mapped_bytes = bytes;
    return mapped;
  }
  void unmap() override {
    if (mapped) munmap(mapped, mapped_bytes);
    mapped = nullptr;
    mapped_bytes = 0;
  }

 private:
  int fd;
  unsigned char *mapped = nullptr;
  long mapped_bytes = 0;
};

class KernelBus1394 : public Bus1394 {
 public:
  Device1394File *open_device(const char *path) override {
    int fd = open(path, O_RDWR);
    if (fd < 0) return nullptr;
    return new KernelDevice1394(fd);
  }
  Raw1394Handle *new_handle() override { return new_library_handle(); }
};

KernelBus1394 kernel_bus;
// Not owned: an installed bus has to outlive its use here.
std::atomic<Bus1394 *> installed_bus{nullptr};

}  // namespace

Raw1394Handle *Bus1394::new_handle_on_port(int port) {
  Raw1394Handle *handle = new_handle();
  // A handle that can't take the port is deleted here, so the caller gets a usable handle or null.
  if (handle && handle->set_port(port) < 0) {
    delete handle;
    return nullptr;
  }
  return handle;
}

Bus1394 *Bus1394::current() {
  Bus1394 *bus = installed_bus.load();
  return bus ? bus : &kernel_bus;
}

void Bus1394::install(Bus1394 *bus) { installed_bus.store(bus); }
