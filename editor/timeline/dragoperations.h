// The mouse operation in progress, kept in the main session's
// current_operation: one for the whole program, so the asset window, the
// time bar and the track canvas take part in the same drags.
#ifndef EDITOR_TIMELINE_DRAGOPERATIONS_H
#define EDITOR_TIMELINE_DRAGOPERATIONS_H

#define DRAG_IDLE 0
#define DRAG_EDIT_HANDLE_PRESS 1
#define DRAG_EDIT_HANDLE_MOVE 2
#define DRAG_SELECT_REGION 4
#define DRAG_ASSET 5
#define DRAG_AUDIO_TRANSITION 6
#define DRAG_VIDEO_TRANSITION 7
#define DRAG_AUDIO_EFFECT 8
#define DRAG_VIDEO_EFFECT 9
#define DRAG_AUDIO_EFFECT_MOVE 10
#define DRAG_VIDEO_EFFECT_MOVE 11
#define DRAG_EDIT_MOVE 12
#define DRAG_FADE_KEY 13
#define DRAG_PAN_KEY_PRESS 16
#define DRAG_PAN_KEY 17
#define DRAG_MUTE_KEY 19
#define DRAG_CAMERA_X_KEY 20
#define DRAG_CAMERA_Y_KEY 21
#define DRAG_CAMERA_Z_KEY 22
#define DRAG_MASK_KEY_PRESS 23
#define DRAG_MASK_KEY 24
#define DRAG_MODE_KEY_PRESS 25
#define DRAG_MODE_KEY 26
#define DRAG_PROJECTOR_X_KEY 27
#define DRAG_PROJECTOR_Y_KEY 28
#define DRAG_PROJECTOR_Z_KEY 29
#define DRAG_PLUGIN_KEY_PRESS 30
#define DRAG_PLUGIN_KEY 31
#define DRAG_PLUGIN_HANDLE_PRESS 32
#define DRAG_PLUGIN_HANDLE_MOVE 33
#define DRAG_NUDGE_KEY 34

// Horizontal travel a press must exceed before a handle or an icon
// keyframe starts to move.
#define DRAG_THRESHOLD 8

#endif
