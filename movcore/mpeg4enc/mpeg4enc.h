/* Records and functions shared by the parts of the built-in MPEG-4
 * encoder: planes and VOPs, the bounded bit writer, the code writers,
 * transforms, motion estimation, vector coding and rate control. Every
 * piece of mutable state belongs to one encoder instance, so instances
 * may run at once in different threads. */
#ifndef MOVCORE_MPEG4ENC_MPEG4ENC_H
#define MOVCORE_MPEG4ENC_MPEG4ENC_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Set non-zero, every fast path (byte planes, wide registers, the
 * single-precision transform) gives way to its plain form, so that tests
 * can hold the two against each other. Process-wide. */
void mpeg4enc_set_plain(int plain);
int mpeg4enc_plain(void);

/* Whether the paths in 256-bit registers may run: the processor has
 * them and the plain paths are not asked for. */
int mpeg4enc_avx2(void);

/* Set non-zero (or with the plain paths), the encoder searches a whole
 * picture before it codes it, instead of coding each macroblock as soon as
 * it is searched: tests hold the two flows against each other.
 * Process-wide. */
void mpeg4enc_set_two_pass(int two_pass);
int mpeg4enc_two_pass(void);

/* ----- planes and VOPs ----- */

#define IMAGE_SHORT 0
#define IMAGE_FLOAT 1
#define IMAGE_UCHAR 2

typedef struct {
  int version;
  unsigned int width;
  unsigned int height;
  char upper_odd;
  char grid;
  void *samples;
  void **holder; /* holds the sample pointer; GetImageData reads it */
  int type;
  size_t mapped; /* the length of the samples' own mapping, 0 from malloc */
} Image;

typedef struct {
  int prediction_type; /* 0 I-VOP, 1 P-VOP */
  int mod_time_base;
  float time_inc;
  int rounding_type;
  int width;
  int height;
  int hor_spat_ref;
  int ver_spat_ref;
  int intra_dc_vlc_thr;
  int quantizer;
  int intra_quantizer;
  int time_increment_resolution;
  int intra_acdc_pred_disable;
  int sr_for;
  int fcode_for;
  int quant_precision;
  int bits_per_pixel;
  Image *y_chan;
  Image *u_chan;
  Image *v_chan;
} Vop;

typedef struct {
  float frame_rate;
  int M;
  int start_frame;
  int end_frame;
  int bit_rate;
  int frame_skip;
  int quantizer;
  int intra_quantizer;
  int intra_period;
  int modulo_time_base[2]; /* previous, current */
} VolConfig;

void *emalloc(size_t size);
void *ecalloc(size_t count, size_t size);
void *erealloc(void *p, size_t size);

/* Zeroed memory of BYTES that the hot loops read all over, such as the
 * byte planes of the reference the search reads from: mapped by itself,
 * from a boundary of the large pages, and put in them where the system
 * gives them, so that its address translations are few and its pages come
 * at one fault each. *MAPPED is set to the mapping's length, 0 for heap
 * memory (without a mapping). FreeLargePages takes back memory of a
 * mapping of MAPPED bytes, or from the heap for 0. */
void *AllocLargePages(size_t bytes, size_t *mapped);
void FreeLargePages(void *p, size_t mapped);
Image *AllocImage(unsigned int width, unsigned int height, int type);
int FreeImage(Image *image);
Vop *AllocVop(unsigned int width, unsigned int height);
void FreeVop(Vop *vop);
Vop *SallocVop(void);
void SfreeVop(Vop *vop);

unsigned int GetImageSize(Image *image);
unsigned int GetImageSizeX(Image *image);
unsigned int GetImageSizeY(Image *image);
int GetImageVersion(Image *image);
int GetImageType(Image *image);
void *GetImageData(Image *image);

#define VOP_ACCESSORS(Name, type)    \
  type GetVop##Name(const Vop *vop); \
  void PutVop##Name(type value, Vop *vop);
VOP_ACCESSORS(PredictionType, int)
VOP_ACCESSORS(ModTimeBase, int)
VOP_ACCESSORS(RoundingType, int)
VOP_ACCESSORS(Width, int)
VOP_ACCESSORS(Height, int)
VOP_ACCESSORS(HorSpatRef, int)
VOP_ACCESSORS(VerSpatRef, int)
VOP_ACCESSORS(IntraDCVlcThr, int)
VOP_ACCESSORS(Quantizer, int)
VOP_ACCESSORS(IntraQuantizer, int)
VOP_ACCESSORS(TimeIncrementResolution, int)
VOP_ACCESSORS(IntraACDCPredDisable, int)
VOP_ACCESSORS(SearchRangeFor, int)
VOP_ACCESSORS(FCodeFor, int)
VOP_ACCESSORS(QuantPrecision, int)
VOP_ACCESSORS(BitsPerPixel, int)
VOP_ACCESSORS(TimeInc, int)
#undef VOP_ACCESSORS
Image *GetVopY(const Vop *vop);
Image *GetVopU(const Vop *vop);
Image *GetVopV(const Vop *vop);
void PutVopY(Image *image, Vop *vop);
void PutVopU(Image *image, Vop *vop);
void PutVopV(Image *image, Vop *vop);
int GetVopNot8Bit(const Vop *vop);
int GetVopMidGrey(const Vop *vop);
int GetVopBrightWhite(const Vop *vop);
void CopyVopNonImageField(const Vop *from, Vop *to);

int GetVolConfigModTimeBase(const VolConfig *config, int i);
void PutVolConfigModTimeBase(int value, VolConfig *config);

void CopyImage(Image *from, Image *to);
void CopyImageI(Image *from, Image *to);
void CopyImageF(Image *from, Image *to);
void SubImage(Image *a, Image *b, Image *result);
void SubImageI(Image *a, Image *b, Image *result);
void SubImageF(Image *a, Image *b, Image *result);
void SetConstantImage(Image *image, float value);
void SetConstantImageI(Image *image, int16_t value);
void SetConstantImageF(Image *image, float value);
void ImageRepetitivePadding(Image *image, int pad);
void BytePlaneRepetitivePadding(uint8_t *plane, int width, int height, int pad);
void InterpolateImage(Image *in, Image *out, int rounding_type);
long double compute_MAD(Vop *vop);

void init_vop(Vop *vop);
void init_vol_config(VolConfig *config);
int get_fcode(int search_range);
int YUV2YUV(int width, int height, const unsigned char *source, int16_t *y,
            int16_t *u, int16_t *v);

/* ----- the bit writer ----- */

/* Appends to a caller's buffer of CAPACITY bytes. Bits that would not fit
 * are dropped and OVERFLOW is set: nothing is ever stored past the end. */
typedef struct {
  unsigned char *out;
  long capacity;
  long bytes;
  unsigned int pending;
  int free_bits;
  int overflow;
} Bitstream;

void Bitstream_Init(Bitstream *bs, unsigned char *buffer, long capacity);
void Bitstream_PutBits(Bitstream *bs, int n, uint32_t value);

/* The writers' common end: WORD holds the pending bits and the new ones in
 * its low USED bits (at most 63); its whole bytes go out from the top and
 * the rest stays pending. */
static inline void bitstream_put_word(Bitstream *bs, uint64_t word, int used) {
  if (bs->capacity - bs->bytes >= 8) {
    uint64_t top = word << (64 - used);
    unsigned char out[8];
    int i;
    for (i = 0; i < 8; i++) out[i] = (unsigned char)(top >> (56 - 8 * i));
    memcpy(bs->out + bs->bytes, out, 8);
    bs->bytes += used >> 3;
    used &= 7;
  }
  while (used >= 8) {
    used -= 8;
    if (bs->bytes < bs->capacity)
      bs->out[bs->bytes++] = (unsigned char)(word >> used);
    else
      bs->overflow = 1;
  }
  bs->pending = (unsigned int)(word << (8 - used)) & 0xff;
  bs->free_bits = 8 - used;
}

/* Bitstream_PutBits inline, for the code writers' calls: the pending bits
 * and the new ones side by side in one word, whose whole bytes go out from
 * the top. With eight bytes of room left, the word goes out in one store
 * of eight, most significant byte first, and the count moves on by its
 * whole bytes: how many there are varies from code to code, which a loop
 * over them would have to guess. The bytes past the whole ones are
 * written again by the next call. */
static inline void Bitstream_PutBitsInline(Bitstream *bs, int n,
                                           uint32_t value) {
  int used = 8 - bs->free_bits;
  uint64_t word;
  if (n <= 0) return;
  word = (uint64_t)(bs->pending >> bs->free_bits) << n |
         (n < 32 ? value & ((1u << n) - 1) : value);
  used += n;
  /* At most 7 pending bits and 32 new ones: USED is below 40. */
  bitstream_put_word(bs, word, used);
}
/* Bitstream_PutBitsInline of up to 56 bits N, VALUE having no bits above
 * them: with the pending ones at most 63, one word still holds them. */
static inline void Bitstream_PutBits64Inline(Bitstream *bs, int n,
                                             uint64_t value) {
  int used = 8 - bs->free_bits + n;
  uint64_t word = (uint64_t)(bs->pending >> bs->free_bits) << n | value;
  bitstream_put_word(bs, word, used);
}
long Bitstream_Close(Bitstream *bs);
int Bitstream_NextStartCode(Bitstream *bs);
long Bitstream_GetLength(const Bitstream *bs);

/* The visual object header before the VO: video whose samples use the
 * full 0-255 range. 6 bytes. */
void PutVisualObjectHeader(Bitstream *bs);
void PutVoVolHeader(Bitstream *bs, int width, int height,
                    int time_increment_resolution, float frame_rate);
int BitstreamPutVopHeader(Bitstream *bs, Vop *vop, double time,
                          VolConfig *config);

/* ----- code writers ----- */

int PutCBPY(Bitstream *bs, int cbpy, int intra);
int PutMCBPC_Intra(Bitstream *bs, int cbpc, int type);
int PutMCBPC_Inter(Bitstream *bs, int cbpc, int type);
/* The header of a coded inter macroblock of a P-VOP in one write: the
 * not-coded flag's 0, PutMCBPC_Inter's code and PutCBPY's for an inter
 * macroblock; gives the bits written. */
int PutInterHeader(Bitstream *bs, int cbpc, int type, int cbpy);
/* What PutInterHeader writes, as one word in *WORD; gives its length, at
 * most 16 (0 for a TYPE out of range). */
int InterHeaderWord(int cbpc, int type, int cbpy, uint32_t *word);
int PutMV(Bitstream *bs, int index);
/* What PutMV writes for INDEX as one word: its length (0 for an index
 * outside 0 to 64, which writes nothing), the bits in *WORD. */
int MVCodeWord(int index, uint32_t *word);
int PutDCsize_lum(Bitstream *bs, int size);
int PutDCsize_chrom(Bitstream *bs, int size);
int PutCoeff_Intra(Bitstream *bs, int run, int level, int last);
int PutCoeff_Inter(Bitstream *bs, int run, int level, int last);
int PutLevelCoeff_Intra(Bitstream *bs, int run, int level, int last);
int PutLevelCoeff_Inter(Bitstream *bs, int run, int level, int last);
int PutRunCoeff_Intra(Bitstream *bs, int run, int level, int last);
int PutRunCoeff_Inter(Bitstream *bs, int run, int level, int last);
/* Run-level codes of LEVELS (scan order) from position FIRST on, with the
 * intra codes for modes 0 and 2 and the inter codes otherwise. */
int CodeCoeff(Bitstream *bs, int first, int mode, const int *levels);
/* CodeCoeff of the levels of a block in raster order, LEVELS, taken in
 * the order SCAN (scan position -> raster position); POSITION is its
 * inverse (raster position -> scan position). */
int CodeCoeffScan(Bitstream *bs, int first, int mode, const int *levels,
                  const unsigned char *scan, const unsigned char *position);
/* The zigzag scan (scan position -> raster position), the scan of every
 * inter block. */
extern const unsigned char mpeg4enc_zigzag[64];
/* The inter codes of the six blocks of LEVELS (64 each, raster order) in
 * the order SCAN, from each block B's mask of non-zero levels in scan
 * order MASKS[B] (CodeMBMasked's); a block with no bit set writes
 * nothing. */
int CodeInterBlocksMarked(Bitstream *bs, const int *levels,
                          const unsigned char *scan, const uint64_t masks[6]);

/* ----- transforms and quantisation ----- */

void init_fdct_enc(void);
void init_idct_enc(void);
void fdct_enc(int16_t *block);
void idct_enc(int16_t *block);
/* idct_enc of a block whose coefficients are all 0 but its DC. */
void idct_enc_dc(int16_t *block);
int cal_dc_scaler(int quantizer, int type);
void BlockQuantH263(const int *coeff, int quantizer, int mode, int type,
                    int *levels);
int BlockQuantH263Fast(const int16_t *coeff, int quantizer, int mode, int type,
                       int *levels);
void BlockDequantH263(int *levels, int quantizer, int mode, int type,
                      int *coeff, int bits_per_pixel);
void CodeMB(Vop *source, Vop *reference, const Vop *prediction, int x, int y,
            int width, int quantizer, int mode, int *levels);
/* The decoded picture as bytes, 8-bit samples only, for the hot paths of
 * the next picture: the padded luminance (rows of width + 32) followed by
 * the padded U and V planes (rows of width / 2 + 16), laid out as the
 * reference's planes. BytePlanesSize gives its size, BytePlanesU and
 * BytePlanesV where its chrominance starts. */
static inline size_t BytePlanesU(int width, int height) {
  return (size_t)(width + 32) * (size_t)(height + 32);
}
static inline size_t BytePlanesV(int width, int height) {
  return BytePlanesU(width, height) +
         (size_t)(width / 2 + 16) * (size_t)(height / 2 + 16);
}
static inline size_t BytePlanesSize(int width, int height) {
  return BytePlanesV(width, height) +
         (size_t)(width / 2 + 16) * (size_t)(height / 2 + 16);
}
/* Widens such bytes into the planes of VOP, which has their sizes. */
void BytePlanesToVop(const uint8_t *bytes, Vop *vop);
/* CodeMB that reads the source picture from SOURCE8 when given, the same
 * samples as bytes (the planes one after the other, rows of the planes'
 * widths), and also writes the decoded macroblock, 8-bit samples only, as
 * bytes into LUMA8 (NULL for none), laid out as BytePlanesSize says. With
 * LUMA8, REFERENCE may be NULL: the bytes are then all that is written.
 * Returns, for the inter modes, the coded block pattern of the levels
 * (FindCBP's). */
int CodeMBInto(Vop *source, const uint8_t *source8, Vop *reference,
               uint8_t *luma8, const Vop *prediction, int x, int y, int width,
               int quantizer, int mode, int *levels);
/* CodeMBInto with the macroblock's prediction in PREDICTION, laid out as
 * MotionSearchPredictionBuffer's, instead of in a picture. */
int CodeMBPredicted(Vop *source, const uint8_t *source8, Vop *reference,
                    uint8_t *luma8, const int16_t *prediction, int x, int y,
                    int width, int quantizer, int mode, int *levels);
/* CodeMBPredicted that also gives, for an inter MODE, each block B's mask
 * of non-zero levels in zigzag order in MASKS[B]: bit I set for a
 * non-zero level at zigzag position I. */
int CodeMBMasked(Vop *source, const uint8_t *source8, Vop *reference,
                 uint8_t *luma8, const int16_t *prediction, int x, int y,
                 int width, int quantizer, int mode, int *levels,
                 uint64_t masks[6]);

/* ----- motion ----- */

/* 2 V rounded half away from zero, as lroundf gives it. Vectors are kept
 * in pixels as multiples of one half, whose doubles convert exactly, so
 * the library call is left for other values. */
static inline int HalfPels(float v) {
  float twice = 2 * v;
  int t = (int)twice;
  return (float)t == twice ? t : (int)lroundf(twice);
}

#define MB_MODE_INTRA 0
#define MB_MODE_INTER 1
#define MB_MODE_INTRA_Q 2 /* intra, with a change of quantiser */
#define MB_MODE_INTER4V 4
#define MB_MODE_SKIPPED 6
/* Whether a macroblock of MODE codes its blocks as intra blocks. */
static inline int MBModeIntra(int mode) {
  return mode == MB_MODE_INTRA || mode == MB_MODE_INTRA_Q;
}
#define MV_MAX_ERROR 0x2000000

void MotionEstimationCompensation(Vop *current, Vop *reference, int enable_8x8,
                                  int fcode, Vop *prediction, float *mean_error,
                                  Image **mv_x, Image **mv_y, Image **modes);
/* The same search one macroblock at a time, so that a caller may code
 * each macroblock while its samples are at hand: Begin (NULL without
 * memory, images then freed by the caller; LUMA8, when given, is the
 * current luminance as bytes, rows of the picture's width, which spares
 * the search making its own copy; REFERENCE8 likewise the reference's
 * planes as bytes, BytePlanesSize's layout, whose chrominance then feeds
 * the prediction), Macroblock for every
 * macroblock in raster order, End (the mean error; frees the state). */
typedef struct MotionSearch MotionSearch;
MotionSearch *MotionSearchBegin(Vop *current, const uint8_t *luma8,
                                Vop *reference, const uint8_t *reference8,
                                int enable_8x8, Vop *prediction, Image **mv_x,
                                Image **mv_y, Image **modes);
void MotionSearchMacroblock(MotionSearch *search, int column, int row);
/* From this call on, each macroblock's prediction goes to the buffer
 * returned (MB_PREDICTION_SIZE samples: the luminance in rows of 16, then
 * U and V in rows of 8), where it stays until the next macroblock is
 * searched, instead of into the prediction picture, which is left as it
 * was. The buffer belongs to the search. */
#define MB_PREDICTION_SIZE 384
int16_t *MotionSearchPredictionBuffer(MotionSearch *search);
/* The same with the caller's BUFFER (MB_PREDICTION_SIZE samples) for the
 * macroblocks searched from this call on, until the next such call. */
void MotionSearchPredictInto(MotionSearch *search, int16_t *buffer);
float MotionSearchEnd(MotionSearch *search);
int find_pmvs(const Image *mv_x, const Image *mv_y, const Image *modes,
              int column, int row, int block, int *pred_x, int *pred_y);
void ScaleMVD(int fcode, int diff, int *residual, int *code);
int WriteMVcomponent(Bitstream *bs, int fcode, int diff);
int Bits_CountMB_Motion(Bitstream *bs, const Image *mv_x, const Image *mv_y,
                        const Image *modes, int column, int row, int fcode);
/* HalfPels of the COUNT vector components V into OUT. */
void HalfPelVectors(const float *v, int count, int *out);
/* Bits_CountMB_Motion of vectors given as half-pels: HX and HY are
 * HalfPelVectors of the whole vector images, as far as the macroblock's
 * predictors read them (its own two rows and the lower one of the
 * macroblocks above). */
int Bits_CountMB_MotionHalfPels(Bitstream *bs, const int *hx, const int *hy,
                                const Image *modes, int column, int row,
                                int fcode);
/* What Bits_CountMB_MotionHalfPels writes for the one vector of an inter
 * macroblock with fcode 1, as one word: its length (at most 26) in the
 * low 8 bits and the code above them, in one register; 0 for a difference
 * from the predictor that needs the general writer. COLS is the
 * macroblocks in a row. */
uint64_t OneVectorWordFcode1(const int *hx, const int *hy, int cols, int column,
                             int row);
int ModeMB(const Image *modes, int column, int row);

/* ----- VOP coding ----- */

typedef struct {
  double quantizer;
  double target;
  double average;
  double reaction_average;
  double average_weight;
  double reaction_weight;
  double reaction_ratio;
  int min_quantizer;
  int max_quantizer;
} RateControl;

int RateCtlInit(RateControl *rc, double quantizer, double target, int rc_period,
                int rc_reaction_period, int rc_reaction_ratio);
int RateCtlGetQ(const RateControl *rc);
void RateCtlUpdate(RateControl *rc, int bits);

int VopCode(Bitstream *bs, RateControl *rc, Vop *current, Vop *reference,
            Vop *prediction, Vop *residual, int enable_8x8, double time,
            VolConfig *config, int quantizer);
/* VopCode in one pass, searching REFERENCE and writing the decoded picture
 * into RECONSTRUCTION, which must not be REFERENCE; LUMA8 (or NULL) the
 * current picture as bytes, its planes one after the other, which the
 * search and the texture coding read; REFERENCE8 (or NULL) as for
 * MotionSearchBegin; RECONSTRUCTION8 (or NULL) receives
 * the decoded picture as bytes (BytePlanesSize), padded as the
 * reconstruction is, instead of RECONSTRUCTION's planes, which are then
 * left as they were. */
int VopCodeOnePass(Bitstream *bs, RateControl *rc, Vop *current,
                   const uint8_t *luma8, Vop *reference,
                   const uint8_t *reference8, Vop *reconstruction,
                   uint8_t *reconstruction8, Vop *prediction, Vop *residual,
                   int enable_8x8, double time, VolConfig *config,
                   int quantizer);
int FindCBP(const int *levels, int mode);
int IntraDC_dpcm(Bitstream *bs, int diff, int luminance);

#ifdef __cplusplus
}
#endif

#endif
