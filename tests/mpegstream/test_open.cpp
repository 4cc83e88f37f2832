// Recognising a source by its first bytes and name, opening it, and the
// queries of a handle.
#include <gtest/gtest.h>

#include "mpegstream/libpgst.h"
#include "pgsttest.h"
#include "tests/support/testsupport.h"

using namespace pgsttest;

namespace {

// The outcome expected of pgst_open, where NONE stands for a refusal. BD is the transport stream
// with 192-byte packets and has both the transport and the BD flag set.
enum Type { NONE, TS, BD, PS, AUDIO, VIDEO };

// The label doubles as the test name in FileType, where it may hold just letters, digits and
// underscores; the short-file test prints it in messages, so spaces are fine there.
struct TypeCase {
  const char *label;
  Bytes head;
  Type type;
};

// A file starting with HEAD and padded to a few kilobytes.
std::string write_source(vztest::TempDir &dir, const std::string &name,
                         const Bytes &head) {
  // Zero padding adds no start code or sync byte of its own, so the outcome rests on the head.
  Bytes b = head;
  b.resize(4096, 0);
  std::string path = dir.file(name);
  EXPECT_TRUE(vztest::write_file(path, b.data(), b.size()));
  return path;
}

class FileType : public ::testing::TestWithParam<TypeCase> {};

// The file is called "source", without an extension, so its name gives no hint of the type.
TEST_P(FileType, FirstBytesDecide) {
  const TypeCase &c = GetParam();
  vztest::TempDir dir;
  std::string path = write_source(dir, "source", c.head);
  // Neither 0 nor 1, so the checks below prove that pgst_open wrote the result itself.
  int error = -5;
  pgst_t *f = pgst_open(path.c_str(), &error);
  if (c.type == NONE) {
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(error, 1);
    return;
  }
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(f->is_transport_stream, c.type == TS || c.type == BD);
  EXPECT_EQ(f->is_bd, c.type == BD);
  EXPECT_EQ(f->is_program_stream, c.type == PS);
  EXPECT_EQ(f->is_audio_stream, c.type == AUDIO);
  EXPECT_EQ(f->is_video_stream, c.type == VIDEO);
  EXPECT_EQ(f->packet_size, c.type == TS   ? 188
                            : c.type == BD ? 192
                            : c.type == PS ? 0
                                           : 2048);
  // An elementary audio stream has one track of stream number -1 when its
  // decoder finds a frame header in it; the tag and RIFF heads hold none.
  if (c.type == AUDIO) {
    // True for the two MPEG audio heads and the AC3 one. The heads starting with 'I' and 'R' open
    // as audio but end up with no track.
    bool frame = c.head[0] == 0xFF || c.head[0] == 0x0B;
    ASSERT_EQ(pgst_total_astreams(f), frame ? 1 : 0);
    if (frame) {
      EXPECT_EQ(f->atrack[0]->pid, -1);
      EXPECT_STREQ(pgst_audio_format(f, 0), c.head[0] == 0x0B ? "AC3" : "MPEG");
    }
  }
  if (c.type == VIDEO) {
    ASSERT_EQ(pgst_total_vstreams(f), 1);
    EXPECT_EQ(f->vtrack[0]->pid, -1);
  }
  pgst_close(f);
}

// Among the rows, both_sync_bytes has 0x47 at offsets 0 and 4 and must come out as BD, so the
// later position takes precedence. The group start code is refused although sequence and picture
// codes are accepted.
INSTANTIATE_TEST_SUITE_P(
    Signatures, FileType,
    ::testing::Values(
        TypeCase{"transport", {0x47, 0x40, 0x00, 0x10, 0x00, 0x00}, TS},
        TypeCase{
            "prefixed_transport", {0x00, 0x00, 0x00, 0x00, 0x47, 0x40}, BD},
        TypeCase{"both_sync_bytes", {0x47, 0x00, 0x00, 0x00, 0x47, 0x40}, BD},
        TypeCase{"pack", {0x00, 0x00, 0x01, 0xBA, 0x44}, PS},
        TypeCase{"mpeg_audio", {0xFF, 0xFD, 0x90, 0x00}, AUDIO},
        TypeCase{"mpeg25_audio", {0xFF, 0xE3, 0x18, 0x00}, AUDIO},
        TypeCase{"id3", {'I', 'D', '3', 3, 0}, AUDIO},
        TypeCase{"riff", {'R', 'I', 'F', 'F', 0}, AUDIO},
        TypeCase{"ac3", {0x0B, 0x77, 0x12, 0x34}, AUDIO},
        TypeCase{"sequence", {0x00, 0x00, 0x01, 0xB3, 0x04}, VIDEO},
        TypeCase{"picture", {0x00, 0x00, 0x01, 0x00, 0x04}, VIDEO},
        TypeCase{"text", {'h', 'e', 'l', 'l', 'o'}, NONE},
        TypeCase{"gop_start", {0x00, 0x00, 0x01, 0xB8}, NONE},
        // A table of contents without titles and an IFO file that is not
        // a title set's are refused.
        TypeCase{"toc", {'T', 'O', 'C', ' ', 0, 0, 0, 0xFA}, NONE},
        TypeCase{"ifo", {'D', 'V', 'D', 'V', 'I', 'D', 'E', 'O'}, NONE}),
    [](const ::testing::TestParamInfo<TypeCase> &i) {
      return std::string(i.param.label);
    });

// Here the name is part of the input: it is used as the path below the temporary directory, and
// accepted is the exact result expected of pgst_check_sig.
struct SigCase {
  const char *name;
  Bytes head;
  int accepted;
};

class Signature : public ::testing::TestWithParam<SigCase> {};

TEST_P(Signature, NameAndBytesDecide) {
  vztest::TempDir dir;
  // Needed by the row "dir.d/noext", whose file can't be written until its directory exists.
  ASSERT_EQ(mkdir(dir.file("dir.d").c_str(), 0755), 0);
  std::string path = write_source(dir, GetParam().name, GetParam().head);
  EXPECT_EQ(pgst_check_sig(path.c_str()), GetParam().accepted)
      << GetParam().name;
}

// The same heads are paired with several names below, which separates the effect of the name from
// that of the bytes. kTs has its sync byte at offset 0, kBd at offset 4.
const Bytes kPack = {0x00, 0x00, 0x01, 0xBA, 0x44};
const Bytes kTs = {0x47, 0x40, 0x00, 0x10};
const Bytes kBd = {0x00, 0x00, 0x00, 0x00, 0x47, 0x40};

// "a.ts" is refused with either transport head, yet kTs passes as "a.mpg". "noname" is accepted
// but "dir.d/noext", with the same bytes and a dot in its directory, is not. A table of contents
// passes under any extension tried here, and text fails even as "a.mpg".
INSTANTIATE_TEST_SUITE_P(
    Names, Signature,
    ::testing::Values(SigCase{"a.mpg", kPack, 1}, SigCase{"a.MPG", kPack, 1},
                      SigCase{"a.mpeg", kPack, 1}, SigCase{"a.mpe", kPack, 1},
                      SigCase{"a.vob", kPack, 1}, SigCase{"a.m2s", kPack, 1},
                      SigCase{"noname", kPack, 1}, SigCase{"a.txt", kPack, 0},
                      SigCase{"dir.d/noext", kPack, 0}, SigCase{"a.ts", kTs, 0},
                      SigCase{"a.mpg", kTs, 1}, SigCase{"a.m2ts", kBd, 1},
                      SigCase{"a.MTS", kBd, 1}, SigCase{"a.ts", kBd, 0},
                      SigCase{"bd", kBd, 1},
                      SigCase{"a.mp3", {'I', 'D', '3', 3}, 1},
                      SigCase{"a.mp2", {0xFF, 0xFD, 0x90}, 1},
                      SigCase{"a.ac3", {0x0B, 0x77}, 1},
                      SigCase{"a.m2v", {0, 0, 1, 0xB3}, 1},
                      SigCase{"a.m1v", {0, 0, 1, 0}, 1},
                      SigCase{"a.ifo", {'D', 'V', 'D', 'V'}, 1},
                      SigCase{"a.toc", {'T', 'O', 'C', ' '}, 1},
                      SigCase{"anything.xyz", {'T', 'O', 'C', ' '}, 1},
                      SigCase{"a.mpg", {'t', 'e', 'x', 't'}, 0}),
    [](const ::testing::TestParamInfo<SigCase> &i) {
      // Numbered, because file names repeat between rows and contain dots, and test names must be
      // unique.
      return "case" + std::to_string(i.index);
    });

// A file shorter than the eight bytes the type test reads has zeros past
// its end: a pack start code alone is a program stream, and a sync byte
// after it makes a 192-byte transport stream.
TEST(Open, FilesShorterThanTheTypeTest) {
  const TypeCase cases[] = {
      {"pack code", {0x00, 0x00, 0x01, 0xBA}, PS},
      {"pack code and sync", {0x00, 0x00, 0x01, 0xBA, 0x47}, BD},
      {"sync", {0x47}, TS},
  };
  vztest::TempDir dir;
  for (const TypeCase &c : cases) {
    // One path serves all rows, each overwriting the last. The ".mpg" ending is one the signature
    // test accepts, so the result depends on the few bytes present.
    std::string path = dir.file("short.mpg");
    ASSERT_TRUE(vztest::write_file(path, c.head.data(), c.head.size()));
    EXPECT_EQ(pgst_check_sig(path.c_str()), 1) << c.label;
    Handle h(path);
    ASSERT_NE(h.file, nullptr) << c.label;
    EXPECT_EQ(h.file->is_program_stream, c.type == PS) << c.label;
    // Enough as a test because the rows hold no types but PS, TS and BD.
    EXPECT_EQ(h.file->is_transport_stream, c.type != PS) << c.label;
    EXPECT_EQ(h.file->is_bd, c.type == BD) << c.label;
  }
}

TEST(Open, MissingAndEmptyFiles) {
  vztest::TempDir dir;
  int error = 7;
  EXPECT_EQ(pgst_open(dir.file("missing.mpg").c_str(), &error), nullptr);
  EXPECT_EQ(error, 7);  // left as the caller set it
  ASSERT_TRUE(vztest::write_file(dir.file("empty.mpg"), ""));
  // The error value isn't checked for the empty file. The next line shows that the error pointer
  // may be null.
  EXPECT_EQ(pgst_open(dir.file("empty.mpg").c_str(), &error), nullptr);
  EXPECT_EQ(pgst_open(dir.file("missing.mpg").c_str(), nullptr), nullptr);
  EXPECT_EQ(pgst_check_sig(dir.file("missing.mpg").c_str()), 0);
}

// An audio-only program stream.
struct AudioOnly : ::testing::Test {
  vztest::TempDir dir;
  // Created in SetUp, since the file has to exist before it is opened. Declared after dir, it is
  // destroyed first, so the handle closes before the directory object goes away.
  std::unique_ptr<Handle> h;
  void SetUp() override {
    // One pack header and one audio packet with 300 payload bytes: enough for a track to be found,
    // with nothing that could become a video track.
    Bytes s = pack_header();
    put(s, pes(0xC0, counting(300, 1)));
    std::string path = dir.file("a.mpg");
    ASSERT_TRUE(vztest::write_file(path, s.data(), s.size()));
    h.reset(new Handle(path));
    ASSERT_NE(h->file, nullptr);
  }
};

// The answers for missing video differ by query: sizes, rate, frame count and position give -1,
// while aspect ratio, colour model and chunk reading give 0.
TEST_F(AudioOnly, VideoQueriesWithoutVideo) {
  pgst_t *f = h->file;
  EXPECT_EQ(pgst_has_video(f), 0);
  EXPECT_EQ(pgst_video_width(f, 0), -1);
  EXPECT_EQ(pgst_video_height(f, 0), -1);
  EXPECT_EQ(pgst_frame_rate(f, 0), -1);
  EXPECT_EQ(pgst_video_frames(f, 0), -1);
  EXPECT_EQ(pgst_get_frame(f, 0), -1);
  EXPECT_EQ(pgst_aspect_ratio(f, 0), 0);
  EXPECT_EQ(pgst_colormodel(f, 0), 0);
  EXPECT_EQ(pgst_set_frame(f, 3, 0), -1);
  int32_t size = 5;
  EXPECT_EQ(pgst_read_video_chunk(f, nullptr, &size, 0, 0), 0);
  // Reads refused for lack of video do not count as reads...
  EXPECT_EQ(pgst_read_frame(f, nullptr, 0, 0, 1, 1, 1, 1, 0, 0), -1);
  EXPECT_EQ(pgst_read_yuvframe(f, nullptr, nullptr, nullptr, 0, 0, 1, 1, 0),
            -1);
  EXPECT_EQ(pgst_drop_frames(f, 2, 0), -1);
  EXPECT_EQ(f->last_type_read, 0);
  EXPECT_EQ(pgst_tell_byte(f), 0);
  EXPECT_EQ(pgst_get_time(f), 0);
  // ...except the step back, which records video first.
  EXPECT_EQ(pgst_previous_frame(f, 0), 0);
  // 2 stands for video and 1 for audio. The type chooses which track pgst_tell_byte asks, and with
  // no video track the answer stays 0.
  EXPECT_EQ(f->last_type_read, 2);
  EXPECT_EQ(pgst_tell_byte(f), 0);
}

TEST_F(AudioOnly, AudioQueriesAndPositions) {
  pgst_t *f = h->file;
  EXPECT_EQ(pgst_has_audio(f), 1);
  EXPECT_EQ(pgst_total_astreams(f), 1);
  EXPECT_STREQ(pgst_audio_format(f, 0), "MPEG");
  EXPECT_STREQ(pgst_audio_format(f, 1), "");  // one past the last track
  EXPECT_EQ(pgst_get_sample(f, 0), 0);
  EXPECT_EQ(pgst_set_sample(f, 1234, 0), 0);
  EXPECT_EQ(pgst_get_sample(f, 0), 1234);
  EXPECT_EQ(pgst_reread_audio(f, nullptr, nullptr, 0, 34, 0),
            1);  // nothing decoded yet
  // The refused reread above leaves the sample position where pgst_set_sample put it, though it
  // does record audio as the last type read.
  EXPECT_EQ(pgst_get_sample(f, 0), 1234);
  EXPECT_EQ(f->last_type_read, 1);
  EXPECT_EQ(pgst_seek_byte(f, 100), 0);
  // Seeking by byte drops the sample position of 1234 back to 0; the target is kept in the track's
  // byte_seek.
  EXPECT_EQ(pgst_get_sample(f, 0), 0);
  EXPECT_EQ(f->atrack[0]->audio->byte_seek, 100);
  EXPECT_EQ(pgst_get_demuxer(f), f->atrack[0]->demuxer);
  // Start code and rest of the pack header, then packet start, header extension and payload: 323
  // bytes in all.
  EXPECT_EQ(pgst_get_bytes(f), 4 + 10 + 6 + 3 + 300);
  // Reading moves the position the handle reports.
  drain(f->atrack[0]->demuxer);
  EXPECT_EQ(pgst_tell_byte(f), pgst_get_bytes(f));
}

TEST(Open, CopyTakesTitlesAndTypeFromTheOldHandle) {
  vztest::TempDir dir;
  // One video packet and one private packet. The latter begins with substream number 0x20,
  // followed by a unit of four bytes whose first two give its size.
  Bytes s = pack_header();
  put(s, pes(0xE0, counting(200, 1)));
  put(s, pes(0xBD,
             Bytes{0x20, 0x00, 0x04, 0x00, 0xFF}));  // one tiny subpicture unit
  std::string path = dir.file("v.vob");
  ASSERT_TRUE(vztest::write_file(path, s.data(), s.size()));
  Handle old(path);
  ASSERT_NE(old.file, nullptr);
  ASSERT_EQ(pgst_subtitle_tracks(old.file), 1);
  // The append below needs an array with a free slot. Four are set up by hand, and the made-up
  // offset 77 can then be recognised in the copy.
  old.file->strack[0]->offsets = (int64_t *)calloc(4, sizeof(int64_t));
  old.file->strack[0]->allocated_offsets = 4;
  pgst_append_subtitle_offset(old.file->strack[0], 77);
  int error = -1;
  pgst_t *copy = pgst_open_copy(path.c_str(), old.file, &error);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(copy->is_program_stream);
  EXPECT_EQ(copy->demuxer->total_titles, 1);
  ASSERT_EQ(pgst_subtitle_tracks(copy), 1);
  EXPECT_EQ(copy->strack[0]->total_offsets, 1);
  EXPECT_EQ(copy->strack[0]->offsets[0], 77);
  // units are not copied: the one there was collected again by the video
  // track's search for a sequence header
  EXPECT_EQ(copy->strack[0]->total_subtitles, 1);
  ASSERT_EQ(pgst_total_vstreams(copy), 1);
  // Rewound because the search for a sequence header has already read through this demuxer.
  EXPECT_EQ(drain(rewound(copy->vtrack[0]->demuxer)), counting(200, 1));
  pgst_close(copy);
}

TEST(Open, LibraryVersionAndHelpers) {
  EXPECT_EQ(pgst_major(), 1);
  EXPECT_EQ(pgst_minor(), 8);
  EXPECT_EQ(pgst_release(), 0);
  // These values are exact in binary, so the results carry no rounding.
  EXPECT_DOUBLE_EQ(pgst_add_double_gcc(1.5, 2.25), 3.75);
  EXPECT_DOUBLE_EQ(pgst_divide_double_gcc(1.0, 4.0), 0.25);
}

}  // namespace
