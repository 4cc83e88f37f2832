// The in-process IEEE 1394 bus for the running program, loaded into it with
// LD_PRELOAD: it takes the place of the machine's bus before the program
// starts, a camera on it sends the DV frames of the file VZ_STANDIN_DV on
// channel 63 at 25 frames a second, over and over, and the most kernel
// frame devices that were open at one time is kept in the file
// VZ_STANDIN_REPORT, rewritten at every change.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

#include "tests/editor/devices/standin1394.h"

namespace {

class CountedBus : public StandIn1394 {
 public:
  Device1394File *open_device(const char *path) override;
  void opened(int change) {
    std::lock_guard<std::mutex> guard(count_lock);
    open_now += change;
    if (open_now > most_open) most_open = open_now;
    const char *report = getenv("VZ_STANDIN_REPORT");
    if (!report) return;
    FILE *file = fopen(report, "w");
    if (!file) return;
    fprintf(file, "%d\n", most_open);
    fclose(file);
  }

 private:
  std::mutex count_lock;
  int open_now = 0, most_open = 0;
};

// A frame device that tells the bus when it closes.
class CountedFile : public Device1394File {
 public:
  CountedFile(CountedBus *bus, Device1394File *file) : bus(bus), file(file) { bus->opened(1); }
  ~CountedFile() override {
    delete file;
    bus->opened(-1);
  }
  int request(unsigned long code, void *arg) override { return file->request(code, arg); }
  unsigned char *map(long bytes) override { return file->map(bytes); }
  void unmap() override { file->unmap(); }

 private:
  CountedBus *bus;
  Device1394File *file;
};

Device1394File *CountedBus::open_device(const char *path) {
  Device1394File *file = StandIn1394::open_device(path);
  return file ? new CountedFile(this, file) : nullptr;
}

void send_camera(CountedBus *bus, std::vector<unsigned char> frames) {
  for (size_t at = 0;; at = (at + DV1394_PAL_FRAME) % frames.size()) {
    bus->feed(63, frames.data() + at, DV1394_PAL_FRAME, DV1394_PAL_FRAME);
    usleep(40000);
  }
}

__attribute__((constructor)) void install_bus() {
  const char *source = getenv("VZ_STANDIN_DV");
  if (!source) return;
  std::vector<unsigned char> frames;
  int fd = open(source, O_RDONLY);
  if (fd < 0) return;
  unsigned char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof(buffer))) > 0)
    frames.insert(frames.end(), buffer, buffer + got);
  close(fd);
  frames.resize(frames.size() / DV1394_PAL_FRAME * DV1394_PAL_FRAME);
  if (frames.empty()) return;
  // The bus stays for the whole life of the process.
  CountedBus *bus = new CountedBus;
  std::thread(send_camera, bus, std::move(frames)).detach();
}

}  // namespace
