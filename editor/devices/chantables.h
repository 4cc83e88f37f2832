// The broadcast and cable frequency tables channels are tuned by. A
// channel names a table by number (0-10) and an entry in it; each entry is
// the video carrier frequency of one channel in kHz.
#ifndef EDITOR_DEVICES_CHANTABLES_H
#define EDITOR_DEVICES_CHANTABLES_H

#define CHANLIST_COUNT 11

// Entries in TABLE; 0 for a number without a table.
int chanlist_size(int table);
// The carrier of entry ENTRY of TABLE in kHz; -1 for an entry or table that
// does not exist.
int chanlist_frequency(int table, int entry);

#endif
