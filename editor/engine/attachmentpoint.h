// One effect of the project as it runs in a render graph. The graph's
// nodes attach to it: an effect of a track gets one node, an effect shared
// by other tracks one more per sharing track. The point owns the plug-in
// server copies that process: one per node, or one for all nodes when the
// plug-in is multichannel. Then the first node asking for a buffer makes
// the plug-in process every channel; the others are kept here and handed
// out when their nodes ask for the same buffer. The point also forwards
// render-side data of a running effect to its open window.
#ifndef EDITOR_ENGINE_ATTACHMENTPOINT_H
#define EDITOR_ENGINE_ATTACHMENTPOINT_H

#include <stdint.h>

#include "base/arraylist.h"

class Plugin;
class PluginServer;
class RenderEngine;
class VFrame;
class VirtualNode;

class AttachmentPoint {
 public:
  AttachmentPoint(RenderEngine *renderengine, Plugin *plugin, int data_type);
  // A video point (the effect's window side only needs the engine).
  AttachmentPoint(RenderEngine *renderengine, Plugin *plugin);
  virtual ~AttachmentPoint();
  AttachmentPoint(const AttachmentPoint &) = delete;
  AttachmentPoint &operator=(const AttachmentPoint &) = delete;

  virtual void reset_parameters();
  virtual void delete_buffer_vector();
  virtual int get_buffer_size();

  // Adds NODE to the graph being built; gives its channel index.
  int attach_virtual_plugin(VirtualNode *node);
  // Adopts the nodes of the new graph, making fresh server copies when the
  // number of nodes changed.
  int render_init();
  void render_stop();
  void reset_status();
  int identical(AttachmentPoint *old);
  // 1 when the node of CHANNEL has an opened plug-in to run.
  int server_open(int channel);
  int singlechannel();
  int multichannel_shared(int search_new);

  // Whether the main window has a window open for this effect; 0 when the
  // engine has no main window (rendering to a file).
  int gui_open();
  // Hands render-side data to the open window of this effect.
  void render_gui(void *data);
  void render_gui(void *data, int size);
  void dump();

  ArrayList<VirtualNode *> nodes;
  ArrayList<VirtualNode *> new_nodes;
  ArrayList<PluginServer *> servers;
  PluginServer *master;
  Plugin *plugin;
  int plugin_id;
  RenderEngine *renderengine;
  int64_t processed_position;
  int64_t processed_length;
  int64_t processed_rate;
  double processed_frame_rate;
  int processed;
  int data_type;

 protected:
  int is_on();
  int is_multichannel();
  void delete_servers();
};

class AAttachmentPoint : public AttachmentPoint {
 public:
  AAttachmentPoint(RenderEngine *renderengine, Plugin *plugin);
  ~AAttachmentPoint() override;

  void delete_buffer_vector() override;
  int get_buffer_size() override;
  // Keeps the channel buffers when they hold LENGTH samples, else makes
  // one per node.
  void new_buffer_vector(int channels, int length);
  // Runs the effect for the node of CHANNEL over BUFFER.
  void render(double *output, int channel, int64_t start_position, int64_t len,
              int64_t sample_rate);

  double **buffer_vector;
  int buffer_count;
  int channel_buffer_size;
};

class VAttachmentPoint : public AttachmentPoint {
 public:
  VAttachmentPoint(RenderEngine *renderengine, Plugin *plugin);
  ~VAttachmentPoint() override;

  void delete_buffer_vector() override;
  int get_buffer_size() override;
  void new_buffer_vector(int width, int height, int colormodel);
  // Runs the effect for the node of CHANNEL over OUTPUT in place.
  void render(VFrame *output, int channel, int64_t start_position,
              double frame_rate, int debug_render, int use_opengl);

  VFrame **buffer_vector;
  int buffer_count;
};

#endif
