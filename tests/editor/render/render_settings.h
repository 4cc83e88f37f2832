// The settings a program test starts the editor with: no tip window, a new
// project of 64x48 pictures at 25 a second with 48 kHz stereo sound, and
// the render settings as a render before left them: raw RGB and twos in
// QuickTime to OUTPUT, the whole project, nothing pasted back, sound on or
// off as AUDIO says.
#ifndef TESTS_EDITOR_RENDER_RENDER_SETTINGS_H
#define TESTS_EDITOR_RENDER_RENDER_SETTINGS_H

#include <string>

#include "base/gxhash.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/loadmode.h"

namespace rendertest {

inline void keep_render_settings(GX_Hash &settings, const std::string &output, int audio) {
  settings.update("USE_TIPWINDOW", 0);
  settings.update("FRAMERATE", 25.0);
  settings.update("OUTPUTW", 64);
  settings.update("OUTPUTH", 48);
  settings.update("SAMPLERATE", 48000);
  settings.update("ACHANNELS", 2);
  settings.update("RENDER_PATH", output.c_str());
  settings.update("RENDER_FORMAT", FILE_MOV);
  settings.update("RENDER_AUDIO", audio);
  settings.update("RENDER_VIDEO", 1);
  settings.update("RENDER_VIDEO_CODEC", "raw ");
  settings.update("RENDER_AUDIO_CODEC", "twos");
  settings.update("RENDER_BITS", 16);
  settings.update("RENDER_STRATEGY", 0);
  settings.update("RENDER_RANGE_TYPE", 1);
  settings.update("RENDER_LOADMODE", LOADMODE_NOTHING);
}

}  // namespace rendertest

#endif
