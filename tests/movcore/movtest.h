// Helpers of the movie library tests: finding atoms in the bytes of a file,
// building small atoms, and making fixtures with ffmpeg.
#ifndef VZ_TESTS_MOVCORE_MOVTEST_H
#define VZ_TESTS_MOVCORE_MOVTEST_H

#include <cstdint>
#include <string>
#include <vector>

#include "movcore/quicktime.h"
#include "tests/support/testsupport.h"

namespace movtest {

using Bytes = std::vector<uint8_t>;

uint32_t be32(const Bytes &data, size_t at);
uint16_t be16(const Bytes &data, size_t at);
uint64_t be64(const Bytes &data, size_t at);

// One atom found in a byte buffer: where its header starts, the size its
// header states and where its body starts.
struct Atom {
  size_t start = 0;
  uint64_t size = 0;
  size_t body = 0;
  std::string type;
  bool found = false;
};

// Finds the atom at PATH ("moov/trak/mdia"), descending through containers;
// INDEX picks the n-th match of the last element.
Atom find_atom(const Bytes &data, const std::string &path, int index = 0);
// The types of the children of the atom at START (a container).
std::vector<std::string> child_types(const Bytes &data, const Atom &parent);

// Appends big-endian values and whole atoms.
void put32(Bytes &out, uint32_t value);
void put16(Bytes &out, uint16_t value);
void put64(Bytes &out, uint64_t value);
void put_type(Bytes &out, const char *type);
Bytes atom(const char *type, const Bytes &body);
// Overwrites the big-endian 32-bit value at AT (patching a table in place).
void set32(Bytes &data, size_t at, uint32_t value);
Bytes concat(std::initializer_list<Bytes> parts);

// Writes a movie of one raw RGB video track of FRAMES frames WIDTH x HEIGHT
// through the library's own atom and table calls; returns the frame sizes
// written.
std::vector<int> write_raw_movie(const std::string &path, int frames, int width, int height,
                                 float fps);

// A handle reading a scratch file that holds DATA; the read-ahead can be
// set as for header parsing.
class BytesFile {
 public:
  BytesFile(const vztest::TempDir &dir, const Bytes &data, int64_t preload = 0);
  ~BytesFile();
  BytesFile(const BytesFile &) = delete;
  BytesFile &operator=(const BytesFile &) = delete;
  // A whole atom record covering the file, as a parent for child loops.
  quicktime_atom_t whole() const;
  quicktime_t file;
  bool ok = false;
  std::string path;
};

// Runs ffmpeg with ARGS (input options, codecs) and writes OUT; false when
// it fails.
bool ffmpeg(const std::string &args, const std::string &out);

// Packets of one stream as ffprobe lists them.
struct Packet {
  int64_t pos = 0;
  int64_t size = 0;
};
std::vector<Packet> ffprobe_packets(const std::string &path, int stream);
// "key=value" lines of ffprobe -show_streams for one stream.
std::string ffprobe_stream_field(const std::string &path, int stream, const std::string &key);

// Standard error and output of a call, captured.
class CaptureOutput {
 public:
  CaptureOutput();
  ~CaptureOutput();
  std::string finish();

 private:
  int saved_out_ = -1, saved_err_ = -1;
  std::string path_;
  bool done_ = false;
};

}  // namespace movtest

#endif
