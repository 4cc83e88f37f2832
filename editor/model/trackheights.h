// The heights of a track's rows on the timeline. The program's theme knows
// them; the project model asks them through this when it lays tracks out,
// and a track counts a row it cannot ask about as no height.
#ifndef EDITOR_MODEL_TRACKHEIGHTS_H
#define EDITOR_MODEL_TRACKHEIGHTS_H

class TrackHeights {
 public:
  virtual ~TrackHeights() = default;
  // The height of the image TITLE (an effect row's, the title bar's); 0
  // when there is no such image.
  virtual int track_image_h(const char *title) = 0;
  // An expanded audio or video patch.
  virtual int get_audio_patch_h() = 0;
  virtual int get_video_patch_h() = 0;
};

#endif
