// The render graph's nodes. A module node stands for a track (an entry
// node, or a shared track inside another track's chain); a plug-in node for
// one effect, attached to the effect's attachment point. Rendering pulls
// through the tree: a module node renders its last child; an effect asks
// for its input through read_data of its node, which renders the previous
// child of the same parent or, at the start of the chain, reads the
// parent's media. So a track's media passes its effects in plug-in set
// order.
#ifndef EDITOR_ENGINE_VIRTUALNODE_H
#define EDITOR_ENGINE_VIRTUALNODE_H

#include <stdint.h>

#include "base/arraylist.h"

class AModule;
class AttachmentPoint;
class Autos;
class FadeEngine;
class FloatAutos;
class MaskEngine;
class Module;
class Plugin;
class RenderEngine;
class Track;
class VFrame;
class VirtualConsole;
class VirtualAConsole;
class VirtualVConsole;

class VirtualNode {
 public:
  VirtualNode(RenderEngine *renderengine, VirtualConsole *vconsole,
              Module *module, Plugin *plugin, Track *track,
              VirtualNode *parent);
  // A node outside any graph.
  VirtualNode();
  virtual ~VirtualNode();
  // A copy stands for the same thing but takes no children.
  VirtualNode(const VirtualNode &that);
  VirtualNode &operator=(const VirtualNode &) = delete;

  virtual void create_buffer_ptrs();
  virtual VirtualNode *create_module(Plugin *plugin, Module *module,
                                     Track *track);
  virtual VirtualNode *create_plugin(Plugin *plugin);

  // Expands a module node into its track's effects, a plug-in node onto its
  // attachment point.
  int expand(int persistent_plugins, int64_t current_position);
  int attach_virtual_plugin(Plugin *plugin, int plugin_number,
                            int persistent_plugins, int64_t current_position);
  // 1 when the shared track names no module or one already on the path.
  int attach_virtual_module(Plugin *plugin, int plugin_number,
                            int persistent_plugins, int64_t current_position);
  VirtualNode *get_previous_plugin(VirtualNode *current_node);
  // The mute state at POSITION, shortening FRAGMENT_LEN to where it changes.
  void get_mute_fragment(int64_t input_position, int &mute_constant,
                         int &fragment_len, Autos *autos, int direction,
                         int use_nudge);
  // 1 when TRACK is this node's or an ancestor's.
  int on_path(Track *track);
  void dump(int indent);

  ArrayList<VirtualNode *> subnodes;
  AttachmentPoint *attachment;
  VirtualConsole *vconsole;
  VirtualNode *parent;
  Module *module;
  Plugin *plugin;
  Track *track;
  RenderEngine *renderengine;
  int plugin_type;
  int channel_index;
  int exit_node;

 private:
  int expand_as_module(int persistent_plugins, int64_t current_position);
  int expand_as_plugin(int persistent_plugins);
};

// An audio node. A module node renders its track's chain into a working
// buffer (media, effects, fade, meter) and adds it through the track's mute
// and pan into every output channel of the audio thread; a plug-in node
// runs its effect over the buffer in place.
class VirtualANode : public VirtualNode {
 public:
  VirtualANode(RenderEngine *renderengine, VirtualConsole *vconsole,
               Module *module, Plugin *plugin, Track *track,
               VirtualNode *parent);
  VirtualANode();
  ~VirtualANode() override;

  VirtualNode *create_module(Plugin *plugin, Module *module,
                             Track *track) override;
  VirtualNode *create_plugin(Plugin *plugin) override;

  // LEN samples from START_POSITION at SAMPLE_RATE through the node.
  int render(double *output_temp, int64_t start_position, int64_t len,
             int64_t sample_rate);
  // LEN samples of the node's input from START_POSITION at SAMPLE_RATE.
  virtual int read_data(double *output_temp, int64_t start_position,
                        int64_t len, int64_t sample_rate);

  // Multiplies LEN samples by the fade (decibels) from START_POSITION.
  void render_fade(double *buffer, int64_t len, int64_t start_position,
                   int64_t sample_rate, FloatAutos *autos, int direction,
                   int use_nudge);
  // Adds LEN samples of INPUT to OUTPUT with the gain of CHANNEL.
  void render_pan(double *input, double *output, int64_t len,
                  int64_t start_position, int64_t sample_rate, Autos *autos,
                  int channel, int direction, int use_nudge);
  // The gain of CHANNEL as a line (intercept + slope * k, project
  // samples) from INPUT_POSITION, shortening SLOPE_LEN to where it bends.
  void get_pan_automation(double &slope, double &intercept,
                          int64_t input_position, int64_t &slope_len,
                          Autos *autos, int channel, int direction);

  // Off, every fragment takes the general walk of fade, mute and pan; on
  // (the default), a changing fade's gains are computed once per fragment
  // and fragments of constant mute and pans are mixed in one pass, giving
  // the same samples.
  static int fast_mix;

 private:
  VirtualAConsole *get_aconsole();
  int render_as_module(double **audio_out, double *output_temp,
                       int64_t start_position, int64_t len,
                       int64_t sample_rate);
  // The outputs and pans of a one-pass mix of the fragment: 1 when mute
  // and pans hold over it, 0 when it is muted throughout, -1 when the
  // general walk must mix it.
  int plan_one_pass(double **audio_out, int64_t start_position, int64_t len,
                    int64_t rate, Autos *mute_autos, Autos *pan_autos,
                    int direction, double **outs, double *pans, int &channels);
  // mix_one_pass of the module's samples where they lie in its file; false,
  // having changed nothing, when they do not lie there as they are read.
  bool mix_in_place(double **audio_out, AModule *amodule,
                    int64_t start_position, int64_t len, int64_t rate,
                    double gain, const double *ramp, Autos *mute_autos,
                    Autos *pan_autos, int direction);
  // Mixes the fragment in one pass when its mute and pans stay constant
  // over it; false, having changed nothing, when they do not. The fade is
  // GAIN throughout, or RAMP's gain per sample when not null.
  bool mix_one_pass(double **audio_out, const double *input,
                    int64_t start_position, int64_t len, int64_t rate,
                    double gain, const double *ramp, Autos *mute_autos,
                    Autos *pan_autos, int direction);
  // The gains render_fade multiplies LEN samples by, into RAMP.
  void fade_gains(double *ramp, int64_t len, int64_t start_position,
                  int64_t sample_rate, FloatAutos *autos, int direction);
  // Whether the fade's level is a straight line in decibels over samples
  // K0 to LAST; if so its first GAIN and the STEP from sample to sample.
  template <class LevelAt>
  bool straight_fade(int64_t k0, int64_t last, LevelAt &level_at, double &gain,
                     double &step);
  void render_as_plugin(double *output_temp, int64_t start_position,
                        int64_t len, int64_t sample_rate);
  int64_t project_rate();
};

class VirtualVNode : public VirtualNode {
 public:
  VirtualVNode(RenderEngine *renderengine, VirtualConsole *vconsole,
               Module *module, Plugin *plugin, Track *track,
               VirtualNode *parent);
  VirtualVNode();
  // A copy makes engines of its own.
  VirtualVNode(const VirtualVNode &that);
  ~VirtualVNode() override;

  VirtualNode *create_module(Plugin *plugin, Module *module,
                             Track *track) override;
  VirtualNode *create_plugin(Plugin *plugin) override;

  // A module node renders its track into the console's output; a plug-in
  // node runs its effect over VIDEO_OUT in place.
  int render(VFrame *video_out, int64_t start_position, double frame_rate,
             int use_opengl);
  // The node's input frame at START_POSITION at FRAME_RATE.
  virtual int read_data(VFrame *output_temp, int64_t start_position,
                        double frame_rate, int use_opengl);

  FadeEngine *fader;
  MaskEngine *masker;

 private:
  VirtualVConsole *get_vconsole();
  int render_as_module(VFrame *video_out, VFrame *output_temp,
                       int64_t start_position, double frame_rate,
                       int use_opengl);
  void render_as_plugin(VFrame *output_temp, int64_t start_position,
                        double frame_rate, int use_opengl);
  void render_fade(VFrame *output, int64_t start_position, double frame_rate,
                   FloatAutos *autos, int direction, int use_opengl);
  void render_mask(VFrame *output_temp, int64_t start_position,
                   double frame_rate, int use_opengl);
  void render_projector(VFrame *input, VFrame *output, int64_t start_position,
                        double frame_rate, int use_opengl);
};

#endif
