/*
 * Helpers here build a shell command line, run it through the test support library and hand back
 * its outcome as a flag, text or bytes. Paths go through shell_quote, while argument strings are
 * pasted in as given, so callers may pass several options in one string.
 */
#include "tests/editor/fileio/mediatest.h"

#include <math.h>

#include "base/mutex.h"
#include "editor/model/edl.h"
#include "editor/model/garbage.h"

namespace mediatest {

void init_globals() {
  // The null checks let tests sharing a process call this repeatedly.
  if (!Garbage::garbage) Garbage::garbage = new Garbage;
  if (!EDL::id_lock) EDL::id_lock = new Mutex("EDL::id_lock");
}

bool have_ffmpeg() {
  return vztest::have_program("ffmpeg") && vztest::have_program("ffprobe");
}

bool ffmpeg(const std::string &args, const std::string &out) {
  return vztest::run_command("ffmpeg -nostdin -y -v error " + args + " " +
                             vztest::shell_quote(out)) == 0;
}

std::string ffprobe_field(const std::string &path, int stream,
                          const std::string &field) {
  std::string out;
  std::string select = stream < 0
                           ? " -show_entries format=" + field
                           : " -select_streams " + std::to_string(stream) +
                                 " -show_entries stream=" + field;
  vztest::run_command("ffprobe -v error" + select + " -of default=nw=1:nk=1 " +
                          vztest::shell_quote(path),
                      &out);
  // Trailing line ends are stripped so callers can compare the bare value.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  return out;
}

std::vector<uint8_t> decode(const std::string &path,
                            const std::string &output_args) {
  vztest::TempDir dir;
  std::string out = dir.file("decoded.raw");
  // Stays empty if ffmpeg fails, so callers should check the size before indexing.
  std::vector<uint8_t> data;
  if (vztest::run_command("ffmpeg -nostdin -y -v error -i " +
                          vztest::shell_quote(path) + " " + output_args + " " +
                          vztest::shell_quote(out)) == 0)
    vztest::read_file(out, data);
  return data;
}

double psnr(const uint8_t *a, const uint8_t *b, size_t size) {
  double sum = 0;
  for (size_t i = 0; i < size; i++)
    sum += (double)(a[i] - b[i]) * (a[i] - b[i]);
  // Equal inputs would divide by zero below, so they score 99. A single byte off by one gives 10 *
  // log10(65025), about 48.1.
  if (sum == 0) return 99;
  return 10 * log10(255.0 * 255.0 * size / sum);
}

}  // namespace mediatest
