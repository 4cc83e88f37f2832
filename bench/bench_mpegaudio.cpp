// Decoding speed of MPEG audio frames held in memory: ten seconds of stereo
// at 44.1 kHz, layer II made by ffmpeg and layer III made by lame, through
// our layer decoder and through libavcodec's mp2float and mp3float in the
// same run. Goal: within 1.5 times libavcodec's time.
#include <benchmark/benchmark.h>
#include <unistd.h>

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

using Frames = std::vector<std::vector<uint8_t>>;

// The frames of one encoded file, split by our header parser.
class Fixture {
 public:
  Fixture() {
    const char *tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_mpegaudio.XXXXXX";
    std::vector<char> buf(dir.begin(), dir.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return;
    dir_ = buf.data();
    std::string wav = dir_ + "/in.wav", mp2 = dir_ + "/a.mp2", mp3 = dir_ + "/a.mp3";
    std::string make =
        "ffmpeg -v error -y -f lavfi -i "
        "\"aevalsrc='0.5*sin(2*PI*(200+900*t)*t)+0.1*(random(0)-0.5)"
        "|0.4*sin(2*PI*330*t)+0.1*(random(1)-0.5)':s=44100:d=10\" -c:a "
        "pcm_s16le '" +
        wav + "' && ffmpeg -v error -y -i '" + wav + "' -c:a mp2 -b:a 192k -f mp2 '" + mp2 +
        "' && lame --quiet -t -b 160 '" + wav + "' '" + mp3 + "'";
    if (system(make.c_str()) == 0) {
      layer2_ = split(mp2);
      layer3_ = split(mp3);
    }
    unlink(wav.c_str());
    unlink(mp2.c_str());
    unlink(mp3.c_str());
    rmdir(dir_.c_str());
  }
  const Frames &layer2() const { return layer2_; }
  const Frames &layer3() const { return layer3_; }

 private:
  static Frames split(const std::string &path) {
    Frames frames;
    FILE *in = fopen(path.c_str(), "rb");
    if (!in) return frames;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), in)) > 0) data.insert(data.end(), chunk, chunk + n);
    fclose(in);
    pgst_layer_t *scan = pgst_new_layer();
    size_t i = 0;
    while (i + 4 <= data.size()) {
      int size = pgst_layer_header(scan, data.data() + i);
      if (size <= 0 || i + (size_t)size > data.size()) {
        i++;
        continue;
      }
      frames.emplace_back(data.begin() + (long)i, data.begin() + (long)i + size);
      i += (size_t)size;
    }
    pgst_delete_layer(scan);
    return frames;
  }
  std::string dir_;
  Frames layer2_, layer3_;
};

Fixture &fixture() {
  static Fixture f;
  return f;
}

void run_ours(benchmark::State &state, const Frames &frames, int layer) {
  if (frames.empty()) {
    state.SkipWithError("no fixture");
    return;
  }
  std::vector<float> left(1152), right(1152);
  float *out[2] = {left.data(), right.data()};
  int64_t samples = 0;
  for (auto _ : state) {
    pgst_layer_t *l = pgst_new_layer();
    for (const auto &f : frames) {
      int size = pgst_layer_header(l, f.data());
      samples += layer == 2 ? pgstaudio_dolayer2(l, f.data(), size, out, 1)
                            : pgstaudio_dolayer3(l, f.data(), size, out, 1);
    }
    pgst_delete_layer(l);
    benchmark::DoNotOptimize(left.data());
  }
  state.SetItemsProcessed(samples);
}

void run_libavcodec(benchmark::State &state, const Frames &frames, AVCodecID id) {
  const AVCodec *codec = avcodec_find_decoder(id);
  if (frames.empty() || !codec) {
    state.SkipWithError("no fixture or decoder");
    return;
  }
  AVPacket *packet = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  int64_t samples = 0;
  for (auto _ : state) {
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
      state.SkipWithError("cannot open the decoder");
      avcodec_free_context(&ctx);
      break;
    }
    for (const auto &f : frames) {
      packet->data = const_cast<uint8_t *>(f.data());
      packet->size = (int)f.size();
      if (avcodec_send_packet(ctx, packet) < 0) continue;
      while (avcodec_receive_frame(ctx, frame) == 0) samples += frame->nb_samples;
    }
    avcodec_free_context(&ctx);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  state.SetItemsProcessed(samples);
}

void BM_PgstLayer2(benchmark::State &state) { run_ours(state, fixture().layer2(), 2); }
void BM_LibavcodecMp2Float(benchmark::State &state) {
  run_libavcodec(state, fixture().layer2(), AV_CODEC_ID_MP2);
}
void BM_PgstLayer3(benchmark::State &state) { run_ours(state, fixture().layer3(), 3); }
void BM_LibavcodecMp3Float(benchmark::State &state) {
  run_libavcodec(state, fixture().layer3(), AV_CODEC_ID_MP3);
}
BENCHMARK(BM_PgstLayer2)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_LibavcodecMp2Float)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_PgstLayer3)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_LibavcodecMp3Float)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

// One pass of ten seconds of sound takes milliseconds, over which the load
// of the machine changes: repetitions of the four in random order, compared
// by their medians, time ours and libavcodec under the same load.
int main(int argc, char **argv) { return benchsupport::run_interleaved(argc, argv, 9); }
