// Runs one effect over a range of the armed tracks into an output file,
// outside the playback engine: one track module per armed track as the
// effect's input, one instance per track (or one for all tracks when the
// effect is multichannel), and the file's write-behind buffers as output.
// APluginArray and VPluginArray supply what differs for audio and video.
#ifndef EDITOR_PLUGINS_PLUGINARRAY_H
#define EDITOR_PLUGINS_PLUGINARRAY_H

#include <stdint.h>

#include "base/arraylist.h"

class CICache;
class EDL;
class File;
class KeyFrame;
class Module;
class MWindow;
class PluginServer;
class Preferences;
class Track;
class VFrame;

class PluginArray : public ArrayList<PluginServer *> {
 public:
  explicit PluginArray(int data_type);
  virtual ~PluginArray();
  PluginArray(const PluginArray &) = delete;
  PluginArray &operator=(const PluginArray &) = delete;

  // Opens the instances of MASTER with KEYFRAME's parameters over START..END
  // (samples or frames) of EDL's armed tracks, writing into FILE. MWINDOW
  // may be null; its preferences, plug-ins and progress bar are used when
  // given, else PREFERENCES.
  int start_plugins(MWindow *mwindow, EDL *edl, PluginServer *master,
                    KeyFrame *keyframe, int64_t start, int64_t end, File *file,
                    Preferences *preferences = nullptr);
  // The whole run; returns the last write's result (0 when all succeeded).
  int run_plugins();
  int stop_plugins();
  // The master titled TITLE working on this array's kind.
  PluginServer *scan_plugindb(const char *title);

  virtual void create_modules() {}
  virtual void create_buffers() {}
  virtual void get_buffers() {}
  // Ends the file's write-behind once everything queued is written.
  virtual void stop_buffers() {}
  virtual void process_realtime(int instance, int64_t position,
                                int64_t length) {}
  virtual int process_loop(int instance, int64_t &write_length) { return 0; }
  virtual int write_buffers(int64_t length) { return 0; }
  virtual int64_t get_bufsize() { return 0; }
  virtual int total_tracks() { return tracks.total; }
  virtual void get_recordable_tracks();
  virtual Track *track_number(int number);

  ArrayList<Module *> modules;
  // The armed tracks of the array's kind, in project order.
  ArrayList<Track *> tracks;
  MWindow *mwindow = nullptr;
  EDL *edl = nullptr;
  Preferences *preferences = nullptr;
  CICache *cache = nullptr;
  PluginServer *plugin_server = nullptr;
  KeyFrame *keyframe = nullptr;
  File *file = nullptr;
  int64_t buffer_size = 0;
  int64_t start = 0, end = 0;
  int done = 0;
  int error = 0;
  int data_type;
  // Every fragment written, in order: what the run gave the file.
  ArrayList<int64_t> fragments;

 private:
  void open_instance(PluginServer *instance);
};

class APluginArray : public PluginArray {
 public:
  APluginArray();
  ~APluginArray() override;

  void create_modules() override;
  void create_buffers() override;
  void get_buffers() override;
  void stop_buffers() override;
  void process_realtime(int instance, int64_t position,
                        int64_t length) override;
  int process_loop(int instance, int64_t &write_length) override;
  int write_buffers(int64_t length) override;
  int64_t get_bufsize() override;

  // The file's buffer held now, one array per channel; null when none.
  double **buffer = nullptr;
};

class VPluginArray : public PluginArray {
 public:
  VPluginArray();
  ~VPluginArray() override;

  void create_modules() override;
  void create_buffers() override;
  void get_buffers() override;
  void stop_buffers() override;
  void process_realtime(int instance, int64_t position,
                        int64_t length) override;
  int process_loop(int instance, int64_t &write_length) override;
  int write_buffers(int64_t length) override;
  int64_t get_bufsize() override;

  // The file's frames held now, per layer; null when none.
  VFrame ***buffer = nullptr;
  // The first frame of every layer, for a multichannel instance.
  VFrame **layer_frames = nullptr;
};

#endif
