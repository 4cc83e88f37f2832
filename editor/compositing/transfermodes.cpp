/*
 * Holds the constant tables behind the transfer mode and interpolation choices, and turns a mode
 * number into its menu text.
 */
#include "editor/compositing/transfermodes.h"

const TransferMode kTransferModes[TRANSFER_TYPES] = {
    {TRANSFER_NORMAL, "TRANSFER_NORMAL", "Normal"},
    {TRANSFER_ADDITION, "TRANSFER_ADDITION", "Addition"},
    {TRANSFER_SUBTRACT, "TRANSFER_SUBTRACT", "Subtract"},
    {TRANSFER_MULTIPLY, "TRANSFER_MULTIPLY", "Multiply"},
    {TRANSFER_DIVIDE, "TRANSFER_DIVIDE", "Divide"},
    {TRANSFER_REPLACE, "TRANSFER_REPLACE", "Replace"},
    {TRANSFER_MAX, "TRANSFER_MAX", "Max"},
};

// Searches by the stored mode number rather than by index, so out-of-range values cannot read past
// the table.
const char *transfer_mode_text(int mode) {
  for (const TransferMode &m : kTransferModes)
    if (m.mode == mode) return m.text;
  // Indexing by TRANSFER_NORMAL relies on the mode order of the table, which puts Normal at entry
  // 0.
  return kTransferModes[TRANSFER_NORMAL].text;
}

const InterpolationType kInterpolationTypes[4] = {
    {INTERPOLATE_NEAREST, "INTERPOLATE_NEAREST", "Nearest neighbor enlarge and reduce"},
    {INTERPOLATE_CUBIC_CUBIC, "INTERPOLATE_CUBIC_CUBIC", "Bicubic enlarge and reduce"},
    {INTERPOLATE_CUBIC_LINEAR, "INTERPOLATE_CUBIC_LINEAR", "Bicubic enlarge and bilinear reduce"},
    {INTERPOLATE_LINEAR_LINEAR, "INTERPOLATE_LINEAR_LINEAR",
     "Bilinear enlarge and bilinear reduce"},
};
