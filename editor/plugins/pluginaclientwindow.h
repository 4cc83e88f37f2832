// The parameter window of a LADSPA plug-in, built from its descriptor: one
// row per control port with the port's name and a control chosen by its
// hint, and the maker and licence at the bottom. It runs on a detached
// thread of its own that the adapter starts.
//
// The number controls are text boxes with a tumbler beside them: the value
// is typed or stepped, and kept inside the port's range.
#ifndef EDITOR_PLUGINS_PLUGINACLIENTWINDOW_H
#define EDITOR_PLUGINS_PLUGINACLIENTWINDOW_H

#include "base/arraylist.h"
#include "base/thread.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtoggle.h"
#include "toolkit/gxwindow.h"

class PluginAClientLAD;

// Window geometry.
#define PLUGINACLIENT_WINDOW_W 500
#define PLUGINACLIENT_ROW_H 30
#define PLUGINACLIENT_BOX_W 100

class PluginAClientThread : public Thread {
 public:
  PluginAClientThread(PluginAClientLAD *plugin);
  ~PluginAClientThread() override;
  void run() override;

  class PluginAClientWindow *window;
  PluginAClientLAD *plugin;
};

// A number box for one control port: typed text is read, kept within the
// port's range and stored in the adapter's value; every change is sent as
// keyframe text.
class PluginACLientNumber : public GX_TextBox {
 public:
  PluginACLientNumber(PluginAClientLAD *plugin, float *output, int x, int y,
                      float text, int precision, float min, float max);
  PluginACLientNumber(PluginAClientLAD *plugin, float *output, int x, int y,
                      int64_t text, float min, float max);
  int handle_event() override;
  // The typed text as the value to store.
  virtual float parse(const char *text);

  PluginAClientLAD *plugin;
  float *output;
  float min, max;
};

class PluginACLientFLinear : public PluginACLientNumber {
 public:
  PluginACLientFLinear(PluginAClientLAD *plugin, float *output, int x, int y,
                       float min, float max);
};

// Hertz as whole numbers; with USE_SCALE the stored value is a fraction of
// the project's sample rate.
class PluginACLientFreq : public PluginACLientNumber {
 public:
  PluginACLientFreq(PluginAClientLAD *plugin, float *output, int x, int y,
                    int use_scale);
  float parse(const char *text) override;
  int use_scale;
};

class PluginACLientILinear : public PluginACLientNumber {
 public:
  PluginACLientILinear(PluginAClientLAD *plugin, float *output, int x, int y,
                       int min, int max);
  float parse(const char *text) override;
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
