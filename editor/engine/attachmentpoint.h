// Where an effect of a track is attached in the render graph. For now only
// what its plug-in instances reach through it: whether the effect's window
// is open and the forwarding of render-side data to that window.
#ifndef EDITOR_ENGINE_ATTACHMENTPOINT_H
#define EDITOR_ENGINE_ATTACHMENTPOINT_H

class Plugin;
class RenderEngine;

class AttachmentPoint {
 public:
  AttachmentPoint(RenderEngine *renderengine, Plugin *plugin);
  virtual ~AttachmentPoint();

  // Whether the main window has a window open for this effect; 0 when the
  // engine has no main window (rendering to a file).
  int gui_open();
  // Hands render-side data to the open window of this effect.
  void render_gui(void *data);
  void render_gui(void *data, int size);

  RenderEngine *renderengine;
  Plugin *plugin;
};

#endif
