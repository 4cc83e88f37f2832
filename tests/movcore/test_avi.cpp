// AVI files: what the writer puts in the header list and the two kinds of
// index, segments beyond 1 GiB, and reading back files from here, from
// ffmpeg and hand-made ones that each show one rule of the reader.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "colormodels/colormodels.h"
#include "tests/movcore/movtest.h"

using namespace movtest;

namespace {

// Checks AVI files from both ends: what the movie writer puts on disk, and what its reader makes
// of files from that writer, from ffmpeg and from bytes put together by hand. Writer tests set up
// tracks, switch the file to AVI before the first frame, close it and then inspect the raw bytes
// with the little-endian and tag-search helpers or reopen it for reading. Reader tests stack small
// builders instead: chunk bodies go into lists, lists into a whole file, and that file is saved in
// the fixture's temporary directory and opened. Frames mostly carry a marker value, so a wrong
// offset shows up as the wrong frame.
uint32_t le32(const Bytes &data, size_t at)
{
  // The three lower bytes fit in a promoted int, but the top one is cast first: shifting a byte of
  // 0x80 or more by 24 would reach the sign bit. The caller must make sure that four bytes exist
  // from this position on.
  return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | (uint32_t)data[at + 3] << 24;
}
uint64_t le64(const Bytes &data, size_t at)
{
  return le32(data, at) | (uint64_t)le32(data, at + 4) << 32;
}
void putle32(Bytes &out, uint32_t value)
{
  for(int i = 0; i < 4; i++) out.push_back((uint8_t)(value >> (8 * i)));
}
void putle16(Bytes &out, uint16_t value)
{
  out.push_back((uint8_t)value);
  out.push_back((uint8_t)(value >> 8));
}
void putle64(Bytes &out, uint64_t value)
{
  putle32(out, (uint32_t)value);
  putle32(out, (uint32_t)(value >> 32));
}
// The size field counts the body only, not the 8 header bytes. No pad byte is added, so bodies
// handed in here should have an even length to keep the next chunk on an even offset.
Bytes chunk(const char *tag, const Bytes &body)
{
  Bytes out(tag, tag + 4);
  putle32(out, (uint32_t)body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
// A list is a chunk whose body starts with its four-character type, so its size field is 4 more
// than the size of the children.
Bytes list(const char *type, const Bytes &children)
{
  Bytes body(type, type + 4);
  body.insert(body.end(), children.begin(), children.end());
  return chunk("LIST", body);
}
// Where the chunk TAG first starts at or after FROM (its header).
size_t find_tag(const Bytes &data, const char *tag, size_t from = 0)
{
  // This is a plain byte scan that knows nothing of chunk borders, so equal bytes inside frame
  // data would match too. For a list type such as "movi" the result is the position of the type
  // code, 8 bytes behind the start of its LIST header. Adding 4 to the index, instead of
  // subtracting it from the size, keeps data shorter than a tag from wrapping round.
  for(size_t i = from; i + 4 <= data.size(); i++)
    if(!memcmp(&data[i], tag, 4)) return i;
  return std::string::npos;
}
std::vector<size_t> find_all(const Bytes &data, const char *tag)
{
  std::vector<size_t> found;
  for(size_t at = find_tag(data, tag); at != std::string::npos; at = find_tag(data, tag, at + 4))
    found.push_back(at);
  return found;
}

// ffprobe's count of the first video stream's frames (decoded) or packets.
std::string ffprobe_count_frames(const std::string &path, bool packets = false)
{
  std::string out;
  vztest::run_command(std::string("ffprobe -v error ") +
                          (packets ? "-count_packets" : "-count_frames") +
                          " -select_streams v:0 -show_entries stream=" +
                          (packets ? "nb_read_packets" : "nb_read_frames") +
                          " -of default=nw=1:nk=1 " + vztest::shell_quote(path),
                      &out);
  while(!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// GoogleTest makes a new fixture object for every test, so file names need to be unique only
// within one test.
class AviTest : public ::testing::Test {
 protected:
  vztest::TempDir dir;
  Bytes bytes(const std::string &file)
  {
    Bytes data;
    vztest::read_file(file, data);
    return data;
  }
};

TEST_F(AviTest, HeaderListAndIndexesOfOneSegment)
{
  std::string path = dir.file("ten.avi");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_video(file, 1, 320, 240, 25, "raw ");
  ASSERT_EQ(quicktime_set_avi(file, 1), 0);
  Bytes frame(1000);
  for(int i = 0; i < 10; i++) {
    // The first byte numbers the frame, which lets the checks below tell whether an offset leads
    // to the right data.
    frame[0] = (uint8_t)i;
    ASSERT_EQ(quicktime_write_frame(file, frame.data(), frame.size(), 0), 0);
  }
  ASSERT_EQ(quicktime_close(file), 0);

  Bytes data = bytes(path);
  ASSERT_EQ(std::string((char *)&data[0], 4), "RIFF");
  EXPECT_EQ(std::string((char *)&data[8], 4), "AVI ");
  size_t avih = find_tag(data, "avih");
  ASSERT_NE(avih, std::string::npos);
  // Offsets into a chunk are written as tag position + 8 for the header + place in the body; the
  // size itself sits at + 4.
  EXPECT_EQ(le32(data, avih + 4), 56u);
  EXPECT_EQ(le32(data, avih + 8), 40000u);       // microseconds a frame
  EXPECT_EQ(le32(data, avih + 8 + 12), 0x930u);  // flags
  EXPECT_EQ(le32(data, avih + 8 + 16), 10u);     // total frames
  EXPECT_EQ(le32(data, avih + 8 + 24), 1u);      // streams
  EXPECT_EQ(le32(data, avih + 8 + 32), 320u);
  EXPECT_EQ(le32(data, avih + 8 + 36), 240u);
  size_t strh = find_tag(data, "strh");
  ASSERT_NE(strh, std::string::npos);
  EXPECT_EQ(std::string((char *)&data[strh + 8], 4), "vids");
  EXPECT_EQ(le32(data, strh + 8 + 32), 10u);  // length

  size_t movi = find_tag(data, "movi");
  size_t idx1 = find_tag(data, "idx1");
  ASSERT_NE(idx1, std::string::npos);
  // Ten rows of 16 bytes: tag, flags, offset and size, four bytes each.
  ASSERT_EQ(le32(data, idx1 + 4), 160u);
  for(int i = 0; i < 10; i++) {
    size_t row = idx1 + 8 + 16 * i;
    EXPECT_EQ(std::string((char *)&data[row], 4), "00dc");
    // Offsets count from the "movi" code, which takes 4 bytes itself; each chunk then takes 8
    // header bytes and 1000 of data. Row 2 therefore holds 4 + 2 * 1008 = 2020.
    EXPECT_EQ(le32(data, row + 8), 4u + 1008u * i) << i;
    EXPECT_EQ(le32(data, row + 12), 1000u);
    // The offset leads to the chunk's header, so its data starts 8 bytes later.
    EXPECT_EQ(data[movi + le32(data, row + 8) + 8], (uint8_t)i) << "data behind the offset";
  }
  size_t indx = find_tag(data, "indx");
  ASSERT_NE(indx, std::string::npos);
  EXPECT_EQ(le32(data, indx + 8 + 4), 1u);  // one standard index
  size_t ix = find_tag(data, "ix00");
  ASSERT_NE(ix, std::string::npos);
  // The super index has a 24-byte head, and its first entry opens with the 64-bit file position of
  // the standard index, counted to that chunk's header.
  EXPECT_EQ(le64(data, indx + 8 + 24), ix);
  EXPECT_EQ(le32(data, ix + 8 + 4), 10u);

  if(vztest::have_program("ffprobe")) {
    // The frames are not whole pictures: ffprobe counts their packets.
    EXPECT_EQ(ffprobe_count_frames(path, true), "10");
  }
  quicktime_t *back = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(quicktime_video_length(back, 0), 10);
  EXPECT_NEAR(quicktime_frame_rate(back, 0), 25.0, 1e-9);
  for(int i = 0; i < 10; i++) {
    ASSERT_EQ(quicktime_frame_size(back, i, 0), 1000);
    quicktime_set_video_position(back, i, 0);
    Bytes got(1000);
    ASSERT_EQ(quicktime_read_frame(back, got.data(), 0), 1000);
    EXPECT_EQ(got[0], (uint8_t)i);
  }
  quicktime_close(back);
}

// Each track's keyframes are counted in its own rows of the legacy index,
// whether they are known before the frame is written or set afterwards.
TEST_F(AviTest, KeyframesOfEachTrackInItsOwnRows)
{
  std::string path = dir.file("two.avi");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_video(file, 2, 16, 16, 25, "raw ");
  ASSERT_EQ(quicktime_set_avi(file, 1), 0);
  // Four characters and a terminator, which the conversions to std::string below rely on.
  char tags[2][5];
  for(int track = 0; track < 2; track++) {
    quicktime_avi_stream_tag(file, file->vtracks[track].track, tags[track]);
  }
  Bytes frame(64, 1);
  // Track 1's frame 1 is a keyframe before it is written; track 0's
  // frames 0 and 2 are marked after.
  quicktime_insert_keyframe(file, 1, 1);
  for(int i = 0; i < 3; i++) {
    for(int track = 0; track < 2; track++) {
      ASSERT_EQ(quicktime_write_frame(file, frame.data(), frame.size(), track), 0);
    }
    // Runs after both tracks have written frame i, so marking a frame of track 0 has to find the
    // right row although track 1's row already follows it.
    if(i != 1) quicktime_insert_keyframe(file, i, 0);
  }
  ASSERT_EQ(quicktime_close(file), 0);

  Bytes data = bytes(path);
  size_t idx1 = find_tag(data, "idx1");
  ASSERT_NE(idx1, std::string::npos);
  ASSERT_EQ(le32(data, idx1 + 4), 6u * 16);
  // Rows are grouped by their tag in file order, so the nth flag under a tag belongs to that
  // track's frame n.
  std::map<std::string, std::vector<bool>> keys;
  for(int row = 0; row < 6; row++) {
    size_t at = idx1 + 8 + 16 * row;
    // Bit 0x10 of the row's flags marks a keyframe.
    keys[std::string((char *)&data[at], 4)].push_back(le32(data, at + 4) & 0x10);
  }
  EXPECT_EQ(keys[tags[0]], (std::vector<bool>{true, false, true}));
  EXPECT_EQ(keys[tags[1]], (std::vector<bool>{false, true, false}));

  // Read back, video track n is stream n.
  quicktime_t *back = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(quicktime_video_tracks(back), 2);
  // The second character of the tag is the last digit of the stream number: "01dc" gives 1. This
  // is enough for the two streams here.
  int first = tags[0][1] - '0', second = tags[1][1] - '0';
  EXPECT_EQ(quicktime_get_keyframe_before(back, 1, first), 0);
  EXPECT_EQ(quicktime_get_keyframe_after(back, 1, first), 2);
  EXPECT_EQ(quicktime_get_keyframe_before(back, 2, second), 1);
  quicktime_close(back);
}

// Frames big enough to pass 1 GiB quickly; the file is removed at the end.
TEST_F(AviTest, SegmentsBeyondOneGigabyte)
{
  VZ_REQUIRE_PROGRAM("ffprobe");
  // One frame is 4096 * 2304 * 3 = 28,311,552 bytes, so 40 frames make 1,132,462,080, a little
  // over the 1,073,741,824 of 1 GiB. That calls for a second segment but not a third; a change to
  // the size or the frame count must keep this so.
  const int width = 4096, height = 2304, frames = 40;  // 28 MiB a frame
  std::string path = dir.file("big.avi");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_video(file, 1, width, height, 25, "raw ");
  ASSERT_EQ(quicktime_set_avi(file, 1), 0);
  Bytes frame((size_t)width * height * 3);
  for(int i = 0; i < frames; i++) {
    frame[0] = (uint8_t)i;
    ASSERT_EQ(quicktime_write_frame(file, frame.data(), frame.size(), 0), 0);
  }
  ASSERT_EQ(quicktime_close(file), 0);

  // The headers of both segments, the legacy index of the first only.
  FILE *in = fopen(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::vector<int64_t> segments;
  int64_t at = 0;
  Bytes header(12);
  // Goes from one top-level RIFF chunk to the next by its size. At the end of the file the seek
  // still succeeds, but the read comes up short and ends the loop.
  while(fseeko(in, at, SEEK_SET) == 0 && fread(header.data(), 1, 12, in) == 12 &&
        !memcmp(&header[0], "RIFF", 4)) {
    segments.push_back(at);
    // The size leaves out the 8 header bytes. The sum is kept in 64 bits because positions in
    // large files can outgrow 32.
    at += 8 + (int64_t)le32(header, 4);
  }
  fclose(in);
  ASSERT_EQ(segments.size(), 2u);

  std::string count = ffprobe_count_frames(path);
  quicktime_t *back = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(back, nullptr);
  quicktime_riff_t *first = back->riff[0];
  // The rows of the first segment's legacy index. There must be fewer than 40, since frames of the
  // second segment are not listed there.
  int64_t listed = first->idx1.total_entries;
  EXPECT_GT(listed, 0);
  EXPECT_LT(listed, frames);
  ASSERT_EQ(first->hdrl.total_strl, 1);
  // The super index has one entry for the standard index of each segment.
  EXPECT_EQ(first->hdrl.strl[0]->indx.total_entries, 2);
  EXPECT_EQ(quicktime_video_length(back, 0), frames);
  // The first and last frames, and the two on either side of the segment border: with 37 rows
  // listed, frame 36 would end the first segment and frame 37 begin the second.
  for(int i : {0, (int)listed - 1, (int)listed, frames - 1}) {
    quicktime_set_video_position(back, i, 0);
    // No frame number reaches 0xff, so a read that leaves the byte untouched cannot pass as a
    // match.
    unsigned char marker = 0xff;
    // Setting the position has moved the file to the frame's data, so one byte is enough to
    // identify it without loading the whole picture.
    quicktime_read_data(back, (char *)&marker, 1);
    EXPECT_EQ(marker, (uint8_t)i) << "frame " << i;
    EXPECT_EQ(quicktime_frame_size(back, i, 0), (long)frame.size());
  }
  quicktime_close(back);
  unlink(path.c_str());
  EXPECT_EQ(count, std::to_string(frames));
}

// ffmpeg's AVI files import with ffprobe's frame count and its packet
// positions and sizes. Without the legacy index, several segments are read
// from the OpenDML indexes and a single one (which ffmpeg indexes only
// the legacy way) by walking its chunks.
TEST_F(AviTest, FfmpegOpenDmlFiles)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  struct Case {
    const char *name;
    const char *input;
    bool big;
  } cases[] = {
      {"two segments", "-f lavfi -i color=size=4096x2304:rate=25 -frames:v 40", true},
      {"one segment", "-f lavfi -i testsrc=size=64x48:rate=25 -frames:v 12", false},
  };
  for(const Case &c : cases) {
    for(bool drop_idx1 : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (drop_idx1 ? " without idx1" : ""));
      std::string path = dir.file("ffmpeg.avi");
      ASSERT_TRUE(ffmpeg(std::string(c.input) + " -c:v rawvideo -pix_fmt bgr24", path));
      if(drop_idx1) {
        // The legacy index becomes padding.
        Bytes head(12);
        FILE *io = fopen(path.c_str(), "r+b");
        ASSERT_NE(io, nullptr);
        ASSERT_EQ(fread(head.data(), 1, 12, io), 12u);
        // The end of the first RIFF chunk, not of the file: with two segments, the legacy index
        // closes the first one.
        int64_t end = 8 + (int64_t)le32(head, 4);
        Bytes tail(1 << 20);
        // Only the last MiB before that end is searched. The small file, with about 110 KB of
        // pictures, is shorter than this, so reading starts at 0 instead of a negative position
        // and the buffer is cut to what was read.
        int64_t from = end > (int64_t)tail.size() ? end - tail.size() : 0;
        fseeko(io, from, SEEK_SET);
        size_t got = fread(tail.data(), 1, tail.size(), io);
        tail.resize(got);
        size_t idx1 = std::string::npos;
        // The last match wins, because picture data further up could happen to hold the same four
        // bytes.
        for(size_t at : find_all(tail, "idx1")) idx1 = at;
        ASSERT_NE(idx1, std::string::npos);
        // The seek is also needed because a stream opened for update must be repositioned between
        // reading and writing. Only the tag changes; the size stays, so a reader walking the
        // chunks still steps over the old index correctly.
        fseeko(io, from + idx1, SEEK_SET);
        fwrite("JUNK", 1, 4, io);
        fclose(io);
      }
      std::vector<Packet> packets = ffprobe_packets(path, 0);
      std::string count = ffprobe_count_frames(path);
      quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(std::to_string(quicktime_video_length(file, 0)), count);
      // Has to stop the test on a mismatch, since the loop below uses the packet index as a frame
      // number.
      ASSERT_EQ(packets.size(), (size_t)quicktime_video_length(file, 0));
      quicktime_trak_t *trak = file->vtracks[0].track;
      for(size_t i = 0; i < packets.size(); i++) {
        // ffprobe's position is that of the chunk's data.
        EXPECT_EQ(quicktime_sample_to_offset(file, trak, i), packets[i].pos) << i;
        EXPECT_EQ(quicktime_frame_size(file, i, 0), packets[i].size) << i;
      }
      EXPECT_EQ(quicktime_video_height(file, 0), c.big ? 2304 : 48);
      quicktime_close(file);
      unlink(path.c_str());
    }
  }
}

// The editor sets up sound before picture; the video track still leads,
// and each stream's chunks carry its own number.
TEST_F(AviTest, SoundAndPictureStreams)
{
  std::string path = dir.file("av.avi");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  // Sound is set up first on purpose: the checks below expect the video stream as number 0 all the
  // same.
  ASSERT_EQ(quicktime_set_audio(file, 2, 8000, 16, "twos"), 1);
  quicktime_set_video(file, 1, 8, 4, 10, "raw ");
  ASSERT_EQ(quicktime_set_avi(file, 1), 0);
  Bytes frame(8 * 4 * 3, 9);
  // 400 samples of two channels at 2 bytes each, 1600 bytes per write; two writes give the 800
  // samples expected on reading.
  Bytes pcm(400 * 4, 0);
  for(int i = 0; i < 2; i++) {
    ASSERT_EQ(quicktime_write_frame(file, frame.data(), frame.size(), 0), 0);
    ASSERT_EQ(quicktime_write_audio(file, (char *)pcm.data(), 400, 0), 0);
  }
  ASSERT_EQ(quicktime_close(file), 0);

  Bytes data = bytes(path);
  size_t idx1 = find_tag(data, "idx1");
  ASSERT_NE(idx1, std::string::npos);
  std::vector<std::string> tags;
  for(uint32_t row = 0; row < le32(data, idx1 + 4) / 16; row++)
    tags.push_back(std::string((char *)&data[idx1 + 8 + 16 * row], 4));
  // Chunks are listed in the order written. The digits are the stream number; "dc" marks picture
  // data and "wb" sound.
  EXPECT_EQ(tags, (std::vector<std::string>{"00dc", "01wb", "00dc", "01wb"}));
  size_t strh = find_tag(data, "strh");
  EXPECT_EQ(std::string((char *)&data[strh + 8], 4), "vids");
  // Starts behind the first match, which would otherwise be found again.
  size_t audio = find_tag(data, "strh", strh + 4);
  EXPECT_EQ(std::string((char *)&data[audio + 8], 4), "auds");

  quicktime_t *back = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(quicktime_video_length(back, 0), 2);
  ASSERT_EQ(quicktime_audio_tracks(back), 1);
  EXPECT_EQ(quicktime_track_channels(back, 0), 2);
  EXPECT_EQ(quicktime_audio_length(back, 0), 800);
  quicktime_close(back);
  if(vztest::have_program("ffprobe")) {
    EXPECT_EQ(ffprobe_stream_field(path, 0, "codec_type"), "video");
    EXPECT_EQ(ffprobe_stream_field(path, 1, "codec_type"), "audio");
  }
}

// ----- hand-made files -----

struct Stream {
  Bytes strh, strf, extra;
};

// Builds the 56-byte stream header. The frame rate is rate / scale, as in 30000 / 1001. Both type
// and handler must point to four readable bytes, which is why callers spell out an empty handler
// as four zero characters.
Bytes strh(const char *type, const char *handler, uint32_t scale, uint32_t rate, uint32_t length,
           uint32_t sample_size = 0)
{
  Bytes b(type, type + 4);
  b.insert(b.end(), handler, handler + 4);
  putle32(b, 0);
  putle32(b, 0);
  putle32(b, 0);
  putle32(b, scale);
  putle32(b, rate);
  putle32(b, 0);
  putle32(b, length);
  putle32(b, 0);
  putle32(b, 0xffffffff);
  putle32(b, sample_size);
  putle32(b, 0);
  putle32(b, 0);
  return chunk("strh", b);
}

Bytes bitmap(int32_t width, int32_t height, int depth, const char *compression)
{
  Bytes b;
  putle32(b, 40);
  putle32(b, (uint32_t)width);
  // A negative height keeps its bit pattern in the cast: -4 is stored as 0xfffffffc, which a
  // reader taking the field as signed turns back into -4.
  putle32(b, (uint32_t)height);
  putle16(b, 1);
  putle16(b, (uint16_t)depth);
  b.insert(b.end(), compression, compression + 4);
  putle32(b, 0);
  putle32(b, 0);
  putle32(b, 0);
  putle32(b, 0);
  putle32(b, 0);
  return chunk("strf", b);
}

// Makes an 18-byte format body. The byte rate is written as 0 and the block size as 1 whatever the
// format, so expected audio lengths must not be worked out from those two fields.
Bytes wave(int tag, int channels, int rate, int bits)
{
  Bytes b;
  putle16(b, (uint16_t)tag);
  putle16(b, (uint16_t)channels);
  putle32(b, (uint32_t)rate);
  putle32(b, 0);
  putle16(b, 1);
  putle16(b, (uint16_t)bits);
  putle16(b, 0);
  return chunk("strf", b);
}

// An AVI of the given stream lists and media chunks; the legacy index is
// made by INDEX from the chunks' offsets after "movi" (relative).
struct Media {
  const char *tag;
  Bytes data;
  // Marks the chunk as a keyframe in its legacy index row unless a test says otherwise.
  uint32_t flags = 0x10;
};
// The stream lists become the header list, and the chunks are laid out one after another while
// their index rows are collected. Stream numbers follow the order of the stream lists, so the
// digits in the media tags must agree with it.
Bytes make_avi(const std::vector<Bytes> &strls, const std::vector<Media> &media,
               bool absolute = false, bool with_idx1 = true)
{
  // The main header is all zeros, so rates and picture sizes read back from these files have to
  // come from the stream headers.
  Bytes hdrl_children = chunk("avih", Bytes(56, 0));
  for(const Bytes &strl : strls) hdrl_children = concat({hdrl_children, list("strl", strl)});
  Bytes hdrl = list("hdrl", hdrl_children);
  // File position of the "movi" code: 12 bytes for the RIFF header and "AVI ", the header list,
  // then 8 bytes for the LIST header.
  size_t movi_code = 12 + hdrl.size() + 8;
  Bytes movi_body, idx1;
  for(const Media &m : media) {
    // Relative to the "movi" code, hence the 4 for the code itself. With 6-byte frames the chunks
    // start at 4, 18 and 32.
    size_t offset = 4 + movi_body.size();
    Bytes c = chunk(m.tag, m.data);
    movi_body.insert(movi_body.end(), c.begin(), c.end());
    idx1.insert(idx1.end(), m.tag, m.tag + 4);
    putle32(idx1, m.flags);
    putle32(idx1, (uint32_t)(absolute ? offset + movi_code : offset));
    putle32(idx1, (uint32_t)m.data.size());
  }
  Bytes body = concat({Bytes{'A', 'V', 'I', ' '}, hdrl, list("movi", movi_body)});
  if(with_idx1) body = concat({body, chunk("idx1", idx1)});
  return chunk("RIFF", body);
}

// Every call overwrites the same file, so a test closes the previous handle before making the next
// one. The caller closes the handle returned.
quicktime_t *open_bytes(const vztest::TempDir &dir, const Bytes &data)
{
  std::string path = dir.file("made.avi");
  vztest::write_file(path, data.data(), data.size());
  return quicktime_open(path.c_str(), 1, 0);
}

TEST_F(AviTest, StreamsOfOtherTypesKeepTrackNumbers)
{
  Bytes text = strh("txts", "\0\0\0\0", 1, 25, 1);
  Bytes video = concat({strh("vids", "raw ", 1, 25, 1), bitmap(2, 1, 24, "raw ")});
  Bytes frame{1, 2, 3, 4, 5, 6};
  // The text stream takes number 0, so the picture's chunk is tagged 01 although it belongs to
  // video track 0. Matching tags by track number would miss it.
  quicktime_t *file = open_bytes(dir, make_avi({text, video}, {{"00tx", {9, 9}}, {"01dc", frame}}));
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(quicktime_video_tracks(file), 1);
  ASSERT_EQ(quicktime_video_length(file, 0), 1);
  EXPECT_EQ(quicktime_frame_size(file, 0, 0), 6);
  Bytes got(6);
  EXPECT_EQ(quicktime_read_frame(file, got.data(), 0), 6);
  EXPECT_EQ(got, frame);
  quicktime_close(file);
}

// Legacy index offsets count from "movi" or from the file's start; the
// tag at the offset tells which, even for a single row.
TEST_F(AviTest, LegacyIndexOffsetsFoundByTheirTags)
{
  Bytes video = concat({strh("vids", "raw ", 1, 25, 1), bitmap(2, 1, 24, "raw ")});
  for(bool absolute : {false, true}) {
    for(int frames : {1, 3}) {
      SCOPED_TRACE(std::string(absolute ? "absolute" : "relative") + " " + std::to_string(frames));
      std::vector<Media> media;
      // Fill values start at 1, so a buffer left at zero differs from every frame.
      for(int i = 0; i < frames; i++) media.push_back({"00dc", Bytes(6, (uint8_t)(i + 1))});
      quicktime_t *file = open_bytes(dir, make_avi({video}, media, absolute));
      ASSERT_NE(file, nullptr);
      ASSERT_EQ(quicktime_video_length(file, 0), frames);
      for(int i = 0; i < frames; i++) {
        Bytes got(6);
        quicktime_set_video_position(file, i, 0);
        EXPECT_EQ(quicktime_read_frame(file, got.data(), 0), 6);
        EXPECT_EQ(got, Bytes(6, (uint8_t)(i + 1))) << i;
      }
      quicktime_close(file);
    }
  }
}

TEST_F(AviTest, StreamHeaderRatesAndSizes)
{
  // The first case expects rounding: 1000000 / 33333 is about 30.0003, yet exactly 30 must come
  // back. NTSC's 29.97 must not be rounded that way, a rate of 0 must give 0, and a height of -4
  // must be reported as 4.
  struct Case {
    const char *name;
    uint32_t scale, rate;
    double fps;
    int32_t height;
  } cases[] = {
      {"33333 over a million", 33333, 1000000, 30.0, 4},
      {"NTSC", 1001, 30000, 30000.0 / 1001, 4},
      {"no rate", 1, 0, 0.0, 4},
      {"negative height", 1, 25, 25.0, -4},
  };
  for(const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes video =
        concat({strh("vids", "raw ", c.scale, c.rate, 1), bitmap(2, c.height, 24, "raw ")});
    // Two by four pixels at 3 bytes each make the 24 bytes of the frame.
    quicktime_t *file = open_bytes(dir, make_avi({video}, {{"00dc", Bytes(24, 7)}}));
    ASSERT_NE(file, nullptr);
    EXPECT_NEAR(quicktime_frame_rate(file, 0), c.fps, 1e-9);
    EXPECT_EQ(quicktime_video_height(file, 0), 4);
    EXPECT_EQ(quicktime_video_length(file, 0), 1);
    quicktime_close(file);
  }
}

// Uncompressed RGB is stored B, G, R, bottom-up for a positive height and
// top-down for a negative one.
TEST_F(AviTest, UncompressedRgbRowOrder)
{
  // Two rows of two pixels: the first stored row is blue, the second red.
  Bytes stored{255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
  for(int32_t height : {2, -2}) {
    SCOPED_TRACE(height);
    Bytes video = concat({strh("vids", "\0\0\0\0", 1, 25, 1), bitmap(2, height, 24, "\0\0\0\0")});
    quicktime_t *file = open_bytes(dir, make_avi({video}, {{"00db", stored}}));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(quicktime_supported_video(file, 0));
    Bytes rgb(12);
    // Row 0 is the top of the decoded picture; each row is 2 pixels * 3 bytes = 6 bytes.
    unsigned char *rows[2] = {&rgb[0], &rgb[6]};
    // Asks for R, G, B output, so the test covers the swap of the colour bytes as well as the row
    // order.
    quicktime_set_cmodel(file, GX_RGB888);
    ASSERT_EQ(quicktime_decode_video(file, rows, 0), 0);
    Bytes blue{0, 0, 255, 0, 0, 255}, red{255, 0, 0, 255, 0, 0};
    Bytes top(rgb.begin(), rgb.begin() + 6);
    // With height 2 the first stored row is the bottom one, so the second, red, comes out on top.
    // With -2 the first stored row, blue, is already the top.
    EXPECT_EQ(top, height > 0 ? red : blue);
    quicktime_close(file);
  }
}

// Audio whose chunks carry no sample counts and whose stream rate is 0.
TEST_F(AviTest, AudioWithoutRateOpens)
{
  // With a rate of 0 the header's length of 100 cannot be turned into a time; the track must still
  // open, with a length of 0.
  Bytes audio = concat({strh("auds", "\0\0\0\0", 1, 0, 100, 1), wave(85, 2, 44100, 0)});
  quicktime_t *file = open_bytes(dir, make_avi({audio}, {{"00wb", Bytes(100, 0)}}));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(quicktime_audio_tracks(file), 1);
  EXPECT_EQ(quicktime_audio_length(file, 0), 0);
  quicktime_close(file);

  // The header gives a length of 0, so the samples have to be counted from the chunks: 2 * 4096
  // bytes at 4 bytes for a stereo 16-bit sample make 2048.
  Bytes pcm = concat({strh("auds", "\0\0\0\0", 1, 44100, 0, 4), wave(1, 2, 44100, 16)});
  file = open_bytes(dir, make_avi({pcm}, {{"00wb", Bytes(4096, 0)}, {"00wb", Bytes(4096, 0)}}));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(quicktime_audio_length(file, 0), 2048);
  quicktime_close(file);
}

// An OpenDML standard index marks frames that are not keyframes with bit
// 31 of their size; the size itself is the low 31 bits.
TEST_F(AviTest, StandardIndexKeyframeBit)
{
  Bytes video_head = concat({strh("vids", "raw ", 1, 25, 3), bitmap(2, 1, 24, "raw ")});
  std::vector<Media> media = {{"00dc", Bytes(6, 1)}, {"00dc", Bytes(6, 2)}, {"00dc", Bytes(6, 3)}};
  // First pass for the positions: the super index has a fixed size.
  auto build = [&](uint64_t ix_position, uint64_t movi_code) {
    // The super index: 24 bytes of head and one 16-byte entry with the position, size and frame
    // count of the standard index. Its length does not depend on the values passed in.
    Bytes indx;
    putle16(indx, 4);
    indx.push_back(0);
    indx.push_back(0);
    putle32(indx, 1);
    indx.insert(indx.end(), {'0', '0', 'd', 'c'});
    putle32(indx, 0);
    putle32(indx, 0);
    putle32(indx, 0);
    putle64(indx, ix_position);
    putle32(indx, 24 + 3 * 8);
    putle32(indx, 3);
    Bytes strl = concat({video_head, chunk("indx", indx)});
    // Leaves out the legacy index, so that the keyframe flags can come only from the standard
    // index.
    Bytes avi = make_avi({strl}, media, false, false);
    Bytes ix;
    putle16(ix, 2);
    ix.push_back(0);
    ix.push_back(1);
    putle32(ix, 3);
    ix.insert(ix.end(), {'0', '0', 'd', 'c'});
    putle64(ix, movi_code + 4);  // base: behind "movi"
    putle32(ix, 0);
    for(int i = 0; i < 3; i++) {
      // These offsets lead to the data, not to the chunk header: past 8 header bytes, then 14
      // bytes per chunk (8 + 6), which gives 8, 22 and 36 from the base.
      putle32(ix, 8 + 14 * i);
      // Frame 1 is stored as 0x80000006: size 6 with the bit for "not a keyframe".
      putle32(ix, 6 | (i == 1 ? 0x80000000u : 0));
    }
    // The standard index goes behind the finished RIFF chunk, so its position equals the size of
    // the file without it.
    return concat({avi, chunk("ix00", ix)});
  };
  Bytes probe = build(0, 0);
  size_t movi_code = find_tag(probe, "movi");
  // A blank super index of the same 40 bytes gives the same file length, which is where the
  // standard index will start. The second build can then fill in real positions without moving
  // anything.
  Bytes avi =
      make_avi({concat({video_head, chunk("indx", Bytes(24 + 16, 0))})}, media, false, false);
  Bytes data = build(avi.size(), movi_code);
  quicktime_t *file = open_bytes(dir, data);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(quicktime_video_length(file, 0), 3);
  for(int i = 0; i < 3; i++) {
    // Would be far from 6 for frame 1 if bit 31 were left in the size.
    EXPECT_EQ(quicktime_frame_size(file, i, 0), 6) << i;
    Bytes got(6);
    quicktime_set_video_position(file, i, 0);
    EXPECT_EQ(quicktime_read_frame(file, got.data(), 0), 6);
    EXPECT_EQ(got, Bytes(6, (uint8_t)(i + 1))) << i;
  }
  // Seen from frame 1, the nearest keyframes are 0 and 2, which shows that the bit was read as
  // "not a keyframe" and for that frame alone.
  EXPECT_EQ(quicktime_get_keyframe_before(file, 1, 0), 0);
  EXPECT_EQ(quicktime_get_keyframe_after(file, 1, 0), 2);
  quicktime_close(file);
}

}  // namespace
