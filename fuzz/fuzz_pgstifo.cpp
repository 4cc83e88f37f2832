// Opens the input as a DVD title set's information file beside a small
// title file, then reads what it gave across the cells. The information
// file has to sit in a directory with the title files, so both live in a
// private directory, in memory (/dev/shm) where the system has it. A small
// watcher process removes it as soon as this process ends, however it ends
// (a finding, a time-out, a signal), so no run leaves it behind.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "mpegstream/libpgst.h"

static std::string directory;

static void remove_directory() {
  if (directory.empty()) return;
  unlink((directory + "/VTS_01_0.IFO").c_str());
  unlink((directory + "/VTS_01_1.VOB").c_str());
  rmdir(directory.c_str());
}

// Forks the watcher: it waits for the end of this process (its end of the
// pipe reads end-of-file then) and removes the directory.
static void watch_directory() {
  int fds[2];
  if (pipe(fds)) return;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[1]);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    char byte;
    while (read(fds[0], &byte, 1) != 0) {
    }
    remove_directory();
    _exit(0);
  }
  close(fds[0]);
  // The write end stays open for the life of the process; only its end
  // closes it.
  if (pid < 0) close(fds[1]);
}

static bool write_all(const std::string &path, const uint8_t *data, size_t size) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

// A title file of program stream packs, each with one video packet. The
// video is a sequence header (16x16, 25 frames a second), an intra picture
// with a slice of junk, then intra pictures without slices one after
// another: opening a video track finds its header at once, and the start
// code searches end a few bytes on instead of searching the whole title on
// every input.
static bool make_title() {
  const uint8_t sequence[] = {0, 0, 1, 0xB3, 0x01, 0x00, 0x10, 0x13, 0xFF, 0xFF, 0xE0, 0x80};
  const uint8_t picture[] = {0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8};
  const size_t payload = 2048 - 14 - 9;
  std::vector<uint8_t> video(sequence, sequence + sizeof(sequence));
  video.insert(video.end(), picture, picture + sizeof(picture));
  // The first picture's slice: a run of zero bytes ending in a slice start
  // code, and junk behind it for the macroblock decoder.
  video.resize(payload, 0);
  video.resize(2 * payload, 1);
  video.resize(3 * payload, 2);
  while (video.size() < 48 * payload) video.insert(video.end(), picture, picture + sizeof(picture));
  std::vector<uint8_t> vob;
  for (int i = 0; i < 48; i++) {
    const uint8_t pack[] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
    vob.insert(vob.end(), pack, pack + sizeof(pack));
    const uint8_t pes[] = {0, 0, 1, 0xE0, 0x07, 0xEB, 0x81, 0, 0};
    vob.insert(vob.end(), pes, pes + sizeof(pes));
    vob.insert(vob.end(), video.begin() + i * payload, video.begin() + (i + 1) * payload);
  }
  return write_all(directory + "/VTS_01_1.VOB", vob.data(), vob.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ifo_fd = -1;
  static std::string ifo;
  if (directory.empty()) {
    // A file on disk rewritten for every input costs more than the parse.
    char in_memory[] = "/dev/shm/fuzz_pgstifo.XXXXXX", on_disk[] = "/tmp/fuzz_pgstifo.XXXXXX";
    const char *made = mkdtemp(in_memory);
    if (!made) made = mkdtemp(on_disk);
    if (!made) return 0;
    directory = made;
    atexit(remove_directory);
    watch_directory();
    if (!make_title()) return 0;
    ifo = directory + "/VTS_01_0.IFO";
    ifo_fd = open(ifo.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  if (ifo_fd < 0 || ftruncate(ifo_fd, 0)) return 0;
  if (size && pwrite(ifo_fd, data, size, 0) != (ssize_t)size) return 0;
  int error = 0;
  pgst_t *file = pgst_open(ifo.c_str(), &error);
  if (!file) return 0;
  pgst_demuxer_t *d = file->demuxer;
  pgstdemux_seek_byte(d, 0);
  for (int i = 0; i < 256 && !pgst_read_next_packet(d); i++) {
  }
  for (int i = 0; i < 256 && !pgst_read_prev_packet(d); i++) {
  }
  pgst_close(file);
  return 0;
}
