// Track set-up and access: time scales, track creation order, windows,
// positions, compressed frames, raw audio, keyframes and metadata, checked
// against ffmpeg and ffprobe where they can see the result.
#include "tests/movcore/audiotest.h"

using movtest::CaptureOutput;

namespace {

TEST(TrackSetup, TimeScaleOfFrameRates)
{
  // Three groups of rates. Whole rates that divide 600 keep the scale 600, so at 25 a frame lasts
  // 600 / 25 = 24 units. Whole rates that do not, such as 7 and 11, get rate times 100. The
  // fractional rates get a scale of their own, 29.97 becoming 30000 for use with a frame duration
  // of 1001.
  struct {
    double rate;
    int scale;
  } cases[] = {{25, 600}, {30, 600}, {24, 600}, {29.97, 30000}, {23.976, 24000},
               {7, 700},  {15, 600}, {50, 600}, {11, 1100},     {59.94, 60000}};
  for(const auto &c : cases) EXPECT_EQ(quicktime_get_timescale(c.rate), c.scale) << c.rate;
}

// New tracks go first and are renumbered: audio, then two video tracks,
// give the list video 2, video 1, audio.
TEST(TrackSetup, TracksArePrepended)
{
  vztest::TempDir dir;
  std::string path = dir.file("tracks.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  // The two set-up calls report success differently: this one gives 1 for one audio track,
  // quicktime_set_video below gives 0. One shared test for nonzero would misread one of them.
  ASSERT_EQ(quicktime_set_audio(file, 2, 8000, 8, "ulaw"), 1);
  EXPECT_EQ(quicktime_audio_bits(file, 0), 16) << "mu-law is kept as 16 bits";
  ASSERT_EQ(quicktime_set_video(file, 2, 16, 8, 29.97, "raw "), 0);
  ASSERT_EQ(file->moov.total_tracks, 3);
  // vtracks and atracks keep the order of creation and point at the same track objects as
  // moov.trak, which has the newest first. An index into one list must not be used in the other.
  EXPECT_EQ(file->moov.trak[0], file->vtracks[1].track);
  EXPECT_EQ(file->moov.trak[1], file->vtracks[0].track);
  EXPECT_EQ(file->moov.trak[2], file->atracks[0].track);
  // Track ids follow the place in the list, not the order of creation, so an id noted before
  // another track is added goes stale.
  for(int i = 0; i < 3; i++) EXPECT_EQ(file->moov.trak[i]->tkhd.track_id, i + 1);
  // The movie header takes over the scale of the 29.97 video, although the audio track was set up
  // first.
  EXPECT_EQ(file->moov.mvhd.time_scale, 30000);
  EXPECT_EQ(quicktime_frame_rate_n(file, 0), 30000);
  EXPECT_EQ(quicktime_frame_rate_d(file, 0), 1001);
  // Asking for no tracks succeeds and leaves the two existing ones alone.
  EXPECT_EQ(quicktime_set_video(file, 0, 16, 8, 25, "raw "), 0);
  EXPECT_EQ(file->total_vtracks, 2);
  // Mark video track 1 so it can be told apart when read back.
  unsigned char frame[16 * 8 * 3] = {};
  // One raw frame of 16 * 8 * 3 = 384 bytes gives this track length 1 while the other stays at 0,
  // the one difference between two otherwise equal tracks.
  ASSERT_EQ(quicktime_write_frame(file, frame, sizeof(frame), 1), 0);
  quicktime_close(file);

  file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(quicktime_video_tracks(file), 2);
  EXPECT_EQ(quicktime_audio_tracks(file), 1);
  // On reading, the video map is filled in list order. The track written as video 1 was first in
  // the list, so it comes back as 0 and the two indices are swapped.
  EXPECT_EQ(quicktime_video_length(file, 0), 1) << "video map 0 is the track written as video 1";
  EXPECT_EQ(quicktime_video_length(file, 1), 0);
  EXPECT_EQ(quicktime_video_width(file, 0), 16);
  EXPECT_EQ(quicktime_video_height(file, 0), 8);
  EXPECT_DOUBLE_EQ(quicktime_frame_rate(file, 0), 30000.0 / 1001);
  EXPECT_EQ(quicktime_track_channels(file, 0), 2);
  EXPECT_EQ(quicktime_sample_rate(file, 0), 8000);
  EXPECT_STREQ(quicktime_audio_compressor(file, 0), "ulaw");
  // Built from exactly four characters, so the blank at the end counts and nothing behind the code
  // is looked at.
  EXPECT_EQ(std::string(quicktime_video_compressor(file, 0), 4), "raw ");
  quicktime_close(file);
}

// The frame-rate change of a new movie, and its refusal in a read movie.
TEST(TrackSetup, FrameRate)
{
  vztest::TempDir dir;
  std::string path = dir.file("rate.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_video(file, 1, 8, 8, 25, "raw ");
  // Called before a frame is written. The new rate replaces both parts of the old one: 24000 /
  // 1001 is about 23.976.
  quicktime_set_framerate(file, 23.976);
  EXPECT_EQ(quicktime_frame_rate_n(file, 0), 24000);
  EXPECT_EQ(quicktime_frame_rate_d(file, 0), 1001);
  // The movie has one video track, so 5 is out of range. The depth still lands on track 0, as the
  // next check shows.
  quicktime_set_depth(file, 32, 5);
  EXPECT_EQ(quicktime_video_depth(file, 0), 32);
  quicktime_close(file);

  file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  // The capture has to start before the refused call, since the refusal shows up as printed text
  // and in the unchanged values below.
  CaptureOutput out;
  quicktime_set_framerate(file, 50);
  EXPECT_NE(out.finish().find("quicktime_set_framerate shouldn't be called in read mode."),
            std::string::npos);
  // 24000 here and not 600 shows two things: the earlier change was stored in the file, and the
  // refused 50 changed nothing.
  EXPECT_EQ(quicktime_frame_rate_n(file, 0), 24000);
  EXPECT_EQ(quicktime_video_depth(file, 0), 32);
  quicktime_close(file);
}

TEST(TrackSetup, MetadataStrings)
{
  vztest::TempDir dir;
  std::string path = dir.file("meta.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  // A new movie starts with an info text but with no name, which reads as a null pointer and not
  // as an empty string.
  EXPECT_STREQ(quicktime_get_info(file), "Made with Movcore");
  EXPECT_EQ(quicktime_get_name(file), nullptr);
  // Set twice so that the read-back proves the second name replaces the first.
  quicktime_set_name(file, "first");
  quicktime_set_name(file, "A name");
  quicktime_set_copyright(file, "(c) us");
  quicktime_set_info(file, "Notes");
  quicktime_close(file);
  file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(quicktime_get_name(file), "A name");
  EXPECT_STREQ(quicktime_get_copyright(file), "(c) us");
  EXPECT_STREQ(quicktime_get_info(file), "Notes");
  quicktime_close(file);
}

// Asking for AVI output after the tracks are set up makes the movie an
// AVI file that is complete at close.
TEST(TrackSetup, AviOutputCompleteAtClose)
{
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::TempDir dir;
  std::string path = dir.file("out.avi");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_video(file, 1, 8, 8, 25, "raw ");
  // The switch comes after the video track exists and before the first frame is written, so the
  // frame already goes out in the AVI layout.
  EXPECT_EQ(quicktime_set_avi(file, 1), 0);
  EXPECT_TRUE(quicktime_is_avi(file));
  unsigned char frame[8 * 8 * 3] = {};
  ASSERT_EQ(quicktime_write_frame(file, frame, sizeof(frame), 0), 0);
  ASSERT_EQ(quicktime_close(file), 0);
  // ffprobe runs after the close, when the file has to be complete. The field comes back as text,
  // hence the string compare.
  EXPECT_EQ(movtest::ffprobe_stream_field(path, 0, "nb_frames"), "1");
}

// A video track whose encoder fails (the run-length code has none) leaves
// tables that agree with what was written, so other readers still open
// the movie and its sound.
TEST(TrackSetup, FailedEncoderLeavesReadableMovie)
{
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::TempDir dir;
  // First run: no video frame at all. Second run: one frame that went in already compressed,
  // followed by the failing ones.
  for(int written : {0, 1}) {
    SCOPED_TRACE(written);
    std::string path = dir.file("failed.mov");
    quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
    quicktime_set_audio(file, 1, 8000, 16, "twos");
    quicktime_set_video(file, 1, 8, 4, 10, "rle ");
    unsigned char frame[8 * 4 * 3] = {};
    // Row pointers into one packed buffer: 8 pixels of 3 bytes make 24 bytes a row, and 4 rows
    // fill the 96 bytes.
    unsigned char *rows[4] = {frame, frame + 24, frame + 48, frame + 72};
    // 100 mono samples of 16 bits are 200 bytes, one write's worth.
    char pcm[200] = {};
    if(written) {
      // quicktime_write_frame stores the bytes as they are and needs no encoder, so this frame
      // counts even though encoding fails later.
      ASSERT_EQ(quicktime_write_frame(file, frame, 20, 0), 0);
    }
    movtest::CaptureOutput quiet;
    for(int i = 0; i < 3; i++) {
      EXPECT_NE(quicktime_encode_video(file, rows, 0), 0);
      // Marks frames 0 to 2 as keyframes although encoding them failed. At most frame 0 exists,
      // and the read-back checks that no entry for a missing frame reaches the file.
      quicktime_insert_keyframe(file, i, 0);
      ASSERT_EQ(quicktime_write_audio(file, pcm, 100, 0), 0);
    }
    quiet.finish();
    ASSERT_EQ(quicktime_close(file), 0);

    // Audio is stream 1 although it was set up first, because the later video track went to the
    // front of the list.
    EXPECT_EQ(movtest::ffprobe_stream_field(path, 1, "codec_type"), "audio");
    // Three writes of 100 samples each, all kept in spite of the encoder failing between them.
    EXPECT_EQ(movtest::ffprobe_stream_field(path, 1, "nb_frames"), "300");
    EXPECT_EQ(movtest::ffprobe_stream_field(path, 0, "codec_type"), "video");
    if(written) {
      EXPECT_EQ(movtest::ffprobe_stream_field(path, 0, "nb_frames"), "1");
    }
    quicktime_t *back = quicktime_open(path.c_str(), 1, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(quicktime_video_length(back, 0), written);
    // The keyframe table must have as many entries as frames were stored: none in the first run,
    // one in the second.
    EXPECT_EQ(back->vtracks[0].track->mdia.minf.stbl.stss.total_entries, written);
    quicktime_close(back);
  }
}

TEST(Decoding, WindowAndColourModel)
{
  vztest::TempDir dir;
  std::string path = dir.file("window.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_video(file, 1, 12, 10, 25, "rle ");
  quicktime_set_cmodel(file, 7);
  quicktime_set_row_span(file, 64);
  EXPECT_EQ(file->color_model, 7);
  EXPECT_EQ(file->row_span, 64);
  // The arguments are the source corner 2,2, the source size 4x4 and the output size 8x8, the same
  // order as in the table below.
  quicktime_set_window(file, 2, 2, 4, 4, 8, 8);
  EXPECT_EQ(file->do_scaling, 1);
  EXPECT_EQ(file->out_w, 8);
  // Each row breaks one thing: a negative x, a negative y, a zero source width, a zero output
  // width, a negative output height. Any one of them turns the window off.
  struct {
    int x, y, w, h, ow, oh;
  } off[] = {{-1, 0, 4, 4, 8, 8},
             {0, -1, 4, 4, 8, 8},
             {0, 0, 0, 4, 8, 8},
             {0, 0, 4, 4, 0, 8},
             {0, 0, 4, 4, 8, -3}};
  for(const auto &o : off) {
    // A valid window goes in first. Without it do_scaling would still be 0 from the row before,
    // and a bad call that did nothing would pass.
    quicktime_set_window(file, 2, 2, 4, 4, 8, 8);
    quicktime_set_window(file, o.x, o.y, o.w, o.h, o.ow, o.oh);
    EXPECT_EQ(file->do_scaling, 0);
  }
  // Without a window a decode delivers the track's own size.
  unsigned char *rows[10] = {};
  CaptureOutput quiet;
  // No frame has been written and the row pointers are null, so the result is ignored. What counts
  // is that the call fills in the window fields from the 12x10 track.
  quicktime_decode_video(file, rows, 0);
  quiet.finish();
  EXPECT_EQ(file->out_w, 12);
  EXPECT_EQ(file->out_h, 10);
  EXPECT_EQ(file->in_x, 0);
  quicktime_close(file);
}

// Compressed frames written here play in ffmpeg, and read back here.
TEST(Frames, WrittenFramesDecodeInFfmpeg)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("frames.mov"), out = dir.file("frames.rgb");
  const int w = 4, h = 2, n = 3;
  std::vector<unsigned char> frames(w * h * 3 * n);
  // 37 is odd, so the values do not repeat within 256 bytes. All 72 bytes differ, and a frame or
  // colour out of place cannot match by chance.
  for(size_t i = 0; i < frames.size(); i++) frames[i] = (unsigned char)(i * 37 + 11);
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_video(file, 1, w, h, 10, "raw ");
  for(int i = 0; i < n; i++)
    ASSERT_EQ(quicktime_write_frame(file, &frames[i * w * h * 3], w * h * 3, 0), 0);
  ASSERT_EQ(quicktime_close(file), 0);
  ASSERT_TRUE(
      movtest::ffmpeg("-i " + vztest::shell_quote(path) + " -f rawvideo -pix_fmt rgb24", out));
  std::vector<uint8_t> theirs;
  vztest::read_file(out, theirs);
  // Comparing whole vectors checks the length too: a lost or doubled frame would change the 72
  // bytes.
  EXPECT_EQ(theirs, frames);

  file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  std::vector<unsigned char> frame(w * h * 3);
  quicktime_set_video_position(file, 2, 0);
  ASSERT_EQ(quicktime_read_frame(file, frame.data(), 0), w * h * 3);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), frames.begin() + 2 * w * h * 3));
  // Reading frame 2 moves the position to 3, one past the last frame. Positions count from 0.
  EXPECT_EQ(quicktime_video_position(file, 0), 3);
  // Frame numbers outside the movie still get a size and not an error. Every frame here has 24
  // bytes, so this does not tell which frame answered.
  EXPECT_EQ(quicktime_frame_size(file, 99, 0), w * h * 3);
  EXPECT_EQ(quicktime_frame_size(file, -5, 0), w * h * 3);
  // A caller's own read between init and end.
  quicktime_set_video_position(file, 1, 0);
  // The init call puts file->stream at the frame, which is why a plain fread may follow. The end
  // call then moves the position on, so the two belong together.
  ASSERT_EQ(quicktime_read_frame_init(file, 0), 0);
  ASSERT_EQ(fread(frame.data(), 1, frame.size(), file->stream), frame.size());
  ASSERT_EQ(quicktime_read_frame_end(file, 0), 0);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), frames.begin() + w * h * 3));
  EXPECT_EQ(quicktime_video_position(file, 0), 2);
  // fread moved the stream without the library's help. After the end call the library's position
  // has to be the start of frame 2 again, or later reads would begin in the wrong place.
  EXPECT_EQ(quicktime_position(file), quicktime_sample_to_offset(file, file->vtracks[0].track, 2));
  // The library's own read of the same frame after the caller's.
  std::fill(frame.begin(), frame.end(), 0);
  quicktime_set_video_position(file, 1, 0);
  ASSERT_EQ(quicktime_read_frame(file, frame.data(), 0), w * h * 3);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), frames.begin() + w * h * 3));
  CaptureOutput msg;
  quicktime_set_video_position(file, 0, 4);
  EXPECT_NE(
      msg.finish().find("quicktime_set_video_position: frame=0 track=4 >= file->total_vtracks 1"),
      std::string::npos);
  // The position was 2 after the last read, so 0 shows that the call with track 4 really moved the
  // one existing track.
  EXPECT_EQ(quicktime_video_position(file, 0), 0) << "the last track is used";
  quicktime_close(file);
}

TEST(Frames, Keyframes)
{
  vztest::TempDir dir;
  std::string path = dir.file("keys.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_video(file, 1, 8, 8, 25, "raw ");
  EXPECT_FALSE(quicktime_has_keyframes(file, 0));
  int counts[4];
  int i = 0;
  // The call returns the number of entries after the insertion: 1, 2, 3, and 3 again because the
  // second 5 is a duplicate.
  for(int frame : {10, 0, 5, 5}) counts[i++] = quicktime_insert_keyframe(file, frame, 0);
  EXPECT_EQ(counts[3], 3);
  // More than the table's first allocation.
  for(int frame = 100; frame > 90; frame--) quicktime_insert_keyframe(file, frame, 0);
  quicktime_stss_t *stss = &file->vtracks[0].track->mdia.minf.stbl.stss;
  std::vector<int64_t> table;
  for(int k = 0; k < stss->total_entries; k++) table.push_back(stss->table[k].sample);
  // The table holds sample numbers counted from 1, so frame 5 is stored as 6. The frame functions
  // below convert back.
  EXPECT_EQ(table, (std::vector<int64_t>{1, 6, 11, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101}));
  struct {
    int64_t frame, before, after;
  } cases[] = {{7, 5, 10}, {0, 0, 0}, {11, 10, 91}, {5, 5, 5}, {101, 100, 0}};
  // A keyframe is its own nearest one in both directions, as with 5. Frame 7 lies between 5 and
  // 10. After 101 there is none and the answer is 0, the same value as for frame 0, so callers
  // cannot tell the two apart by it.
  for(const auto &c : cases) {
    EXPECT_EQ(quicktime_get_keyframe_before(file, c.frame, 0), c.before) << c.frame;
    EXPECT_EQ(quicktime_get_keyframe_after(file, c.frame, 0), c.after) << c.frame;
  }
  EXPECT_TRUE(quicktime_has_keyframes(file, 0));
  quicktime_close(file);
}

// The keyframes recorded while writing are the ones ffprobe flags (a code
// whose frames depend on each other, so that ffmpeg reads the table).
TEST(Frames, KeyframesSeenByFfprobe)
{
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::TempDir dir;
  std::string path = dir.file("keys.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_video(file, 1, 8, 8, 10, "rle ");
  unsigned char frame[50] = {};
  for(int i = 0; i < 4; i++) {
    ASSERT_EQ(quicktime_write_frame(file, frame, sizeof(frame), 0), 0);
    // Frames 0 and 3 are marked, which gives the pattern K__K.
    if(i % 3 == 0) quicktime_insert_keyframe(file, i, 0);
  }
  ASSERT_EQ(quicktime_close(file), 0);
  std::string out, keys;
  vztest::run_command(
      "ffprobe -v quiet -show_entries packet=flags -of csv=p=0 " + vztest::shell_quote(path), &out);
  // Collects the first character of each output line, K for a keyframe. The break handles a last
  // line without a newline: find would give npos, npos + 1 wraps to 0, and the loop would start
  // over without end.
  for(size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
    keys += out[at];
    if(out.find('\n', at) == std::string::npos) break;
  }
  EXPECT_EQ(keys, "K__K");
}

// Raw audio chunk by chunk: a read across three chunks, single chunks, and
// the positions derived from the file position.
TEST(RawAudio, ReadsAcrossChunks)
{
  vztest::TempDir dir;
  std::string path = dir.file("raw.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_audio(file, 2, 8000, 16, "twos");
  // Two channels of 16 bits make 4 bytes per sample, hence the factor 4 in the offsets below.
  std::vector<char> bytes(4 * 1200);
  for(size_t i = 0; i < bytes.size(); i++) bytes[i] = (char)(i * 7);
  int at = 0;
  // Each write becomes one chunk. They start at samples 0, 300 and 700, and the different lengths
  // catch code that assumes equal chunks.
  for(int samples : {300, 400, 500}) {
    ASSERT_EQ(quicktime_write_audio(file, &bytes[at * 4], samples, 0), 0);
    at += samples;
  }
  // While writing, this is the next chunk to fill. Chunks count from 1, so after three writes it
  // is 4.
  EXPECT_EQ(file->atracks[0].current_chunk, 4);
  EXPECT_EQ(file->atracks[0].current_position, 0) << "the encoder entry moves the position";
  quicktime_close(file);

  file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(quicktime_audio_length(file, 0), 1200);
  std::vector<char> got(4 * 1000);
  quicktime_set_audio_position(file, 100, 0);
  // Starting at sample 100, the read takes 200 samples from chunk 1, 400 from chunk 2 and 400 from
  // chunk 3. Counts go in as samples, but the result is in bytes.
  ASSERT_EQ(quicktime_read_audio(file, got.data(), 1000, 0), 4000);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 400));
  EXPECT_EQ(quicktime_audio_position(file, 0), 1100);

  char piece[8];
  // Chunk 2, byte offset 4, length 8. The chunk starts at sample 300, byte 1200, so the piece
  // begins at byte 1204.
  ASSERT_EQ(quicktime_read_chunk(file, piece, 0, 2, 4, 8), 0);
  EXPECT_TRUE(std::equal(piece, piece + 8, bytes.begin() + 300 * 4 + 4));

  // Past the last chunk the read goes on in the last chunk's run.
  quicktime_set_audio_position(file, 1100, 0);
  // Only 100 samples are left, yet the result is the full 200 * 4 = 800 bytes and the position
  // passes the length of 1200. The return value does not show where the sound ended.
  EXPECT_EQ(quicktime_read_audio(file, got.data(), 200, 0), 800);
  EXPECT_EQ(quicktime_audio_position(file, 0), 1300);

  quicktime_seek_start(file);
  EXPECT_EQ(quicktime_audio_position(file, 0), 0);
  EXPECT_EQ(file->atracks[0].current_chunk, 1);
  quicktime_seek_end(file);
  EXPECT_EQ(quicktime_audio_position(file, 0), 1200);
  // In a read movie the end belongs to the last existing chunk, 3, and not to a next one as in the
  // writer above.
  EXPECT_EQ(file->atracks[0].current_chunk, 3);
  CaptureOutput msg;
  quicktime_set_audio_position(file, 5, 1);
  EXPECT_NE(msg.finish().find("quicktime_set_audio_position: track >= file->total_atracks"),
            std::string::npos);
  // Unlike the video call, which falls back to the last track, the audio call leaves the position
  // alone when the track does not exist.
  EXPECT_EQ(quicktime_audio_position(file, 0), 1200);
  quicktime_close(file);
}

// Positions derived from the file position in a movie whose media data does
// not start the file: ffmpeg puts a file-type atom first.
TEST(RawAudio, PositionsInAnFfmpegMovie)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("ff.mov");
  // 0.25 seconds at 8000 samples a second gives the 2000 samples expected at the end.
  ASSERT_TRUE(movtest::ffmpeg("-f lavfi -i sine=r=8000 -t 0.25 -c:a pcm_s16be -f mov", path));
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  // The test needs this: with media data at offset 0, a calculation that left out the start would
  // still give the right positions.
  ASSERT_GT(file->mdat.atom.start, 0);
  quicktime_seek_start(file);
  EXPECT_EQ(quicktime_audio_position(file, 0), 0);
  quicktime_seek_end(file);
  EXPECT_EQ(quicktime_audio_position(file, 0), 2000);
  quicktime_set_audio_position(file, 1234, 0);
  // Works back from the file position to a sample number. 1234 is set first, so it must come
  // through the round trip unchanged.
  quicktime_update_positions(file);
  EXPECT_EQ(quicktime_audio_position(file, 0), 1234);
  quicktime_close(file);
}

TEST(RawAudio, ChannelLocation)
{
  vztest::TempDir dir;
  std::string path = dir.file("channels.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_audio(file, 2, 8000, 16, "twos");
  // A second call adds a track and does not replace the first, giving channels 0 and 1 in track 0
  // and channel 2 in track 1.
  quicktime_set_audio(file, 1, 8000, 16, "twos");
  ASSERT_EQ(file->total_atracks, 2);
  struct {
    // Global 2 is past the two channels of track 0, so it is channel 0 of track 1. Global 5 is
    // past all three channels, and still yields the last track with 5 - 2 = 3 and result 0.
    // Callers must check the range themselves.
    int global, track, channel;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {5, 1, 3}};
  for(const auto &c : cases) {
    // Starting at -1 shows an output that was not filled in.
    int track = -1, channel = -1;
    EXPECT_EQ(quicktime_channel_location(file, &track, &channel, c.global), 0);
    EXPECT_EQ(track, c.track) << c.global;
    EXPECT_EQ(channel, c.channel) << c.global;
  }
  EXPECT_EQ(quicktime_memory_usage(file), 0);
  quicktime_close(file);
}

}  // namespace
