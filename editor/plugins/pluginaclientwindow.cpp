/*
 * Opens a window of controls for the control ports of a LADSPA effect and runs it on a thread of
 * its own. The thread fills the window, publishes it to the adapter and waits in its event loop. A
 * control holds a pointer into the adapter's parameter values: an event stores the new value
 * there, then has the adapter send the change. On the way out the window is detached, then
 * deleted, and only then is the thread reported finished.
 */
#include "editor/plugins/pluginaclientwindow.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "editor/plugins/pluginaclientlad.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxtitle.h"
#include "toolkit/gxtumble.h"

// ------------------------------------------------------ PluginAClientThread

PluginAClientThread::PluginAClientThread(PluginAClientLAD *plugin)
    : Thread(0, 0, 1), window(nullptr), plugin(plugin) {}

PluginAClientThread::~PluginAClientThread() { delete window; }

void PluginAClientThread::run() {
  int x, y;
  {
    // The pointer's place comes over a connection of its own, closed here:
    // once the thread reports that it is done, it holds no connection to the
    // server any more.
    GX_DisplayInfo info;
    x = info.get_abs_cursor_x() - 75;
    y = info.get_abs_cursor_y() - 65;
  }
  window = new PluginAClientWindow(plugin, x, y);
  window->create_objects();
  // Published after create_objects(), so a window reached through the adapter already has its
  // rows.
  plugin->window_published(this);

  int result = window->run_window();
  // The user closed the window: the effect's window instance goes, which
  // may delete the adapter on this thread, and then plugin is null.
  if (result && plugin->window_may_close()) plugin->client_side_close();
  if (plugin) plugin->window_detach();
  // The window goes before the adapter hears that the thread is done, so a
  // deleted adapter leaves no window on the screen.
  delete window;
  window = nullptr;
  if (plugin) plugin->window_finished();
}

// ------------------------------------------------------- the number boxes

static float clamp_value(float value, float min, float max) {
  if (!(value >= min)) return min;  // NaN too
  if (value > max) return max;
  return value;
}

// Only the pot's starting value is clamped, not *output: a stored 150 in a range of 0 to 100 shows
// as 100 and stays 150 until the pot is moved.
PluginACLientFLinear::PluginACLientFLinear(PluginAClientLAD *plugin,
                                           float *output, int x, int y,
                                           float min, float max)
    : GX_FPot(x, y, clamp_value(*output, min, max), min, max),
      plugin(plugin),
      output(output),
      min(min),
      max(max) {
  set_precision(0.01);
}

int PluginACLientFLinear::handle_event() {
  *output = get_value();
  plugin->send_configure_change();
  return 1;
}

// Whole hertz from 0 to a little above the highest rate the program plays.
#define PLUGINACLIENT_FREQ_MAX 192000

// With use_scale the value is a fraction of the project rate: 0.25 at 48000 gives 12000. Otherwise
// it is hertz already. The result is clamped first and then rounded to the nearest whole hertz.
static int64_t freq_text(PluginAClientLAD *plugin, float value, int use_scale) {
  double hz = use_scale ? (double)value * plugin->project_sample_rate : value;
  return (int64_t)llround(clamp_value(hz, 0, PLUGINACLIENT_FREQ_MAX));
}

PluginACLientFreq::PluginACLientFreq(PluginAClientLAD *plugin, float *output,
                                     int x, int y, int use_scale)
    : GX_QPot(x, y, freq_text(plugin, *output, use_scale)),
      plugin(plugin),
      output(output),
      use_scale(use_scale) {}

// The reverse of freq_text(): 12000 at a rate of 48000 is stored as 0.25. The rate is tested first
// because it is the divisor; at zero the hertz are stored undivided.
int PluginACLientFreq::handle_event() {
  float hz = (float)get_value();
  *output = use_scale && plugin->project_sample_rate > 0
                ? hz / plugin->project_sample_rate
                : hz;
  plugin->send_configure_change();
  return 1;
}

PluginACLientILinear::PluginACLientILinear(PluginAClientLAD *plugin,
                                           float *output, int x, int y, int min,
                                           int max)
    : GX_IPot(x, y, (int64_t)clamp_value(*output, min, max), min, max),
      plugin(plugin),
      output(output),
      min(min),
      max(max) {}

int PluginACLientILinear::handle_event() {
  *output = (float)get_value();
  plugin->send_configure_change();
  return 1;
}

PluginACLientToggle::PluginACLientToggle(PluginAClientLAD *plugin,
                                         float *output, int x, int y)
    : GX_CheckBox(x, y, (int)*output, "", MEDIUMFONT),
      plugin(plugin),
      output(output) {}

int PluginACLientToggle::handle_event() {
  *output = get_value() ? 1 : 0;
  plugin->send_configure_change();
  return 1;
}

// ------------------------------------------------------ PluginAClientWindow

// A library may leave a name out.
static const char *port_name(const LADSPA_Descriptor *descriptor,
                             unsigned long port) {
  const char *name = descriptor->PortNames ? descriptor->PortNames[port] : 0;
  return name ? name : "";
}

// Output control ports count as well as inputs, since create_objects() gives both a row. A null
// descriptor counts as zero.
static int control_ports(PluginAClientLAD *plugin) {
  const LADSPA_Descriptor *descriptor = plugin->get_descriptor();
  int count = 0;
  for (unsigned long i = 0; descriptor && i < descriptor->PortCount; i++)
    if (lad_is_control(descriptor->PortDescriptors[i])) count++;
  return count;
}

// Three ports give 30 * 3 + 60 = 150. create_objects() uses 10 above the rows, 10 below them and
// 20 for each of the two closing lines, so a change to its spacing needs one here too.
int PluginAClientWindow::window_h(int control_ports) {
  return PLUGINACLIENT_ROW_H * control_ports + 60;
}

PluginAClientWindow::PluginAClientWindow(PluginAClientLAD *plugin, int x, int y)
    : GX_Window(plugin->gui_string, x, y, PLUGINACLIENT_WINDOW_W,
                window_h(control_ports(plugin)), PLUGINACLIENT_WINDOW_W,
                window_h(control_ports(plugin)), 0, 0, 0, -1, "", 1),
      plugin(plugin) {}

PluginAClientWindow::~PluginAClientWindow() {}

// A port's range as a control shows it: the hint's bounds where it has
// them, else 0 and 100.
static void port_range(const LADSPA_PortRangeHint &hint, float &min,
                       float &max) {
  min = LADSPA_IS_HINT_BOUNDED_BELOW(hint.HintDescriptor) ? hint.LowerBound : 0;
  max =
      LADSPA_IS_HINT_BOUNDED_ABOVE(hint.HintDescriptor) ? hint.UpperBound : 100;
}

void PluginAClientWindow::create_objects() {
  const LADSPA_Descriptor *descriptor = plugin->get_descriptor();
  unsigned long ports = descriptor ? descriptor->PortCount : 0;
  int widest = 0;
  for (unsigned long i = 0; i < ports; i++) {
    if (!lad_is_control(descriptor->PortDescriptors[i])) continue;
    int w = get_text_width(MEDIUMFONT, port_name(descriptor, i));
    if (w > widest) widest = w;
  }

  int y = ports ? 10 : 20;
  // i counts all ports, k only control ports, which is how the parameter set is indexed. With
  // audio ports 0 and 1 and control ports 2 and 3, port 3 uses value 1.
  int k = 0;
  for (unsigned long i = 0; i < ports; i++) {
    if (!lad_is_control(descriptor->PortDescriptors[i])) continue;
    // A parameter set shorter than the descriptor's list ends the rows here, before type and value
    // are read past their end.
    if (k >= plugin->config.total) break;
    char text[GX_WIDGET_TEXT];
    snprintf(text, sizeof(text), "%s:", port_name(descriptor, i));
    add_subwindow(new GX_Title(10, y + 5, text, MEDIUMFONT));

    // Alternate rows are staggered: with a widest name of 100, controls start at 155, 120, 155 and
    // so on.
    int x = k % 2 ? widest + 20 : widest + 55;
    // The control keeps this address, so the value array must stay in place while the window is
    // open.
    float *value = plugin->config.value + k;
    float min, max;
    port_range(descriptor->PortRangeHints[i], min, max);
    switch (plugin->config.type[k]) {
      case PLUGINACLIENT_TOGGLE:
        toggles.append((PluginACLientToggle *)add_subwindow(
            new PluginACLientToggle(plugin, value, x, y)));
        break;
      case PLUGINACLIENT_INTEGER:
        int_pots.append((PluginACLientILinear *)add_subwindow(
            new PluginACLientILinear(plugin, value, x, y, (int)min, (int)max)));
        break;
      case PLUGINACLIENT_FREQUENCY:
        // The hint's range is not passed on, because the pot limits itself in hertz; the 1 marks
        // the stored value as a fraction.
        freq_pots.append((PluginACLientFreq *)add_subwindow(
            new PluginACLientFreq(plugin, value, x, y, 1)));
        break;
      default:
        float_pots.append((PluginACLientFLinear *)add_subwindow(
            new PluginACLientFLinear(plugin, value, x, y, min, max)));
        break;
    }
    y += PLUGINACLIENT_ROW_H;
    k++;
  }
  if (ports) y += 10;

  char text[GX_WIDGET_TEXT];
  snprintf(text, sizeof(text), "Author: %s",
           descriptor && descriptor->Maker ? descriptor->Maker : "");
  add_subwindow(new GX_Title(10, y, text, MEDIUMFONT));
  snprintf(text, sizeof(text), "License: %s",
           descriptor && descriptor->Copyright ? descriptor->Copyright : "");
  add_subwindow(new GX_Title(10, y + 20, text, MEDIUMFONT));
  flush();
}

// The 1 ends run_window() with a nonzero result, by which run() knows that the user closed the
// window.
int PluginAClientWindow::close_event() {
  set_done(1);
  return 1;
}
