// Track modules: one track inside a render thread, or inside a plug-in
// array that runs an effect over a selection. A module reads its track's
// media, keeps one attachment point per plug-in set whose effect is on at
// the render position, and keeps the plug-in server of the track's current
// transition.
#ifndef EDITOR_ENGINE_MODULE_H
#define EDITOR_ENGINE_MODULE_H

#include <stdint.h>

#include <atomic>

class Asset;
class AttachmentPoint;
class CICache;
class CommonRender;
class EDL;
class Edit;
class File;
class MaskEngine;
class OverlayFrame;
class Plugin;
class PluginArray;
class PluginServer;
class RenderEngine;
class Track;
class Transition;
class VEdit;
class VFrame;

class Module {
 public:
  Module(RenderEngine *renderengine, CommonRender *commonrender,
         PluginArray *plugin_array, Track *track);
  // A module on its own, outside any render thread.
  explicit Module(Track *track);
  virtual ~Module();
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;

  // Makes the attachment points for the render position, keeping the ones
  // whose effect is unchanged so their plug-ins keep their state.
  virtual int create_objects();
  virtual AttachmentPoint *new_attachment(Plugin *plugin);
  virtual int get_buffer_size();

  // 1 when the attachment points no longer match the effects at the render
  // thread's position.
  int test_plugins();
  // Makes the transition server follow the track's transition at POSITION
  // (project units).
  void update_transition(int64_t position, int direction);
  virtual void render_init();
  virtual void render_stop();
  void reset_attachments();
  AttachmentPoint *attachment_of(Plugin *plugin);
  AttachmentPoint *get_attachment(int number);
  EDL *get_edl();
  void dump();

  CICache *cache;
  EDL *edl;
  CommonRender *commonrender;
  RenderEngine *renderengine;
  PluginArray *plugin_array;
  Track *track;
  int data_type;
  Transition *transition;
  PluginServer *transition_server;
  AttachmentPoint **attachments;
  int total_attachments;
  AttachmentPoint **new_attachments;
  int new_total_attachments;

 private:
  // The active effect of plug-in set NUMBER at the render position.
  Plugin *active_plugin(int number);
  void create_new_attachments();
  void swap_attachments();
};

// The module of an audio track: reads a stretch of the track's samples
// before any effect, edit by edit through the file cache, with the nudge,
// the transition between two edits, and reverse play made by reading
// forward and reversing. It also holds the track's meter ring, which the
// audio console fills and the render engine reads.
class AModule : public Module {
 public:
  AModule(RenderEngine *renderengine, CommonRender *commonrender,
          PluginArray *plugin_array, Track *track);
  explicit AModule(Track *track);
  ~AModule() override;

  int create_objects() override;
  AttachmentPoint *new_attachment(Plugin *plugin) override;
  int get_buffer_size() override;
  CICache *get_cache();

  // INPUT_LEN samples of the track from INPUT_POSITION at SAMPLE_RATE
  // (before INPUT_POSITION in reverse). 1 when a file failed to open.
  virtual int render(double *buffer, int64_t input_position, int input_len,
                     int direction, int sample_rate, int use_nudge);
  static void reverse_buffer(double *buffer, int64_t len);
  // The INPUT_LEN samples render would give, in place in the file of the
  // one edit covering them, when they lie there as they are read: played
  // forward at the file's rate, outside transitions. Null otherwise. The
  // file stays lent to this module until end_view.
  const short *view(int64_t input_position, int input_len, int direction,
                    int sample_rate, int &stride, double &scale);
  void end_view();

  // The track meter's ring, read by the patch bay while playback runs.
  std::atomic<double> *level_history;
  std::atomic<int64_t> *level_samples;
  int current_level;
  double *transition_buffer;
  int64_t transition_buffer_size;

 private:
  // Reads LEN samples of EDIT's media at rate R into BUFFER, as if the
  // edit went on at PIECE_START (rate R): 0, or 1 when its file would not
  // open. An edit without media reads silence.
  // The first edit reaching into START..END (at RATE), and in COVERS
  // whether it covers all of it.
  Edit *edit_reaching(int64_t start, int64_t end, int64_t rate,
                      int64_t project_rate, int &covers);
  int read_edit(Edit *edit, double *buffer, int64_t piece_start, int64_t len,
                int64_t sample_rate);
  // The asset whose file a view holds.
  Asset *viewed = nullptr;
};

class VModule : public Module {
 public:
  VModule(RenderEngine *renderengine, CommonRender *commonrender,
          PluginArray *plugin_array, Track *track);
  explicit VModule(Track *track);
  ~VModule() override;

  AttachmentPoint *new_attachment(Plugin *plugin) override;
  int get_buffer_size() override;
  CICache *get_cache();

  // The track's frame at START_POSITION (frames at FRAME_RATE) with the
  // camera applied: the OR of the edits' read results, 0 without an edit.
  virtual int render(VFrame *output, int64_t start_position, int direction,
                     double frame_rate, int use_nudge, int debug_render,
                     int use_opengl);
  // One edit's frame: 0 without an edit or media, 1 when its file cannot
  // be opened, the read's result after a direct read, 1 after a scaled one.
  int import_frame(VFrame *output, VEdit *current_edit, int64_t input_position,
                   double frame_rate, int direction, int use_opengl);

  // The file's length in frames at FRAME_RATE and its read of the current
  // frame. Virtual so a reader can stand in for the file layer.
  virtual int64_t file_video_length(File *file, double frame_rate);
  virtual int file_read_frame(File *file, VFrame *frame);

  VFrame *input_frame;
  VFrame *transition_frame;
  OverlayFrame *overlayer;
  MaskEngine *masker;

 private:
  void init();
  int processors();
  // The frame a render thread shares among its modules, or the module's.
  VFrame *&shared_input();
  VFrame *&shared_transition();
};

#endif
