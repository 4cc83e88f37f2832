#include "editor/devices/captureport.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/ioctl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include "editor/devices/tvcardrequests.h"

// The codes are the system's request encoding of each block.
static_assert(TVREQ_GCHAN == _IOWR('v', 2, TVChannelBlock), "");
static_assert(TVREQ_SCHAN == _IOW('v', 3, TVChannelBlock), "");
static_assert(TVREQ_GTUNER == _IOWR('v', 4, TVTunerBlock), "");
static_assert(TVREQ_STUNER == _IOW('v', 5, TVTunerBlock), "");
static_assert(TVREQ_GPICT == _IOR('v', 6, TVPictureBlock), "");
static_assert(TVREQ_SPICT == _IOW('v', 7, TVPictureBlock), "");
static_assert(TVREQ_GWIN == _IOR('v', 9, TVWindowBlock), "");
static_assert(TVREQ_SWIN == _IOW('v', 10, TVWindowBlock), "");
static_assert(TVREQ_SFREQ == _IOW('v', 15, uint32_t), "");
static_assert(TVREQ_GAUDIO == _IOR('v', 16, TVAudioBlock), "");
static_assert(TVREQ_SAUDIO == _IOW('v', 17, TVAudioBlock), "");
static_assert(TVREQ_SYNC == _IOW('v', 18, int32_t), "");
static_assert(TVREQ_MCAPTURE == _IOW('v', 19, TVCaptureBlock), "");
static_assert(TVREQ_GMBUF == _IOR('v', 20, TVRingBlock), "");
static_assert(JPEGREQ_G_PARAMS == _IOR('v', 192, JPEGParamsBlock), "");
static_assert(JPEGREQ_S_PARAMS == _IOWR('v', 193, JPEGParamsBlock), "");
static_assert(JPEGREQ_REQBUFS == _IOWR('v', 194, JPEGBufferRequest), "");
static_assert(JPEGREQ_QBUF_CAPT == _IOW('v', 195, int32_t), "");
static_assert(JPEGREQ_QBUF_PLAY == _IOW('v', 196, int32_t), "");
static_assert(JPEGREQ_SYNC == _IOR('v', 197, JPEGSyncBlock), "");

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
