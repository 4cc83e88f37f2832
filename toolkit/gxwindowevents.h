// The events thread of a main window: moves pending X events from the
// connection into the window's queue every 20 ms.
#ifndef TOOLKIT_GXWINDOWEVENTS_H
#define TOOLKIT_GXWINDOWEVENTS_H

#include "base/thread.h"

class GX_WindowBase;

class GX_WindowEvents : public Thread {
 public:
  explicit GX_WindowEvents(GX_WindowBase *window);
  void run() override;
  virtual ~GX_WindowEvents();
  void start();

  GX_WindowBase *window;
  int done;
};

#endif
