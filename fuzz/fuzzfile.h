// Fuzz targets whose library reads from a path put each input in one
// scratch file, made once per run and removed at exit.
#ifndef FUZZ_FUZZFILE_H
#define FUZZ_FUZZFILE_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Writes DATA to the scratch file named after PREFIX; its path, or an
// empty string when it cannot be written.
static std::string fuzz_input_file(const char *prefix, const uint8_t *data, size_t size)
{
  static std::string path;
  if(path.empty()) {
    std::string name = std::string("/tmp/") + prefix + "_XXXXXX";
    int fd = mkstemp(&name[0]);
    if(fd >= 0) close(fd);
    path = name;
    atexit([] { unlink(path.c_str()); });
  }
  FILE *out = fopen(path.c_str(), "wb");
  if(!out) return std::string();
  if(size) fwrite(data, 1, size, out);
  fclose(out);
  return path;
}

#endif
