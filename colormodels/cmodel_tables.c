/* The RGB/YUV lookup tables and the one shared record behind yuv_table. */
#include "colormodels/colormodels.h"

#include <math.h>
#include <stdint.h>

/* Builds the fixed-point and float tables that turn RGB into YUV and back, for 8-bit and 16-bit
   samples. cmodel_init_yuv fills a record its caller allocated, taking the fractional weights
   through exact_product, then aims the signed-index pointers at the middle of the inverse tables.
   yuv_table stays null until create_tables stores a filled record in it, and cmodel_transfer
   returns early while it is null. */
cmodel_tables *yuv_table = 0;

/* index * coef, formed exactly and truncated toward zero. A plain double
 * product rounds some entries up to the next integer (125 * 19595.264 lands
 * just below a whole number), so the coefficient is split into its 53-bit
 * mantissa and exponent and multiplied in 128-bit integers. */
static int32_t exact_product(int index, double coef) {
  if (index == 0 || coef == 0) return 0;
  int exp;
  double frac = frexp(coef, &exp);
  int64_t mant = (int64_t)ldexp(frac, 53);
  exp -= 53;
  /* An index of 65535 times a 53-bit mantissa needs about 69 bits, more than int64_t holds. */
  __int128 p = (__int128)index * mant;
  int negative = p < 0;
  /* The shift works on the magnitude because shifting a negative value right would round down: 1 *
     -11058.54464 must give -11058, not -11059. */
  if (negative) p = -p;
  p = exp >= 0 ? p << exp : p >> -exp;
  return negative ? -(int32_t)p : (int32_t)p;
}

void cmodel_init_yuv(cmodel_tables *t) {
  for (int i = 0; i < 256; i++) {
    t->r_to_y[i] = exact_product(i, 19595.264);
    t->g_to_y[i] = exact_product(i, 38469.632);
    t->b_to_y[i] = exact_product(i, 7471.104);
    t->r_to_u[i] = exact_product(i, -11058.54464);
    t->g_to_u[i] = exact_product(i, -21709.45536);
    /* The 0x800000 bias (128 << 16) sits in the blue table alone, so a sum of the three entries
       carries it once. The three U weights cancel, which leaves grey at about 128. */
    t->b_to_u[i] = i * 32768 + 0x800000;
    t->r_to_v[i] = i * 32768;
    t->g_to_v[i] = exact_product(i, -27439.26784);
    t->b_to_v[i] = exact_product(i, -5328.73216) + 0x800000;
  }
  /* Inverse tables run over a signed chroma index centred on entry 128. */
  for (int k = 0; k < 256; k++) {
    int index = k - 128;
    t->vtor_tab[k] = exact_product(index, 91881.472);
    t->vtog_tab[k] = exact_product(index, -46801.87904);
    t->utog_tab[k] = exact_product(index, -22553.55904);
    t->utob_tab[k] = exact_product(index, 116129.792);
    t->vtor_float_tab[k] = (float)((double)index * 1.402 / 255.0);
    t->vtog_float_tab[k] = (float)((double)index * -0.71414 / 255.0);
    t->utog_float_tab[k] = (float)((double)index * -0.34414 / 255.0);
    t->utob_float_tab[k] = (float)((double)index * 1.772 / 255.0);
  }
  /* These point into the record itself and accept -128 to 127; a bytewise copy of the record would
     still point into the source. */
  t->v_to_r = t->vtor_tab + 128;
  t->v_to_g = t->vtog_tab + 128;
  t->u_to_g = t->utog_tab + 128;
  t->u_to_b = t->utob_tab + 128;
  t->v_to_r_float = t->vtor_float_tab + 128;
  t->v_to_g_float = t->vtog_float_tab + 128;
  t->u_to_g_float = t->utog_float_tab + 128;
  t->u_to_b_float = t->utob_float_tab + 128;

  for (int i = 0; i < 65536; i++) {
    /* The 8-bit weights divided by 256, so 16-bit input gives sums on the same 24-bit scale. */
    t->r_to_y16[i] = exact_product(i, 76.544);
    t->g_to_y16[i] = exact_product(i, 150.272);
    t->b_to_y16[i] = exact_product(i, 29.184);
    t->r_to_u16[i] = exact_product(i, -43.19744);
    t->g_to_u16[i] = exact_product(i, -84.80256);
    t->b_to_u16[i] = i * 128 + 0x800000;
    t->r_to_v16[i] = i * 128;
    t->g_to_v16[i] = exact_product(i, -107.18464);
    t->b_to_v16[i] = exact_product(i, -20.81536) + 0x800000;
  }
  for (int k = 0; k < 65536; k++) {
    int index = k - 32768;
    t->vtor_tab16[k] = exact_product(index, 358.912);
    t->vtog_tab16[k] = exact_product(index, -182.81984);
    t->utog_tab16[k] = exact_product(index, -88.09984);
    t->utob_tab16[k] = exact_product(index, 453.632);
    t->vtor_float_tab16[k] = (float)((double)index * 1.402 / 65535.0);
    t->vtog_float_tab16[k] = (float)((double)index * -0.71414 / 65535.0);
    t->utog_float_tab16[k] = (float)((double)index * -0.34414 / 65535.0);
    t->utob_float_tab16[k] = (float)((double)index * 1.772 / 65535.0);
  }
  t->v_to_r16 = t->vtor_tab16 + 32768;
  t->v_to_g16 = t->vtog_tab16 + 32768;
  t->u_to_g16 = t->utog_tab16 + 32768;
  t->u_to_b16 = t->utob_tab16 + 32768;
  t->v_to_r16_float = t->vtor_float_tab16 + 32768;
  t->v_to_g16_float = t->vtog_float_tab16 + 32768;
  t->u_to_g16_float = t->utog_float_tab16 + 32768;
  t->u_to_b16_float = t->utob_float_tab16 + 32768;
}

/* The record is kept: tables_once lets create_tables run a single time, so a freed table would not
   be rebuilt. */
void cmodel_delete_yuv(cmodel_tables *tables) { (void)tables; }
