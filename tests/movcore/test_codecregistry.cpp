// The codec registry: its two tables pinned entry by entry, the search by
// code and by WAV id, titles, and the dispatch entry points.
#include "tests/movcore/audiotest.h"

using movtest::CaptureOutput;

namespace {

// What a codec's init function must fill in. Codes are four characters long, so a trailing blank
// as in "raw " is part of the code.
struct Entry {
  const char *fourcc;
  const char *title;
  const char *desc;
  int wav_id;
};

// The position counts: entry i is compared with what the registry's init function i produces, so
// adding, removing or moving a codec there needs the same change here.
const Entry video_entries[] = {
    {"raw ", "RGB uncompressed", "RGB uncompressed", 0},
    {"avc1", "H.264", "H.264", 0},
    {"KT64", "Dual H.264",
     "H.264 with two streams alternating every other frame.  (Not standardized)", 0},
    {"DIVX", "MPEG-4", "Generic MPEG Four", 0},
    {"KT60", "Dual MPEG-4",
     "MPEG 4 with alternating streams every other frame.  (Not standardized)", 0},
    {"DX50", "DIVX", "MPEG-4 Version 5", 0},
    {"DIV3", "DIVX", "MS-MPEG-4 Version 3", 0},
    {"div3", "DIVX", "MS-MPEG-4 Version 3", 0},
    {"mp4v", "MPEG4", "Generic MPEG Four", 0},
    {"XVID", "XVID", "FFmpeg MPEG-4", 0},
    {"SVQ1", "Sorenson Version 1", "From the chearch of codecs of yesterday's sights", 0},
    {"SVQ3", "Sorenson Version 3", "From the chearch of codecs of yesterday's sights", 0},
    {"h263", "H.263", "H.263", 0},
    {"dvc ", "DV", "DV", 0},
    {"dvsd", "DV", "DV", 0},
    {"dvcp", "DV", "DV", 0},
    {"jpeg", "JPEG Photo", "JPEG Photo", 0},
    {"mjpa", "Motion JPEG A", "Motion JPEG A", 0},
    {"MJPG", "JPEG Photo", "JPEG Photo", 0},
    {"png ", "PNG", "Lossless RGB compression", 0},
    {"rle ", "RLE", "Run length encoding", 0},
    {"yuv2", "Component Y'CbCr 8-bit 4:2:2 (yuv2)", "YUV 4:2:2", 0},
    {"2vuy", "Component Y'CbCr 8-bit 4:2:2 (2vuy)", "YUV 4:2:2", 0},
    {"yuv4", "YUV 4:2:0 packed", "YUV 4:2:0 packed (Not standardized)", 0},
    {"yv12", "YUV 4:2:0 Planar", "YUV 4:2:0 Planar", 0},
    {"v410", "Component Y'CbCr 10-bit 4:4:4", "Component Y'CbCr 10-bit 4:4:4", 0},
    {"v308", "Component Y'CbCr 8-bit 4:4:4", "Component Y'CbCr 8-bit 4:4:4", 0},
    {"v408", "Component Y'CbCrA 8-bit 4:4:4:4", "Component Y'CbCrA 8-bit 4:4:4:4", 0},
};

// Codes and WAV ids are not unique here. "WMA " stands twice with ids 352 and 353, id 17 belongs
// to both ima4 and wmx2, and id 1 to both twos and raw. The order therefore bears on which entry a
// search finds, as the tests below pin down.
const Entry audio_entries[] = {
    {"twos", "Twos complement", "Twos complement", 1},
    {"raw ", "8 bit unsigned", "8 bit unsigned for video", 1},
    {"ima4", "IMA 4", "IMA 4", 17},
    {"mp4a", "MPEG4 audio", "Audio section of MPEG4 standard", 0},
    {"QDM2", "QDesign Music 2", "QDesign Music 2", 0},
    {"ulaw", "uLaw", "uLaw", 7},
    {"OggS", "OGG Vorbis", "OGG Vorbis for video. (Not standardized)", 0},
    {".mp3", "MP3", "MP3 for video", 85},
    {"wmx2", "IMA4 on steroids", "IMA4 on steroids. (Not standardized)", 17},
    {"WMA ", "Win Media Audio 1", "Win Media Audio 1", 352},
    {"WMA ", "Win Media Audio 2", "Win Media Audio 2", 353},
};

void expect_entry(const quicktime_codec_t &codec, const Entry &want, size_t i)
{
  // A null code must stop the check here, because the next line builds a string from the pointer.
  // The ASSERT leaves this helper only, so the caller's loop goes on to the next entry; the index
  // i in the messages tells which one failed.
  ASSERT_NE(codec.fourcc, nullptr) << i;
  // Takes exactly four characters, so the comparison does not depend on a terminator after the
  // code.
  EXPECT_EQ(std::string(codec.fourcc, 4), want.fourcc) << i;
  EXPECT_STREQ(codec.title, want.title) << i;
  EXPECT_STREQ(codec.desc, want.desc) << i;
  EXPECT_EQ(codec.wav_id, want.wav_id) << i;
}

TEST(CodecRegistry, TablesInSearchOrder)
{
  CaptureOutput quiet;
  const quicktime_vcodec_init_t *video;
  // The count has to match before the loop, which indexes the registry by the length of the
  // expected table.
  ASSERT_EQ(quicktime_video_registry(&video), (int)std::size(video_entries));
  for(size_t i = 0; i < std::size(video_entries); i++) {
    quicktime_video_map_t map = {};
    quicktime_codec_t codec;
    // The defaults go in before the codec's own init function runs, and map.codec must be set by
    // then too, since the map is all that function is given.
    quicktime_codec_defaults(&codec);
    map.codec = &codec;
    video[i](&map);
    expect_entry(codec, video_entries[i], i);
    // The codec struct is a local of this loop, so the test calls the codec's own delete function
    // directly to release what the init function made.
    codec.delete_vcodec(&map);
  }
  const quicktime_acodec_init_t *audio;
  ASSERT_EQ(quicktime_audio_registry(&audio), (int)std::size(audio_entries));
  for(size_t i = 0; i < std::size(audio_entries); i++) {
    quicktime_audio_map_t map = {};
    quicktime_codec_t codec;
    quicktime_codec_defaults(&codec);
    map.codec = &codec;
    audio[i](&map);
    expect_entry(codec, audio_entries[i], i);
    codec.delete_acodec(&map);
  }
  // One capture spans both loops, so a message from any codec's init or delete function fails the
  // test here.
  EXPECT_EQ(quiet.finish(), "") << "every codec frees what it made";
}

TEST(CodecRegistry, Titles)
{
  struct {
    bool video;
    const char *fourcc, *title;
  } cases[] = {
      {true, "MJPG", "JPEG Photo"},
      {true, "mjpa", "Motion JPEG A"},
      {true, "abcd", "abcd"},
      {true, "raw ", "RGB uncompressed"},
      {false, "WMA ", "Win Media Audio 1"},
      {false, "raw ", "8 bit unsigned"},
      {false, "abcd", "abcd"},
      {true, "MP42", "MP42"},  // exported, not registered
  };
  // A code that the registry does not hold comes back as its own title, so callers get a printable
  // string in either case. For "WMA ", which is registered twice, the title is that of the first
  // entry.
  for(const auto &c : cases) {
    const char *title =
        c.video ? quicktime_vcodec_title(c.fourcc) : quicktime_acodec_title(c.fourcc);
    EXPECT_STREQ(title, c.title) << c.fourcc;
  }
}

TEST(CodecRegistry, WavIds)
{
  EXPECT_EQ(quicktime_codec_to_id(".mp3"), 85);
  // The search for an id by code ends at the later of the two "WMA " entries, 353 and not 352,
  // whereas the title search above gives the earlier one.
  EXPECT_EQ(quicktime_codec_to_id("WMA "), 353);
  // Four characters and a terminator: the fifth byte is what lets the buffer be compared as a
  // string after a code has been put into it.
  char code[5] = "xxxx";
  quicktime_id_to_codec(code, 85);
  EXPECT_STREQ(code, ".mp3");
  quicktime_id_to_codec(code, 353);
  EXPECT_STREQ(code, "WMA ");
  CaptureOutput out;
  quicktime_id_to_codec(code, 99);
  quicktime_codec_to_id("abcd");
  std::string text = out.finish();
  // The failed search for id 99 must leave the caller's buffer untouched, so it still holds the
  // code found for 353.
  EXPECT_STREQ(code, "WMA ");
  EXPECT_NE(text.find("quicktime_id_to_codec: unknown audio id"), std::string::npos);
  EXPECT_NE(text.find("quicktime_codec_to_id: unknown codec abcd"), std::string::npos);
}

// A written movie read back: the first audio code of its description picks
// the codec; an AVI track of zero code bytes is found by its WAV id and takes
// the codec's code.
TEST(CodecSearch, AudioByCodeAndWavId)
{
  struct {
    char code[4];
    int compression_id;
    const char *found;
  } cases[] = {
      {{'t', 'w', 'o', 's'}, 0, "twos"},
      {{0, 0, 0, 0}, 85, ".mp3"},
      {{0, 0, 0, 0}, 17, "ima4"},
      {{0, 0, 0, 0}, 353, "WMA "},
      // The code read as a little-endian number equal to the id and the
      // compression id: 0x11 is ima4's WAV id.
      {{0x11, 0, 0, 0}, 0x11, "ima4"},
      {{'z', 'z', 'z', 'z'}, 0, nullptr},
      {{0, 0, 0, 0}, 0, nullptr},
  };
  for(const auto &c : cases) {
    quicktime_trak_t trak = {};
    quicktime_trak_init(&trak);
    // Sets up a complete audio description as "twos" first; the two lines after it then replace
    // just the code and the compression id with those of the case.
    quicktime_trak_init_audio(nullptr, &trak, 2, 44100, 16, "twos");
    // Copied as four raw bytes, because the code may consist of zeros and the case's array has no
    // terminator.
    memcpy(trak.mdia.minf.stbl.stsd.table[0].format, c.code, 4);
    trak.mdia.minf.stbl.stsd.table[0].compression_id = c.compression_id;
    quicktime_audio_map_t map = {};
    CaptureOutput out;
    quicktime_init_audio_map(&map, &trak);
    std::string text = out.finish();
    if(c.found) {
      // Stops before the null pointer would be followed in the next check.
      ASSERT_NE(map.codec, nullptr) << c.compression_id;
      EXPECT_STREQ(map.codec->fourcc, c.found);
      // The search also writes to the track: a description of four zero bytes with id 85 must now
      // read ".mp3". For the "twos" case the code simply stays as it was.
      EXPECT_EQ(std::string(trak.mdia.minf.stbl.stsd.table[0].format, 4), c.found);
      EXPECT_EQ(text, "");
    } else {
      EXPECT_EQ(map.codec, nullptr);
      EXPECT_NE(text.find("new_acodec: couldn't find codec for"), std::string::npos);
    }
    // Runs for the failed searches too, so deleting a map whose codec is null has to work.
    quicktime_delete_audio_map(&map);
    quicktime_trak_delete(&trak);
  }
}

// The dispatch entry points on a movie with one video and one audio track.
TEST(CodecDispatch, EntryPoints)
{
  vztest::TempDir dir;
  std::string path = dir.file("dispatch.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_audio(file, 1, 8000, 16, "twos");
  quicktime_set_video(file, 1, 8, 8, 25, "rle ");
  EXPECT_TRUE(quicktime_supported_video(file, 0));
  EXPECT_TRUE(quicktime_supported_audio(file, 0));
  // The file has one track of each kind, so 0 is the sole valid index; 1 lies just past the end
  // and -1 just before the start.
  EXPECT_FALSE(quicktime_supported_video(file, 1));
  EXPECT_FALSE(quicktime_supported_audio(file, -1));

  // rle has no encoder: the default stub answers, and it writes RGB only.
  CaptureOutput out;
  // The eight row pointers share one buffer of 8 pixels at 3 bytes. That is enough here because
  // the picture's content plays no part in the checks.
  unsigned char row[8 * 3] = {}, *rows[8];
  for(auto &r : rows) r = row;
  EXPECT_EQ(quicktime_encode_video(file, rows, 0), 1);
  EXPECT_EQ(quicktime_decode_video(file, rows, -1), 1);
  std::string text = out.finish();
  EXPECT_NE(text.find("encode_video_stub called"), std::string::npos);
  EXPECT_NE(text.find("quicktime_decode_video: track -1 out of range 0 - 1"), std::string::npos);
  // The position started at 0. The stub's return of 1 does not keep the encode call from counting
  // its frame, while the decode call with track -1 is turned away before it changes track 0.
  EXPECT_EQ(file->vtracks[0].current_position, 1) << "encode moves on, a refused decode does not";
  EXPECT_TRUE(quicktime_writes_cmodel(file, 9, 0));
  EXPECT_FALSE(quicktime_writes_cmodel(file, 7, 0));
  EXPECT_TRUE(quicktime_reads_cmodel(file, 9, 0));

  // Parameters go to every codec that takes them; PCM takes none.
  int quality = 50;
  quicktime_set_parameter(file, "jpeg_quality", &quality);

  int16_t samples[10] = {}, *channels[1] = {samples};
  EXPECT_EQ(quicktime_encode_audio(file, channels, nullptr, 10), 0);
  // Audio positions count samples per channel, so one call with 10 samples moves on by 10, where
  // one video call above moved on by 1.
  EXPECT_EQ(file->atracks[0].current_position, 10);
  EXPECT_EQ(quicktime_flush_acodec(file, 0), 0);
  quicktime_close(file);
}

TEST(CodecDispatch, RawByteCounts)
{
  // The expected sizes are for 1000 samples per channel. 16-bit stereo twos gives 1000 * 2 * 2 =
  // 4000 bytes and 24-bit twos with six channels 1000 * 6 * 3 = 18000. For ulaw the 16 bits of the
  // track do not count: it stores one byte per sample, so stereo gives 2000.
  struct {
    const char *code;
    int channels, bits;
    int64_t bytes;
  } cases[] = {{"twos", 2, 16, 4000},
               {"ulaw", 2, 16, 2000},
               {"ima4", 2, 16, 2000},
               {"raw ", 1, 8, 1000},
               {"twos", 6, 24, 18000}};
  for(const auto &c : cases) {
    quicktime_trak_t trak = {};
    quicktime_trak_init(&trak);
    quicktime_trak_init_audio(nullptr, &trak, c.channels, 44100, c.bits, c.code);
    EXPECT_EQ(quicktime_samples_to_bytes(&trak, 1000), c.bytes) << c.code;
    // Long tracks do not wrap: four hours of 6-channel 24-bit audio.
    int64_t samples = 48000LL * 3600 * 4;
    // The sample count is 691,200,000, which still fits in 32 bits, but the 12,441,600,000 bytes
    // do not, so the product has to be formed in 64 bits.
    if(std::string(c.code) == "twos" && c.channels == 6) {
      EXPECT_EQ(quicktime_samples_to_bytes(&trak, samples), samples * 18);
    }
    quicktime_trak_delete(&trak);
  }
}

TEST(GraphicsTables, YuvAndScaleTables)
{
  auto *yuv = new quicktime_yuv_t;
  quicktime_init_yuv(yuv);
  // The tables hold fixed-point products scaled by 65536 and cut to whole numbers: 0.299 * 65536
  // is 19595.264, stored as 19595.
  EXPECT_EQ(yuv->rtoy_tab[1], 19595);
  EXPECT_EQ(yuv->gtou_tab[255], (long)(-21757.952 * 255));
  // Chroma tables are indexed by signed values, so vtor and utob must point into the middle of
  // their storage, with room for -128 below and 127 above.
  EXPECT_EQ(yuv->vtor[-128], (long)(91881.472 * -128));
  EXPECT_EQ(yuv->utob[127], (long)(116129.792 * 127));
  // Releases what the init function set up; the struct itself was allocated by the test and is
  // deleted separately.
  quicktime_delete_yuv(yuv);
  delete yuv;

  quicktime_scaletable_t *table = quicktime_new_scaletable(4, 2, 8, 4);
  ASSERT_NE(table, nullptr);
  // Output positions map back to input positions by a division that rounds down: column 5 of 8
  // reads input column 5 * 4 / 8 = 2, and row 3 of 4 reads input row 3 * 2 / 4 = 1.
  EXPECT_EQ((std::vector<int>(table->input_x, table->input_x + 8)),
            (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3}));
  EXPECT_EQ((std::vector<int>(table->input_y, table->input_y + 4)), (std::vector<int>{0, 0, 1, 1}));
  // The result is true when the table does not fit the sizes, as with strcmp, so false here means
  // the table can be used again.
  EXPECT_FALSE(quicktime_compare_scaletable(table, 4, 2, 8, 4));
  EXPECT_TRUE(quicktime_compare_scaletable(table, 4, 2, 8, 5));
  EXPECT_FALSE(quicktime_identity_scaletable(table));
  quicktime_delete_scaletable(table);
  // An output width of zero gives no table at all, so callers have to check for null.
  EXPECT_EQ(quicktime_new_scaletable(4, 2, 0, 4), nullptr);
}

}  // namespace
