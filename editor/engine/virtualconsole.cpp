#include "editor/engine/virtualconsole.h"

VirtualConsole::VirtualConsole(RenderEngine *renderengine,
                               CommonRender *commonrender, int data_type)
    : renderengine(renderengine),
      commonrender(commonrender),
      data_type(data_type),
      interrupt(0) {}

VirtualConsole::~VirtualConsole() {}

void VirtualConsole::create_objects() {}

void VirtualConsole::build_virtual_console(int persistent_plugins) {}

void VirtualConsole::start_playback() { interrupt = 0; }

int VirtualConsole::test_reconfigure(int64_t position, int64_t &length,
                                     int &last_playback) {
  return 0;
}
