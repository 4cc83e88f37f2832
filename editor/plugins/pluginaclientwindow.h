// The parameter window of a LADSPA plug-in, built from its descriptor: one
// row per control port with the port's name and a control chosen by its
// hint, and the maker and licence at the bottom. It runs on a detached
// thread of its own that the adapter starts.
#ifndef EDITOR_PLUGINS_PLUGINACLIENTWINDOW_H
#define EDITOR_PLUGINS_PLUGINACLIENTWINDOW_H

#include "base/arraylist.h"
#include "base/thread.h"
#include "toolkit/gxpot.h"
#include "toolkit/gxtoggle.h"
#include "toolkit/gxwindow.h"

class PluginAClientLAD;

// Window geometry.
#define PLUGINACLIENT_WINDOW_W 500
#define PLUGINACLIENT_ROW_H 30

class PluginAClientThread : public Thread {
 public:
  PluginAClientThread(PluginAClientLAD *plugin);
  ~PluginAClientThread() override;
  void run() override;

  class PluginAClientWindow *window;
  PluginAClientLAD *plugin;
};

// The pots of the control ports: a turn stores the pot's value in the
// adapter's value, kept within the port's range by the pot, and sends the
// change as keyframe text.
class PluginACLientFLinear : public GX_FPot {
 public:
  PluginACLientFLinear(PluginAClientLAD *plugin, float *output, int x, int y,
                       float min, float max);
  int handle_event() override;

  PluginAClientLAD *plugin;
  float *output;
  float min, max;
};

// Whole hertz; with USE_SCALE the stored value is a fraction of the
// project's sample rate.
class PluginACLientFreq : public GX_QPot {
 public:
  PluginACLientFreq(PluginAClientLAD *plugin, float *output, int x, int y,
                    int use_scale);
  int handle_event() override;

  PluginAClientLAD *plugin;
  float *output;
  int use_scale;
};

class PluginACLientILinear : public GX_IPot {
 public:
  PluginACLientILinear(PluginAClientLAD *plugin, float *output, int x, int y,
                       int min, int max);
  int handle_event() override;

  PluginAClientLAD *plugin;
  float *output;
  int min, max;
};

class PluginACLientToggle : public GX_CheckBox {
 public:
  PluginACLientToggle(PluginAClientLAD *plugin, float *output, int x, int y);
  int handle_event() override;

  PluginAClientLAD *plugin;
  float *output;
};

class PluginAClientWindow : public GX_Window {
 public:
  PluginAClientWindow(PluginAClientLAD *plugin, int x, int y);
  ~PluginAClientWindow() override;

  void create_objects();
  int close_event() override;
  // Width and height for a plug-in with this many control ports.
  static int window_h(int control_ports);

  PluginAClientLAD *plugin;
  ArrayList<PluginACLientToggle *> toggles;
  ArrayList<PluginACLientILinear *> int_pots;
  ArrayList<PluginACLientFLinear *> float_pots;
  ArrayList<PluginACLientFreq *> freq_pots;
};

#endif
