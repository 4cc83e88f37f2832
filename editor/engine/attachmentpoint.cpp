#include "editor/engine/attachmentpoint.h"

#include "editor/engine/renderengine.h"
#include "editor/mainwindow/mwindow.h"

AttachmentPoint::AttachmentPoint(RenderEngine *renderengine, Plugin *plugin)
    : renderengine(renderengine), plugin(plugin) {}

AttachmentPoint::~AttachmentPoint() {}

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
