/*
 * Runs conversions through libswscale, giving tests a second result to set beside that of
 * cmodel_transfer. Frames take their pixel format from the model number, while SwsPicture objects
 * carry a libav format name and need sws_picture_alloc before use. Both routes gather plane
 * pointers and line sizes and end in run_sws, which builds and frees its own context on each call.
 * The component readers then look into a picture through libav's format descriptors, whatever its
 * memory layout.
 */
#include "tests/colormodels/swscale_reference.h"

#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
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
    // The fourth byte is matched as padding, so it takes no part as alpha.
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

// The pointers borrow the frame's buffer, and unused slots stay null with a zero line size.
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
    // The stride includes the guard bytes, so swscale steps over them: a 5-pixel GX_RGB888 row has
    // 15 bytes and a stride of 47.
    data[0] = f.row(0);
    linesize[0] = f.stride();
  }
}

}  // namespace

bool sws_has_model(int model) { return format_of(model) != AV_PIX_FMT_NONE; }

// One point-sampled, full-range ITU-601 conversion between two sets of planes.
static bool run_sws(AVPixelFormat src, int in_w, int in_h, uint8_t *const sdata[4],
                    const int slines[4], AVPixelFormat dst, int out_w, int out_h,
                    uint8_t *const ddata[4], const int dlines[4]) {
  av_log_set_level(AV_LOG_ERROR);
  SwsContext *ctx = sws_alloc_context();
  if (!ctx) return false;
  av_opt_set_int(ctx, "srcw", in_w, 0);
  av_opt_set_int(ctx, "srch", in_h, 0);
  av_opt_set_int(ctx, "src_format", src, 0);
  av_opt_set_int(ctx, "dstw", out_w, 0);
  av_opt_set_int(ctx, "dsth", out_h, 0);
  av_opt_set_int(ctx, "dst_format", dst, 0);
  // Point sampling avoids blending neighbours; the other two flags ask for exact arithmetic over
  // speed, so results can be compared by value.
  av_opt_set_int(ctx, "sws_flags", SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND, 0);
  av_opt_set(ctx, "dither", "none", 0);
  av_opt_set_int(ctx, "src_range", 1, 0);
  av_opt_set_int(ctx, "dst_range", 1, 0);
  if (sws_init_context(ctx, nullptr, nullptr) < 0) {
    sws_freeContext(ctx);
    return false;
  }
  const int *bt601 = sws_getCoefficients(SWS_CS_ITU601);
  // Both sides use the same matrix and full range; brightness 0 with contrast and saturation at
  // 1.0 in 16.16 fixed point leaves the picture unadjusted.
  sws_setColorspaceDetails(ctx, bt601, 1, bt601, 1, 0, 1 << 16, 1 << 16);
  int rows = sws_scale(ctx, sdata, slines, 0, in_h, ddata, dlines);
  sws_freeContext(ctx);
  // A conversion that yields fewer rows than the output height counts as failed.
  return rows == out_h;
}

bool sws_convert(Frame &out, Frame &in) {
  AVPixelFormat src = format_of(in.model()), dst = format_of(out.model());
  if (src == AV_PIX_FMT_NONE || dst == AV_PIX_FMT_NONE) return false;
  uint8_t *sdata[4], *ddata[4];
  int slines[4], dlines[4];
  planes_of(in, sdata, slines);
  planes_of(out, ddata, dlines);
  return run_sws(src, in.w(), in.h(), sdata, slines, dst, out.w(), out.h(), ddata, dlines);
}

// Gives each plane zeroed storage with unpadded lines. Planes the format lacks get size 0 and stay
// empty, which sws_convert_picture later passes as null.
bool sws_picture_alloc(SwsPicture &p, const std::string &format, int w, int h) {
  AVPixelFormat fmt = av_get_pix_fmt(format.c_str());
  if (fmt == AV_PIX_FMT_NONE) return false;
  p.format = format;
  p.w = w;
  p.h = h;
  if (av_image_fill_linesizes(p.linesize, fmt, w) < 0) return false;
  ptrdiff_t lines[4];
  size_t sizes[4];
  for (int k = 0; k < 4; k++) lines[k] = p.linesize[k];
  if (av_image_fill_plane_sizes(sizes, fmt, h, lines) < 0) return false;
  for (int k = 0; k < 4; k++) p.planes[k].assign(sizes[k], 0);
  return true;
}

bool sws_convert_picture(SwsPicture &out, SwsPicture &in) {
  AVPixelFormat src = av_get_pix_fmt(in.format.c_str());
  AVPixelFormat dst = av_get_pix_fmt(out.format.c_str());
  if (src == AV_PIX_FMT_NONE || dst == AV_PIX_FMT_NONE) return false;
  uint8_t *sdata[4], *ddata[4];
  for (int k = 0; k < 4; k++) {
    sdata[k] = in.planes[k].empty() ? nullptr : in.planes[k].data();
    ddata[k] = out.planes[k].empty() ? nullptr : out.planes[k].data();
  }
  return run_sws(src, in.w, in.h, sdata, in.linesize, dst, out.w, out.h, ddata, out.linesize);
}

// Fills out in the descriptor's component order, not memory order, on a scale where 8-bit values
// stay as they are. Returns the component count, or 0 for an unknown format; entries past the
// count are untouched.
int sws_read_components(const SwsPicture &p, int x, int y, double out[4]) {
  AVPixelFormat fmt = av_get_pix_fmt(p.format.c_str());
  const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(fmt);
  if (!desc) return 0;
  const uint8_t *data[4];
  for (int k = 0; k < 4; k++) data[k] = p.planes[k].empty() ? nullptr : p.planes[k].data();
  bool rgb = desc->flags & AV_PIX_FMT_FLAG_RGB;
  for (int k = 0; k < desc->nb_components; k++) {
    const AVComponentDescriptor &c = desc->comp[k];
    int cx = x, cy = y;
    // Only chroma is subsampled: in 4:2:0, pixel (5, 3) reads chroma sample (2, 1).
    if (!rgb && (k == 1 || k == 2)) cx >>= desc->log2_chroma_w, cy >>= desc->log2_chroma_h;
    if (desc->flags & AV_PIX_FMT_FLAG_FLOAT) {
      float f;
      memcpy(&f, data[c.plane] + cy * p.linesize[c.plane] + cx * c.step + c.offset, 4);
      // Float samples bring 1.0 to 255, in line with the integer formats.
      out[k] = f * 255.0;
      continue;
    }
    uint32_t v = 0;
    av_read_image_line2(&v, data, p.linesize, desc, cx, cy, k, 1, 0, 4);
    // Deeper samples are divided down but keep their fraction: 10-bit 1023 becomes 1023 / 4 =
    // 255.75.
    out[k] = c.depth > 8 ? v / double(1 << (c.depth - 8)) : v;
  }
  return desc->nb_components;
}

int sws_plane_of(const std::string &format, int component, int &element_size) {
  const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(av_get_pix_fmt(format.c_str()));
  if (!desc || component >= desc->nb_components) return -1;
  // The step is the byte distance between neighbouring samples of this component, so packed RGB24
  // gives 3, not 1.
  element_size = desc->comp[component].step;
  return desc->comp[component].plane;
}

}  // namespace cmtest
