/*
 * Builds the list once, in track order, from the engine's EDL and the direction of its command, so
 * both must be set before construction.
 */
#include "editor/engine/playabletracks.h"

#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/model/edl.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"

PlayableTracks::PlayableTracks(RenderEngine *renderengine,
                               int64_t current_position, int data_type,
                               int use_nudge)
    : renderengine(renderengine), data_type(data_type) {
  for (Track *track = renderengine->edl->tracks->first; track;
       track = track->next)
    if (is_playable(track, current_position, use_nudge)) append(track);
}

PlayableTracks::~PlayableTracks() {}

int PlayableTracks::is_playable(Track *track, int64_t position, int use_nudge) {
  // The nudge moves the position tested, matching where the track's media is read.
  if (use_nudge) position += track->nudge;
  int direction = renderengine->command->get_direction();
  if (!track->play) return 0;
  if (track->data_type != data_type) return 0;
  // A track that is not playable itself still passes if a plug-in is used there.
  if (!track->plugin_used(position, direction) &&
      !track->is_playable(position, direction))
    return 0;
  // Without an edit, an effect that synthesises its output is enough.
  return track->playable_edit(position, direction) ||
         track->is_synthesis(renderengine, position, direction);
}

int PlayableTracks::is_listed(Track *track) {
  for (int i = 0; i < total; i++)
    if (values[i] == track) return 1;
  return 0;
}
