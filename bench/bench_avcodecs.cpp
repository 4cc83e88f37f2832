// Decoding an H.264 movie through the library: frame after frame, and
// stepping backwards through a group of pictures, where the frame cache
// saves decoding from the keyframe at every step. The outside reference
// is libavcodec decoding the same stored frames directly (for the
// backward steps: from the keyframe each time, as without a cache) and
// copying each picture asked for into the caller's planes, as the library
// delivers it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}

#include "bench/benchsupport.h"
#include "colormodels/colormodels.h"
#include "movcore/quicktime.h"

namespace {

const int kWidth = 640, kHeight = 360, kFrames = 48;

// A movie of moving gradients written through the library's x264 codec.
const std::string &movie_path() {
  static std::string path;
  if (!path.empty()) return path;
  path = benchsupport::scratch_dir("bench_avcodecs") + "/gradients.mov";
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_video(file, 1, kWidth, kHeight, 25, "avc1");
  quicktime_set_cmodel(file, GX_YUV420P);
  std::vector<unsigned char> frame(kWidth * kHeight * 3 / 2);
  for (int i = 0; i < kFrames; i++) {
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++) frame[y * kWidth + x] = (unsigned char)(x + y + 4 * i);
    for (size_t c = kWidth * kHeight; c < frame.size(); c++)
      frame[c] = (unsigned char)(128 + (c + i) % 32);
    unsigned char *rows[3] = {&frame[0], &frame[kWidth * kHeight],
                              &frame[kWidth * kHeight * 5 / 4]};
    quicktime_encode_video(file, rows, 0);
  }
  quicktime_close(file);
  return path;
}

struct Output {
  std::vector<unsigned char> frame = std::vector<unsigned char>(kWidth * kHeight * 3 / 2);
  unsigned char *rows[3] = {&frame[0], &frame[kWidth * kHeight], &frame[kWidth * kHeight * 5 / 4]};
};

// Frame after frame from the keyframe on. The jump back to frame 0 that
// starts each pass is a seek (the keyframe is fed twice after a jump) and
// stays out of the time, as the anchor's restart does.
void BM_LibrarySequential(benchmark::State &state) {
  quicktime_t *file = quicktime_open(movie_path().c_str(), 1, 0);
  quicktime_set_cmodel(file, GX_YUV420P);
  Output out;
  for (auto _ : state) {
    state.PauseTiming();
    quicktime_set_video_position(file, 0, 0);
    quicktime_decode_video(file, out.rows, 0);
    state.ResumeTiming();
    for (int i = 1; i < kFrames; i++) quicktime_decode_video(file, out.rows, 0);
    benchmark::DoNotOptimize(out.frame[0]);
  }
  state.SetItemsProcessed(state.iterations() * (kFrames - 1));
  quicktime_close(file);
}
BENCHMARK(BM_LibrarySequential)->Unit(benchmark::kMillisecond);

void BM_LibraryBackwards(benchmark::State &state) {
  Output out;
  for (auto _ : state) {
    // A fresh handle each time: the first step decodes the whole group of
    // pictures, the cache serves the rest.
    state.PauseTiming();
    quicktime_t *file = quicktime_open(movie_path().c_str(), 1, 0);
    quicktime_set_cmodel(file, GX_YUV420P);
    state.ResumeTiming();
    for (int i = kFrames - 1; i >= 0; i--) {
      quicktime_set_video_position(file, i, 0);
      quicktime_decode_video(file, out.rows, 0);
    }
    benchmark::DoNotOptimize(out.frame[0]);
    state.PauseTiming();
    quicktime_close(file);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_LibraryBackwards)->Unit(benchmark::kMillisecond);

// The stored frames and the avcC, read once through the library.
struct Stored {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> avcc;
};

const Stored &stored() {
  static Stored s;
  if (!s.frames.empty()) return s;
  quicktime_t *file = quicktime_open(movie_path().c_str(), 1, 0);
  quicktime_stsd_table_t *desc = &file->vtracks[0].track->mdia.minf.stbl.stsd.table[0];
  s.avcc.assign(desc->avcc.data, desc->avcc.data + desc->avcc.data_size);
  for (int i = 0; i < kFrames; i++) {
    std::vector<uint8_t> frame(quicktime_frame_size(file, i, 0) + AV_INPUT_BUFFER_PADDING_SIZE);
    quicktime_set_video_position(file, i, 0);
    quicktime_read_frame(file, frame.data(), 0);
    s.frames.push_back(frame);
  }
  quicktime_close(file);
  return s;
}

AVCodecContext *open_decoder() {
  const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  AVCodecContext *context = avcodec_alloc_context3(codec);
  const Stored &s = stored();
  context->extradata = (uint8_t *)av_mallocz(s.avcc.size() + AV_INPUT_BUFFER_PADDING_SIZE);
  memcpy(context->extradata, s.avcc.data(), s.avcc.size());
  context->extradata_size = (int)s.avcc.size();
  context->thread_count = 1;
  avcodec_open2(context, codec, nullptr);
  return context;
}

void decode_direct(AVCodecContext *context, AVPacket *packet, AVFrame *frame, int i) {
  const Stored &s = stored();
  packet->data = const_cast<uint8_t *>(s.frames[i].data());
  packet->size = (int)(s.frames[i].size() - AV_INPUT_BUFFER_PADDING_SIZE);
  avcodec_send_packet(context, packet);
  avcodec_receive_frame(context, frame);
}

// The decoded picture into the caller's planes, in the same 4:2:0 model.
void deliver(const AVFrame *frame, Output &out) {
  const int widths[3] = {kWidth, kWidth / 2, kWidth / 2};
  const int heights[3] = {kHeight, kHeight / 2, kHeight / 2};
  for (int p = 0; p < 3; p++)
    av_image_copy_plane(out.rows[p], widths[p], frame->data[p], frame->linesize[p], widths[p],
                        heights[p]);
}

void BM_LibavcodecSequential(benchmark::State &state) {
  stored();
  AVCodecContext *context = open_decoder();
  AVPacket *packet = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  Output out;
  for (auto _ : state) {
    state.PauseTiming();
    decode_direct(context, packet, frame, 0);
    deliver(frame, out);
    state.ResumeTiming();
    for (int i = 1; i < kFrames; i++) {
      decode_direct(context, packet, frame, i);
      deliver(frame, out);
    }
    benchmark::DoNotOptimize(out.frame[0]);
  }
  state.SetItemsProcessed(state.iterations() * (kFrames - 1));
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
}
BENCHMARK(BM_LibavcodecSequential)->Unit(benchmark::kMillisecond);

// Backwards without a cache: every step decodes from frame 0 (the movie's
// one keyframe) up to the frame asked for.
void BM_LibavcodecBackwardsFromKeyframe(benchmark::State &state) {
  stored();
  AVCodecContext *context = open_decoder();
  AVPacket *packet = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  Output out;
  for (auto _ : state) {
    for (int target = kFrames - 1; target >= 0; target--) {
      for (int i = 0; i <= target; i++) decode_direct(context, packet, frame, i);
      deliver(frame, out);
    }
    benchmark::DoNotOptimize(out.frame[0]);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
}
BENCHMARK(BM_LibavcodecBackwardsFromKeyframe)->Unit(benchmark::kMillisecond);

}  // namespace

// Short repetitions of every benchmark in random order, compared by their
// medians, so that ours and the anchor run under the same load. Both sides
// do almost the same work, closer than the machine's load changes from one
// second to the next: twenty-one repetitions keep the medians' ratio
// steady.
int main(int argc, char **argv) { return benchsupport::run_interleaved(argc, argv, 21); }
