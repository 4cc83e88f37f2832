// Track and media atoms: what a new track writes, and how the readers walk
// the containers of tracks made elsewhere.
#include <cstring>

#include "tests/movcore/movtest.h"

using namespace movtest;

namespace {

// A movie with one 4x2 video track of two frames and one stereo audio
// track of 1000 samples.
std::string write_av_movie(const vztest::TempDir &dir)
{
  std::string path = dir.file("av.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  // quicktime_add_trak keeps the order of the calls, so the video is the first track in the file
  // and the audio the second. The tests below rely on that.
  quicktime_trak_t *video = quicktime_add_trak(file);
  quicktime_trak_init_video(file, video, 4, 2, 25, "raw ");
  quicktime_trak_t *audio = quicktime_add_trak(file);
  quicktime_trak_init_audio(file, audio, 2, 48000, 16, "twos");
  char data[4000] = {0};
  for(int i = 1; i <= 2; i++) {
    // The position must be taken before the write, since the chunk table needs the place where the
    // data starts.
    int64_t at = quicktime_position(file);
    quicktime_write_data(file, data, 24);
    quicktime_update_stco(&video->mdia.minf.stbl.stco, i, at);
    // Sizes are indexed by sample from 0, while the chunk offsets and the samples per chunk count
    // from 1, hence i - 1 here only.
    quicktime_update_stsz(&video->mdia.minf.stbl.stsz, i - 1, 24);
    quicktime_update_stsc(&video->mdia.minf.stbl.stsc, i, 1);
  }
  int64_t at = quicktime_position(file);
  // 1000 samples of two 16-bit channels are 4000 bytes, stored as one chunk.
  quicktime_write_data(file, data, 4000);
  quicktime_update_stco(&audio->mdia.minf.stbl.stco, 1, at);
  quicktime_update_stsc(&audio->mdia.minf.stbl.stsc, 1, 1000);
  // The movie must be closed before the path is handed out, because the tests read the finished
  // file from disk.
  quicktime_close(file);
  return path;
}

TEST(TrackAtoms, NewTracksWriteTheirTree)
{
  vztest::TempDir dir;
  Bytes data;
  vztest::read_file(write_av_movie(dir), data);

  using Types = std::vector<std::string>;
  EXPECT_EQ(child_types(data, find_atom(data, "moov")), (Types{"mvhd", "udta", "trak", "trak"}));
  for(int t = 0; t < 2; t++) {
    Atom trak = find_atom(data, "moov/trak", t);
    // Cuts one track out into its own buffer, so that the paths below start at "trak" and cannot
    // find an atom of the other track.
    Bytes one(data.begin() + trak.start, data.begin() + trak.start + trak.size);
    EXPECT_EQ(child_types(one, find_atom(one, "trak")), (Types{"tkhd", "edts", "mdia"}));
    EXPECT_EQ(child_types(one, find_atom(one, "trak/edts")), (Types{"elst"}));
    EXPECT_EQ(child_types(one, find_atom(one, "trak/mdia")), (Types{"mdhd", "hdlr", "minf"}));
    EXPECT_EQ(child_types(one, find_atom(one, "trak/mdia/minf")),
              (Types{t == 0 ? "vmhd" : "smhd", "hdlr", "dinf", "stbl"}));
    // One data reference: 8 header, 8 version/flags/count, 12 entry.
    Atom dref = find_atom(one, "trak/mdia/minf/dinf/dref");
    EXPECT_EQ(dref.size, 28u);
    EXPECT_EQ(be32(one, dref.body + 4), 1u);
    EXPECT_EQ(be32(one, dref.body + 8), 12u);
    EXPECT_EQ(std::string((char *)&one[dref.body + 12], 4), "alis");
    EXPECT_EQ(be32(one, dref.body + 16), 1u);  // version 0, flags 1: this file

    Atom tkhd = find_atom(one, "trak/tkhd");
    EXPECT_EQ(tkhd.size, 8u + 84);
    EXPECT_EQ(be32(one, tkhd.body), 15u);  // version 0, flags 15
    // Offsets in a version 0 header: the volume is at 36, the nine matrix values take 40 to 75, so
    // the last is at 72, and width and height follow at 76 and 80.
    uint16_t volume = be16(one, tkhd.body + 36);
    uint32_t width = be32(one, tkhd.body + 76), height = be32(one, tkhd.body + 80);
    EXPECT_EQ(be32(one, tkhd.body + 72), 0x40000000u);  // matrix w
    Atom media_hdlr = find_atom(one, "trak/mdia/hdlr");
    Atom data_hdlr = find_atom(one, "trak/mdia/minf/hdlr");
    // The handler name is a length byte at 24 followed by the characters. Before it come version
    // and flags, the two types and three more words: 4 + 8 + 12 = 24.
    std::string media_name((char *)&one[media_hdlr.body + 25], one[media_hdlr.body + 24]);
    EXPECT_EQ(std::string((char *)&one[data_hdlr.body + 4], 8), "dhlralis");
    Atom mdhd = find_atom(one, "trak/mdia/mdhd");
    EXPECT_EQ(mdhd.size, 8u + 24);
    EXPECT_EQ(be16(one, mdhd.body + 22), 100u);  // quality
    Atom elst = find_atom(one, "trak/edts/elst");
    EXPECT_EQ(be32(one, elst.body + 4), 1u);
    // Entry fields are the duration at 8, the start time at 12 and the rate at 16. The duration is
    // in movie units, so it must equal the one in the track header and not the one in mdhd.
    EXPECT_EQ(be32(one, elst.body + 8), be32(one, tkhd.body + 20));  // the track's duration
    EXPECT_EQ(be32(one, elst.body + 16), 0x00010000u);               // rate 1.0
    if(t == 0) {
      EXPECT_EQ(volume, 0u);
      // Sizes are 16.16 fixed point, so a width of 4 is stored as 4 * 65536.
      EXPECT_EQ(width, 4u << 16);
      EXPECT_EQ(height, 2u << 16);
      EXPECT_EQ(std::string((char *)&one[media_hdlr.body + 4], 8), "mhlrvide");
      EXPECT_EQ(media_name, "Linux Video Media Handler");
      EXPECT_EQ(be32(one, mdhd.body + 12), 600u);
      // Two frames at 25 a second in a scale of 600: 2 * 24 = 48. Media and movie share the scale
      // here, so the track header has 48 too.
      EXPECT_EQ(be32(one, mdhd.body + 16), 48u);
      EXPECT_EQ(be32(one, tkhd.body + 20), 48u);
      Atom vmhd = find_atom(one, "trak/mdia/minf/vmhd");
      EXPECT_EQ(vmhd.size, 20u);
      EXPECT_EQ(be32(one, vmhd.body), 1u);
      EXPECT_EQ(be16(one, vmhd.body + 4), 64u);
      EXPECT_EQ(be16(one, vmhd.body + 6), 32768u);
    } else {
      EXPECT_EQ(volume, 0x00ffu);
      EXPECT_EQ(width, 0u);
      EXPECT_EQ(height, 0u);
      EXPECT_EQ(std::string((char *)&one[media_hdlr.body + 4], 8), "mhlrsoun");
      EXPECT_EQ(media_name, "Linux Sound Media Handler");
      EXPECT_EQ(be32(one, mdhd.body + 12), 48000u);
      EXPECT_EQ(be32(one, mdhd.body + 16), 1000u);
      // The exact value is 12.5, and the fraction is dropped.
      EXPECT_EQ(be32(one, tkhd.body + 20), 12u);  // 1000/48000 s in 600ths
      EXPECT_EQ(find_atom(one, "trak/mdia/minf/smhd").size, 16u);
    }
  }
}

TEST(TrackAtoms, EditListIsSetUpOnce)
{
  quicktime_edts_t edts;
  quicktime_edts_init(&edts);
  quicktime_edts_init_table(&edts);
  // The second call must find the entry already there and leave it, or the count would grow or the
  // first table would be lost.
  quicktime_edts_init_table(&edts);
  EXPECT_EQ(edts.elst.total_entries, 1);
  EXPECT_EQ(edts.elst.table[0].rate, 1.0f);
  quicktime_edts_delete(&edts);
  // Deleting also resets the count, so nothing still claims entries in a table that is gone.
  EXPECT_EQ(edts.elst.total_entries, 0);
}

// Puts four zero bytes, version 0 and no flags, in front of the body. Callers must leave those
// out, and a box of another version has to be patched afterwards.
Bytes full_box(const char *type, const Bytes &body)
{
  Bytes b{0, 0, 0, 0};
  b.insert(b.end(), body.begin(), body.end());
  return atom(type, b);
}

// The body without version and flags, which full_box adds. The name's length goes into one byte,
// so a name can have at most 255 characters.
Bytes hdlr_body(const char *type, const char *subtype, const std::string &name)
{
  Bytes b;
  put_type(b, type);
  put_type(b, subtype);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  b.push_back((uint8_t)name.size());
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

// The size is passed in and not worked out, so a test can state a false one. The true value is 12
// for size, type and flags plus the data, for instance 16 for "abcd".
Bytes dref_entry(uint32_t size, const std::string &data)
{
  Bytes e;
  put32(e, size);
  put_type(e, "url ");
  put32(e, 1);
  e.insert(e.end(), data.begin(), data.end());
  return e;
}

// A track as another writer might make it: unknown children everywhere,
// a handler with bytes behind its name.
Bytes foreign_track(const Bytes &minf_media_header, const Bytes &dref_entries, uint32_t dref_count,
                    uint32_t elst_count = 1)
{
  // Numbers are big-endian, so setting the last byte of a four-byte field sets a small value: byte
  // 3 for the flags, 15 for the id.
  Bytes tkhd(84, 0);
  tkhd[3] = 3;
  tkhd[15] = 7;  // track id
  Bytes elst;
  // Only the stated count varies. One entry follows whatever it says, so anything but 1
  // contradicts the atom's size.
  put32(elst, elst_count);
  put32(elst, 1000);
  put32(elst, 0);
  put32(elst, 0x00010000);
  Bytes mdhd(24, 0);
  mdhd[15] = 0x19;  // time scale 25
  mdhd[19] = 10;    // duration 10
  Bytes hdlr = hdlr_body("mhlr", "vide", "Other Handler");
  // Lies behind the name but inside the atom, so a reader that stops after the name would take
  // these bytes for the next atom.
  hdlr.insert(hdlr.end(), {'t', 'r', 'a', 'i', 'l'});
  Bytes dref;
  put32(dref, dref_count);
  dref.insert(dref.end(), dref_entries.begin(), dref_entries.end());
  // No sample descriptions. That passes only while the media header leaves the track neither video
  // nor sound.
  Bytes stsd;
  put32(stsd, 0);
  Bytes minf = concat({minf_media_header, atom("xtra", Bytes(5, 1)),
                       full_box("hdlr", hdlr_body("dhlr", "url ", "")),
                       atom("dinf", concat({atom("zzzz", Bytes(2, 0)), full_box("dref", dref)})),
                       atom("stbl", full_box("stsd", stsd))});
  return atom(
      "trak",
      concat({atom("tkhd", tkhd), atom("edts", concat({atom("junk", {}), full_box("elst", elst)})),
              atom("udta", Bytes(4, 0)),
              atom("mdia", concat({atom("mdhd", mdhd), full_box("hdlr", hdlr),
                                   atom("uuid", Bytes(9, 9)), atom("minf", minf)}))}));
}

// Reads the bytes as a file that holds one track and returns the reader's result, 0 for success.
// The caller must delete the track after a failure as well, since it may be partly filled.
int read_track(const vztest::TempDir &dir, const Bytes &data, quicktime_trak_t *trak,
               std::string *messages = nullptr)
{
  BytesFile f(dir, data, 1 << 20);
  quicktime_atom_t atom;
  quicktime_atom_read_header(&f.file, &atom);
  memset(trak, 0, sizeof(*trak));
  quicktime_trak_init(trak);
  CaptureOutput capture;
  int result = quicktime_read_trak(&f.file, trak, &atom);
  std::string text = capture.finish();
  if(messages) *messages = text;
  if(!result) {
    // After a success the reader must stand exactly at the end of the atom, however much it
    // skipped, or whatever follows the track would be misread.
    EXPECT_EQ(quicktime_position(&f.file), (int64_t)data.size());
  }
  return result;
}

TEST(TrackAtoms, ReadsForeignTracksSkippingUnknownChildren)
{
  vztest::TempDir dir;
  quicktime_trak_t trak;
  Bytes no_media_header;
  ASSERT_EQ(read_track(dir, foreign_track(no_media_header, dref_entry(12, ""), 1), &trak), 0);
  EXPECT_EQ(trak.tkhd.track_id, 7);
  EXPECT_EQ(trak.tkhd.flags, 3);
  EXPECT_EQ(trak.edts.elst.total_entries, 1);
  EXPECT_EQ(trak.edts.elst.table[0].duration, 1000);
  EXPECT_EQ(trak.mdia.mdhd.time_scale, 25);
  EXPECT_EQ(trak.mdia.mdhd.duration, 10);
  EXPECT_STREQ(trak.mdia.hdlr.component_name, "Other Handler");
  EXPECT_EQ(std::string(trak.mdia.minf.hdlr.component_subtype, 4), "url ");
  // Neither a video nor a sound media header: neither kind of track.
  EXPECT_EQ(trak.mdia.minf.is_video, 0);
  EXPECT_EQ(trak.mdia.minf.is_audio, 0);
  ASSERT_EQ(trak.mdia.minf.dinf.dref.total_entries, 1);
  EXPECT_STREQ(trak.mdia.minf.dinf.dref.table[0].data, "");
  quicktime_trak_delete(&trak);

  Bytes smhd = full_box("smhd", Bytes(4, 0));
  // The same track as above with a sound header added: now it counts as audio, and its empty
  // sample description list makes the read fail.
  ASSERT_NE(read_track(dir, foreign_track(smhd, dref_entry(12, ""), 1), &trak), 0)
      << "a sound track needs a sample description";
  quicktime_trak_delete(&trak);

  ASSERT_EQ(read_track(dir, foreign_track({}, dref_entry(16, "abcd"), 1), &trak), 0);
  // The four bytes have no terminator in the file, so the reader has to add one for this compare
  // to work.
  EXPECT_STREQ(trak.mdia.minf.dinf.dref.table[0].data, "abcd");
  quicktime_trak_delete(&trak);
}

// Counts and sizes that do not fit their atoms are refused, not allocated.
TEST(TrackAtoms, RefusesCountsBeyondTheirAtoms)
{
  vztest::TempDir dir;
  // Each case has one wrong number in an otherwise good track. 0x40000000 entries of 12 bytes make
  // a product whose low 32 bits are 0, so a check done in 32 bits would accept it. 0xffffffff is
  // -1 as a signed int and would slip past a test for too large alone.
  struct Case {
    const char *name;
    Bytes track;
    const char *message;
  } cases[] = {
      {"dref entry below 12", foreign_track({}, dref_entry(4, ""), 1), "below 12"},
      {"dref entry past its atom", foreign_track({}, dref_entry(0x7fffffff, ""), 1), "do not fit"},
      {"dref count", foreign_track({}, dref_entry(12, ""), 0x40000000), "quicktime_read_dref"},
      {"negative dref count", foreign_track({}, dref_entry(12, ""), 0xffffffff),
       "quicktime_read_dref"},
      {"elst count", foreign_track({}, dref_entry(12, ""), 1, 0x10000000), "quicktime_read_elst"},
  };
  for(const Case &c : cases) {
    quicktime_trak_t trak;
    std::string messages;
    EXPECT_EQ(read_track(dir, c.track, &trak, &messages), 1) << c.name;
    // Looks for the text of the check that refused, so a track turned down for some other reason
    // does not count as a pass.
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.name << ": " << messages;
    // A half-read track must still be fit for deletion.
    quicktime_trak_delete(&trak);
  }
}

// Long movies from other writers: version-1 headers with 64-bit times and
// durations, and leaf atoms with bytes behind their fields.
TEST(TrackAtoms, ReadsVersionOneHeadersAndSkipsTrailingBytes)
{
  vztest::TempDir dir;
  // The leading 1 is the version: both times and the duration become 64 bits wide, which moves
  // every later field.
  Bytes tkhd{1, 0, 0, 3};
  put64(tkhd, 5);
  put64(tkhd, 6);
  put32(tkhd, 9);  // track id
  put32(tkhd, 0);
  put64(tkhd, 0x123456789);  // duration past 32 bits
  tkhd.resize(tkhd.size() + 8 + 8, 0);
  // The matrix diagonal is at 0, 4 and 8. The first two are 1.0 in 16.16, the last is 0x40000000,
  // and the rest are zero.
  for(int i = 0; i < 9; i++) put32(tkhd, i % 4 == 0 ? (i == 8 ? 0x40000000 : 0x10000) : 0);
  put32(tkhd, 320 << 16);
  put32(tkhd, 240 << 16);
  tkhd.insert(tkhd.end(), {0xde, 0xad});  // trailing bytes
  Bytes mdhd{1, 0, 0, 0};
  put64(mdhd, 1);
  put64(mdhd, 2);
  put32(mdhd, 90000);
  put64(mdhd, 4500000);
  put16(mdhd, 0);
  put16(mdhd, 0);
  // These first four bytes are cut off again below, because full_box writes its own version 0. The
  // version byte is set in the finished data instead.
  Bytes elst{1, 0, 0, 0};
  put32(elst, 1);
  put64(elst, 777);
  put64(elst, 0xffffffffffffffffull);  // an empty edit
  put32(elst, 0x00010000);
  Bytes stts;
  put32(stts, 0);
  put32(stts, 1);
  put32(stts, 10);
  put32(stts, 3000);
  // Six bytes are less than one entry of eight, so they can only be skipped. The count and not the
  // size decides how many entries are read.
  stts.insert(stts.end(), 6, 0xaa);  // trailing bytes
  Bytes stsd;
  put32(stsd, 0);
  Bytes data = atom(
      "trak",
      concat({atom("tkhd", tkhd),
              atom("edts", full_box("elst", Bytes(elst.begin() + 4, elst.end()))),
              atom("mdia",
                   concat({atom("mdhd", mdhd), full_box("hdlr", hdlr_body("mhlr", "vide", "")),
                           atom("minf", concat({atom("stbl", concat({full_box("stsd", stsd),
                                                                     atom("stts", stts)}))}))}))}));
  // The edit list's version byte.
  Atom elst_atom = find_atom(data, "trak/edts/elst");
  ASSERT_TRUE(elst_atom.found);
  // Without this patch the 64-bit fields would be read as 32-bit ones. The size stays the same, so
  // no enclosing atom has to change.
  data[elst_atom.body] = 1;

  quicktime_trak_t trak;
  ASSERT_EQ(read_track(dir, data, &trak), 0);
  EXPECT_EQ(trak.tkhd.track_id, 9);
  // 0x123456789 does not fit a signed 32-bit field, so it is held at the maximum and not cut to
  // its low bits. The media duration below fits and comes through as written.
  EXPECT_EQ(trak.tkhd.duration, INT32_MAX);
  EXPECT_FLOAT_EQ(trak.tkhd.track_width, 320);
  EXPECT_FLOAT_EQ(trak.tkhd.track_height, 240);
  EXPECT_EQ(trak.mdia.mdhd.time_scale, 90000);
  EXPECT_EQ(trak.mdia.mdhd.duration, 4500000);
  ASSERT_EQ(trak.edts.elst.total_entries, 1);
  EXPECT_EQ(trak.edts.elst.table[0].duration, 777);
  // All 64 bits set must arrive as -1, the mark of an empty edit, and not as a huge start time.
  EXPECT_EQ(trak.edts.elst.table[0].time, -1);
  EXPECT_FLOAT_EQ(trak.edts.elst.table[0].rate, 1.0f);
  ASSERT_EQ(trak.mdia.minf.stbl.stts.total_entries, 1);
  EXPECT_EQ(trak.mdia.minf.stbl.stts.table[0].duration, 3000);
  quicktime_trak_delete(&trak);
}

}  // namespace
