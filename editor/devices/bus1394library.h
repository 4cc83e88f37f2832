// A user-space handle on the machine's IEEE 1394 bus, not yet on a port;
// null with errno set when none can be had (0 when the build has no bus
// library).
#ifndef EDITOR_DEVICES_BUS1394LIBRARY_H
#define EDITOR_DEVICES_BUS1394LIBRARY_H

#include "editor/devices/bus1394.h"

Raw1394Handle *new_library_handle();

#endif
