// Demultiplexing speed of a 200 MB transport stream read from the page
// cache: the video track's payload through our demultiplexer, and the same
// file's packets through libavformat in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "mpegstream/libpgst.h"

namespace {

const int64_t kTargetBytes = 200ll * 1000 * 1000;

// Builds the stream once: a few seconds of MPEG-2 video and MP2 audio made by
// ffmpeg, repeated to 200 MB. Removed when the program ends.
class Fixture {
 public:
  Fixture() {
    const char *tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_mpegstream.XXXXXX";
    std::vector<char> buf(dir.begin(), dir.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return;
    dir_ = buf.data();
    std::string chunk_path = dir_ + "/chunk.ts";
    std::string cmd =
        "ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
        "sine=sample_rate=48000 -t 4 -c:v mpeg2video -b:v 8M -c:a mp2 -f mpegts '" +
        chunk_path + "'";
    if (system(cmd.c_str()) != 0) return;
    FILE *in = fopen(chunk_path.c_str(), "rb");
    if (!in) return;
    std::vector<char> data;
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), in)) > 0) data.insert(data.end(), chunk, chunk + n);
    fclose(in);
    unlink(chunk_path.c_str());
    if (data.empty()) return;
    path_ = dir_ + "/stream.ts";
    FILE *out = fopen(path_.c_str(), "wb");
    if (!out) return;
    while (size_ < kTargetBytes) size_ += (int64_t)fwrite(data.data(), 1, data.size(), out);
    fclose(out);
  }
  ~Fixture() {
    if (!path_.empty()) unlink(path_.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  const std::string &path() const { return path_; }
  int64_t size() const { return size_; }

 private:
  std::string dir_, path_;
  int64_t size_ = 0;
};

Fixture &fixture() {
  static Fixture f;
  return f;
}

// Both sides open the file inside the timing and deliver the video
// stream's payload only: the reference with its parsers off and every other
// stream discarded.
void BM_PgstTransportVideo(benchmark::State &state) {
  Fixture &f = fixture();
  if (f.path().empty()) {
    state.SkipWithError("no stream");
    return;
  }
  int64_t payload = 0;
  for (auto _ : state) {
    int error = 0;
    pgst_t *file = pgst_open(f.path().c_str(), &error);
    if (!file || !pgst_total_vstreams(file)) {
      state.SkipWithError("no stream");
      if (file) pgst_close(file);
      return;
    }
    pgst_demuxer_t *d = file->vtrack[0]->demuxer;
    while (!pgst_read_next_packet(d)) payload += d->data_size;
    pgst_close(file);
  }
  benchmark::DoNotOptimize(payload);
  state.SetBytesProcessed(state.iterations() * f.size());
}
BENCHMARK(BM_PgstTransportVideo)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_LibavformatTransportVideo(benchmark::State &state) {
  Fixture &f = fixture();
  if (f.path().empty()) {
    state.SkipWithError("no stream");
    return;
  }
  // The repeated chunks break the continuity counters, which libavformat
  // reports for every packet.
  av_log_set_level(AV_LOG_QUIET);
  int64_t payload = 0;
  for (auto _ : state) {
    AVFormatContext *ctx = avformat_alloc_context();
    ctx->flags |= AVFMT_FLAG_NOPARSE;
    if (avformat_open_input(&ctx, f.path().c_str(), nullptr, nullptr) < 0) {
      state.SkipWithError("libavformat cannot open the stream");
      return;
    }
    int video = -1;
    for (unsigned i = 0; i < ctx->nb_streams; i++) {
      if (video < 0 && ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        video = (int)i;
      else
        ctx->streams[i]->discard = AVDISCARD_ALL;
    }
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(ctx, packet) >= 0) {
      if (packet->stream_index == video) payload += packet->size;
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&ctx);
  }
  benchmark::DoNotOptimize(payload);
  state.SetBytesProcessed(state.iterations() * f.size());
}
BENCHMARK(BM_LibavformatTransportVideo)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
