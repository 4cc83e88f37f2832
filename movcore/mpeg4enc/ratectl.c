/* Rate control: one fractional quantizer per encoder instance, nudged
 * after every frame from a long-term and a short-term average of the frame
 * sizes. */
#include "movcore/mpeg4enc/mpeg4enc.h"

/* Both averages start on target, as if past frames had met the budget. min_quantizer and
   max_quantizer are not set here, yet RateCtlUpdate clamps to them. */
int RateCtlInit(RateControl *rc, double quantizer, double target, int rc_period,
                int rc_reaction_period, int rc_reaction_ratio) {
  rc->quantizer = quantizer;
  rc->target = target;
  rc->average = target;
  rc->reaction_average = target;
  rc->average_weight = 1.0 / rc_period;
  rc->reaction_weight = 1.0 / rc_reaction_period;
  rc->reaction_ratio = rc_reaction_ratio;
  return rc_period;
}

/* The fraction stays in rc, so small nudges add up over frames until the rounded value moves. */
int RateCtlGetQ(const RateControl *rc) { return (int)(rc->quantizer + 0.5); }

void RateCtlUpdate(RateControl *rc, int bits) {
  double target = rc->target, rw = rc->reaction_weight;
  rc->average =
      (1 - rc->average_weight) * rc->average + rc->average_weight * bits;
  /* Spending above the long-term target lowers the current one. */
  if (rc->average > rc->target) {
    target = rc->target - (rc->average - rc->target);
    /* With rc->target 1000, an average of 1100 gives 900; from 1250 upwards this floor holds 750. */
    if (target < 0.75 * rc->target) target = 0.75 * rc->target;
  }
  rc->reaction_average = (1 - rw) * rc->reaction_average + rw * bits;
  if (target > rc->reaction_average)
    rc->quantizer *= 1 - rw * ((target - rc->reaction_average) / target) / 0.2;
  if (rc->quantizer < rc->min_quantizer) rc->quantizer = rc->min_quantizer;
  if (rc->reaction_average > target) {
    int median =
        rc->min_quantizer + (rc->max_quantizer - rc->min_quantizer) / 2;
    /* Above the median a rise is the fixed step rw / reaction_ratio; otherwise it grows with the
       overshoot, reaching the full rw at 20 per cent. */
    if (rc->quantizer > median)
      rc->quantizer *= 1 + rw / rc->reaction_ratio;
    else if (rc->reaction_average > 1.2 * target)
      rc->quantizer *= 1 + rw;
    else
      rc->quantizer *=
          1 + rw * ((rc->reaction_average - target) / target) / 0.2;
  }
  if (rc->quantizer > rc->max_quantizer) rc->quantizer = rc->max_quantizer;
}
