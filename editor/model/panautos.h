// Pan automation of audio tracks: one gain per output channel and the pan
// stick position those gains were made from.
#ifndef EDITOR_MODEL_PANAUTOS_H
#define EDITOR_MODEL_PANAUTOS_H

#include "editor/model/autos.h"

// The most output channels a project has.
#define MAXCHANNELS 16

class PanAutos;

class PanAuto : public Auto {
 public:
  PanAuto(EDL *edl, PanAutos *autos);
  ~PanAuto() override;

  // Equal sticks make equal keyframes; the gains follow from the stick.
  int operator==(Auto &that) override;
  void copy_from(Auto *that) override;
  void copy_from(PanAuto *that);
  void copy(int64_t start, int64_t end, FileXML *file, int default_only) override;
  void load(FileXML *file) override;
  // Recomputes the gains from the stick after the channel count changed.
  void rechannel();
  void dump();

  float values[MAXCHANNELS];
  int handle_x;
  int handle_y;

 private:
  // The project's channel count, never beyond the 16 gains held.
  int channel_count();
};

class PanAutos : public Autos {
 public:
  PanAutos(EDL *edl, Track *track);
  ~PanAutos() override;

  Auto *new_auto() override;
  void dump() override;

  // The stick position at POSITION, interpolated between keyframes.
  void get_handle(int &handle_x, int &handle_y, int64_t position, int direction, PanAuto *&previous,
                  PanAuto *&next);
};

#endif
