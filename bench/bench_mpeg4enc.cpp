// The built-in MPEG-4 encoder beside libavcodec's MPEG-4 encoder (one thread, no B-frames) on the
// same 720x576 clip of moving detail, with the same key interval and the same bit rate reached:
// libavcodec's rate control overshoots a clip this short, so the target handed to it is calibrated
// once, before timing, until the rate it reaches lies within 1 % of ours' target; it is given the
// coding tools ours uses (kAnchorTools) and, in a second benchmark, also the cheapest decision
// setting with which it reaches ours' PSNR (kEqualQualityTools). Each iteration codes the whole
// clip with a new encoder; the counters give the frame rate, the key frames, the stream's size, the
// bit rate reached, the luma PSNR of libavcodec's decode of each stream against the source and,
// from that decode, the shares of the P-VOPs' macroblocks coded with four vectors and intra and of
// half-pel vectors. A run whose rate lands more than 3 % from the target is reported as an error.
// With VZ_MPEG4ENC_STREAM set to a path, the built-in encoder's stream is also written there, so
// that a change can be checked to leave it byte for byte as it was (VZ_MPEG4ENC_PLAIN=1 runs its
// plain paths).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/motion_vector.h>
#include <libavutil/opt.h>
}

#include "bench/benchsupport.h"
#include "movcore/mpeg4enc/encore.h"
#include "movcore/mpeg4enc/mpeg4enc.h"

namespace {

const int kW = 720, kH = 576, kFrames = 50, kRate = 2000000, kKeyInterval = 45;
const double kFps = 25;

using Frame = std::vector<uint8_t>;

// Panning gradients, edges and grain: motion to search and texture to code.
const std::vector<Frame> &clip() {
  static std::vector<Frame> frames = [] {
    std::vector<Frame> out;
    uint32_t state = 2463534242u;
    for (int f = 0; f < kFrames; f++) {
      Frame frame(size_t(kW) * kH * 3 / 2);
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
          int sx = x + 3 * f, sy = y + f;
          state ^= state << 13, state ^= state >> 17, state ^= state << 5;
          int v = 128 + int(60 * std::sin(sx * 0.05) * std::cos(sy * 0.03)) +
                  ((sx / 32 + sy / 32) % 2 ? 30 : -30) + int(state % 7) - 3;
          frame[size_t(y) * kW + x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
      uint8_t *u = &frame[size_t(kW) * kH], *v = u + kW * kH / 4;
      for (int y = 0; y < kH / 2; y++)
        for (int x = 0; x < kW / 2; x++) {
          u[y * kW / 2 + x] = uint8_t(128 + ((x + f) / 16 % 2 ? 20 : -20));
          v[y * kW / 2 + x] = uint8_t(128 + 40 * std::sin((y + f) * 0.04));
        }
      out.push_back(frame);
    }
    return out;
  }();
  return frames;
}

// What libavcodec's decode of a stream shows: the luma PSNR against the
// clip and, from the vectors the decoder exports, how the macroblocks of
// the P-VOPs were coded, so that the two encoders can be seen to use the
// same tools.
struct Decoded {
  double psnr = 0;
  int p_macroblocks = 0;          // macroblocks of all P-VOPs
  int four_vectors = 0;           // of those, coded with four 8 x 8 vectors
  int one_vector = 0;             // with one vector (skipped ones included)
  int vectors = 0, half_pel = 0;  // vectors, and those with a half-pel part
};

Decoded decode(const std::vector<uint8_t> &stream) {
  Decoded out;
  const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
  AVCodecContext *ctx = avcodec_alloc_context3(codec);
  ctx->thread_count = 1;
  ctx->export_side_data |= AV_CODEC_EXPORT_DATA_MVS;
  avcodec_open2(ctx, codec, nullptr);
  AVCodecParserContext *parser = av_parser_init(AV_CODEC_ID_MPEG4);
  AVPacket *packet = av_packet_alloc();
  AVFrame *picture = av_frame_alloc();
  double error = 0;
  int frames = 0;
  auto take = [&] {
    while (avcodec_receive_frame(ctx, picture) == 0 && frames < kFrames) {
      const Frame &src = clip()[frames++];
      if (picture->pict_type == AV_PICTURE_TYPE_P) {
        out.p_macroblocks += (kW / 16) * (kH / 16);
        if (const AVFrameSideData *side =
                av_frame_get_side_data(picture, AV_FRAME_DATA_MOTION_VECTORS)) {
          const AVMotionVector *mv = (const AVMotionVector *)side->data;
          size_t n = side->size / sizeof(AVMotionVector);
          for (size_t i = 0; i < n; i++) {
            if (mv[i].source >= 0) continue;  // forward vectors only
            if (mv[i].w == 16 && mv[i].h == 16)
              out.one_vector++;
            else if (mv[i].w == 8 && mv[i].h == 8)
              out.four_vectors++;  // counted per block, divided below
            out.vectors++;
            out.half_pel += mv[i].motion_x % mv[i].motion_scale != 0 ||
                            mv[i].motion_y % mv[i].motion_scale != 0;
          }
        }
      }
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
          double d =
              double(picture->data[0][y * picture->linesize[0] + x]) - src[size_t(y) * kW + x];
          error += d * d;
        }
    }
  };
  const uint8_t *data = stream.data();
  int left = int(stream.size());
  while (left > 0) {
    int used = av_parser_parse2(parser, ctx, &packet->data, &packet->size, data, left,
                                AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    data += used, left -= used;
    if (packet->size && avcodec_send_packet(ctx, packet) == 0) take();
  }
  av_parser_parse2(parser, ctx, &packet->data, &packet->size, nullptr, 0, AV_NOPTS_VALUE,
                   AV_NOPTS_VALUE, 0);
  if (packet->size) avcodec_send_packet(ctx, packet);
  avcodec_send_packet(ctx, nullptr);
  take();
  av_frame_free(&picture);
  av_packet_free(&packet);
  av_parser_close(parser);
  avcodec_free_context(&ctx);
  out.four_vectors /= 4;
  if (frames == kFrames && error != 0)
    out.psnr = 10 * std::log10(255.0 * 255.0 * kW * kH * frames / error);
  return out;
}

double bit_rate(const std::vector<uint8_t> &stream) {
  return double(stream.size()) * 8 * kFps / kFrames;
}

void report(benchmark::State &state, const std::vector<uint8_t> &stream, int keys) {
  Decoded decoded = decode(stream);
  double rate = bit_rate(stream), psnr = decoded.psnr;
  state.counters["frames/s"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["keys"] = keys;
  state.counters["bytes"] = double(stream.size());
  state.counters["kbit/s"] = rate / 1000;
  state.counters["psnr_y"] = psnr;
  // Shares of the P-VOPs' macroblocks coded with four vectors and as intra,
  // and of the vectors with a half-pel part.
  double p = decoded.p_macroblocks ? decoded.p_macroblocks : 1;
  state.counters["mb_4mv%"] = 100 * decoded.four_vectors / p;
  state.counters["mb_intra%"] =
      100 * (decoded.p_macroblocks - decoded.four_vectors - decoded.one_vector) / p;
  state.counters["mv_half%"] = 100.0 * decoded.half_pel / (decoded.vectors ? decoded.vectors : 1);
  if (std::fabs(rate / kRate - 1) > 0.03)
    state.SkipWithError("the bit rate reached lies more than 3 % from the target");
  else if (psnr == 0)
    state.SkipWithError("the stream does not decode to the clip's frames");
}

void BM_Encore(benchmark::State &state) {
  const std::vector<Frame> &frames = clip();
  std::vector<uint8_t> stream, buffer(encore_max_frame_bytes(kW, kH));
  int handle = 0, keys = 0;
  const char *plain = std::getenv("VZ_MPEG4ENC_PLAIN");
  mpeg4enc_set_plain(plain && std::strcmp(plain, "1") == 0);
  for (auto _ : state) {
    encore_param param = {kW, kH, float(kFps), kRate, 50, 10, 45, kKeyInterval, 31, 2, 15};
    encore(++handle, ENCORE_CREATE, &param, nullptr);
    stream.clear();
    keys = 0;
    for (const Frame &f : frames) {
      encore_frame frame = {(void *)f.data(), buffer.data(), 0, 0};
      encore_result result;
      encore(handle, 0, &frame, &result);
      keys += result.is_key_frame;
      stream.insert(stream.end(), buffer.begin(), buffer.begin() + frame.length);
    }
    encore(handle, ENCORE_DESTROY, nullptr, nullptr);
  }
  mpeg4enc_set_plain(0);
  if (const char *path = std::getenv("VZ_MPEG4ENC_STREAM")) {
    if (FILE *f = std::fopen(path, "wb")) {
      std::fwrite(stream.data(), 1, stream.size(), f);
      std::fclose(f);
    }
  }
  report(state, stream, keys);
}

// The coding tools handed to libavcodec beside the rate, the key interval,
// one thread and no B-frames: codec flags and options as "key=value" pairs
// joined by ':'.
struct Tools {
  int flags;
  const char *options;
};

// The tools of the built-in encoder, which searches and may code four 8 x 8
// vectors in every P-VOP macroblock (mv4; without it libavcodec never codes
// one) and limits its vectors to the 15 pixels it is given (me_range; fcode
// 1 on both sides). Its other tools are libavcodec's defaults already: H.263
// quantisation (mpeg_quant 0, as the VOL header says), half-pel vectors
// refined after the integer search (subq 8), macroblock decisions by sums of
// absolute differences (mbd simple, cmp SAD), AC/DC prediction chosen per
// macroblock, one quantiser a VOP (no adaptive quantisation), qmin 2 and
// qmax 31, no resync markers, data partitioning, trellis or quarter-pel.
// The decode of both streams backs this: of the 77760 macroblocks of the 48
// P-VOPs, ours codes 46 with four vectors and libavcodec 50 (none without
// mv4); both code 2 I-VOPs and almost no intra macroblock in P-VOPs. The
// half-pel share of the vectors differs (45 % ours, 3 % libavcodec): ours
// chooses by the sum of differences alone, libavcodec adds a cost of the
// vector's bits, a choice within the same tool. Four vectors add about 1 %
// to libavcodec's instructions on this clip; ours, which searches them in
// every macroblock, spends about a fifth of its time on them.
const Tools kAnchorTools = {AV_CODEC_FLAG_4MV, "me_range=15"};

// Codes the clip with libavcodec aimed at TARGET bits per second into
// STREAM; the number of key frames, or -1 when the encoder does not open
// or does not take every option.
int libavcodec_encode(const Tools &tools, int target, std::vector<uint8_t> &stream,
                      AVFrame *picture, AVPacket *packet) {
  const std::vector<Frame> &frames = clip();
  const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  AVCodecContext *ctx = avcodec_alloc_context3(codec);
  ctx->width = kW;
  ctx->height = kH;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx->time_base = AVRational{1, int(kFps)};
  ctx->framerate = AVRational{int(kFps), 1};
  ctx->bit_rate = target;
  // A tolerance of a hundredth of the target keeps its rate control close
  // to it (its default lets it run two frames' worth of rate over).
  ctx->bit_rate_tolerance = kRate / 100;
  ctx->gop_size = kKeyInterval;
  ctx->max_b_frames = 0;
  ctx->thread_count = 1;
  ctx->flags |= tools.flags;
  int keys = 0;
  stream.clear();
  AVDictionary *options = nullptr;
  if (tools.options && av_dict_parse_string(&options, tools.options, "=", ":", 0) < 0) {
    av_dict_free(&options);
    avcodec_free_context(&ctx);
    return -1;
  }
  int opened = avcodec_open2(ctx, codec, &options);
  bool unused = av_dict_count(options) != 0;
  av_dict_free(&options);
  if (opened < 0 || unused) {
    avcodec_free_context(&ctx);
    return -1;
  }
  auto drain = [&] {
    while (avcodec_receive_packet(ctx, packet) == 0) {
      keys += (packet->flags & AV_PKT_FLAG_KEY) != 0;
      stream.insert(stream.end(), packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  };
  for (int i = 0; i < kFrames; i++) {
    uint8_t *base = const_cast<uint8_t *>(frames[i].data());
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = kW;
    picture->height = kH;
    picture->data[0] = base;
    picture->data[1] = base + kW * kH;
    picture->data[2] = base + kW * kH * 5 / 4;
    picture->linesize[0] = kW;
    picture->linesize[1] = picture->linesize[2] = kW / 2;
    picture->pts = i;
    avcodec_send_frame(ctx, picture);
    drain();
  }
  avcodec_send_frame(ctx, nullptr);
  drain();
  avcodec_free_context(&ctx);
  return keys;
}

// The target at which libavcodec reaches kRate on the clip, found by
// scaling the target by the rate's miss until it is within 1 %.
int libavcodec_target(const Tools &tools, AVFrame *picture, AVPacket *packet) {
  std::vector<uint8_t> stream;
  double target = kRate;
  for (int round = 0; round < 8; round++) {
    if (libavcodec_encode(tools, int(target), stream, picture, packet) < 0) break;
    double miss = bit_rate(stream) / kRate;
    if (std::fabs(miss - 1) < 0.01) break;
    target /= miss;
  }
  return int(target);
}

// The cheapest libavcodec that codes the clip at least as well as ours: the
// same tools, rate, key interval, one thread and no B-frames, with only the
// macroblock decision's compare function changed from SAD to the sum of
// squared errors (mbcmp=sse). A sweep of its public options that trade time
// for quality, each calibrated to the rate and timed alternately with ours
// on one core (minima of 30 runs; ours 110 ms at 2030 kbit/s and 40.85 dB),
// found:
//   setting added to kAnchorTools     ms   kbit/s  PSNR dB
//   (none)                            82    1993    40.54
//   mbcmp=vsad                        97    2006    40.79
//   mbcmp=sse                         97    2002    41.00  <- chosen
//   mbcmp=zero                        98    2009    40.99
//   cmp=sse                          104    2001    41.02
//   subcmp=sse                       104    2010    41.03
// and, timed in noisier runs as slower than mbcmp=sse: mbcmp=satd, dct,
// nsse, bit or psnr (40.99-41.04 dB), cmp or subcmp satd (41.02, 41.09),
// all three sse or satd (41.07, 41.14). Settings that stay below ours: mbd
// bits 40.55, mbd rd 40.65 (both about 70 % slower than the defaults), trellis
// 40.55 (six times slower), mbd rd with trellis 40.68, quantizer noise
// shaping 40.78 (ten times slower), qblur 0 40.67, last_pred 2 40.55,
// dia_size 2 40.54, dia_size -2 40.55; subq 1-4, pre_dia_size and precmp
// leave the stream as it is, qcomp 0.2 or 0.8 lowers the PSNR and motion_est
// zero falls to 28.6 dB. Quarter-pel, global motion, data partitioning,
// B-frames, threads and MPEG quantisation are left out: ours codes none.
const Tools kEqualQualityTools = {AV_CODEC_FLAG_4MV, "me_range=15:mbcmp=sse"};

void libavcodec_benchmark(benchmark::State &state, const Tools &tools) {
  std::vector<uint8_t> stream;
  AVFrame *picture = av_frame_alloc();
  AVPacket *packet = av_packet_alloc();
  int target = libavcodec_target(tools, picture, packet), keys = 0;
  for (auto _ : state) {
    keys = libavcodec_encode(tools, target, stream, picture, packet);
    if (keys < 0) {
      state.SkipWithError("libavcodec's MPEG-4 encoder does not open");
      break;
    }
  }
  av_packet_free(&packet);
  av_frame_free(&picture);
  state.counters["target_kbit/s"] = target / 1000.0;
  if (keys >= 0) report(state, stream, keys);
}

void BM_LibavcodecMpeg4(benchmark::State &state) { libavcodec_benchmark(state, kAnchorTools); }

void BM_LibavcodecMpeg4EqualQuality(benchmark::State &state) {
  libavcodec_benchmark(state, kEqualQualityTools);
}

BENCHMARK(BM_Encore)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LibavcodecMpeg4)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LibavcodecMpeg4EqualQuality)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

// An encode of the clip takes about a tenth of a second, over which the
// load on the machine changes: repetitions of the three in random order,
// compared by their medians, time ours and libavcodec under the same load.
int main(int argc, char **argv) { return benchsupport::run_interleaved(argc, argv, 15); }
