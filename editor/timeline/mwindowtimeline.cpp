// The controller's moves of the insertion point and the view that the
// timeline's rulers and scroll bars ask for live with the editing commands
// (mwindowpoints.cpp, mwindowmove.cpp).
#include <stdint.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/mtimebar.h"
#include "editor/timeline/samplescroll.h"
#include "editor/timeline/trackcanvas.h"
