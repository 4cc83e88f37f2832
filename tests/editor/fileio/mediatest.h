// Helpers of the file-layer tests: the process-wide objects assets need,
// media made by ffmpeg, fields read by ffprobe and decodes to raw bytes.
#ifndef VZ_TESTS_EDITOR_FILEIO_MEDIATEST_H
#define VZ_TESTS_EDITOR_FILEIO_MEDIATEST_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace mediatest {

// Creates the garbage collector and the id lock once.
void init_globals();
bool have_ffmpeg();
// Runs "ffmpeg -y -v error ARGS OUT"; true on success.
bool ffmpeg(const std::string &args, const std::string &out);
// One field of one stream ("" when absent), or of the format with STREAM -1.
std::string ffprobe_field(const std::string &path, int stream,
                          const std::string &field);
// ffmpeg's decode of PATH to raw bytes in the given output options.
std::vector<uint8_t> decode(const std::string &path,
                            const std::string &output_args);
// Peak signal-to-noise ratio of two 8-bit byte strings of equal size.
double psnr(const uint8_t *a, const uint8_t *b, size_t size);

}  // namespace mediatest

#endif
