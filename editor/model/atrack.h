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
  int vertical_span(TrackHeights *theme) override;
  int identical(int64_t sample1, int64_t sample2) override;
  int paste_derived(int64_t start, int64_t end, int64_t total_length, FileXML *file,
                    int &current_channel) override;
  int get_dimensions(double &view_start, double &view_units, double &zoom_units) override;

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
  int vertical_span(TrackHeights *theme) override;
  int identical(int64_t sample1, int64_t sample2) override;
  int get_dimensions(double &view_start, double &view_units, double &zoom_units) override;

  void set_default_title();
  int is_playable(int64_t position, int direction) override;
  int direct_copy_possible(int64_t start, int direction, int use_nudge) override;
  // Adds the offsets to the camera's (CAMERA set) or projector's X and Y.
  void translate(float offset_x, float offset_y, int do_camera);

  // The part of the source frame the camera shows and where it lands in
  // the track frame.
  void calculate_input_transfer(Asset *asset, int64_t position, int direction, float *in_x,
                                float *in_y, float *in_w, float *in_h, float *out_x, float *out_y,
                                float *out_w, float *out_h);
  // The part of the track frame the projector shows and where it lands in
  // the output frame.
  void calculate_output_transfer(int64_t position, int direction, float *in_x, float *in_y,
                                 float *in_w, float *in_h, float *out_x, float *out_y, float *out_w,
                                 float *out_h);
  // The output transfer for a frame of FRAME_W x FRAME_H.
  void get_projection(float &in_x1, float &in_y1, float &in_x2, float &in_y2, float &out_x1,
                      float &out_y1, float &out_x2, float &out_y2, int frame_w, int frame_h,
                      int64_t real_position, int direction);

 private:
  void output_transfer(int width, int height, int64_t position, int direction, float *in_x,
                       float *in_y, float *in_w, float *in_h, float *out_x, float *out_y,
                       float *out_w, float *out_h);
};

#endif
