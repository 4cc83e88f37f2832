/*
 * Connects a plugin in the render graph to the servers that process its data. While a graph is
 * built, nodes register through attach_virtual_plugin; render_init then opens servers if needed,
 * gives them their nodes and makes the new node list the current one. A multichannel plugin has
 * one server shared by its nodes, and other plugins have one server per node. The audio and video
 * subclasses are asked for one channel at a time. For a multichannel plugin the first request
 * processes the channels together, and later requests for the same range copy from buffer_vector
 * until reset_status clears the record.
 */
#include "editor/engine/attachmentpoint.h"

#include <stdio.h>
#include <string.h>

#include "base/units.h"
#include "base/vframe.h"
#include "editor/devices/playbackconfig.h"
#include "editor/engine/enginehost.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/plugin.h"
#include "editor/model/track.h"
#include "editor/plugins/pluginserver.h"

AttachmentPoint::AttachmentPoint(RenderEngine *renderengine, Plugin *plugin,
                                 int data_type) {
  // This clears master, so it has to run before the plugin lookup below. Without a render engine
  // or a plugin, master stays null and the render methods return without touching their output.
  reset_parameters();
  this->plugin = plugin;
  // identical compares this copy, so matching an old attachment point with a new one does not
  // follow either plugin pointer.
  plugin_id = plugin ? plugin->id : 0;
  this->renderengine = renderengine;
  this->data_type = data_type;
  if (renderengine && plugin)
    master = renderengine->scan_plugindb(plugin->title, data_type);
}

AttachmentPoint::AttachmentPoint(RenderEngine *renderengine, Plugin *plugin)
    : AttachmentPoint(renderengine, plugin, TRACK_VIDEO) {}

AttachmentPoint::~AttachmentPoint() { delete_servers(); }

// The servers are owned here: each is closed and then deleted. Resetting the total makes a
// repeated call do nothing, which matters because both render_init and the destructor call this.
void AttachmentPoint::delete_servers() {
  for (int i = 0; i < servers.total; i++) {
    servers.values[i]->close_plugin();
    delete servers.values[i];
  }
  servers.total = 0;
}

void AttachmentPoint::reset_parameters() {
  master = nullptr;
  reset_status();
}

void AttachmentPoint::reset_status() {
  processed = 0;
  processed_position = -1;
  processed_length = 0;
  processed_rate = 0;
  processed_frame_rate = 0;
}

void AttachmentPoint::delete_buffer_vector() {}

int AttachmentPoint::get_buffer_size() { return 0; }

int AttachmentPoint::is_on() { return plugin && plugin->on; }

int AttachmentPoint::is_multichannel() {
  return master && master->multichannel;
}

// Returns the node's index in the list being built, which is also the index render_init uses to
// pair a node with its server when the plugin is not multichannel. A refusal returns 0 as well,
// the same value as for the first node, and shows only in the printed message.
int AttachmentPoint::attach_virtual_plugin(VirtualNode *node) {
  if (master && is_on()) {
    new_nodes.append(node);
    return new_nodes.total - 1;
  }
  if (master || !is_on())
    printf(
        "AttachmentPoint::attach_virtual_plugin attempt to attach plugin when "
        "off.\n");
  else
    printf(
        "AttachmentPoint::attach_virtual_plugin attempt to attach when no "
        "plugin_server.\n");
  return 0;
}

int AttachmentPoint::render_init() {
  if (master && is_on()) {
    // Servers are reopened only when the number of nodes changes. With the same count the open
    // servers are kept across a rebuild of the graph, and just their node lists are replaced.
    if (nodes.total != new_nodes.total) {
      delete_servers();
      int realtime = renderengine->command && renderengine->edl &&
                     renderengine->edl->session->real_time_playback &&
                     renderengine->command->realtime;
      // For two nodes, a multichannel plugin opens one server set up for 2 channels, while any
      // other plugin opens two servers set up for 1 channel each.
      for (int i = 0; i < new_nodes.total; i++) {
        if (i > 0 && is_multichannel()) break;
        PluginServer *server = new PluginServer(*master);
        servers.append(server);
        server->set_attachmentpoint(this);
        server->open_plugin(0, renderengine->preferences, renderengine->edl,
                            plugin, -1);
        server->init_realtime(realtime, is_multichannel() ? new_nodes.total : 1,
                              get_buffer_size());
      }
    }
    // This runs for kept servers too, since they still refer to the nodes of the previous graph.
    if (is_multichannel()) {
      if (servers.total) {
        servers.values[0]->reset_nodes();
        for (int i = 0; i < new_nodes.total; i++)
          servers.values[0]->append_node(new_nodes.values[i]);
      }
    } else {
      for (int i = 0; i < new_nodes.total && i < servers.total; i++) {
        servers.values[i]->reset_nodes();
        servers.values[i]->append_node(new_nodes.values[i]);
      }
    }
  }
  // The buffers are counted by nodes.total, so they are dropped before that list is replaced; the
  // next multichannel render makes new ones. Emptying new_nodes readies it for the next build of
  // the graph.
  delete_buffer_vector();
  nodes.total = 0;
  for (int i = 0; i < new_nodes.total; i++) nodes.append(new_nodes.values[i]);
  new_nodes.total = 0;
  return 0;
}

void AttachmentPoint::render_stop() {
  if (!master || !is_on()) return;
  for (int i = 0; i < servers.total; i++) servers.values[i]->render_stop();
}

int AttachmentPoint::identical(AttachmentPoint *old) {
  return plugin_id == old->plugin_id;
}

int AttachmentPoint::server_open(int channel) {
  if (!master || !is_on()) return 0;
  // The server of a multichannel plugin answers for any channel, so the channel number selects a
  // server only for other plugins. An index without a server counts as not open.
  int index = is_multichannel() ? 0 : channel;
  if (index < 0 || index >= servers.total) return 0;
  return servers.values[index]->plugin_open;
}

int AttachmentPoint::singlechannel() { return master && !master->multichannel; }

// SEARCH_NEW selects the list still being built, before render_init has moved it into nodes;
// otherwise the list in use for rendering is tested.
int AttachmentPoint::multichannel_shared(int search_new) {
  ArrayList<VirtualNode *> &list = search_new ? new_nodes : nodes;
  return list.total && is_multichannel();
}

int AttachmentPoint::gui_open() {
  if (!renderengine || !renderengine->mwindow) return 0;
  return renderengine->mwindow->plugin_gui_open(plugin);
}

void AttachmentPoint::render_gui(void *data) {
  if (renderengine && renderengine->mwindow)
    renderengine->mwindow->render_plugin_gui(data, plugin);
}

void AttachmentPoint::render_gui(void *data, int size) {
  if (renderengine && renderengine->mwindow)
    renderengine->mwindow->render_plugin_gui(data, size, plugin);
}

void AttachmentPoint::dump() {
  printf("    Attachmentpoint %p virtual_plugins=%d\n", (void *)this,
         new_nodes.total);
  if (master) master->dump();
}

AAttachmentPoint::AAttachmentPoint(RenderEngine *renderengine, Plugin *plugin)
    : AttachmentPoint(renderengine, plugin, TRACK_AUDIO),
      buffer_vector(nullptr),
      buffer_count(0),
      channel_buffer_size(0) {}

// The subclass frees its own buffers because, once the base destructor runs, the subclass part no
// longer exists and its version of delete_buffer_vector cannot be reached.
AAttachmentPoint::~AAttachmentPoint() { delete_buffer_vector(); }

void AAttachmentPoint::delete_buffer_vector() {
  for (int i = 0; i < buffer_count; i++) delete[] buffer_vector[i];
  delete[] buffer_vector;
  buffer_vector = nullptr;
  buffer_count = 0;
  channel_buffer_size = 0;
}

int AAttachmentPoint::get_buffer_size() {
  if (!renderengine || !renderengine->config) return 0;
  return renderengine->config->audio_config->fragment_size;
}

void AAttachmentPoint::new_buffer_vector(int channels, int length) {
  // Buffers longer than needed are reused: after a 4096 sample fragment, one of 1000 keeps them
  // and one of 8192 replaces them. A change in the number of nodes also replaces them.
  if (buffer_vector && buffer_count == nodes.total &&
      channel_buffer_size >= length)
    return;
  delete_buffer_vector();
  buffer_count = nodes.total;
  buffer_vector = new double *[buffer_count > 0 ? buffer_count : 1];
  for (int i = 0; i < buffer_count; i++)
    buffer_vector[i] = new double[length]();
  channel_buffer_size = length;
}

void AAttachmentPoint::render(double *output, int channel,
                              int64_t start_position, int64_t len,
                              int64_t sample_rate) {
  if (!master || !is_on() || !renderengine) return;
  int64_t session_rate = renderengine->edl->session->sample_rate;
  // The plugin's length is converted from the session rate to the rate of this render: 96000
  // samples in a 48000 session are 96000 * 44100 / 48000 = 88200 at 44100. A session rate of 0
  // gives 0 instead of dividing by it.
  int64_t total_len =
      session_rate ? plugin->length * sample_rate / session_rate : 0;
  int direction = renderengine->command->get_direction();

  if (!is_multichannel()) {
    if (channel < 0 || channel >= servers.total) return;
    // Each channel has its own server here, so it is processed directly into OUTPUT and nothing is
    // recorded for the other channels.
    double *buffers[1] = {output};
    servers.values[channel]->process_buffer(buffers, start_position, len,
                                            sample_rate, total_len, direction);
    return;
  }
  if (!servers.total || channel < 0 || channel >= nodes.total) return;
  // The range was already processed for another channel's request, so this channel's samples are
  // waiting in buffer_vector. Position, length and rate must all match; a change in any of them
  // processes the range anew.
  if (processed && start_position == processed_position &&
      len == processed_length && sample_rate == processed_rate) {
    if (channel < buffer_count && len <= channel_buffer_size)
      memcpy(output, buffer_vector[channel], sizeof(double) * len);
    return;
  }
  processed_position = start_position;
  processed_length = len;
  processed_rate = sample_rate;
  processed = 1;
  new_buffer_vector(nodes.total, (int)len);
  double **buffers = new double *[nodes.total];
  // The requesting channel is processed straight into OUTPUT and the others into kept buffers.
  // With two nodes and channel 0 asking first, the server gets OUTPUT and buffer_vector[1], and
  // the later request for channel 1 copies buffer_vector[1].
  for (int i = 0; i < nodes.total; i++)
    buffers[i] = i == channel ? output : buffer_vector[i];
  servers.values[0]->process_buffer(buffers, start_position, len, sample_rate,
                                    total_len, direction);
  // Only the array of pointers is temporary; the buffers belong to the caller and to
  // buffer_vector.
  delete[] buffers;
}

VAttachmentPoint::VAttachmentPoint(RenderEngine *renderengine, Plugin *plugin)
    : AttachmentPoint(renderengine, plugin, TRACK_VIDEO),
      buffer_vector(nullptr),
      buffer_count(0) {}

VAttachmentPoint::~VAttachmentPoint() { delete_buffer_vector(); }

void VAttachmentPoint::delete_buffer_vector() {
  for (int i = 0; i < buffer_count; i++) delete buffer_vector[i];
  delete[] buffer_vector;
  buffer_vector = nullptr;
  buffer_count = 0;
}

int VAttachmentPoint::get_buffer_size() { return 1; }

void VAttachmentPoint::new_buffer_vector(int width, int height,
                                         int colormodel) {
  // Checking the first frame is enough because the frames are created together with the same size
  // and color model. The test for a count above 0 has to precede the access to element 0.
  if (buffer_vector && buffer_count == nodes.total && buffer_count > 0 &&
      buffer_vector[0]->get_w() == width &&
      buffer_vector[0]->get_h() == height &&
      buffer_vector[0]->get_color_model() == colormodel)
    return;
  delete_buffer_vector();
  buffer_count = nodes.total;
  buffer_vector = new VFrame *[buffer_count > 0 ? buffer_count : 1];
  for (int i = 0; i < buffer_count; i++)
    buffer_vector[i] = new VFrame(nullptr, width, height, colormodel, -1);
}

void VAttachmentPoint::render(VFrame *output, int channel,
                              int64_t start_position, double frame_rate,
                              int debug_render, int use_opengl) {
  if (!master || !is_on() || !renderengine) return;
  if (debug_render)
    printf("    VAttachmentPoint::render %s %d\n", plugin->title, channel);
  double session_rate = renderengine->edl->session->frame_rate;
  // Converts the length from the session's frame rate to the requested one and rounds it: 101
  // frames at 30 are 80.8 at 24, so 81. A session rate that is not positive gives 0.
  int64_t total_len =
      session_rate > 0
          ? Units::round(plugin->length * frame_rate / session_rate)
          : 0;
  int direction = renderengine->command->get_direction();

  if (!is_multichannel()) {
    if (channel < 0 || channel >= servers.total) return;
    VFrame *frames[1] = {output};
    servers.values[channel]->set_use_opengl(use_opengl, renderengine->video);
    servers.values[channel]->process_buffer(frames, start_position, frame_rate,
                                            total_len, direction);
    return;
  }
  if (!servers.total || channel < 0 || channel >= nodes.total) return;
  // Frame rates are floating point, so the two comparisons together accept a difference below
  // 0.001 in either direction instead of requiring equality.
  if (processed && start_position == processed_position &&
      frame_rate - processed_frame_rate < 0.001 &&
      processed_frame_rate - frame_rate < 0.001) {
    // Graphics-side copies need the OpenGL driver, which this build has
    // not; every channel frame is in memory.
    if (channel < buffer_count) {
      output->copy_from(buffer_vector[channel]);
      output->set_opengl_state(VFrame::RAM);
    }
    return;
  }
  processed_position = start_position;
  processed_frame_rate = frame_rate;
  processed = 1;
  new_buffer_vector(output->get_w(), output->get_h(),
                    output->get_color_model());
  VFrame **frames = new VFrame *[nodes.total];
  // As with audio, the requesting channel's frame is OUTPUT itself and the other channels are
  // processed into buffer_vector for their own later requests.
  for (int i = 0; i < nodes.total; i++)
    frames[i] = i == channel ? output : buffer_vector[i];
  servers.values[0]->set_use_opengl(use_opengl, renderengine->video);
  servers.values[0]->process_buffer(frames, start_position, frame_rate,
                                    total_len, direction);
  // Frees the pointer array alone, since the frames stay with the caller and buffer_vector.
  delete[] frames;
}
