// Fuzz targets whose library reads from a path put each input in an
// anonymous in-memory file, named by its /proc/self/fd path. Nothing is
// written to disk, so nothing stays behind when a run ends on a finding,
// is killed, or runs in fork mode.
#ifndef FUZZ_FUZZFILE_H
#define FUZZ_FUZZFILE_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

// Replaces the contents of the in-memory file kept for PREFIX (made on
// first use) with DATA; its path, or an empty string when it cannot be made.
// Each open of the path reads the file from the start.
static std::string fuzz_input_file(const char *prefix, const uint8_t *data, size_t size) {
  static std::map<std::string, int> files;
  auto found = files.find(prefix);
  int fd = found == files.end() ? -1 : found->second;
  if (fd < 0) {
    fd = memfd_create(prefix, 0);
    if (fd < 0) return std::string();
    files[prefix] = fd;
  }
  if (ftruncate(fd, 0)) return std::string();
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, (off_t)done);
    if (n <= 0) return std::string();
    done += (size_t)n;
  }
  char path[64];
  snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
  return path;
}

#endif
