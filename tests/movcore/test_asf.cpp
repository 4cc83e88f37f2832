// ASF files are recognised, their header objects read and listed, and the
// open refused.
#include <cstring>

#include "tests/movcore/movtest.h"

using namespace movtest;

namespace {

// Appends the low bytes of value, lowest first, the order ASF stores its numbers in: le(out,
// 0x161, 2) adds 61 01. Higher bytes are dropped silently, and the count may not pass 8, the width
// of the shifted value.
void le(Bytes &out, uint64_t value, int bytes)
{
  for(int i = 0; i < bytes; i++) out.push_back((uint8_t)(value >> (8 * i)));
}

// The first three fields go out little-endian and the last eight bytes in the order given, so
// 0x75B22630 is stored as 30 26 B2 75. v4 must hold eight bytes to make up the 16 that object()
// counts for an id.
Bytes guid(uint32_t v1, uint16_t v2, uint16_t v3, std::initializer_list<uint8_t> v4)
{
  Bytes out;
  le(out, v1, 4);
  le(out, v2, 2);
  le(out, v3, 2);
  out.insert(out.end(), v4);
  return out;
}

const Bytes header_guid =
    guid(0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const Bytes stream_guid =
    guid(0xB7DC0791, 0xA9B7, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
const Bytes audio_guid =
    guid(0xF8699E40, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B});
const Bytes video_guid =
    guid(0xBC19EFC0, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B});
const Bytes index_guid =
    guid(0x33000890, 0xE5B1, 0x11CF, {0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB});

// The size field counts the 16-byte id and its own 8 bytes, hence 24 + body. A size of 0 or more
// is written as given, so a case can state a false one, such as 16 for an object that really takes
// 32 bytes.
Bytes object(const Bytes &id, const Bytes &body, int64_t size = -1)
{
  Bytes out = id;
  le(out, size < 0 ? 24 + body.size() : (uint64_t)size, 8);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// 54 fixed bytes come before the type-specific data, whose length field is taken from the real
// size of specific.
Bytes stream(const Bytes &type, int number, const Bytes &specific)
{
  Bytes body = type;
  body.insert(body.end(), 16, 0);  // error correction type
  le(body, 0, 8);
  le(body, specific.size(), 4);
  le(body, 0, 4);
  le(body, number, 2);
  le(body, 0, 4);
  body.insert(body.end(), specific.begin(), specific.end());
  return object(stream_guid, body);
}

// length picks how much of the wave format exists: 14 stops before the bits field, 16 before the
// extra size. extra is only the stated count: wave(28, 30) claims 30 bytes but has 28 - 18 = 10,
// the number the test expects to be listed.
Bytes wave(int length, int extra)
{
  Bytes b;
  le(b, 0x161, 2);
  le(b, 2, 2);
  le(b, 44100, 4);
  le(b, 16000, 4);
  le(b, 4, 2);
  if(length > 14) le(b, 16, 2);
  if(length > 16) le(b, extra, 2);
  b.resize(length, 0);
  return b;
}

// 11 bytes (width, height, a flag byte and a 16-bit format size) precede the bitmap header, which
// repeats its size in 32 bits. The header proper takes 40 bytes, so bitmap(52) leaves 52 - 40 = 12
// bytes of codec data.
Bytes bitmap(int format_size)
{
  Bytes b;
  le(b, 32, 4);
  le(b, 16, 4);
  b.push_back(2);
  le(b, format_size, 2);
  le(b, format_size, 4);
  le(b, 32, 4);
  le(b, 16, 4);
  le(b, 1, 2);
  le(b, 24, 2);
  b.insert(b.end(), {'W', 'M', 'V', '2'});
  b.resize(11 + format_size, 0);
  return b;
}

// The 30 fixed bytes are the id (16), the size (8), the object count (4) and two reserved bytes.
Bytes asf(const std::vector<Bytes> &objects)
{
  Bytes body;
  for(const Bytes &o : objects) body.insert(body.end(), o.begin(), o.end());
  Bytes out = header_guid;
  le(out, 30 + body.size(), 8);
  le(out, objects.size(), 4);
  out.insert(out.end(), {1, 2});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::string open_and_capture(const vztest::TempDir &dir, const std::string &path, bool *opened)
{
  CaptureOutput capture;
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  // Capturing ends before the close, so the text holds what the open printed and nothing from
  // closing.
  std::string text = capture.finish();
  *opened = file != nullptr;
  if(file) quicktime_close(file);
  return text;
}

TEST(Asf, HeaderObjectsListedAndOpenRefused)
{
  vztest::TempDir dir;
  Bytes index;
  index.insert(index.end(), 16, 0);
  // An interval of 10,000,000 units of 100 ns is one second. Two entries follow the count, each a
  // 32-bit packet number and a 16-bit packet count: (5, 1) and (9, 3).
  le(index, 10000000, 8);
  le(index, 1, 4);
  le(index, 2, 4);
  le(index, 5, 4);
  le(index, 1, 2);
  le(index, 9, 4);
  le(index, 3, 2);
  struct Case {
    const char *name;
    Bytes file;
    std::vector<std::string> expected;
    bool summary;
  } cases[] = {
      {"wave without bits",
       asf({stream(audio_guid, 1, wave(14, 0))}),
       {"total_streams=1", "bits=8", "extradata_size=0"},
       true},
      {"extra data cut to its block",
       asf({stream(audio_guid, 2, wave(28, 30))}),
       {"stream 2 is_audio=1", "codec_tag=0x0161 channels=2 samplerate=44100 bits=16",
        "extradata_size=10"},
       true},
      {"plain bitmap",
       asf({stream(video_guid, 3, bitmap(40))}),
       {"fourcc=WMV2 width=32 height=16", "extradata_size=0"},
       true},
      {"bitmap with codec data",
       asf({stream(video_guid, 3, bitmap(52))}),
       {"extradata_size=12"},
       true},
      {"simple index",
       asf({object(index_guid, index)}),
       {"index_size=2", "packet=5 count=1", "packet=9 count=3"},
       true},
      {"object of size 16", asf({object(index_guid, Bytes(8, 0), 16)}), {"size=0x10"}, false},
  };
  for(const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file("made.asf");
    vztest::write_file(path, c.file.data(), c.file.size());
    // Starts as true so that the check below passes only if the helper has stored a failed open.
    bool opened = true;
    std::string text = open_and_capture(dir, path, &opened);
    EXPECT_FALSE(opened);
    EXPECT_NE(text.find("quicktime_read_info: Got ASF"), std::string::npos) << text;
    // Checked both ways: the summary has to be printed for the readable headers and has to be
    // absent for the object whose stated size, 16, is less than its own 24-byte header.
    EXPECT_EQ(text.find("asf header:") != std::string::npos, c.summary) << text;
    for(const std::string &line : c.expected) {
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
  }
}

TEST(Asf, FfmpegFileListsItsStreams)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("made.asf");
  ASSERT_TRUE(
      ffmpeg("-f lavfi -i testsrc=size=32x16:rate=10 -f lavfi -i sine=r=22050 -t 0.5 "
             "-c:v wmv2 -c:a wmav2 -ac 1",
             path));
  bool opened = true;
  std::string text = open_and_capture(dir, path, &opened);
  EXPECT_FALSE(opened);
  EXPECT_NE(text.find("total_streams=2"), std::string::npos) << text;
  // The expected code is asked of ffprobe, so the check follows whatever tag ffmpeg stored.
  EXPECT_NE(text.find("fourcc=" + ffprobe_stream_field(path, 0, "codec_tag_string") +
                      " width=32 height=16"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("codec_tag=0x0161 channels=1 samplerate=22050"), std::string::npos) << text;
}

}  // namespace
