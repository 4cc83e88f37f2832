// The tracks of one data type that make output at a position: the render
// graph builds its nodes from this list and compares lists to learn
// whether it must be rebuilt.
#ifndef EDITOR_ENGINE_PLAYABLETRACKS_H
#define EDITOR_ENGINE_PLAYABLETRACKS_H

#include <stdint.h>

#include "base/arraylist.h"

class RenderEngine;
class Track;

class PlayableTracks : public ArrayList<Track *> {
 public:
  PlayableTracks(RenderEngine *renderengine, int64_t current_position,
                 int data_type, int use_nudge);
  ~PlayableTracks() override;

  // Whether TRACK makes output at POSITION in the command's direction: it
  // plays, is of the list's type, an effect or its own media is used there,
  // and media, a transition or a synthesising effect covers the position.
  int is_playable(Track *track, int64_t position, int use_nudge);
  int is_listed(Track *track);

  RenderEngine *renderengine;
  int data_type;
};

#endif
