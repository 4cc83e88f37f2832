#include "editor/model/automation.h"

const int Automation::autogrouptypes_fixedrange[AUTOGROUPTYPE_COUNT] = {0, 0, 0, 0, 0, 1};
