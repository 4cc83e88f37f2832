// Atom headers, the movie atom with its movie header and user data, and
// compressed movie headers.
#include <zlib.h>

#include <cstring>

#include "tests/movcore/movtest.h"

using namespace movtest;

namespace {

// Gives the 8 header bytes alone, with no body behind them, so the stated size can be anything,
// including the special values 0 and 1.
Bytes header32(uint32_t size, const char *type)
{
  Bytes out;
  put32(out, size);
  put_type(out, type);
  return out;
}

TEST(AtomHeader, ReadsTheSizeForms)
{
  vztest::TempDir dir;
  // A 32-bit size of 1 says that the real size follows the type as 64 bits. A stated 4 is less
  // than any header and is read back as 8.
  Bytes size64 = header32(1, "mdat");
  put64(size64, 4);
  Bytes big64 = header32(1, "mdat");
  put64(big64, 5000000000LL);
  // An 8-byte "wide" directly before "mdat" is passed over within one header read: the atom
  // reported is the mdat, with start 8, end 8 + 1000 = 1008 and the position at 16.
  Bytes wide = concat({header32(8, "wide"), header32(1000, "mdat")});
  struct Case {
    const char *name;
    Bytes data;
    int result;
    const char *type;
    int64_t start, size, position;
  } cases[] = {
      {"32-bit", header32(24, "moov"), 0, "moov", 0, 24, 8},
      {"64-bit below 8 is 8", size64, 0, "mdat", 0, 8, 16},
      {"64-bit above 4 GiB", big64, 0, "mdat", 0, 5000000000LL, 16},
      {"wide then mdat", wide, 0, "mdat", 8, 1000, 16},
      {"type with a digit", header32(16, "co64"), 1, "co64", 0, 16, 8},
      {"type with a high byte", header32(16, "\251nam"), 1, "\251nam", 0, 16, 8},
      {"size 0 kept", header32(0, "free"), 0, "free", 0, 0, 8},
  };
  for(const Case &c : cases) {
    BytesFile f(dir, c.data);
    ASSERT_TRUE(f.ok);
    quicktime_atom_t atom;
    // A result of 1 does not mean empty fields: the types with a digit or a high byte are flagged,
    // yet type, start, size and end are still checked as filled in.
    EXPECT_EQ(quicktime_atom_read_header(&f.file, &atom), c.result) << c.name;
    EXPECT_EQ(std::string(atom.type, 4), c.type) << c.name;
    EXPECT_EQ(atom.start, c.start) << c.name;
    EXPECT_EQ(atom.size, c.size) << c.name;
    EXPECT_EQ(atom.end, c.start + c.size) << c.name;
    // The header read leaves the file at the first body byte: 8 after a short header, 16 after a
    // 64-bit one.
    EXPECT_EQ(quicktime_position(&f.file), c.position) << c.name;
  }
}

TEST(AtomHeader, ShortHeaderAndZeroSizeSkip)
{
  vztest::TempDir dir;
  BytesFile f(dir, Bytes{0, 0, 0, 0, 'f', 'r', 'e', 'e', 1, 2, 3});
  quicktime_atom_t atom;
  ASSERT_EQ(quicktime_atom_read_header(&f.file, &atom), 0);
  quicktime_atom_skip(&f.file, &atom);
  // Skipping an atom of size 0 lands one byte past its start, not on the start again, so a loop of
  // reads and skips still moves forward.
  EXPECT_EQ(quicktime_position(&f.file), 1);
  // From byte 5 only 6 of the 11 bytes are left, fewer than the 8 a header needs, so the read
  // fails.
  quicktime_set_position(&f.file, 5);
  EXPECT_EQ(quicktime_atom_read_header(&f.file, &atom), 1);
}

TEST(AtomHeader, WritesAndPatchesSizes)
{
  vztest::TempDir dir;
  std::string path = dir.file("atoms.bin");
  quicktime_t file;
  quicktime_init(&file);
  ASSERT_EQ(quicktime_file_open(&file, path.c_str(), 0, 1), 0);
  quicktime_atom_t outer, inner, wide;
  // Header and footer calls work in pairs: the header leaves room for the size and the atom
  // remembers its start, then the footer fills the size in. Nested atoms are closed from the
  // inside out, since the outer size has to include the finished inner atom.
  quicktime_atom_write_header64(&file, &wide, "mdat");
  quicktime_write_int32(&file, 7);
  quicktime_atom_write_footer(&file, &wide);
  quicktime_atom_write_header(&file, &outer, "moov");
  quicktime_atom_write_header(&file, &inner, "mvhd");
  quicktime_write_int32(&file, 9);
  quicktime_atom_write_footer(&file, &inner);
  quicktime_atom_write_footer(&file, &outer);
  // The mdat takes 16 + 4 bytes and the moov 8 + 8 + 4. The position must be back at the end after
  // each footer, or the next write would land on top of earlier atoms.
  EXPECT_EQ(quicktime_position(&file), 20 + 20);
  quicktime_file_close(&file);
  quicktime_delete(&file);

  Bytes data;
  vztest::read_file(path, data);
  Bytes expected = {0, 0, 0, 1,  'm', 'd', 'a', 't', 0, 0, 0, 0,  0,   0,   0,   20,  0, 0, 0, 7,
                    0, 0, 0, 20, 'm', 'o', 'o', 'v', 0, 0, 0, 12, 'm', 'v', 'h', 'd', 0, 0, 0, 9};
  EXPECT_EQ(data, expected);
}

// A child that claims more room than its parent has is refused; padding
// shorter than a header ends the parent quietly.
TEST(AtomHeader, ChildrenStayInsideTheirParent)
{
  vztest::TempDir dir;
  // The parent's 24 bytes are its header (8), a free atom of 12 and 4 bytes of padding. After the
  // skip the file stands at 20; the 4 bytes left cannot hold a header, so the read returns 2 and
  // moves to the parent's end at 24.
  Bytes data = concat({header32(24, "udta"), header32(12, "free"), Bytes(4, 0), Bytes(4, 0)});
  BytesFile f(dir, data);
  quicktime_atom_t parent, child;
  ASSERT_EQ(quicktime_atom_read_header(&f.file, &parent), 0);
  EXPECT_EQ(quicktime_atom_read_child(&f.file, &child, &parent, "test"), 0);
  quicktime_atom_skip(&f.file, &child);
  EXPECT_EQ(quicktime_atom_read_child(&f.file, &child, &parent, "test"), 2);
  EXPECT_EQ(quicktime_position(&f.file), 24);

  // The child's header fits in the parent exactly, but its claim does not: 8 + 100 = 108 is past
  // the parent's end at 16. That is an error (1), unlike the padding case (2).
  Bytes over = concat({header32(16, "udta"), header32(100, "free"), Bytes(4, 0)});
  BytesFile g(dir, over);
  ASSERT_EQ(quicktime_atom_read_header(&g.file, &parent), 0);
  CaptureOutput capture;
  EXPECT_EQ(quicktime_atom_read_child(&g.file, &child, &parent, "test"), 1);
  EXPECT_NE(capture.finish().find("reaches past its parent"), std::string::npos);
}

TEST(UserData, StringsAreReplacedAndReadBack)
{
  quicktime_udta_t udta;
  quicktime_udta_init(&udta);
  EXPECT_STREQ(udta.info, "Made with Movcore");
  // The default text has 17 characters, so this length counts the terminating zero. A length read
  // from a file does not: "(c) us" gives 6 below.
  EXPECT_EQ(udta.info_len, 18);
  // The leak checker sees the first copy if the second call keeps it.
  quicktime_set_udta_string(&udta.name, &udta.name_len, "first");
  quicktime_set_udta_string(&udta.name, &udta.name_len, "second");
  EXPECT_STREQ(udta.name, "second");
  quicktime_udta_delete(&udta);

  // Two name children: the second one stays.
  auto string_atom = [](const char *type, const std::string &text) {
    // A stored string is a 16-bit length, a 16-bit language code and the text with no terminating
    // zero.
    Bytes body;
    put16(body, (uint16_t)text.size());
    put16(body, 0);
    body.insert(body.end(), text.begin(), text.end());
    return atom(type, body);
  };
  Bytes data =
      atom("udta", concat({string_atom("\251nam", "one"), atom("free", Bytes(3, 0)),
                           string_atom("\251nam", "two"), string_atom("\251cpy", "(c) us")}));
  vztest::TempDir dir;
  BytesFile f(dir, data);
  quicktime_atom_t udta_atom;
  quicktime_atom_read_header(&f.file, &udta_atom);
  // The init comes before the read and sets the defaults. The data has no info child, so the
  // default info is expected to survive it.
  quicktime_udta_init(&udta);
  EXPECT_EQ(quicktime_read_udta(&f.file, &udta, &udta_atom), 0);
  EXPECT_STREQ(udta.name, "two");
  EXPECT_STREQ(udta.copyright, "(c) us");
  EXPECT_EQ(udta.copyright_len, 6);
  EXPECT_STREQ(udta.info, "Made with Movcore");
  quicktime_udta_delete(&udta);

  // A string longer than its atom is not read.
  Bytes liar = atom("udta", atom("\251nam", Bytes{0x7f, 0xff, 0, 0, 'a'}));
  BytesFile g(dir, liar);
  quicktime_atom_read_header(&g.file, &udta_atom);
  quicktime_udta_init(&udta);
  CaptureOutput capture;
  // The atom claims 0x7fff = 32767 characters and holds one. The read fails with the name length
  // still 0, and the user data can be deleted as usual afterwards.
  EXPECT_EQ(quicktime_read_udta(&g.file, &udta, &udta_atom), 1);
  capture.finish();
  EXPECT_EQ(udta.name_len, 0);
  quicktime_udta_delete(&udta);
}

// The movie's duration is its longest track in the movie time scale.
TEST(MovieAtom, DurationIsTheLongestTrack)
{
  vztest::TempDir dir;
  std::string path = dir.file("two.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  ASSERT_NE(file, nullptr);
  quicktime_trak_t *video = quicktime_add_trak(file);
  quicktime_trak_init_video(file, video, 4, 4, 25, "raw ");
  // The tables are filled by hand with no media written. Chunk numbers start at 1 and sample
  // numbers at 0, hence i beside i - 1; each chunk holds one frame.
  for(int i = 1; i <= 50; i++) {
    quicktime_update_stco(&video->mdia.minf.stbl.stco, i, 16);
    quicktime_update_stsz(&video->mdia.minf.stbl.stsz, i - 1, 0);
    quicktime_update_stsc(&video->mdia.minf.stbl.stsc, i, 1);
  }
  quicktime_trak_t *audio = quicktime_add_trak(file);
  quicktime_trak_init_audio(file, audio, 2, 48000, 16, "twos");
  quicktime_update_stco(&audio->mdia.minf.stbl.stco, 1, 16);
  quicktime_update_stsc(&audio->mdia.minf.stbl.stsc, 1, 72000);
  ASSERT_EQ(quicktime_close(file), 0);

  // Reopened so that the values checked are those stored in the file, not those left in memory by
  // the writer.
  file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->moov.mvhd.time_scale, 600);
  // 50 frames at 25 a second last 2 s, or 1200 units of 600. The audio lasts 72000 / 48000 = 1.5
  // s, or 900 units, so the video sets the movie's duration. A track header counts in the movie's
  // scale, a media header in its own.
  EXPECT_EQ(file->moov.mvhd.duration, 1200);
  EXPECT_EQ(file->moov.mvhd.selection_duration, 1200);
  ASSERT_EQ(file->moov.total_tracks, 2);
  EXPECT_EQ(file->moov.trak[0]->tkhd.duration, 1200);
  EXPECT_EQ(file->moov.trak[0]->mdia.mdhd.duration, 1200);
  EXPECT_EQ(file->moov.trak[1]->tkhd.duration, 900);
  EXPECT_EQ(file->moov.trak[1]->mdia.mdhd.duration, 72000);
  EXPECT_EQ(file->moov.trak[1]->mdia.mdhd.time_scale, 48000);
  // Uncompressed audio is described as samples of one byte.
  EXPECT_EQ(file->moov.trak[1]->mdia.minf.stbl.stsz.sample_size, 1);
  EXPECT_EQ(file->moov.trak[1]->mdia.minf.stbl.stsz.total_entries, 72000);
  EXPECT_EQ(file->total_vtracks, 1);
  EXPECT_EQ(file->total_atracks, 1);
  EXPECT_EQ(file->atracks[0].channels, 2);
  quicktime_close(file);
}

// ----- compressed movie headers -----

class CompressedMovie : public ::testing::Test {
 protected:
  // Keeps the whole plain movie in memory with the place of its movie atom, which make() later
  // cuts out and replaces.
  void SetUp() override
  {
    plain = dir.file("plain.mov");
    write_raw_movie(plain, 4, 4, 2, 30);
    vztest::read_file(plain, original);
    moov = find_atom(original, "moov");
    ASSERT_TRUE(moov.found);
  }
  // The movie with its movie atom replaced by "cmov" holding DCOM, the
  // stated inflated size and the compressed bytes.
  std::string make(const char *dcom, const Bytes &inflated, int64_t stated = -1,
                   const Bytes *compressed_override = nullptr)
  {
    Bytes compressed(compressBound(inflated.size()));
    // length goes in as the room in the buffer and comes back as the bytes used, which the resize
    // then keeps.
    uLongf length = compressed.size();
    compress(compressed.data(), &length, inflated.data(), inflated.size());
    compressed.resize(length);
    // The override replaces only the stream. The stated size still comes from inflated, so such a
    // case fails on its data and not on its size.
    if(compressed_override) compressed = *compressed_override;
    Bytes cmvd;
    // A negative stated means the true size. The parameter has 64 bits so that 0xfffffff0 stays
    // positive and is written as given.
    put32(cmvd, stated >= 0 ? (uint32_t)stated : (uint32_t)inflated.size());
    cmvd.insert(cmvd.end(), compressed.begin(), compressed.end());
    Bytes dcom_body(dcom, dcom + 4);
    // The bytes before the movie atom are kept unchanged, so the chunk offsets in the compressed
    // header still point at the same frames. Whatever followed the movie atom is left out.
    Bytes file(original.begin(), original.begin() + moov.start);
    Bytes movie = atom("moov", atom("cmov", concat({atom("dcom", dcom_body), atom("cmvd", cmvd)})));
    file.insert(file.end(), movie.begin(), movie.end());
    // The counter gives each file its own name, needed because one test makes all its files before
    // it opens the first.
    std::string path = dir.file("compressed" + std::to_string(made++) + ".mov");
    vztest::write_file(path, std::string(file.begin(), file.end()));
    return path;
  }
  // The atom with its 8-byte header, since the inflated data has to be a complete movie atom.
  Bytes moov_bytes() const
  {
    return Bytes(original.begin() + moov.start, original.begin() + moov.start + moov.size);
  }
  vztest::TempDir dir;
  std::string plain;
  Bytes original;
  Atom moov;
  int made = 0;
};

TEST_F(CompressedMovie, ReadsLikeThePlainMovie)
{
  std::string path = make("zlib", moov_bytes());
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->compressed_moov, 1);
  EXPECT_NE(file->moov_data, nullptr);
  EXPECT_EQ(file->preload_size, 0);
  ASSERT_EQ(file->total_vtracks, 1);
  quicktime_trak_t *trak = file->vtracks[0].track;
  EXPECT_EQ(trak->mdia.mdhd.time_scale, 600);
  EXPECT_EQ(trak->mdia.minf.stbl.stts.table[0].count, 4);
  // 600 units a second at 30 frames a second is 20 units a frame.
  EXPECT_EQ(trak->mdia.minf.stbl.stts.table[0].duration, 20);
  // Offsets count from the start of the movie file, not of the inflated header: the first frame is
  // at 16 and each takes 24 bytes.
  for(int i = 0; i < 4; i++) EXPECT_EQ(quicktime_sample_to_offset(file, trak, i), 16 + 24 * i);
  EXPECT_EQ(std::string(trak->mdia.minf.stbl.stsd.table[0].format, 4), "raw ");
  quicktime_close(file);
}

TEST_F(CompressedMovie, BrokenHeadersAreRefused)
{
  // 0x5a cannot begin a zlib stream: its low four bits give method 10 where deflate is 8.
  Bytes garbage(40, 0x5a);
  // A compressed header whose inflated bytes hold another compressed header.
  Bytes nested = atom("moov", atom("cmov", concat({atom("dcom", Bytes{'z', 'l', 'i', 'b'}),
                                                   atom("cmvd", Bytes{0, 0, 0, 8, 1, 2})})));
  struct Case {
    const char *name;
    std::string path;
    const char *message;
  } cases[] = {
      {"not zlib", make("gzip", moov_bytes()), "not zlib"},
      {"huge stated size", make("zlib", moov_bytes(), 0xfffffff0u), "out of range"},
      {"stated size below a header", make("zlib", moov_bytes(), 4), "out of range"},
      {"not deflate data", make("zlib", moov_bytes(), -1, &garbage), "inflate failed"},
      {"nested", make("zlib", nested), "inside a compressed movie header"},
  };
  for(const Case &c : cases) {
    CaptureOutput capture;
    EXPECT_EQ(quicktime_open(c.path.c_str(), 1, 0), nullptr) << c.name;
    // The text is collected before it is checked for two messages: the specific cause, and the
    // general line that the open adds when reading the header fails.
    std::string text = capture.finish();
    EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
    EXPECT_NE(text.find("quicktime_open: error in header"), std::string::npos) << c.name;
  }
}

}  // namespace
