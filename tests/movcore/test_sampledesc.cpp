// Sample descriptions: the entries a new track writes, the codec set-up
// data they carry (esds, avcC, wave), and reading entries made elsewhere.
#include <cstring>

#include "tests/movcore/movtest.h"

using namespace movtest;

namespace {

// Writes a movie with one track set up by SETUP; returns its bytes.
template <typename Setup>
Bytes write_one_track(const vztest::TempDir &dir, Setup setup)
{
  // The name is fixed, so the movie stays in DIR after the call and several tests reopen desc.mov
  // through the library. A second call with the same DIR writes over it, so each loop must finish
  // with one movie before making the next.
  std::string path = dir.file("desc.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_trak_t *trak = quicktime_add_trak(file);
  setup(file, trak);
  quicktime_close(file);
  Bytes data;
  vztest::read_file(path, data);
  return data;
}

// Reads an stsd atom (the whole file) into STSD as a track of the kind
// given.
int read_stsd(const vztest::TempDir &dir, const Bytes &data, int audio, quicktime_stsd_t *stsd,
              std::string *messages = nullptr)
{
  BytesFile f(dir, data, 1 << 20);
  quicktime_minf_t minf;
  // Only the two kind flags are set below, so everything else in the local minf has to be zero
  // rather than stack contents.
  memset(&minf, 0, sizeof(minf));
  minf.is_audio = audio;
  minf.is_video = !audio;
  quicktime_atom_t atom;
  // Reading the header first leaves the file position at the atom's body and gives
  // quicktime_read_stsd the bounds it reads within.
  quicktime_atom_read_header(&f.file, &atom);
  // Initialised before the read because callers delete STSD even when the read is refused.
  quicktime_stsd_init(stsd);
  CaptureOutput capture;
  int result = quicktime_read_stsd(&f.file, &minf, stsd, &atom);
  if(messages) *messages = capture.finish();
  return result;
}

// Builds an stsd around finished entries: 8 bytes of header, 4 of version and flags and 4 of
// count, so the first entry starts at byte 16.
Bytes stsd_atom(const std::vector<Bytes> &entries)
{
  Bytes body{0, 0, 0, 0};
  put32(body, (uint32_t)entries.size());
  for(const Bytes &e : entries) body.insert(body.end(), e.begin(), e.end());
  return atom("stsd", body);
}

// Builds a video entry: 6 zero bytes, a data reference of 1, 70 bytes of fixed fields, then the
// children. Without children it is 8 + 8 + 70 = 86 bytes long. The fields are big-endian, so
// setting just the low byte of each is enough for these small values.
Bytes video_entry(const char *format, const Bytes &children)
{
  Bytes body(6, 0);
  put16(body, 1);
  Bytes part(70, 0);
  part[17] = 16;  // width
  part[19] = 8;   // height
  part[67] = 24;  // depth
  // A colour table id of -1, meaning that no table is named here; a ctab child is still expected
  // to be read.
  part[68] = 0xff;
  part[69] = 0xff;
  body.insert(body.end(), part.begin(), part.end());
  body.insert(body.end(), children.begin(), children.end());
  return atom(format, body);
}

TEST(SampleDescription, NewVideoEntry)
{
  vztest::TempDir dir;
  Bytes data = write_one_track(dir, [](quicktime_t *file, quicktime_trak_t *trak) {
    quicktime_trak_init_video(file, trak, 320, 240, 25, "mjpa");
  });
  Atom entry = find_atom(data, "moov/trak/mdia/minf/stbl/stsd/mjpa");
  ASSERT_TRUE(entry.found);
  EXPECT_EQ(entry.size, 8u + 8 + 70);  // no children
  // Skips the 6 reserved bytes and the 2-byte data reference, so the offsets below count from the
  // version field.
  size_t v = entry.body + 8;
  EXPECT_EQ(be16(data, entry.body + 6), 1u);  // data reference
  EXPECT_EQ(be16(data, v), 0u);               // version
  EXPECT_EQ(std::string((char *)&data[v + 4], 4), "lnux");
  EXPECT_EQ(be32(data, v + 8), 100u);
  EXPECT_EQ(be32(data, v + 12), 258u);
  EXPECT_EQ(be16(data, v + 16), 320u);
  EXPECT_EQ(be16(data, v + 18), 240u);
  // Resolution is 16.16 fixed point, so 72 dpi sits in the upper half.
  EXPECT_EQ(be32(data, v + 20), 72u << 16);
  EXPECT_EQ(be16(data, v + 32), 1u);  // frames per sample
  // The name is a length byte followed by text in a 32-byte field, which is why the depth comes at
  // 34 + 32 = 66 however short the name is.
  EXPECT_EQ(data[v + 34], 7);         // name length
  EXPECT_EQ(std::string((char *)&data[v + 35], 7), "Movcore");
  EXPECT_EQ(be16(data, v + 66), 24u);
  EXPECT_EQ(be16(data, v + 68), 0xffffu);
}

TEST(SampleDescription, AacEntryCarriesWaveAndEsds)
{
  vztest::TempDir dir;
  // The bits split 5, 4, 4: 00010 is object type 2, 0100 is rate index 4 (44100) and 0010 is two
  // channels.
  static const unsigned char config[2] = {0x12, 0x10};  // 44100 Hz stereo
  Bytes data = write_one_track(dir, [](quicktime_t *file, quicktime_trak_t *trak) {
    quicktime_trak_init_audio(file, trak, 2, 44100, 16, "mp4a");
    quicktime_stsd_table_t *entry = &trak->mdia.minf.stbl.stsd.table[0];
    quicktime_set_mpeg4_header(entry, config, 2);
    // Version 1 adds four 32-bit fields after the 20 bytes of the version 0 sound description,
    // which moves the first child to offset 36.
    entry->version = 1;
    entry->compression_id = 0xfffe;
  });
  Atom entry = find_atom(data, "moov/trak/mdia/minf/stbl/stsd/mp4a");
  ASSERT_TRUE(entry.found);
  size_t a = entry.body + 8;
  EXPECT_EQ(be16(data, a), 1u);
  EXPECT_EQ(be16(data, a + 8), 2u);    // channels
  EXPECT_EQ(be16(data, a + 10), 16u);  // sample size
  EXPECT_EQ(be32(data, a + 16), 44100u << 16);
  for(int i = 0; i < 16; i++) EXPECT_EQ(data[a + 20 + i], 0) << i;
  // wave ( frma "mp4a", mp4a (32-bit zero), esds )
  size_t w = a + 36;
  ASSERT_EQ(std::string((char *)&data[w + 4], 4), "wave");
  Bytes expected_wave_start =
      concat({atom("frma", Bytes{'m', 'p', '4', 'a'}), atom("mp4a", Bytes(4, 0))});
  EXPECT_TRUE(
      std::equal(expected_wave_start.begin(), expected_wave_start.end(), data.begin() + w + 8));
  size_t e = w + 8 + expected_wave_start.size();
  ASSERT_EQ(std::string((char *)&data[e + 4], 4), "esds");
  EXPECT_EQ(be32(data, e), 8u + 31);
  Bytes esds(data.begin() + e + 8, data.begin() + e + 39);
  // The nested lengths must agree: the tag 5 data is 2 bytes, tag 4 holds 13 + 2 + 2 = 17, and tag
  // 3 holds 3 + 19 + 3 = 25. With 4 bytes of version and flags and the outer tag and length, that
  // makes 31.
  Bytes expected = {0, 0, 0,    0,    3, 25, 0,    1,    0, 4, 17,   0x40, 0x15, 0, 0x18, 0,
                    0, 0, 0x4e, 0x20, 0, 0,  0x3e, 0x80, 5, 2, 0x12, 0x10, 6,    1, 2};
  EXPECT_EQ(esds, expected);
  // The size covers the wave header, the two 12-byte atoms and the 39-byte esds, with no closing
  // atom counted.
  EXPECT_EQ(be32(data, w), 8u + 12 + 12 + 39);

  // And it reads back: the set-up data and the rate and channels it names.
  std::string path = dir.file("desc.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  quicktime_stsd_table_t *table = &file->moov.trak[0]->mdia.minf.stbl.stsd.table[0];
  ASSERT_EQ(table->esds.mpeg4_header_size, 2);
  EXPECT_EQ(memcmp(table->esds.mpeg4_header, config, 2), 0);
  EXPECT_EQ(table->sample_rate, 44100);
  EXPECT_EQ(table->channels, 2);
  EXPECT_EQ(table->version, 1);
  quicktime_close(file);
}

TEST(SampleDescription, SampleRatesThroughTheSixteenBitField)
{
  vztest::TempDir dir;
  struct Case {
    int rate;
    uint16_t stored;
    // Only the low 16 bits of the whole rate are stored. 96000 is 0x17700 and leaves 0x7700, and
    // 88200 leaves 0x5888; the reader has to turn both back into the full rate. 70000 gets no such
    // treatment and reads as 70000 - 65536 = 4464.
    float read;
  } cases[] = {{48000, 48000, 48000},  {44100, 44100, 44100}, {96000, 0x7700, 96000},
               {88200, 0x5888, 88200}, {8000, 8000, 8000},    {70000, 4464, 4464}};
  for(const Case &c : cases) {
    int rate = c.rate;
    Bytes data = write_one_track(dir, [rate](quicktime_t *file, quicktime_trak_t *trak) {
      quicktime_trak_init_audio(file, trak, 1, rate, 16, "twos");
    });
    Atom entry = find_atom(data, "moov/trak/mdia/minf/stbl/stsd/twos");
    ASSERT_TRUE(entry.found);
    EXPECT_EQ(be16(data, entry.body + 8 + 16), c.stored) << c.rate;
    quicktime_t *file = quicktime_open(dir.file("desc.mov").c_str(), 1, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->moov.trak[0]->mdia.minf.stbl.stsd.table[0].sample_rate, c.read) << c.rate;
    quicktime_close(file);
  }
}

TEST(SampleDescription, AudioSpecificConfigNamesRateAndChannels)
{
  struct Case {
    // In the mp4a rows the rate index is 3, 4, 13, 14 and 15. The last three name no rate in the
    // table and give 0, though the channel count is still taken. The twos row shows that the same
    // bytes change nothing for another format.
    unsigned char config[2];
    const char *format;
    float rate;
    int channels;
  } cases[] = {
      {{0x11, 0x90}, "mp4a", 48000, 2}, {{0x12, 0x08}, "mp4a", 44100, 1},
      {{0x16, 0x88}, "mp4a", 0, 1},     {{0x17, 0x08}, "mp4a", 0, 1},
      {{0x17, 0x88}, "mp4a", 0, 1},     {{0x11, 0x90}, "twos", 8000, 6},
  };
  for(const Case &c : cases) {
    quicktime_stsd_table_t table;
    quicktime_stsd_table_init(&table);
    memcpy(table.format, c.format, 4);
    // The starting values differ from what the configs name, so a value that was left alone can be
    // told from one that was set.
    table.sample_rate = 8000;
    table.channels = 6;
    quicktime_set_mpeg4_header(&table, c.config, 2);
    quicktime_esds_samplerate(&table, &table.esds);
    EXPECT_EQ(table.sample_rate, c.rate) << (int)c.config[0] << " " << (int)c.config[1];
    EXPECT_EQ(table.channels, c.channels) << (int)c.config[0] << " " << (int)c.config[1];
    quicktime_stsd_table_delete(&table);
  }
}

TEST(SampleDescription, DescriptorLengths)
{
  vztest::TempDir dir;
  struct Case {
    Bytes data;
    // Each byte gives 7 bits, and a set top bit means another follows: 0x81 0x7f is 1 * 128 + 127
    // = 255. At most four bytes are used, so the last case stops with its fifth byte unread.
    int length, bytes;
  } cases[] = {{{0x05}, 5, 1},
               {{0x81, 0x7f}, 255, 2},
               {{0x80, 0x80, 0x80, 0x05}, 5, 4},
               {{0x81, 0x81, 0x81, 0x81, 0x7f}, 0x0204081, 4}};
  for(const Case &c : cases) {
    BytesFile f(dir, c.data);
    EXPECT_EQ(quicktime_read_mp4_descr_length(&f.file), c.length);
    EXPECT_EQ(quicktime_position(&f.file), c.bytes);
  }
}

// Video entries made elsewhere carry their set-up data in children; the
// entry after them must still be found.
TEST(SampleDescription, ReadsVideoChildren)
{
  vztest::TempDir dir;
  Bytes avcc = atom("avcC", Bytes{1, 0x64, 0, 0x1e, 0xff});
  Bytes fiel = atom("fiel", Bytes{2, 9});
  // Gamma is 16.16 fixed point: 0x00028000 / 65536 = 2.5.
  Bytes gama = atom("gama", Bytes{0, 2, 0x80, 0});
  Bytes ctab_body;
  put32(ctab_body, 0);
  put16(ctab_body, 0x8000);
  // The stored count is one less than the number of colours.
  put16(ctab_body, 1);  // two colours
  // Each colour is four 16-bit values: index, red, green, blue. The second holds 4000 to 7000, so
  // its blue is 7000.
  for(int i = 0; i < 8; i++) put16(ctab_body, (uint16_t)(i * 1000));
  Bytes ctab = atom("ctab", ctab_body);
  // An esds whose decoder-specific data is empty.
  Bytes empty_esds = atom("esds", Bytes{0, 0, 0, 0, 3, 20, 0, 1, 0, 4, 15, 0x20, 0x11, 0, 0,
                                        0, 0, 0, 0, 0, 0,  0, 0, 0, 5, 0,  6,    1,    2});
  Bytes data =
      stsd_atom({video_entry("avc1", concat({atom("pasp", Bytes(8, 1)), avcc, fiel, gama, ctab})),
                 video_entry("mp4v", empty_esds)});
  quicktime_stsd_t stsd;
  ASSERT_EQ(read_stsd(dir, data, 0, &stsd), 0);
  ASSERT_EQ(stsd.total_entries, 2);
  quicktime_stsd_table_t *t = &stsd.table[0];
  EXPECT_EQ(std::string(t->format, 4), "avc1");
  EXPECT_EQ(t->width, 16);
  EXPECT_EQ(t->height, 8);
  ASSERT_EQ(t->avcc.data_size, 5);
  // Compared by length because the data contains a zero byte.
  EXPECT_EQ(memcmp(t->avcc.data, "\x01\x64\x00\x1e\xff", 5), 0);
  EXPECT_EQ(t->avcc.data[5 + 1023], 0);  // the padding behind the data is there and zero
  EXPECT_EQ(t->fields, 2);
  EXPECT_EQ(t->field_dominance, 9);
  EXPECT_EQ(t->gamma, 2.5f);
  ASSERT_EQ(t->ctab.size, 2);
  EXPECT_EQ(t->ctab.blue[1], 7000);
  EXPECT_EQ(std::string(stsd.table[1].format, 4), "mp4v");
  EXPECT_EQ(stsd.table[1].esds.mpeg4_header_size, 0);
  quicktime_stsd_delete(&stsd);
}

// Set-up data longer than one-byte descriptor lengths can state is written
// with the four-byte lengths and reads back whole.
TEST(SampleDescription, LongMpeg4HeadersRoundTrip)
{
  vztest::TempDir dir;
  // With one-byte lengths the outer descriptor holds 23 bytes plus the header. A header of 104
  // gives 127, the most that 7 bits can state, and 105 gives 128, so these two sizes stand on
  // either side of the switch.
  for(int size : {104, 105, 200, 3000}) {
    std::vector<unsigned char> header(size);
    // The pattern repeats only every 256 bytes, so data that is shifted by a few bytes or cut
    // short does not compare equal.
    for(int i = 0; i < size; i++) header[i] = (unsigned char)(i * 7 + 1);
    Bytes data = write_one_track(dir, [&](quicktime_t *file, quicktime_trak_t *trak) {
      quicktime_trak_init_video(file, trak, 16, 16, 25, "mp4v");
      quicktime_set_mpeg4_header(&trak->mdia.minf.stbl.stsd.table[0], header.data(), size);
    });
    quicktime_t *file = quicktime_open(dir.file("desc.mov").c_str(), 1, 0);
    ASSERT_NE(file, nullptr) << size;
    quicktime_esds_t *esds = &file->moov.trak[0]->mdia.minf.stbl.stsd.table[0].esds;
    ASSERT_EQ(esds->mpeg4_header_size, size);
    EXPECT_EQ(memcmp(esds->mpeg4_header, header.data(), size), 0) << size;
    quicktime_close(file);
  }
}

TEST(SampleDescription, RefusesSizesBeyondTheirAtoms)
{
  vztest::TempDir dir;
  Bytes huge_ctab_body;
  put32(huge_ctab_body, 0);
  put16(huge_ctab_body, 0);
  // Claims 0xfffe + 1 = 65535 colours of 8 bytes each, while the atom ends right after this count.
  put16(huge_ctab_body, 0xfffe);
  // The final length, 0xff 0xff 0xff 0x7f, states 268435455 bytes of decoder data, and one byte
  // follows it.
  Bytes long_esds = atom("esds", Bytes{0, 0, 0, 0, 3, 20, 0, 1, 0, 4, 15,   0x20, 0x11, 0,    0,
                                       0, 0, 0, 0, 0, 0,  0, 0, 0, 5, 0xff, 0xff, 0xff, 0x7f, 1});
  Bytes count_only;
  count_only.insert(count_only.end(), {0, 0, 0, 0});
  // The count promises 0x10000000 entries in an atom that has none.
  put32(count_only, 0x10000000);
  struct Case {
    const char *name;
    Bytes data;
    const char *message;
  } cases[] = {
      {"entry count", atom("stsd", count_only), "quicktime_read_stsd"},
      {"colour table", stsd_atom({video_entry("rle ", atom("ctab", huge_ctab_body))}),
       "quicktime_read_ctab"},
      {"decoder data", stsd_atom({video_entry("mp4v", long_esds)}), "quicktime_read_esds"},
      {"entry past stsd",
       [] {
         Bytes d = stsd_atom({video_entry("raw ", {})});
         // The entry starts at 16 and is really 86 bytes long, ending with the stsd at 102.
         // Changing the low byte of its size to 0xf0 makes it claim 240 bytes and end at 256.
         d[16 + 3] = 0xf0;  // the entry's size
         return d;
       }(),
       "reaches past its parent"},
  };
  for(const Case &c : cases) {
    quicktime_stsd_t stsd;
    std::string messages;
    EXPECT_EQ(read_stsd(dir, c.data, 0, &stsd, &messages), 1) << c.name;
    // The message shows which check refused the data; a result of 1 alone could come from a
    // different one.
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.name << ": " << messages;
    quicktime_stsd_delete(&stsd);
  }
}

}  // namespace
