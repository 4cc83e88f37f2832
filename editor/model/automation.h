// Track automation. For now only the display groups whose value ranges the
// local session keeps.
#ifndef EDITOR_MODEL_AUTOMATION_H
#define EDITOR_MODEL_AUTOMATION_H

#define AUTOGROUPTYPE_AUDIO_FADE 0
#define AUTOGROUPTYPE_VIDEO_FADE 1
#define AUTOGROUPTYPE_ZOOM 2
#define AUTOGROUPTYPE_X 3
#define AUTOGROUPTYPE_Y 4
#define AUTOGROUPTYPE_INT255 5
#define AUTOGROUPTYPE_COUNT 6

class Automation {
 public:
  // 1 for the groups whose range is fixed and never stored.
  static const int autogrouptypes_fixedrange[AUTOGROUPTYPE_COUNT];
};

#endif
