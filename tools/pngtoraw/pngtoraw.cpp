// pngtoraw: converts a PNG image into a raw RGBA image file, a 40-byte
// header followed by the pixels as 8-bit RGBA. The decoding is left to the
// image tool kit's "convert" and "identify", started directly (no shell) so
// that no character of a path is interpreted.
//   pngtoraw <filename_png> <filename_rgba> <filename_raw>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Exit statuses.
const int kUsage = -1;
const int kNoInfo = -2;
const int kNoFile = -3;
const int kBadInfo = -4;

const int kHeaderSize = 40;
// GX_RGBA8888 among the colour models.
const int32_t kRGBA8888 = 10;

// A path as the tool kit must read it: always a file name of the given
// format. A leading "./" keeps a name starting with "-" from being taken as
// an option, and the explicit format keeps a name holding "xyz:" from
// choosing a format of its own.
std::string as_file(const char *format, const std::string &path) {
  std::string name = path.empty() || path[0] == '/' ? path : "./" + path;
  return std::string(format) + ":" + name;
}

// Runs PROGRAM with ARGS and waits for it; its standard output goes to
// OUTPUT_FD when that is not -1. The program's own status is not examined:
// a failure shows as a missing output file.
void run(const std::vector<std::string> &args, int output_fd) {
  std::string line;
  for (const std::string &arg : args) line += (line.empty() ? "" : " ") + arg;
  fprintf(stderr, "Running command %s\n", line.c_str());

  std::vector<char *> argv;
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) {
    fprintf(stderr, "pngtoraw: fork: %s\n", strerror(errno));
    return;
  }
  if (pid == 0) {
    if (output_fd >= 0 && dup2(output_fd, 1) < 0) _exit(127);
    execvp(argv[0], argv.data());
    fprintf(stderr, "pngtoraw: %s: %s\n", argv[0], strerror(errno));
    _exit(127);
  }
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void put32(unsigned char *out, int32_t value) {
  uint32_t v = (uint32_t)value;
  for (int i = 0; i < 4; i++) out[i] = (unsigned char)(v >> (8 * i));
}

void put64(unsigned char *out, int64_t value) {
  uint64_t v = (uint64_t)value;
  for (int i = 0; i < 8; i++) out[i] = (unsigned char)(v >> (8 * i));
}

// The image's width and height from the first line of the information file.
int read_info(const std::string &info_path, int32_t *width, int32_t *height) {
  FILE *info = fopen(info_path.c_str(), "r");
  if (!info) {
    fprintf(stderr, "Couldn't load infofile \"%s\"!\n", info_path.c_str());
    return kNoInfo;
  }
  char line[4096] = "";
  char *got = fgets(line, sizeof(line), info);
  fclose(info);
  long w = 0, h = 0;
  char *end = nullptr;
  if (got) {
    w = strtol(line, &end, 10);
    if (end != line) {
      char *second = end;
      h = strtol(second, &end, 10);
      if (end == second) h = 0;
    }
  }
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) {
    fprintf(stderr, "Couldn't read the image size from infofile \"%s\"!\n", info_path.c_str());
    return kBadInfo;
  }
  *width = (int32_t)w;
  *height = (int32_t)h;
  return 0;
}

int convert_png(const char *png_path, const char *rgba_path, const char *raw_path) {
  std::string info_path = std::string(rgba_path) + ".info";

  run({"convert", as_file("png", png_path), "-depth", "8", as_file("rgba", rgba_path)}, -1);

  // identify writes its answer into the information file, created or
  // truncated first; when it cannot be created, reading it fails below.
  int info_fd = open(info_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (info_fd >= 0) {
    run({"identify", "-format", "%w %h ", as_file("png", png_path)}, info_fd);
    close(info_fd);
  }

  int32_t width, height;
  int result = read_info(info_path, &width, &height);
  if (result) return result;

  unsigned char header[kHeaderSize];
  memcpy(header, "RAWZ\0\0\0\0", 8);
  put32(header + 8, 1);
  put32(header + 12, kHeaderSize);
  put32(header + 16, width);
  put32(header + 20, height);
  put32(header + 24, width);
  put32(header + 28, kRGBA8888);
  struct timeval now;
  gettimeofday(&now, nullptr);
  put64(header + 32, (int64_t)now.tv_sec * 1000 + now.tv_usec / 1000);

  FILE *raw = fopen(raw_path, "wb");
  if (!raw) {
    fprintf(stderr, "Couldn't open rawfile \"%s\" for writing!\n", raw_path);
    return kNoFile;
  }
  int failed = fwrite(header, 1, kHeaderSize, raw) != (size_t)kHeaderSize;

  FILE *rgba = fopen(rgba_path, "rb");
  if (!rgba) {
    fclose(raw);
    fprintf(stderr, "Couldn't open rgbafile \"%s\" for reading!\n", rgba_path);
    return kNoFile;
  }
  unsigned char buffer[4096];
  size_t bytes;
  while (!failed && (bytes = fread(buffer, 1, sizeof(buffer), rgba)) > 0)
    failed = fwrite(buffer, 1, bytes, raw) != bytes;
  if (ferror(rgba)) failed = 1;
  fclose(rgba);
  if (fclose(raw)) failed = 1;
  if (failed) {
    fprintf(stderr, "Couldn't write rawfile \"%s\"!\n", raw_path);
    return kNoFile;
  }
  return 0;
}

}  // namespace

int main(int argc, char *argv[]) {
  if (argc != 4) {
    fprintf(stderr, "%s requires exactly three filenames as arguments!\n", argv[0]);
    fprintf(stderr, "USAGE: %s <filename_png> <filename_rgba> <filename_raw>\n", argv[0]);
    return kUsage;
  }
  return convert_png(argv[1], argv[2], argv[3]);
}
