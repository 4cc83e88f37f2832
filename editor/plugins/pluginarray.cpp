/*
 * Runs one effect over a span of the recordable tracks and writes the result to a file.
 * start_plugins() collects the tracks, makes a module for each and opens the instances;
 * run_plugins() processes and writes buffer by buffer; stop_plugins() shuts down, and they must be
 * called in that order. The base class drives the loop, while the audio and video classes supply
 * modules and buffers. The instances share the current buffer, which is taken from the file when
 * none is held and given back by write_buffers().
 */
#include "editor/plugins/pluginarray.h"

#include <libintl.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "base/vframe.h"
#include "editor/engine/cicache.h"
#include "editor/engine/module.h"
#include "editor/engine/transportque.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/mainprogress.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/plugins/pluginserver.h"

#define _(text) gettext(text)

PluginArray::PluginArray(int data_type)
    : ArrayList<PluginServer *>(), data_type(data_type) {}

PluginArray::~PluginArray() {
  remove_all_objects();
  delete cache;
}

PluginServer *PluginArray::scan_plugindb(const char *title) {
  return mwindow ? mwindow->scan_plugindb(title, data_type) : nullptr;
}

// Setting total to 0 empties the list without deleting the tracks, which belong to the EDL, and
// keeps a second call from adding them twice.
void PluginArray::get_recordable_tracks() {
  tracks.total = 0;
  if (!edl) return;
  for (Track *track = edl->tracks->first; track; track = track->next)
    if (track->record && track->data_type == data_type) tracks.append(track);
}

Track *PluginArray::track_number(int number) {
  return number >= 0 && number < tracks.total ? tracks.values[number] : nullptr;
}

void PluginArray::open_instance(PluginServer *instance) {
  instance->set_mwindow(mwindow);
  instance->set_keyframe(keyframe);
  instance->open_plugin(0, preferences, edl, nullptr, -1);
}

int PluginArray::start_plugins(MWindow *mwindow, EDL *edl, PluginServer *master,
                               KeyFrame *keyframe, int64_t start, int64_t end,
                               File *file, Preferences *preferences) {
  this->mwindow = mwindow;
  this->edl = edl;
  this->plugin_server = master;
  this->keyframe = keyframe;
  this->start = start;
  this->end = end;
  this->file = file;
  this->preferences = mwindow ? mwindow->preferences : preferences;
  cache = new CICache(this->preferences, mwindow ? mwindow->plugindb : nullptr);

  // The order matters: create_modules() needs the tracks and the cache made above, and
  // create_buffers() needs buffer_size.
  buffer_size = get_bufsize();
  get_recordable_tracks();
  create_modules();
  create_buffers();

  int total = total_tracks();
  // With three tracks a multichannel effect gets one instance holding three modules; otherwise
  // three instances get one module each, and instance i serves track i.
  if (master->multichannel) {
    PluginServer *instance = new PluginServer(*master);
    append(instance);
    for (int i = 0; i < total; i++) instance->append_module(modules.values[i]);
    open_instance(instance);
    if (master->realtime) {
      instance->get_parameters(start, end, total);
      instance->init_realtime(0, total, (int)buffer_size);
    } else {
      instance->set_interactive();
      instance->start_loop(start, end, buffer_size, total);
    }
  } else {
    for (int i = 0; i < total; i++) {
      PluginServer *instance = new PluginServer(*master);
      append(instance);
      instance->append_module(modules.values[i]);
      open_instance(instance);
      if (master->realtime) {
        instance->get_parameters(start, end, 1);
        instance->init_realtime(0, 1, (int)buffer_size);
      } else {
        if (!i) instance->set_interactive();
        instance->start_loop(start, end, buffer_size, 1);
      }
    }
  }
  return 0;
}

int PluginArray::run_plugins() {
  done = error = 0;
  fragments.total = 0;
  if (plugin_server->realtime) {
    MainProgressBar *progress = nullptr;
    if (mwindow && mwindow->mainprogress) {
      std::string text =
          std::string(plugin_server->title ? plugin_server->title : "") + "...";
      progress =
          mwindow->mainprogress->start_progress(text.c_str(), end - start);
    }
    // From 0 to 100000 with a buffer of 48000 the fragments are 48000, 48000 and 4000. done and
    // error are tested between fragments, so a fragment once begun goes through all the instances.
    for (int64_t position = start; position < end && !done && !error;) {
      int64_t fragment = buffer_size;
      if (fragment > end - position) fragment = end - position;
      get_buffers();
      for (int i = 0; i < total; i++) process_realtime(i, position, fragment);
      error = write_buffers(fragment);
      if (!error) fragments.append(fragment);
      if (progress) done = progress->update(position + fragment - start);
      position += fragment;
    }
    if (progress) {
      std::string time;
      progress->get_time(time);
      progress->stop_progress();
      delete progress;
      char text[1024];
      snprintf(text, sizeof(text), _("%s took %s"),
               plugin_server->title ? plugin_server->title : "", time.c_str());
      if (mwindow->gui) mwindow->gui->lock_window("PluginArray::run_plugins");
      mwindow->show_status(text);
      if (mwindow->gui) mwindow->gui->unlock_window();
    }
  } else {
    int finished = 0;
    // A nonzero return from one instance ends the loop after the current round, in which the
    // others still run and the data is still written. The length written is the one the last
    // instance reports.
    while (!finished && !error) {
      int64_t written = 0;
      for (int i = 0; i < total; i++) {
        written = 0;
        finished += process_loop(i, written);
      }
      // An empty round leaves the buffer held, so the next round reuses it.
      if (written > 0) {
        error = write_buffers(written);
        if (!error) fragments.append(written);
      }
    }
  }
  return error;
}

int PluginArray::stop_plugins() {
  for (int i = 0; i < total; i++) {
    PluginServer *instance = values[i];
    if (!plugin_server->realtime) instance->stop_loop();
    instance->close_plugin();
  }
  // What is queued reaches the file before it is closed.
  stop_buffers();
  // The cache goes after the instances are closed and the file's thread has stopped; nulling it
  // keeps the destructor from deleting it again.
  delete cache;
  cache = nullptr;
  return 0;
}

APluginArray::APluginArray() : PluginArray(TRACK_AUDIO) {}

APluginArray::~APluginArray() {
  // The instances read through the modules: they go first.
  remove_all_objects();
  modules.remove_all_objects();
}

// One second of audio per buffer: 48000 samples at a rate of 48000.
int64_t APluginArray::get_bufsize() {
  return edl ? edl->session->sample_rate : 0;
}

void APluginArray::create_modules() {
  for (int i = 0; i < total_tracks(); i++) {
    AModule *module = new AModule(tracks.values[i]);
    module->cache = cache;
    module->edl = edl;
    module->create_objects();
    module->render_init();
    modules.append(module);
  }
}

void APluginArray::create_buffers() {
  file->start_audio_thread(buffer_size, 2);
}

void APluginArray::stop_buffers() {
  if (file) file->stop_audio_thread();
}

// process_loop() calls this for each instance, so the test keeps a whole round on a single buffer.
void APluginArray::get_buffers() {
  if (!buffer) buffer = file->get_audio_buffer();
}

// buffer holds one pointer per track: instance 2 starts at the third. A multichannel instance is
// number 0 and so gets the array from its start.
void APluginArray::process_realtime(int instance, int64_t position,
                                    int64_t length) {
  if (!buffer) return;
  values[instance]->process_buffer(buffer + instance, position, length,
                                   edl->session->sample_rate, 0, PLAY_FORWARD);
}

// Returning 1 without a buffer counts as finished, which ends the loop in run_plugins().
int APluginArray::process_loop(int instance, int64_t &write_length) {
  get_buffers();
  if (!buffer) return 1;
  return values[instance]->process_loop(buffer + instance, write_length);
}

// The buffer is the file's again after the write, so the pointer is dropped and the next
// get_buffers() asks for a new one.
int APluginArray::write_buffers(int64_t length) {
  int result = file->write_audio_buffer(length);
  buffer = nullptr;
  return result;
}

VPluginArray::VPluginArray() : PluginArray(TRACK_VIDEO) {}

VPluginArray::~VPluginArray() {
  remove_all_objects();
  modules.remove_all_objects();
  delete[] layer_frames;
}

// One frame per buffer, which is why the code below reads only frame 0 of a layer.
int64_t VPluginArray::get_bufsize() { return 1; }

void VPluginArray::create_modules() {
  for (int i = 0; i < total_tracks(); i++) {
    VModule *module = new VModule(tracks.values[i]);
    module->cache = cache;
    module->edl = edl;
    module->create_objects();
    module->render_init();
    modules.append(module);
  }
  layer_frames = new VFrame *[total_tracks() > 0 ? total_tracks() : 1];
}

void VPluginArray::create_buffers() {
  file->start_video_thread(buffer_size, edl->session->color_model, 2, 0);
}

void VPluginArray::stop_buffers() {
  if (file) file->stop_video_thread();
}

void VPluginArray::get_buffers() {
  if (!buffer) buffer = file->get_video_buffer();
}

// buffer is indexed by layer, then by frame. A multichannel effect takes one frame from each
// layer, so with three layers layer_frames becomes buffer[0][0], buffer[1][0] and buffer[2][0];
// otherwise the instance gets its own layer's row.
void VPluginArray::process_realtime(int instance, int64_t position,
                                    int64_t length) {
  if (!buffer) return;
  if (plugin_server->multichannel) {
    for (int i = 0; i < total_tracks(); i++) layer_frames[i] = buffer[i][0];
    values[instance]->process_buffer(layer_frames, position,
                                     edl->session->frame_rate, 0, PLAY_FORWARD);
  } else {
    values[instance]->process_buffer(buffer[instance], position,
                                     edl->session->frame_rate, 0, PLAY_FORWARD);
  }
}

// layer_frames is filled again on each call, because the file may have handed out a different
// buffer since the last one.
int VPluginArray::process_loop(int instance, int64_t &write_length) {
  get_buffers();
  if (!buffer) return 1;
  if (plugin_server->multichannel) {
    for (int i = 0; i < total_tracks(); i++) layer_frames[i] = buffer[i][0];
    return values[instance]->process_loop(layer_frames, write_length);
  }
  return values[instance]->process_loop(buffer[instance], write_length);
}

int VPluginArray::write_buffers(int64_t length) {
  int result = file->write_video_buffer(length);
  buffer = nullptr;
  return result;
}
