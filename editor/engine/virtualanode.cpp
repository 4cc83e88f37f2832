#include <limits.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "base/units.h"
#include "editor/engine/arender.h"
#include "editor/engine/attachmentpoint.h"
#include "editor/engine/module.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/virtualaconsole.h"
#include "editor/engine/virtualnode.h"
#include "editor/model/automation.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/floatautos.h"
#include "editor/model/intautos.h"
#include "editor/model/panautos.h"
#include "editor/model/plugin.h"
#include "editor/model/track.h"

// VALUE (samples at FROM) at rate TO, truncated.
static int64_t convert_rate(int64_t value, int64_t to, int64_t from) {
  if (from <= 0 || to == from) return value;
  return (int64_t)((__int128)value * to / from);
}

// A fade level of -40 dB or less is silence.
static double fade_gain(double level) {
  return level <= -40 ? 0 : DB::fromdb((float)level);
}

// Samples a changing fade is evaluated in at once.
static const int64_t kFadeBlock = 256;

int VirtualANode::fast_mix = 1;

namespace {
bool overlap(const double *a, const double *b, int64_t len) {
  uintptr_t x = (uintptr_t)a, y = (uintptr_t)b,
            size = (uintptr_t)len * sizeof(double);
  return x < y + size && y < x + size;
}

// OUT[c][k] += (INPUT(k) * GAIN(k)) * PAN[c], GAIN being the fade's gain of
// sample k: the faded sample is rounded before the pan as when the fade is
// applied to the buffer first, and each output adds the same products in
// the same order as separate passes would. Outputs go in pairs so the
// input is read once per pair.
template <class Input, class Gain>
inline __attribute__((always_inline)) void add_faded(Input input, int64_t len,
                                                     Gain gain,
                                                     double *const *outs,
                                                     const double *pans,
                                                     int channels) {
  int c = 0;
  for (; c + 1 < channels; c += 2) {
    double *__restrict a = outs[c];
    double *__restrict b = outs[c + 1];
    double pan_a = pans[c], pan_b = pans[c + 1];
    for (int64_t k = 0; k < len; k++) {
      double faded = input(k) * gain(k);
      a[k] += faded * pan_a;
      b[k] += faded * pan_b;
    }
  }
  if (c < channels) {
    double *__restrict a = outs[c];
    double pan_a = pans[c];
    for (int64_t k = 0; k < len; k++) a[k] += input(k) * gain(k) * pan_a;
  }
}

// The samples: a track's buffer, or 16-bit samples in a file, one or
// STRIDE apart, made the doubles reading them gives.
struct Doubles {
  const double *__restrict samples;
  double operator()(int64_t k) const { return samples[k]; }
};
struct Shorts {
  const short *__restrict samples;
  double scale;
  double operator()(int64_t k) const { return (double)samples[k] * scale; }
};
struct StridedShorts {
  const short *__restrict samples;
  int64_t stride;
  double scale;
  double operator()(int64_t k) const {
    return (double)samples[k * stride] * scale;
  }
};
// The fades: one gain, or one per sample.
struct Constant {
  double gain;
  double operator()(int64_t) const { return gain; }
};
struct Ramp {
  const double *__restrict gains;
  double operator()(int64_t k) const { return gains[k]; }
};

// Every kind of mix is built also for processors with wider vectors and
// chosen at run time: the same operations in the same order, so the same
// samples. (Chosen here rather than by the loader, which would run the
// choice before sanitizers are ready.)
bool have_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

template <class Input, class Gain>
__attribute__((target("avx2"))) void add_mix_avx2(Input input, int64_t len,
                                                  Gain gain,
                                                  double *const *outs,
                                                  const double *pans,
                                                  int channels) {
  add_faded(input, len, gain, outs, pans, channels);
}

template <class Input, class Gain>
void add_mix(Input input, int64_t len, Gain gain, double *const *outs,
             const double *pans, int channels) {
  if (have_avx2()) return add_mix_avx2(input, len, gain, outs, pans, channels);
  add_faded(input, len, gain, outs, pans, channels);
}

template <class Input>
void add_input(Input input, int64_t len, double gain, const double *ramp,
               double *const *outs, const double *pans, int channels) {
  if (ramp)
    add_mix(input, len, Ramp{ramp}, outs, pans, channels);
  else
    add_mix(input, len, Constant{gain}, outs, pans, channels);
}

// The gains of a changing fade, one per sample of the fragment, reused by
// every track the thread renders.
thread_local std::vector<double> fade_ramp;

// The gains of whole blocks of geometric progression, TOTAL of them from
// FIRST (the block's first gain) by STEP, COUNT gains each, written from
// START in RAMP. Each progression is the same chain of roundings as one
// block at a time; running four side by side keeps the multiplier busy
// instead of waiting on one chain.
struct Progression {
  int64_t start, count;
  double first, step;
};

void fill_progressions(const Progression *blocks, int total, double *ramp) {
  for (int group = 0; group < total; group += 4) {
    int n = std::min(4, total - group);
    const Progression *p = blocks + group;
    int64_t count = p[0].count;
    bool same = true;
    for (int i = 1; i < n; i++) same &= p[i].count == count;
    if (n == 4 && same) {
      double g0 = p[0].first, g1 = p[1].first, g2 = p[2].first, g3 = p[3].first;
      double *r0 = ramp + p[0].start, *r1 = ramp + p[1].start,
             *r2 = ramp + p[2].start, *r3 = ramp + p[3].start;
      for (int64_t k = 0; k < count; k++) {
        r0[k] = g0;
        r1[k] = g1;
        r2[k] = g2;
        r3[k] = g3;
        g0 *= p[0].step;
        g1 *= p[1].step;
        g2 *= p[2].step;
        g3 *= p[3].step;
      }
      continue;
    }
    for (int i = 0; i < n; i++) {
      double gain = p[i].first;
      double *r = ramp + p[i].start;
      for (int64_t k = 0; k < p[i].count; k++) {
        r[k] = gain;
        gain *= p[i].step;
      }
    }
  }
}
}  // namespace

VirtualANode::VirtualANode(RenderEngine *renderengine, VirtualConsole *vconsole,
                           Module *module, Plugin *plugin, Track *track,
                           VirtualNode *parent)
    : VirtualNode(renderengine, vconsole, module, plugin, track, parent) {}

VirtualANode::VirtualANode() {}

VirtualANode::~VirtualANode() {}

VirtualNode *VirtualANode::create_module(Plugin *plugin, Module *module,
                                         Track *track) {
  return new VirtualANode(renderengine, vconsole, module, nullptr, track, this);
}

VirtualNode *VirtualANode::create_plugin(Plugin *plugin) {
  return new VirtualANode(renderengine, vconsole, nullptr, plugin, track, this);
}

VirtualAConsole *VirtualANode::get_aconsole() {
  return dynamic_cast<VirtualAConsole *>(vconsole);
}

int64_t VirtualANode::project_rate() {
  return renderengine && renderengine->edl
             ? renderengine->edl->session->sample_rate
             : 0;
}

int VirtualANode::render(double *output_temp, int64_t start_position,
                         int64_t len, int64_t sample_rate) {
  if (module) {
    VirtualAConsole *console = get_aconsole();
    double **audio_out =
        console && console->arender ? console->arender->audio_out : nullptr;
    render_as_module(audio_out, output_temp, start_position, len, sample_rate);
  } else if (plugin) {
    render_as_plugin(output_temp, start_position, len, sample_rate);
  }
  return 0;
}

void VirtualANode::render_as_plugin(double *output_temp, int64_t start_position,
                                    int64_t len, int64_t sample_rate) {
  // An effect that cannot run passes its input on unchanged.
  if (!attachment || !plugin || !plugin->on ||
      !attachment->server_open(channel_index)) {
    read_data(output_temp, start_position, len, sample_rate);
    return;
  }
  ((AAttachmentPoint *)attachment)
      ->render(output_temp, channel_index, start_position, len, sample_rate);
}

int VirtualANode::read_data(double *output_temp, int64_t start_position,
                            int64_t len, int64_t sample_rate) {
  if (len <= 0) return 0;
  // Outside a graph there is nothing to read.
  if (!renderengine || !vconsole || len > INT_MAX) {
    memset(output_temp, 0, sizeof(double) * len);
    return 0;
  }
  int direction = renderengine->command->get_direction();
  Edit *parent_edit = nullptr;
  if (parent && parent->track)
    parent_edit = parent->track->edits->editof(
        convert_rate(start_position, project_rate(), sample_rate), direction,
        0);
  VirtualANode *previous =
      parent ? (VirtualANode *)parent->get_previous_plugin(this) : nullptr;
  if (previous)
    return previous->render(output_temp, start_position, len, sample_rate);
  if (parent && (parent_edit || !module))
    return ((VirtualANode *)parent)
        ->read_data(output_temp, start_position, len, sample_rate);
  if (module)
    return ((AModule *)module)
        ->render(output_temp, start_position, (int)len, direction,
                 (int)sample_rate, 0);
  memset(output_temp, 0, sizeof(double) * len);
  return 0;
}

int VirtualANode::render_as_module(double **audio_out, double *output_temp,
                                   int64_t start_position, int64_t len,
                                   int64_t sample_rate) {
  if (len <= 0) return 0;
  int direction = renderengine->command->get_direction();
  int reverse = direction == PLAY_REVERSE;
  int64_t rate = sample_rate > 0 ? sample_rate : 1;
  int64_t project = project_rate() > 0 ? project_rate() : rate;
  Automation *automation = track->automation;
  FloatAutos *fade_autos = (FloatAutos *)automation->autos[AUTOMATION_FADE];
  Autos *mute_autos = automation->autos[AUTOMATION_MUTE];
  Autos *pan_autos = automation->autos[AUTOMATION_PAN];
  AModule *amodule = dynamic_cast<AModule *>(module);
  VirtualAConsole *console = get_aconsole();
  // The track meter reads the faded buffer; without it a fragment of
  // constant automation is mixed without writing the fade back.
  int metered = amodule && amodule->level_history && console &&
                console->arender && renderengine->command->realtime;
  // The fade as one gain or a gain per sample, applied in the mix when
  // mute and pans hold over the fragment, else to the buffer.
  double gain = 1;
  const double *ramp = nullptr;
  auto fade = [&]() {
    if (!fade_autos) return;
    double level = 0;
    if (fade_autos->automation_is_constant(
            convert_rate(start_position, project, rate),
            convert_rate(len, project, rate), direction, level)) {
      gain = fade_gain(level);
    } else {
      if ((int64_t)fade_ramp.size() < len) fade_ramp.resize(len);
      fade_gains(fade_ramp.data(), len, start_position, rate, fade_autos,
                 direction);
      ramp = fade_ramp.data();
    }
  };
  // A track of no effects reading straight from its file mixes the file's
  // samples where they lie, when they lie there as they are read.
  bool faded = false;
  if (fast_mix && audio_out && !metered && amodule && !subnodes.total &&
      !parent) {
    fade();
    faded = true;
    if (mix_in_place(audio_out, amodule, start_position, len, rate, gain, ramp,
                     mute_autos, pan_autos, direction))
      return 0;
  }

  if (subnodes.total)
    ((VirtualANode *)subnodes.values[subnodes.total - 1])
        ->render(output_temp, start_position, len, rate);
  else
    read_data(output_temp, start_position, len, rate);

  if (fast_mix) {
    // Effects may render other tracks on this thread, so the fade is
    // computed after them.
    if (!faded) fade();
    if (audio_out && !metered &&
        mix_one_pass(audio_out, output_temp, start_position, len, rate, gain,
                     ramp, mute_autos, pan_autos, direction))
      return 0;
    if (ramp) {
      for (int64_t k = 0; k < len; k++) output_temp[k] *= ramp[k];
    } else if (gain != 1) {
      for (int64_t k = 0; k < len; k++) output_temp[k] *= gain;
    }
  } else {
    render_fade(output_temp, len, start_position, rate, fade_autos, direction,
                0);
  }

  // The track meter records each window's start.
  if (metered) {
    ARender *arender = console->arender;
    int64_t window = std::max<int64_t>(
        1, convert_rate(arender->meter_render_fragment, rate, project));
    for (int64_t start = 0; start < len; start += window) {
      int64_t end = std::min(start + window, len);
      double peak = 0;
      for (int64_t i = start; i < end; i++)
        peak = std::max(peak, fabs(output_temp[i]));
      int slot = amodule->current_level;
      amodule->level_history[slot] = peak;
      int64_t position = convert_rate(start_position, project, rate);
      int64_t offset = convert_rate(start, project, rate);
      amodule->level_samples[slot] =
          reverse ? position - offset : position + offset;
      amodule->current_level = arender->get_next_peak(slot);
    }
  }

  if (!audio_out) return 0;
  // Mute and pan, in pieces that end where the mute state changes. Every
  // piece is at least one sample, whatever the rates, so the walk always
  // moves on.
  for (int64_t i = 0; i < len;) {
    int64_t piece = len - i;
    int64_t piece_rate_position =
        reverse ? start_position - i : start_position + i;
    int64_t piece_position = convert_rate(piece_rate_position, project, rate);
    int64_t project_len =
        std::max<int64_t>(1, convert_rate(piece, project, rate));
    int fragment = (int)std::min<int64_t>(project_len, INT_MAX);
    int muted = 0;
    get_mute_fragment(piece_position, muted, fragment, mute_autos, direction,
                      0);
    piece = std::min(piece, convert_rate(fragment, rate, project));
    piece = std::max<int64_t>(1, piece);
    if (!muted) {
      for (int channel = 0; channel < MAXCHANNELS; channel++) {
        if (!audio_out[channel]) continue;
        render_pan(output_temp + i, audio_out[channel] + i, piece,
                   piece_rate_position, rate, pan_autos, channel, direction, 0);
      }
    }
    i += piece;
  }
  return 0;
}

int VirtualANode::plan_one_pass(double **audio_out, int64_t start_position,
                                int64_t len, int64_t rate, Autos *mute_autos,
                                Autos *pan_autos, int direction, double **outs,
                                double *pans, int &channels) {
  int64_t project = project_rate() > 0 ? project_rate() : rate;
  int reverse = direction == PLAY_REVERSE;
  int64_t position = convert_rate(start_position, project, rate);
  int64_t project_len = std::max<int64_t>(1, convert_rate(len, project, rate));

  // The tests of the general walk, asked once for the whole fragment.
  int fragment = (int)std::min<int64_t>(project_len, INT_MAX);
  int muted = 0;
  get_mute_fragment(position, muted, fragment, mute_autos, direction, 0);
  if (std::max<int64_t>(
          1, std::min(len, convert_rate(fragment, rate, project))) < len)
    return -1;
  if (muted) return 0;

  channels = 0;
  for (int channel = 0; channel < MAXCHANNELS; channel++) {
    if (!audio_out[channel]) continue;
    int64_t slope_len = project_len;
    double slope = 0, intercept = 0;
    get_pan_automation(slope, intercept, position, slope_len, pan_autos,
                       channel, direction);
    int64_t piece = std::max<int64_t>(
        1, std::min(len, convert_rate(slope_len, rate, project)));
    slope = slope * project / rate;
    if (reverse) slope = -slope;
    if (piece < len || !(fabs(slope) * (double)piece < 1e-9)) return -1;
    // Outputs sharing memory add in an order only the walk keeps.
    for (int other = 0; other < channels; other++)
      if (overlap(outs[other], audio_out[channel], len)) return -1;
    outs[channels] = audio_out[channel];
    pans[channels++] = intercept;
  }
  return 1;
}

bool VirtualANode::mix_one_pass(double **audio_out, const double *input,
                                int64_t start_position, int64_t len,
                                int64_t rate, double gain, const double *ramp,
                                Autos *mute_autos, Autos *pan_autos,
                                int direction) {
  double *outs[MAXCHANNELS];
  double pans[MAXCHANNELS];
  int channels = 0;
  int plan = plan_one_pass(audio_out, start_position, len, rate, mute_autos,
                           pan_autos, direction, outs, pans, channels);
  if (plan < 0) return false;
  if (plan == 0) return true;
  for (int channel = 0; channel < channels; channel++)
    if (overlap(input, outs[channel], len)) return false;
  add_input(Doubles{input}, len, gain, ramp, outs, pans, channels);
  return true;
}

bool VirtualANode::mix_in_place(double **audio_out, AModule *amodule,
                                int64_t start_position, int64_t len,
                                int64_t rate, double gain, const double *ramp,
                                Autos *mute_autos, Autos *pan_autos,
                                int direction) {
  double *outs[MAXCHANNELS];
  double pans[MAXCHANNELS];
  int channels = 0;
  // A muted fragment is left to the general path, which reads nothing it
  // mixes.
  if (len > INT_MAX ||
      plan_one_pass(audio_out, start_position, len, rate, mute_autos, pan_autos,
                    direction, outs, pans, channels) != 1)
    return false;
  int stride = 1;
  double scale = 1;
  const short *samples = amodule->view(start_position, (int)len, direction,
                                       (int)rate, stride, scale);
  if (!samples) return false;
  if (stride == 1)
    add_input(Shorts{samples, scale}, len, gain, ramp, outs, pans, channels);
  else
    add_input(StridedShorts{samples, stride, scale}, len, gain, ramp, outs,
              pans, channels);
  amodule->end_view();
  return true;
}

void VirtualANode::render_pan(double *input, double *output, int64_t len,
                              int64_t start_position, int64_t sample_rate,
                              Autos *autos, int channel, int direction,
                              int use_nudge) {
  int64_t rate = sample_rate > 0 ? sample_rate : 1;
  int64_t project = project_rate() > 0 ? project_rate() : rate;
  int reverse = direction == PLAY_REVERSE;
  if (use_nudge) start_position += convert_rate(track->nudge, rate, project);
  for (int64_t i = 0; i < len;) {
    int64_t piece = len - i;
    int64_t project_len =
        std::max<int64_t>(1, convert_rate(piece, project, rate));
    double slope = 0, intercept = 0;
    get_pan_automation(slope, intercept,
                       convert_rate(start_position, project, rate), project_len,
                       autos, channel, direction);
    piece = std::max<int64_t>(
        1, std::min(piece, convert_rate(project_len, rate, project)));
    // Per sample at the node's rate; in reverse the samples run back in
    // time, so the gain moves the other way.
    slope = slope * project / rate;
    if (reverse) slope = -slope;
    // A gain that moves by less than a billionth over the piece is applied
    // as a constant; any real ramp, however slow, is followed.
    if (fabs(slope) * (double)piece < 1e-9) {
      for (int64_t k = 0; k < piece; k++)
        output[i + k] += input[i + k] * intercept;
    } else {
      for (int64_t k = 0; k < piece; k++)
        output[i + k] += input[i + k] * (slope * k + intercept);
    }
    i += piece;
    start_position += reverse ? -piece : piece;
  }
}

void VirtualANode::get_pan_automation(double &slope, double &intercept,
                                      int64_t input_position,
                                      int64_t &slope_len, Autos *autos,
                                      int channel, int direction) {
  slope = 0;
  intercept = 0;
  if (channel < 0 || channel >= MAXCHANNELS) return;
  Auto *hint = nullptr;
  PanAuto *previous =
      (PanAuto *)autos->get_prev_auto(input_position, direction, hint, 1);
  hint = nullptr;
  PanAuto *next =
      (PanAuto *)autos->get_next_auto(input_position, direction, hint, 1);
  if (!previous && !next) return;
  if (!previous) previous = next;
  if (!next) next = previous;

  if (direction == PLAY_FORWARD) {
    if (next->position > previous->position) {
      slope = (double)(next->values[channel] - previous->values[channel]) /
              (double)(next->position - previous->position);
      intercept = previous->values[channel] +
                  slope * (double)(input_position - previous->position);
      if (input_position + slope_len > next->position)
        slope_len = next->position - input_position;
    } else {
      intercept = previous->values[channel];
    }
  } else {
    if (next->position < previous->position) {
      slope = (double)(next->values[channel] - previous->values[channel]) /
              (double)(next->position - previous->position);
      intercept = previous->values[channel] +
                  slope * (double)(input_position - previous->position);
      if (input_position - slope_len < next->position)
        slope_len = input_position - next->position;
    } else {
      intercept = next->values[channel];
    }
  }
}

void VirtualANode::render_fade(double *buffer, int64_t len,
                               int64_t start_position, int64_t sample_rate,
                               FloatAutos *autos, int direction,
                               int use_nudge) {
  if (len <= 0 || !autos) return;
  int64_t rate = sample_rate > 0 ? sample_rate : 1;
  int64_t project = project_rate() > 0 ? project_rate() : rate;
  int reverse = direction == PLAY_REVERSE;
  if (use_nudge) start_position += convert_rate(track->nudge, rate, project);

  double level = 0;
  if (autos->automation_is_constant(convert_rate(start_position, project, rate),
                                    convert_rate(len, project, rate), direction,
                                    level)) {
    double gain = fade_gain(level);
    if (gain == 1) return;
    for (int64_t k = 0; k < len; k++) buffer[k] *= gain;
    return;
  }
  // A changing fade is evaluated in blocks: where the level is a straight
  // line in decibels across a block, the gain is a geometric progression;
  // elsewhere every sample is evaluated.
  FloatAuto *previous = nullptr, *next = nullptr;
  auto level_at = [&](int64_t k) {
    int64_t position = reverse ? start_position - k : start_position + k;
    return (double)autos->get_value(convert_rate(position, project, rate),
                                    direction, previous, next);
  };
  for (int64_t k0 = 0; k0 < len; k0 += kFadeBlock) {
    int64_t last = std::min(k0 + kFadeBlock, len) - 1;
    double gain = 0, step = 0;
    if (straight_fade(k0, last, level_at, gain, step)) {
      for (int64_t k = k0; k <= last; k++) {
        buffer[k] *= gain;
        gain *= step;
      }
      continue;
    }
    for (int64_t k = k0; k <= last; k++) buffer[k] *= fade_gain(level_at(k));
  }
}

template <class LevelAt>
bool VirtualANode::straight_fade(int64_t k0, int64_t last, LevelAt &level_at,
                                 double &gain, double &step) {
  int64_t span = last - k0;
  if (span < 3) return false;
  // Checked at a third and two thirds of the block, which no cubic piece
  // passes unless it is straight.
  double first = level_at(k0), end = level_at(last);
  int64_t third = k0 + span / 3, two_thirds = k0 + 2 * span / 3;
  double a = level_at(third), b = level_at(two_thirds);
  double slope = (end - first) / (double)span;
  // Levels come in single precision: a straight line is one within a
  // couple of steps of it.
  double tolerance = 1e-6 + std::max(fabs(first), fabs(end)) / (1 << 22);
  if (!(first > -40 && end > -40 && a > -40 && b > -40 &&
        fabs(a - (first + slope * (double)(third - k0))) < tolerance &&
        fabs(b - (first + slope * (double)(two_thirds - k0))) < tolerance))
    return false;
  gain = fade_gain(first);
  step = pow(10.0, slope / 20);
  return true;
}

void VirtualANode::fade_gains(double *ramp, int64_t len, int64_t start_position,
                              int64_t sample_rate, FloatAutos *autos,
                              int direction) {
  int64_t rate = sample_rate > 0 ? sample_rate : 1;
  int64_t project = project_rate() > 0 ? project_rate() : rate;
  int reverse = direction == PLAY_REVERSE;
  FloatAuto *previous = nullptr, *next = nullptr;
  auto level_at = [&](int64_t k) {
    int64_t position = reverse ? start_position - k : start_position + k;
    return (double)autos->get_value(convert_rate(position, project, rate),
                                    direction, previous, next);
  };
  // The blocks of render_fade, their progressions gathered and run side by
  // side: the same gains, sample for sample.
  Progression blocks[64];
  int total = 0;
  for (int64_t k0 = 0; k0 < len; k0 += kFadeBlock) {
    int64_t last = std::min(k0 + kFadeBlock, len) - 1;
    double gain = 0, step = 0;
    if (straight_fade(k0, last, level_at, gain, step)) {
      blocks[total++] = {k0, last - k0 + 1, gain, step};
      if (total == 64) {
        fill_progressions(blocks, total, ramp);
        total = 0;
      }
      continue;
    }
    for (int64_t k = k0; k <= last; k++) ramp[k] = fade_gain(level_at(k));
  }
  fill_progressions(blocks, total, ramp);
}
