// MPEG-2 video decoding speed: ffmpeg-made IBBP streams at 720x576 and
// 1920x1080 decoded to YUV planes by our decoder with 1 and 8 slice
// threads, beside libavcodec's mpeg2video decoder on one thread in this
// process (its parser splitting the same bytes into pictures), and beside
// "ffmpeg -threads 1 -c:v mpeg2video -f null" as a whole program. Both
// in-process sides are timed from the stream's file, open included. The
// streams are made once and removed when the program ends. Each benchmark
// runs as short repetitions interleaved with the others', so that ours and
// the anchor meet the same load, and is represented by its median.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "bench/benchsupport.h"
#include "mpegstream/libpgst.h"

namespace {

struct Stream {
  const char *size;
  const char *rate;
  int frames;
};

const Stream kStreams[] = {{"720x576", "8M", 100}, {"1920x1080", "20M", 50}};

class Fixture {
 public:
  Fixture() {
    const char *tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_mpegvideo.XXXXXX";
    std::vector<char> buf(dir.begin(), dir.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return;
    dir_ = buf.data();
    for (const Stream &s : kStreams) {
      std::string path = dir_ + "/" + s.size + ".m2v";
      std::string cmd = std::string("ffmpeg -v error -y -f lavfi -i testsrc2=size=") + s.size +
                        ":rate=25 -frames:v " + std::to_string(s.frames) +
                        " -c:v mpeg2video -g 12 -bf 2 -flags +ildct+ilme -b:v " + s.rate +
                        " -maxrate " + s.rate + " -bufsize 4M -f mpeg2video '" + path + "'";
      paths_.push_back(system(cmd.c_str()) == 0 ? path : std::string());
    }
  }
  ~Fixture() {
    for (const std::string &p : paths_)
      if (!p.empty()) unlink(p.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  const std::string &path(int i) const { return paths_[(size_t)i]; }

 private:
  std::string dir_;
  std::vector<std::string> paths_;
};

Fixture &fixture() {
  static Fixture f;
  return f;
}

// Decodes every frame of stream ARG 0 with ARG 1 slice threads.
void BM_PgstDecode(benchmark::State &state) {
  const std::string &path = fixture().path((int)state.range(0));
  int cpus = (int)state.range(1);
  int64_t frames = 0;
  for (auto _ : state) {
    // opening (which counts the frames and decodes the first picture on one
    // thread) is timed with the frames, as the anchor's parser is
    int error = 0;
    pgst_t *file = path.empty() ? nullptr : pgst_open(path.c_str(), &error);
    if (!file || !pgst_total_vstreams(file)) {
      state.SkipWithError("no stream");
      if (file) pgst_close(file);
      return;
    }
    pgst_set_cpus(file, cpus);
    char *y, *u, *v;
    while (!pgst_read_yuvframe_ptr(file, &y, &u, &v, 0) && y) frames++;
    pgst_close(file);
  }
  state.counters["fps"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
  state.SetLabel(kStreams[state.range(0)].size);
}
BENCHMARK(BM_PgstDecode)
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frames alone of stream ARG 0 on ARG 1 slice threads: the open, which
// decodes the first picture on one thread before the thread count can be
// set, is left out of the time, so that the pair of thread counts shows how
// the decoding of pictures itself scales.
void BM_PgstDecodeOpened(benchmark::State &state) {
  const std::string &path = fixture().path((int)state.range(0));
  int cpus = (int)state.range(1);
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int error = 0;
    pgst_t *file = path.empty() ? nullptr : pgst_open(path.c_str(), &error);
    if (!file || !pgst_total_vstreams(file)) {
      state.ResumeTiming();
      state.SkipWithError("no stream");
      if (file) pgst_close(file);
      return;
    }
    state.ResumeTiming();
    pgst_set_cpus(file, cpus);
    char *y, *u, *v;
    while (!pgst_read_yuvframe_ptr(file, &y, &u, &v, 0) && y) frames++;
    state.PauseTiming();
    pgst_close(file);
    state.ResumeTiming();
  }
  state.counters["fps"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
  state.SetLabel(kStreams[state.range(0)].size);
}
BENCHMARK(BM_PgstDecodeOpened)
    ->ArgsProduct({{1}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The stream's bytes at PATH, with the zero padding the parser wants after
// them; empty when the file cannot be read.
std::vector<uint8_t> read_stream(const std::string &path) {
  std::vector<uint8_t> bytes;
  if (FILE *f = path.empty() ? nullptr : fopen(path.c_str(), "rb")) {
    uint8_t block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof(block), f)) > 0)
      bytes.insert(bytes.end(), block, block + got);
    fclose(f);
  }
  if (!bytes.empty()) bytes.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  return bytes;
}

// The outside anchor in this process: the stream's bytes read from the file
// (as our side reads them, inside the timing), split into pictures by
// libavcodec's parser and decoded on one thread, every frame received.
void BM_LibavcodecDecode(benchmark::State &state) {
  const std::string &path = fixture().path((int)state.range(0));
  const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
  if (read_stream(path).empty() || !codec) {
    state.SkipWithError("no stream");
    return;
  }
  int64_t frames = 0;
  AVPacket *packet = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  for (auto _ : state) {
    std::vector<uint8_t> bytes = read_stream(path);
    if (bytes.empty()) {
      state.SkipWithError("stream unreadable");
      break;
    }
    const int size = (int)(bytes.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVCodecParserContext *parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
    auto receive = [&]() {
      while (avcodec_receive_frame(context, frame) == 0) frames++;
    };
    for (int at = 0; at <= size;) {
      uint8_t *out = nullptr;
      int out_size = 0;
      int used = av_parser_parse2(parser, context, &out, &out_size, bytes.data() + at, size - at,
                                  AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (out_size > 0) {
        packet->data = out;
        packet->size = out_size;
        avcodec_send_packet(context, packet);
        receive();
      }
      if (at == size) break;
      at += used;
    }
    avcodec_send_packet(context, nullptr);
    receive();
    av_parser_close(parser);
    avcodec_free_context(&context);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  state.counters["fps"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
  state.SetLabel(kStreams[state.range(0)].size);
}
BENCHMARK(BM_LibavcodecDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole program: ffmpeg's decoder on one thread, discarding the frames.
void BM_FfmpegDecode(benchmark::State &state) {
  const std::string &path = fixture().path((int)state.range(0));
  if (path.empty()) {
    state.SkipWithError("no stream");
    return;
  }
  std::string cmd = "ffmpeg -v error -threads 1 -c:v mpeg2video -i '" + path + "' -f null -";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (system(cmd.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetLabel(kStreams[state.range(0)].size);
}
BENCHMARK(BM_FfmpegDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char **argv) { return benchsupport::run_interleaved(argc, argv, 15); }
