#include "tests/colormodels/swscale_reference.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace cmtest {

namespace {

// Formats whose memory layout equals one of our models. GX_RGB8 (2-3-3 bits)
// and the packed 8-bit YUV and float models have no match.
AVPixelFormat format_of(int model) {
  switch (model) {
    case GX_RGB565: return AV_PIX_FMT_RGB565;
    case GX_BGR565: return AV_PIX_FMT_BGR565;
    case GX_BGR888: return AV_PIX_FMT_BGR24;
    case GX_BGR8888: return AV_PIX_FMT_BGR0;
    case GX_RGB888: return AV_PIX_FMT_RGB24;
    case GX_RGBA8888: return AV_PIX_FMT_RGBA;
    case GX_ARGB8888: return AV_PIX_FMT_ARGB;
    case GX_ABGR8888: return AV_PIX_FMT_ABGR;
    case GX_RGB161616: return AV_PIX_FMT_RGB48;
    case GX_RGBA16161616: return AV_PIX_FMT_RGBA64;
    case GX_YUV420P: return AV_PIX_FMT_YUV420P;
    case GX_YUV422P: return AV_PIX_FMT_YUV422P;
    case GX_YUV444P: return AV_PIX_FMT_YUV444P;
    case GX_YUV9P: return AV_PIX_FMT_YUV410P;
    case GX_YUV422: return AV_PIX_FMT_YUYV422;
    default: return AV_PIX_FMT_NONE;
  }
}

void planes_of(Frame &f, uint8_t *data[4], int linesize[4]) {
  for (int k = 0; k < 4; k++) {
    data[k] = nullptr;
    linesize[k] = 0;
  }
  if (f.planar()) {
    data[0] = f.y();
    data[1] = f.u();
    data[2] = f.v();
    linesize[0] = f.rowspan();
    linesize[1] = linesize[2] = f.chroma_span();
  } else {
    data[0] = f.row(0);
    linesize[0] = f.stride();
  }
}

}  // namespace

bool sws_has_model(int model) { return format_of(model) != AV_PIX_FMT_NONE; }

bool sws_convert(Frame &out, Frame &in) {
  AVPixelFormat src = format_of(in.model()), dst = format_of(out.model());
  if (src == AV_PIX_FMT_NONE || dst == AV_PIX_FMT_NONE) return false;
  av_log_set_level(AV_LOG_ERROR);
  SwsContext *ctx = sws_alloc_context();
  if (!ctx) return false;
  av_opt_set_int(ctx, "srcw", in.w(), 0);
  av_opt_set_int(ctx, "srch", in.h(), 0);
  av_opt_set_int(ctx, "src_format", src, 0);
  av_opt_set_int(ctx, "dstw", out.w(), 0);
  av_opt_set_int(ctx, "dsth", out.h(), 0);
  av_opt_set_int(ctx, "dst_format", dst, 0);
  av_opt_set_int(ctx, "sws_flags", SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND, 0);
  av_opt_set(ctx, "dither", "none", 0);
  av_opt_set_int(ctx, "src_range", 1, 0);
  av_opt_set_int(ctx, "dst_range", 1, 0);
  if (sws_init_context(ctx, nullptr, nullptr) < 0) {
    sws_freeContext(ctx);
    return false;
  }
  const int *bt601 = sws_getCoefficients(SWS_CS_ITU601);
  sws_setColorspaceDetails(ctx, bt601, 1, bt601, 1, 0, 1 << 16, 1 << 16);
  uint8_t *sdata[4], *ddata[4];
  int slines[4], dlines[4];
  planes_of(in, sdata, slines);
  planes_of(out, ddata, dlines);
  int rows = sws_scale(ctx, sdata, slines, 0, in.h(), ddata, dlines);
  sws_freeContext(ctx);
  return rows == out.h();
}

}  // namespace cmtest
