// The transfer modes with which an input pixel is laid over an output pixel,
// and the interpolation types of an overlay. The modes are listed once, in
// kTransferModes; menus and dumps walk that table.
#ifndef EDITOR_COMPOSITING_TRANSFERMODES_H
#define EDITOR_COMPOSITING_TRANSFERMODES_H

#define TRANSFER_NORMAL 0
#define TRANSFER_ADDITION 1
#define TRANSFER_SUBTRACT 2
#define TRANSFER_MULTIPLY 3
#define TRANSFER_DIVIDE 4
#define TRANSFER_REPLACE 5
#define TRANSFER_MAX 6
#define TRANSFER_TYPES 7

#define INTERPOLATE_NEAREST 0
#define INTERPOLATE_CUBIC_CUBIC 1
#define INTERPOLATE_CUBIC_LINEAR 2
#define INTERPOLATE_LINEAR_LINEAR 3

struct TransferMode {
  int mode;
  const char *name;
  // What the mode menu shows.
  const char *text;
};

// In mode order, TRANSFER_NORMAL first.
extern const TransferMode kTransferModes[TRANSFER_TYPES];

// The menu text of MODE; every value outside 1 to 6 shows "Normal".
const char *transfer_mode_text(int mode);

struct InterpolationType {
  int type;
  const char *name;
  // The radio button's text on the playback page of the preferences.
  const char *text;
};

extern const InterpolationType kInterpolationTypes[4];

#endif
