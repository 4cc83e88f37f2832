/*
 * Adapts a LADSPA plug-in to the audio effect interface: control ports become numbered parameters,
 * and double samples are copied to float buffers and back around the plug-in's run. Parameters
 * start from the descriptor and the defaults file, are replaced by those of the previous keyframe,
 * and reach the instance through port_values. Both process_realtime overloads go through
 * init_plugin, which rereads the keyframe and builds a new instance when a value changed. The
 * effect's window runs on its own thread; window_state, thread and deleting, guarded by
 * thread_lock, let the destructor wait until that thread has finished.
 */
#include "editor/plugins/pluginaclientlad.h"

#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "base/vframe.h"
#include "editor/model/filexml.h"
#include "editor/model/plugin.h"
#include "editor/plugins/pluginaclientwindow.h"
#include "editor/plugins/pluginserver.h"

// The hammer icon, a 4-byte big-endian length and then the PNG.
extern unsigned char lad_picon_png[];

int lad_is_audio_input(LADSPA_PortDescriptor port) {
  return LADSPA_IS_PORT_AUDIO(port) && LADSPA_IS_PORT_INPUT(port);
}

int lad_is_audio_output(LADSPA_PortDescriptor port) {
  return LADSPA_IS_PORT_AUDIO(port) && LADSPA_IS_PORT_OUTPUT(port);
}

int lad_is_control(LADSPA_PortDescriptor port) {
  return port && LADSPA_IS_PORT_CONTROL(port);
}

int lad_is_control_input(LADSPA_PortDescriptor port) {
  return LADSPA_IS_PORT_CONTROL(port) && LADSPA_IS_PORT_INPUT(port);
}

// Makes a name usable as an XML tag or property name and as a defaults key: "Room size" becomes
// "Room_size". One character maps to one, so OUT needs strlen(in) + 1 bytes, which the caller
// provides.
void lad_to_string(char *out, const char *in) {
  size_t i = 0;
  for (; in[i]; i++)
    out[i] = in[i] == ' ' || in[i] == '<' || in[i] == '>' ? '_' : in[i];
  out[i] = 0;
}

void lad_to_upper(char *out, const char *in) {
  lad_to_string(out, in);
  // The cast matters for names with bytes above 127: toupper is undefined for a negative char.
  for (char *c = out; *c; c++) *c = toupper((unsigned char)*c);
}

// A library may leave a name out.
static const char *port_name(const LADSPA_Descriptor *descriptor,
                             unsigned long port) {
  const char *name = descriptor->PortNames ? descriptor->PortNames[port] : 0;
  return name ? name : "";
}

// lad_to_upper into a string of the right size.
static std::string upper_key(const char *name) {
  std::vector<char> out(strlen(name ? name : "") + 1);
  lad_to_upper(out.data(), name ? name : "");
  return out.data();
}

// ------------------------------------------------------ PluginAClientConfig

PluginAClientConfig::PluginAClientConfig() { reset(); }

PluginAClientConfig::~PluginAClientConfig() { delete_objects(); }

void PluginAClientConfig::reset() {
  total = 0;
  type = nullptr;
  value = nullptr;
}

void PluginAClientConfig::delete_objects() {
  delete[] type;
  delete[] value;
  reset();
}

// The order decides for ports with several hints: one marked both sample-rate and integer is a
// frequency.
int PluginAClientConfig::kind_of(const LADSPA_PortRangeHint &hint) {
  LADSPA_PortRangeHintDescriptor d = hint.HintDescriptor;
  if (LADSPA_IS_HINT_SAMPLE_RATE(d)) return PLUGINACLIENT_FREQUENCY;
  if (LADSPA_IS_HINT_TOGGLED(d)) return PLUGINACLIENT_TOGGLE;
  if (LADSPA_IS_HINT_INTEGER(d)) return PLUGINACLIENT_INTEGER;
  return PLUGINACLIENT_LINEAR;
}

// A point between the bounds: weight W of the lower bound, on a log scale
// for logarithmic ports.
static double between(const LADSPA_PortRangeHint &hint, double w) {
  // W weighs the lower bound, so a large W lies near the bottom: 0.75 between 0 and 100 gives 25.
  // On the log scale 0.5 is the geometric mean: bounds 20 and 20000 give about 632, where the
  // linear scale gives 10010.
  double l = hint.LowerBound, u = hint.UpperBound;
  if (LADSPA_IS_HINT_LOGARITHMIC(hint.HintDescriptor))
    return exp(w * log(l) + (1 - w) * log(u));
  return w * l + (1 - w) * u;
}

// Stored values of frequency ports are fractions of the sample rate, as the
// plug-in reads them; a fixed hertz default is taken at 44100 Hz.
#define LAD_DEFAULT_RATE 44100.0

float PluginAClientConfig::default_value(const LADSPA_PortRangeHint &hint) {
  LADSPA_PortRangeHintDescriptor d = hint.HintDescriptor;
  double result = 0;
  switch (d & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM: result = hint.LowerBound; break;
    case LADSPA_HINT_DEFAULT_MAXIMUM: result = hint.UpperBound; break;
    case LADSPA_HINT_DEFAULT_LOW: result = between(hint, 0.75); break;
    case LADSPA_HINT_DEFAULT_MIDDLE: result = between(hint, 0.5); break;
    case LADSPA_HINT_DEFAULT_HIGH: result = between(hint, 0.25); break;
    case LADSPA_HINT_DEFAULT_1: result = 1; break;
    case LADSPA_HINT_DEFAULT_100: result = 100; break;
    case LADSPA_HINT_DEFAULT_440:
      // As a fraction this is about 0.00998, which init_plugin later multiplies by the project
      // rate.
      result = LADSPA_IS_HINT_SAMPLE_RATE(d) ? 440 / LAD_DEFAULT_RATE : 440;
      break;
    default: result = 0; break;
  }
  return (float)result;
}

// Slot k belongs to the k-th control port in port order, inputs and outputs alike: with ports
// audio, control, audio, control, ports 1 and 3 take slots 0 and 1. The port loops of
// PluginAClientLAD repeat this count and must stay in step with it. A null descriptor gives a
// total of 0 and empty arrays.
void PluginAClientConfig::initialize(const LADSPA_Descriptor *descriptor) {
  int count = 0;
  for (unsigned long i = 0; descriptor && i < descriptor->PortCount; i++)
    if (lad_is_control(descriptor->PortDescriptors[i])) count++;
  // The arrays stay where they are when the count is unchanged: a running
  // instance and the window's controls point into them.
  if (count != total || !value) {
    delete_objects();
    total = count;
    type = new int[total];
    value = new float[total];
  }
  if (!descriptor) return;
  int k = 0;
  for (unsigned long i = 0; i < descriptor->PortCount; i++) {
    if (!lad_is_control(descriptor->PortDescriptors[i])) continue;
    const LADSPA_PortRangeHint &hint = descriptor->PortRangeHints[i];
    type[k] = kind_of(hint);
    value[k] = default_value(hint);
    k++;
  }
}

void PluginAClientConfig::initialize(PluginServer *server) {
  initialize(server ? (const LADSPA_Descriptor *)server->lad_descriptor
                    : nullptr);
}

void PluginAClientConfig::copy_from(PluginAClientConfig &that) {
  if (total != that.total) {
    delete_objects();
    total = that.total;
    type = new int[total];
    value = new float[total];
  }
  for (int i = 0; i < total; i++) {
    type[i] = that.type[i];
    value[i] = that.value[i];
  }
}

int PluginAClientConfig::equivalent(PluginAClientConfig &that) {
  if (total != that.total) return 0;
  // The negated test makes a NaN count as a difference. A difference reported here makes
  // init_plugin rebuild the instance.
  for (int i = 0; i < total; i++)
    if (!(fabs(value[i] - that.value[i]) < 0.001)) return 0;
  return 1;
}

void PluginAClientConfig::interpolate(PluginAClientConfig &prev,
                                      PluginAClientConfig &next,
                                      int64_t prev_position,
                                      int64_t next_position,
                                      int64_t current_position) {
  // Takes the earlier values whole, so parameters step at a keyframe rather than glide towards the
  // next one. load_configuration has the same effect, as it reads the previous keyframe alone.
  copy_from(prev);
}

// --------------------------------------------------------- PluginAClientLAD

PluginAClientLAD::PluginAClientLAD(PluginServer *server)
    : PluginAClient(server),
      defaults(nullptr),
      thread(nullptr),
      in_buffers(nullptr),
      out_buffers(nullptr),
      total_inbuffers(0),
      total_outbuffers(0),
      buffer_allocation(0),
      lad_instance(nullptr),
      port_values(nullptr),
      output_dummy(0),
      instances_made(0),
      window_state(0),
      window_tid(),
      deleting(0) {
  // Reads the title and the ports through the server, so lad_descriptor should be set there
  // beforehand; with a null one there are no parameters to load.
  load_defaults();
}

PluginAClientLAD::~PluginAClientLAD() {
  {
    // window_state is 0 with no window, 1 from show_gui until the window is published, and 2 until
    // its thread finishes. Waiting releases thread_lock, which lets the window thread enter
    // window_published and window_finished.
    std::unique_lock<std::mutex> lock(thread_lock);
    deleting = 1;
    if (window_state && !pthread_equal(window_tid, pthread_self())) {
      // The window may still be coming up; it is told to finish once it
      // runs, and this adapter lives until its thread is done with it.
      thread_change.wait(lock, [&] { return window_state != 1; });
      // Here, in set_string and in raise_window the window lock is taken while thread_lock is
      // held. Code that holds the window lock and then waits for thread_lock can deadlock with
      // these.
      if (window_state == 2 && thread && thread->window) {
        thread->window->lock_window("PLUGIN_DESTRUCTOR_MACRO");
        thread->window->set_done(0);
        thread->window->unlock_window();
      }
      thread_change.wait(lock, [&] { return window_state == 0; });
    } else if (window_state && thread) {
      // Deleted from the window's own thread: the close came from the
      // window, whose thread must not touch this adapter again.
      thread->plugin = nullptr;
    }
    thread = nullptr;
  }
  if (defaults) {
    // Needs config and the server's descriptor, so the server must still be valid when this object
    // is deleted.
    save_defaults();
    delete defaults;
  }
  delete_buffers();
  delete_plugin();
}

const LADSPA_Descriptor *PluginAClientLAD::get_descriptor() {
  return (const LADSPA_Descriptor *)server->lad_descriptor;
}

static int count_ports(const LADSPA_Descriptor *descriptor,
                       int (*test)(LADSPA_PortDescriptor)) {
  int count = 0;
  if (descriptor)
    for (unsigned long i = 0; i < descriptor->PortCount; i++)
      if (test(descriptor->PortDescriptors[i])) count++;
  return count;
}

int PluginAClientLAD::audio_inputs() {
  return count_ports(get_descriptor(), lad_is_audio_input);
}

int PluginAClientLAD::audio_outputs() {
  return count_ports(get_descriptor(), lad_is_audio_output);
}

int PluginAClientLAD::is_realtime() { return 1; }
int PluginAClientLAD::is_audio() { return 1; }
int PluginAClientLAD::uses_gui() { return 1; }
int PluginAClientLAD::is_synthesis() { return 1; }

// One input with two outputs already counts as multichannel; the single-channel process_realtime
// is meant for plug-ins with at most one of each.
int PluginAClientLAD::is_multichannel() {
  return audio_inputs() > 1 || audio_outputs() > 1;
}

const char *PluginAClientLAD::plugin_title() {
  const LADSPA_Descriptor *descriptor = get_descriptor();
  return descriptor && descriptor->Name ? descriptor->Name : "";
}

VFrame *PluginAClientLAD::new_picon() { return new VFrame(lad_picon_png); }

int PluginAClientLAD::set_string() {
  std::lock_guard<std::mutex> lock(thread_lock);
  if (window_state == 2 && thread && thread->window) {
    thread->window->lock_window("PluginAClientLAD::set_string");
    thread->window->set_title(gui_string);
    thread->window->unlock_window();
  }
  return 0;
}

int PluginAClientLAD::show_gui() {
  // Brings config up to the keyframe at the source position before the window's thread can read
  // it.
  load_configuration();
  PluginAClientThread *window_thread = new PluginAClientThread(this);
  // Must come before start: a fast window thread could otherwise publish state 2 and have it set
  // back to 1, and the destructor would then wait without telling the window to finish.
  window_starting();
  window_thread->start();
  return 0;
}

void PluginAClientLAD::raise_window() {
  std::lock_guard<std::mutex> lock(thread_lock);
  if (window_state == 2 && thread && thread->window) {
    thread->window->lock_window("PluginAClientLAD::raise_window");
    thread->window->raise_window();
    thread->window->flush();
    thread->window->unlock_window();
  }
}

void PluginAClientLAD::update_gui() {}

void PluginAClientLAD::window_starting() {
  std::lock_guard<std::mutex> lock(thread_lock);
  window_state = 1;
}

void PluginAClientLAD::window_published(PluginAClientThread *thread) {
  std::lock_guard<std::mutex> lock(thread_lock);
  this->thread = thread;
  // This has to run on the window's own thread, because the destructor compares this id with its
  // own to tell whether waiting would mean waiting for itself.
  window_tid = pthread_self();
  window_state = 2;
  thread_change.notify_all();
}

int PluginAClientLAD::window_may_close() {
  std::lock_guard<std::mutex> lock(thread_lock);
  // Turns 0 once the destructor has taken thread_lock and begun its work.
  return !deleting;
}

void PluginAClientLAD::window_detach() {
  std::lock_guard<std::mutex> lock(thread_lock);
  // window_state stays as it is: set_string and raise_window no longer reach the window, while the
  // destructor still waits for window_finished.
  thread = nullptr;
}

void PluginAClientLAD::window_finished() {
  std::lock_guard<std::mutex> lock(thread_lock);
  // State 0 releases a waiting destructor, so the calling thread must not use this object after
  // the call.
  window_state = 0;
  thread = nullptr;
  thread_change.notify_all();
}

void PluginAClientLAD::defaults_path(char *out, size_t size,
                                     const char *title) {
  if (!title) title = "";
  // A title may come from any library: it must name a file in the
  // settings directory and nothing else.
  if (strstr(title, "..")) {
    if (size) out[0] = 0;
    return;
  }
  std::string name = title;
  // Replacing slashes keeps the whole title one file name: "Delay 5/8" gives Delay_5_8.rc.
  for (char &c : name)
    if (c == ' ' || c == '/') c = '_';
  snprintf(out, size, "%s%s.rc", "~/.razoz/", name.c_str());
}

int PluginAClientLAD::load_defaults() {
  char path[2048];
  defaults_path(path, sizeof(path), plugin_title());
  if (!path[0])
    fprintf(stderr,
            "PluginAClientLAD::load_defaults: no defaults file for \"%s\": "
            "the title names another directory\n",
            plugin_title());
  delete defaults;
  // Without a file name the table is kept in memory only.
  defaults = path[0] ? new GX_Hash(path) : new GX_Hash;
  if (path[0]) defaults->load();
  // Comes before the lookups because the descriptor's defaults set here are passed to get as the
  // fallback values.
  config.initialize(get_descriptor());
  const LADSPA_Descriptor *descriptor = get_descriptor();
  int k = 0;
  for (unsigned long i = 0; descriptor && i < descriptor->PortCount; i++) {
    if (!lad_is_control(descriptor->PortDescriptors[i])) continue;
    // Port names have to stay distinct after upper_key: "Gain L" and "gain_l" would both use the
    // entry GAIN_L.
    std::string key = upper_key(port_name(descriptor, i));
    config.value[k] = defaults->get(key.c_str(), config.value[k]);
    k++;
  }
  return 0;
}

int PluginAClientLAD::save_defaults() {
  if (!defaults) return 0;
  const LADSPA_Descriptor *descriptor = get_descriptor();
  int k = 0;
  for (unsigned long i = 0; descriptor && i < descriptor->PortCount; i++) {
    if (!lad_is_control(descriptor->PortDescriptors[i])) continue;
    if (k < config.total) {
      std::string key = upper_key(port_name(descriptor, i));
      defaults->update(key.c_str(), config.value[k]);
    }
    k++;
  }
  if (!defaults->filename[0]) return 0;
  // The settings directory of a new user does not exist yet.
  std::string directory = defaults->filename;
  size_t slash = directory.rfind('/');
  // Creates the last directory level only. The result is ignored because mkdir also fails when the
  // directory exists already; if it is really missing, the save below reports the error.
  if (slash != std::string::npos && slash > 0)
    mkdir(directory.substr(0, slash).c_str(), 0755);
  if (defaults->save())
    fprintf(stderr, "PluginAClientLAD::save_defaults: %s: %s\n",
            defaults->filename, strerror(errno));
  return 0;
}

// Writes one tag into the keyframe's own data, within KEYFRAME_DATA_SIZE. The tag is named after
// the title and has a property for each control port, so "Delay Time" is stored as DELAY_TIME.
// read_data rebuilds the same names: a change to upper_key would cut off values stored earlier.
void PluginAClientLAD::save_data(KeyFrame *keyframe) {
  if (!keyframe) return;
  const LADSPA_Descriptor *descriptor = get_descriptor();
  FileXML output;
  output.set_shared_string(keyframe->data, KEYFRAME_DATA_SIZE);
  output.tag.set_title(upper_key(plugin_title()).c_str());
  int k = 0;
  for (unsigned long i = 0; descriptor && i < descriptor->PortCount; i++) {
    if (!lad_is_control(descriptor->PortDescriptors[i])) continue;
    if (k < config.total)
      output.tag.set_property(upper_key(port_name(descriptor, i)).c_str(),
                              config.value[k]);
    k++;
  }
  output.append_tag();
  output.terminate_string();
}

void PluginAClientLAD::read_data(KeyFrame *keyframe) {
  const LADSPA_Descriptor *descriptor = get_descriptor();
  // Resets to the descriptor's defaults before reading, so a property absent from this keyframe
  // takes its default and not the value of the keyframe read before.
  config.initialize(descriptor);
  if (!keyframe || !descriptor) return;
  std::string title = upper_key(plugin_title());
  FileXML input;
  // The length ends at the terminator or at one less than the buffer size, whichever comes first,
  // so unterminated data is not read past its end.
  input.set_shared_string(keyframe->data,
                          strnlen(keyframe->data, KEYFRAME_DATA_SIZE - 1));
  // A nonzero read_tag ends the loop. Tags with another title are passed over.
  while (!input.read_tag()) {
    if (!input.tag.title_is(title.c_str())) continue;
    int k = 0;
    for (unsigned long i = 0; i < descriptor->PortCount; i++) {
      if (!lad_is_control(descriptor->PortDescriptors[i])) continue;
      config.value[k] = input.tag.get_property(
          upper_key(port_name(descriptor, i)).c_str(), config.value[k]);
      k++;
    }
  }
}

int PluginAClientLAD::load_configuration() {
  KeyFrame *prev = get_prev_keyframe(get_source_position());
  get_next_keyframe(get_source_position());
  // read_data overwrites config in place, so the old values are copied first. The comparison below
  // tells init_plugin whether the instance is out of date.
  PluginAClientConfig old;
  old.copy_from(config);
  // Without a keyframe the parameters stay as they are.
  if (prev) read_data(prev);
  return !config.equivalent(old);
}

// buffer_allocation is kept, so the next buffers are at least as long as these. Without buffers
// the counts are 0 and the deletes see null.
void PluginAClientLAD::delete_buffers() {
  for (int i = 0; i < total_inbuffers; i++) delete[] in_buffers[i];
  for (int i = 0; i < total_outbuffers; i++) delete[] out_buffers[i];
  delete[] in_buffers;
  delete[] out_buffers;
  in_buffers = out_buffers = nullptr;
  total_inbuffers = total_outbuffers = 0;
}

void PluginAClientLAD::delete_plugin() {
  const LADSPA_Descriptor *descriptor = get_descriptor();
  if (lad_instance && descriptor) {
    // LADSPA wants deactivate before cleanup and lets a library leave deactivate out. port_values
    // is freed afterwards, since the instance holds pointers into it.
    if (descriptor->deactivate) descriptor->deactivate(lad_instance);
    descriptor->cleanup(lad_instance);
  }
  lad_instance = nullptr;
  delete[] port_values;
  port_values = nullptr;
}

void PluginAClientLAD::init_plugin(int total_in, int total_out, int64_t size) {
  const LADSPA_Descriptor *descriptor = get_descriptor();
  if (!descriptor) return;
  // Compared before buffer_allocation is raised, or short buffers would look long enough. With
  // 1024 allocated, a fragment of 4096 reallocates, and a later one of 512 keeps the 4096.
  if ((in_buffers || out_buffers) && buffer_allocation < size) delete_buffers();
  if (size > buffer_allocation) buffer_allocation = size;
  if (!in_buffers) {
    total_inbuffers = total_in;
    in_buffers = new float *[total_in];
    for (int i = 0; i < total_in; i++)
      in_buffers[i] = new float[buffer_allocation];
    total_outbuffers = total_out;
    out_buffers = new float *[total_out];
    for (int i = 0; i < total_out; i++)
      out_buffers[i] = new float[buffer_allocation];
  }

  // load_configuration stands first so that it runs even without an instance. A changed parameter
  // costs the running instance its internal state, such as the contents of a delay line, because a
  // new one replaces it.
  if (load_configuration() || !lad_instance) {
    delete_plugin();
    lad_instance = descriptor->instantiate(descriptor, project_sample_rate);
    // The instance stays null here, so process_realtime returns without processing and its next
    // call tries again.
    if (!lad_instance) {
      fprintf(stderr,
              "PluginAClientLAD::init_plugin: %s does not run at %d Hz\n",
              plugin_title(), project_sample_rate);
      return;
    }
    instances_made++;
    delete[] port_values;
    port_values = new float[config.total];
    int k = 0;
    for (unsigned long i = 0; i < descriptor->PortCount; i++) {
      LADSPA_PortDescriptor port = descriptor->PortDescriptors[i];
      if (!lad_is_control(port)) continue;
      if (k >= config.total) break;
      port_values[k] = config.value[k];
      // The port expects hertz while config holds a fraction: 0.01 at 48000 becomes 480. Only the
      // copy in port_values is scaled, so config can be saved as it is.
      if (LADSPA_IS_HINT_SAMPLE_RATE(
              descriptor->PortRangeHints[i].HintDescriptor))
        port_values[k] *= project_sample_rate;
      // LADSPA connects ports by address, so port_values must stay allocated as long as the
      // instance lives. Control outputs share output_dummy as a place to write to.
      descriptor->connect_port(
          lad_instance, i,
          lad_is_control_input(port) ? port_values + k : &output_dummy);
      k++;
    }
    // A library may leave activate out; where it exists, it has to be called before the first run.
    if (descriptor->activate) descriptor->activate(lad_instance);
  }

  // Connected again on each call, since the buffers may have been replaced while the instance
  // stayed. The counters follow port order and match the counts from audio_inputs and
  // audio_outputs that sized the arrays.
  int in = 0, out = 0;
  for (unsigned long i = 0; i < descriptor->PortCount; i++) {
    LADSPA_PortDescriptor port = descriptor->PortDescriptors[i];
    if (lad_is_audio_input(port))
      descriptor->connect_port(lad_instance, i, in_buffers[in++]);
    else if (lad_is_audio_output(port))
      descriptor->connect_port(lad_instance, i, out_buffers[out++]);
  }
}

int PluginAClientLAD::process_realtime(int64_t size, double **input_ptr,
                                       double **output_ptr) {
  if (size <= 0) return size;
  int in = audio_inputs(), out = audio_outputs();
  init_plugin(in, out, size);
  // Without an instance the output is left untouched, so buffers processed in place keep their
  // input.
  if (!lad_instance) return size;
  for (int j = 0; j < in; j++) {
    // A plug-in with more inputs than the effect has channels gets the first channel on the
    // surplus ones: with two inputs and one channel, both take channel 0.
    double *source = j < total_in_buffers ? input_ptr[j] : input_ptr[0];
    float *dest = in_buffers[j];
    for (int64_t i = 0; i < size; i++) dest[i] = (float)source[i];
  }
  // Zeroed so that an output the plug-in does not write comes out silent instead of repeating the
  // last fragment.
  for (int j = 0; j < out; j++) memset(out_buffers[j], 0, sizeof(float) * size);
  get_descriptor()->run(lad_instance, size);
  // Channels beyond the plug-in's outputs are not written: with three channels and two outputs the
  // third keeps what it held. The inputs were all copied to floats above, so output_ptr may name
  // the same buffers as input_ptr.
  for (int j = 0; j < total_out_buffers && j < out; j++) {
    float *source = out_buffers[j];
    double *dest = output_ptr[j];
    for (int64_t i = 0; i < size; i++) dest[i] = source[i];
  }
  return size;
}

int PluginAClientLAD::process_realtime(int64_t size, double *input_ptr,
                                       double *output_ptr) {
  if (size <= 0) return size;
  int in = audio_inputs(), out = audio_outputs();
  init_plugin(in, out, size);
  if (!lad_instance) return size;
  // Input ports all get the same samples here, and the result is taken from the first output port
  // alone.
  for (int j = 0; j < in; j++)
    for (int64_t i = 0; i < size; i++) in_buffers[j][i] = (float)input_ptr[i];
  for (int j = 0; j < out; j++) memset(out_buffers[j], 0, sizeof(float) * size);
  get_descriptor()->run(lad_instance, size);
  // A plug-in without audio outputs leaves output_ptr as it was.
  if (out)
    for (int64_t i = 0; i < size; i++) output_ptr[i] = out_buffers[0][i];
  return size;
}
