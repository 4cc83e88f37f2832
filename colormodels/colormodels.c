/* The colour-model table and the property functions that read it. */
#include "colormodels/colormodels.h"

#include <stdint.h>
#include <string.h>
#include <strings.h>

typedef struct {
  const char *text; /* display text, or null */
  int pixelsize;
  int planar;
  int yuv;
  int alpha;
  int components;
  int max;
} model_props;

/* Value for value the properties the rest of the system relies on; they are
 * not derived from the layouts (YUV9P is neither planar nor YUV here,
 * ARGB8888 has no alpha, and so on). */
static const model_props models[GX_MODEL_COUNT] = {
    [GX_TRANSPARENCY] = {0, 1, 0, 0, 0, 1, 0},
    [GX_COMPRESSED] = {0, 1, 0, 0, 0, 1, 0},
    [GX_RGB8] = {0, 1, 0, 0, 0, 1, 0},
    [GX_RGB565] = {0, 2, 0, 0, 0, 1, 0},
    [GX_BGR565] = {0, 2, 0, 0, 0, 1, 0},
    [GX_BGR888] = {0, 3, 0, 0, 0, 1, 0},
    [GX_BGR8888] = {0, 4, 0, 0, 0, 1, 0},
    [GX_YUV420P] = {0, 1, 1, 1, 0, 1, 0},
    [8] = {0, 0, 0, 0, 0, 1, 0},
    [GX_RGB888] = {"RGB-8 Bit", 3, 0, 0, 0, 3, 255},
    [GX_RGBA8888] = {"RGBA-8 Bit", 4, 0, 0, 1, 4, 255},
    [GX_RGB161616] = {"RGB-16 Bit", 6, 0, 0, 0, 3, 65535},
    [GX_RGBA16161616] = {"RGBA-16 Bit", 8, 0, 0, 1, 4, 65535},
    [GX_YUV888] = {"YUV-8 Bit", 3, 0, 1, 0, 3, 255},
    [GX_YUVA8888] = {"YUVA-8 Bit", 4, 0, 1, 1, 4, 255},
    [GX_YUV161616] = {"YUV-16 Bit", 6, 0, 1, 0, 3, 65535},
    [GX_YUVA16161616] = {"YUVA-16 Bit", 8, 0, 1, 1, 4, 65535},
    [GX_YUV422P] = {0, 1, 1, 1, 0, 1, 0},
    [GX_YUV411P] = {0, 1, 1, 1, 0, 1, 0},
    [GX_YUV422] = {0, 2, 0, 1, 0, 1, 0},
    [GX_ARGB8888] = {0, 4, 0, 0, 0, 1, 0},
    [GX_ABGR8888] = {0, 4, 0, 0, 0, 1, 0},
    [GX_A8] = {0, 1, 0, 0, 1, 1, 255},
    [GX_A16] = {0, 2, 0, 0, 1, 1, 65535},
    [GX_YUV101010] = {0, 4, 0, 0, 0, 3, 0},
    [GX_VYU888] = {0, 3, 0, 0, 0, 1, 0},
    [GX_UYVA8888] = {0, 4, 0, 0, 0, 1, 0},
    [GX_YUV444P] = {0, 1, 1, 1, 0, 1, 0},
    [GX_YUV9P] = {0, 1, 0, 0, 0, 1, 0},
    [GX_RGB_FLOAT] = {"RGB-FLOAT", 12, 0, 0, 0, 3, 1},
    [GX_RGBA_FLOAT] = {"RGBA-FLOAT", 16, 0, 0, 1, 4, 1},
    [GX_A_FLOAT] = {0, 4, 0, 0, 1, 1, 1},
};

/* Numbers outside the table name no model and read like 8. */
static const model_props *props(int model) {
  if (model < 0 || model >= GX_MODEL_COUNT) model = 8;
  return &models[model];
}

int cmodel_calculate_pixelsize(int model) { return props(model)->pixelsize; }
int cmodel_is_planar(int model) { return props(model)->planar; }
int cmodel_is_yuv(int model) { return props(model)->yuv; }
int cmodel_has_alpha(int model) { return props(model)->alpha; }
int cmodel_components(int model) { return props(model)->components; }
int cmodel_calculate_max(int model) { return props(model)->max; }

int cmodel_gx_to_x(int model) {
  switch (model) {
    case GX_YUV420P: return 0x32315659; /* YV12 */
    case GX_YUV422: return 0x32595559;  /* YUY2 */
    default: return -1;
  }
}

int cmodel_calculate_datasize(int w, int h, int bytes_per_line, int model) {
  if (w < 0 || h < 0) return -1;
  /* Every operand below is at most 2^31 * 16, so products stay inside 64
   * bits once the factor has been checked against the int range. */
  const int64_t limit = INT32_MAX - 4;
  int64_t area = (int64_t)w * h;
  int64_t size;
  switch (model) {
    case GX_YUV420P:
    case GX_YUV411P: size = area + area / 2; break;
    case GX_YUV422P: size = 2 * area; break;
    case GX_YUV444P: size = area > limit ? limit + 1 : 3 * area; break;
    default: {
      int64_t line =
          bytes_per_line < 0 ? (int64_t)w * cmodel_calculate_pixelsize(model) : bytes_per_line;
      size = line != 0 && h > limit / line ? limit + 1 : line * h;
      break;
    }
  }
  return size > limit ? -1 : (int)(size + 4);
}

int cmodel_from_text(const char *text) {
  if (!text) return GX_RGB888;
  for (int model = 0; model < GX_MODEL_COUNT; model++)
    if (models[model].text && !strcasecmp(models[model].text, text)) return model;
  return GX_RGB888;
}

void cmodel_to_text(char *buffer, int model) {
  const char *text = props(model)->text;
  strcpy(buffer, text ? text : "RGB-8 Bit");
}
