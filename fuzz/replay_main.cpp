// Runs a fuzz target over every file of the folders (or files) named on the
// command line, so that a corpus replays as an ordinary test.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static int replay_file(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) {
    perror(path.c_str());
    return 1;
  }
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) data.insert(data.end(), buf, buf + n);
  fclose(f);
  LLVMFuzzerTestOneInput(data.data(), data.size());
  return 0;
}

static int replay(const std::string &path, int &count) {
  struct stat st;
  if (stat(path.c_str(), &st)) {
    perror(path.c_str());
    return 1;
  }
  if (!S_ISDIR(st.st_mode)) {
    count++;
    return replay_file(path);
  }
  DIR *dir = opendir(path.c_str());
  if (!dir) return 1;
  int failed = 0;
  while (struct dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    failed |= replay(path + "/" + name, count);
  }
  closedir(dir);
  return failed;
}

int main(int argc, char **argv) {
  int failed = 0, count = 0;
  for (int i = 1; i < argc; i++) failed |= replay(argv[i], count);
  printf("replayed %d inputs\n", count);
  return failed;
}
