// The broadcast and cable frequency plans a tuning driver picks a
// channel's carrier from: eleven tables of channel names with the video
// carrier of each in kHz. A channel stores a table number and an entry
// number; both come from a file the user may have edited, so every lookup
// goes through the checked accessors here.
#ifndef EDITOR_DEVICES_CHANTABLES_H
#define EDITOR_DEVICES_CHANTABLES_H

#define NTSC_BCAST 0
#define NTSC_CABLE 1
#define NTSC_HRC 2
#define NTSC_BCAST_JP 3
#define NTSC_CABLE_JP 4
#define PAL_EUROPE 5
#define PAL_E_EUROPE 6
#define PAL_ITALY 7
#define PAL_NEWZEALAND 8
#define PAL_AUSTRALIA 9
#define PAL_IRELAND 10
#define CHANLIST_TOTAL 11

#define NTSC 0
#define PAL 1
#define SECAM 2
#define NORM_TOTAL 3

// One channel of a plan: its name and video carrier in kHz.
struct CHANLIST {
  const char *name;
  int freq;
};

// One plan: its list name, its channels and their count.
struct CHANLISTS {
  const char *name;
  const CHANLIST *list;
  int count;
};

// The eleven plans, by table number.
extern const CHANLISTS *const chanlists;

// The channels of TABLE; 0 for a number that is not a table.
int chanlist_count(int table);
// Entry ENTRY of TABLE, or null when either number is out of range.
const CHANLIST *chanlist_entry(int table, int entry);
// The text a table number is shown under ("PAL_EUROPE"); null when the
// number is not a table.
const char *freqtable_text(int table);
// "NTSC", "PAL", "SECAM"; null for another number.
const char *norm_text(int norm);
// The table numbers in the order the table menus list them.
extern const int freqtable_menu_order[CHANLIST_TOTAL];

#endif
