// An audio track: units are samples of the project rate.
#ifndef EDITOR_MODEL_ATRACK_H
#define EDITOR_MODEL_ATRACK_H

#include "editor/model/track.h"

class ATrack : public Track {
 public:
  ATrack(EDL *edl, Tracks *tracks);
  ~ATrack() override;

  int create_objects() override;
  int save_header(FileXML *file) override;
  int save_derived(FileXML *file) override;
  PluginSet *new_plugins() override;
  int64_t to_units(double position, int round) override;
  double to_doubleunits(double position) override;
  double from_units(int64_t position) override;

  // "Audio N", N counting the audio tracks of the list.
  void set_default_title();
  int64_t length();
};

// A video track: units are frames of the project rate.
class VTrack : public Track {
 public:
  VTrack(EDL *edl, Tracks *tracks);
  ~VTrack() override;

  int create_objects() override;
  int save_header(FileXML *file) override;
  PluginSet *new_plugins() override;
  int64_t to_units(double position, int round) override;
  double to_doubleunits(double position) override;
  double from_units(int64_t position) override;

  void set_default_title();
};

#endif
