/*
 * Expands compact runs of evenly spaced channels into one list of names and carriers per frequency
 * plan, and answers lookups by table and entry number. The first call to built_lists turns the
 * constant runs into strings and pointer lists inside one static object, which later calls reuse.
 * The accessors check their numbers before they index. An entry number is a position in the
 * expanded list, not a channel number, so the order of the plans, and of the runs within a plan,
 * must stay as it is for stored numbers to keep their meaning.
 */
#include "editor/devices/chantables.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// A run of channels whose carriers are evenly spaced: names PREFIX followed
// by the numbers FIRST to LAST (zero-padded to DIGITS), or the one name
// PREFIX when DIGITS is -1.
struct Run {
  // Null ends a plan, while an empty string is a real run whose names are bare numbers.
  const char *prefix;
  // FIRST and LAST are both included; they are not read when DIGITS is -1.
  int first, last, digits;
  // Both in kHz; STEP is 0 where the run has a single channel.
  int freq, step;
};

#define END_OF_PLAN \
  { nullptr, 0, 0, 0, 0, 0 }

// There is no channel 1 here, so entry 0 is channel 2.
const Run ntsc_bcast[] = {
    {"", 2, 4, 0, 55250, 6000},    {"", 5, 5, 0, 77250, 0},
    {"", 6, 6, 0, 83250, 0},       {"", 7, 13, 0, 175250, 6000},
    {"", 14, 83, 0, 471250, 6000}, END_OF_PLAN};

// Runs follow the channel numbers, not the spectrum: 14-22 end at 169250, just under channel 7,
// and 100 at 649250 carries on from 94 at 643250. The T channels come last, so T7 is entry 125.
const Run ntsc_cable[] = {{"", 1, 1, 0, 73250, 0},
                          {"", 2, 4, 0, 55250, 6000},
                          {"", 5, 5, 0, 77250, 0},
                          {"", 6, 6, 0, 83250, 0},
                          {"", 7, 13, 0, 175250, 6000},
                          {"", 14, 22, 0, 121250, 6000},
                          {"", 23, 94, 0, 217250, 6000},
                          {"", 95, 99, 0, 91250, 6000},
                          {"", 100, 125, 0, 649250, 6000},
                          {"T", 7, 14, 0, 8250, 6000},
                          END_OF_PLAN};

// Has the same names in the same order as ntsc_cable, so an entry number means the same channel
// name in both. Outside the T run each carrier is a multiple of 6000.
const Run ntsc_hrc[] = {{"", 1, 1, 0, 72000, 0},
                        {"", 2, 4, 0, 54000, 6000},
                        {"", 5, 5, 0, 78000, 0},
                        {"", 6, 6, 0, 84000, 0},
                        {"", 7, 13, 0, 174000, 6000},
                        {"", 14, 22, 0, 120000, 6000},
                        {"", 23, 94, 0, 216000, 6000},
                        {"", 95, 99, 0, 90000, 6000},
                        {"", 100, 125, 0, 648000, 6000},
                        {"T", 7, 14, 0, 7000, 6000},
                        END_OF_PLAN};

// Channels 7 and 8 are only 4000 apart (189250 and 193250), which is why 4-12 can't be one run.
const Run ntsc_bcast_jp[] = {{"", 1, 3, 0, 91250, 6000},
                             {"", 4, 7, 0, 171250, 6000},
                             {"", 8, 12, 0, 193250, 6000},
                             {"", 13, 62, 0, 471250, 6000},
                             END_OF_PLAN};

const Run ntsc_cable_jp[] = {
    {"", 13, 21, 0, 109250, 6000}, {"", 22, 22, 0, 165250, 0},
    {"", 23, 23, 0, 223250, 0},    {"", 24, 27, 0, 231250, 6000},
    {"", 28, 63, 0, 253250, 6000}, END_OF_PLAN};

// The S21-S41 hyperband continues into UHF 21-69 without a break.
const Run pal_europe[] = {
    {"E", 2, 4, 0, 48250, 7000},     {"S", 1, 3, 2, 69250, 7000},
    {"E", 5, 12, 0, 175250, 7000},   {"SE", 1, 10, 0, 105250, 7000},
    {"SE", 11, 20, 0, 231250, 7000}, {"S", 21, 41, 0, 303250, 8000},
    {"", 21, 69, 0, 471250, 8000},   END_OF_PLAN};

const Run pal_e_europe[] = {{"R1", 0, 0, -1, 49750, 0},
                            {"R2", 0, 0, -1, 59250, 0},
                            {"R3", 0, 0, -1, 77250, 0},
                            {"R4", 0, 0, -1, 84250, 0},
                            {"R5", 0, 0, -1, 93250, 0},
                            {"R", 6, 12, 0, 175250, 8000},
                            {"SR", 1, 8, 0, 111250, 8000},
                            {"SR", 11, 19, 0, 231250, 8000},
                            {"S", 21, 41, 0, 303250, 8000},
                            {"", 21, 69, 0, 471250, 8000},
                            END_OF_PLAN};

const Run pal_italy[] = {
    {"", 2, 2, 0, 53750, 0},       {"", 3, 3, 0, 62250, 0},
    {"", 4, 4, 0, 82250, 0},       {"", 5, 7, 0, 175250, 8500},
    {"", 8, 8, 0, 201250, 0},      {"", 9, 9, 0, 210250, 0},
    {"", 10, 12, 0, 210250, 7000}, END_OF_PLAN};

// 5A sits between 5 and 6 although its carrier is lower than that of 4. It takes entry 5, so from
// channel 6 on the entry and channel numbers agree.
const Run pal_newzealand[] = {
    {"", 1, 1, 0, 45250, 0},      {"", 2, 2, 0, 55250, 0},
    {"", 3, 3, 0, 62250, 0},      {"", 4, 4, 0, 175250, 0},
    {"", 5, 5, 0, 182250, 0},     {"5A", 0, 0, -1, 138250, 0},
    {"", 6, 10, 0, 189250, 7000}, END_OF_PLAN};

// Numbers 36-38 are left out, yet 39 keeps to the spacing of 28-35: 527250 + 11 * 7000 = 604250.
const Run pal_australia[] = {
    {"", 0, 0, 0, 46250, 0},       {"", 1, 1, 0, 57250, 0},
    {"", 2, 2, 0, 64250, 0},       {"", 3, 3, 0, 86250, 0},
    {"", 4, 4, 0, 95250, 0},       {"", 5, 5, 0, 102250, 0},
    {"", 6, 9, 0, 175250, 7000},   {"", 10, 10, 0, 209250, 0},
    {"", 11, 11, 0, 216250, 0},    {"", 28, 35, 0, 527250, 7000},
    {"", 39, 69, 0, 604250, 7000}, END_OF_PLAN};

const Run pal_ireland[] = {{"", 0, 2, 0, 45750, 8000},
                           {"", 3, 8, 0, 175250, 8000},
                           {"", 21, 69, 0, 471250, 8000},
                           END_OF_PLAN};

struct Plan {
  const char *name;
  const Run *runs;
};

// Indexed by the table numbers of the header, as freqtable_texts is. A missing row would leave a
// null runs pointer, which the Tables constructor would follow.
const Plan plans[CHANLIST_TOTAL] = {
    {"ntsc-bcast", ntsc_bcast},         {"ntsc-cable", ntsc_cable},
    {"ntsc-cable-hrc", ntsc_hrc},       {"ntsc-bcast-jp", ntsc_bcast_jp},
    {"ntsc-cable-jp", ntsc_cable_jp},   {"pal-europe", pal_europe},
    {"pal-europe-east", pal_e_europe},  {"pal-italy", pal_italy},
    {"pal-newzealand", pal_newzealand}, {"pal-australia", pal_australia},
    {"pal-ireland", pal_ireland},
};

// The plans spelled out once, on first use; the names live as long as the
// process.
struct Tables {
  std::vector<std::string> names;
  std::vector<CHANLIST> entries[CHANLIST_TOTAL];
  CHANLISTS lists[CHANLIST_TOTAL];

  Tables() {
    // Every name is made before any pointer into the name store is taken.
    std::vector<std::vector<int>> freqs(CHANLIST_TOTAL);
    // Where each table's names begin in the shared name store.
    std::vector<size_t> first_name(CHANLIST_TOTAL);
    for (int t = 0; t < CHANLIST_TOTAL; t++) {
      first_name[t] = names.size();
      for (const Run *run = plans[t].runs; run->prefix; run++) {
        if (run->digits < 0) {
          names.push_back(run->prefix);
          freqs[t].push_back(run->freq);
          continue;
        }
        for (int n = run->first; n <= run->last; n++) {
          char text[32];
          // With DIGITS 2 the run S 1-3 gives S01, S02 and S03; with 0 there is no padding.
          snprintf(text, sizeof(text), "%s%0*d", run->prefix, run->digits, n);
          names.push_back(text);
          freqs[t].push_back(run->freq + (n - run->first) * run->step);
        }
      }
    }
    // A short string may keep its characters inside the string object, so a growing vector would
    // move them and leave earlier c_str pointers dangling. Pointers are therefore taken only in
    // this second pass, when names no longer changes.
    for (int t = 0; t < CHANLIST_TOTAL; t++) {
      for (size_t i = 0; i < freqs[t].size(); i++)
        entries[t].push_back({names[first_name[t] + i].c_str(), freqs[t][i]});
      lists[t] = {plans[t].name, entries[t].data(), (int)entries[t].size()};
    }
  }
};

const CHANLISTS *built_lists() {
  static const Tables tables;
  return tables.lists;
}

const char *const freqtable_texts[CHANLIST_TOTAL] = {
    "NTSC_BCAST",     "NTSC_CABLE",    "NTSC_HRC",     "NTSC_BCAST_JP",
    "NTSC_CABLE_JP",  "PAL_EUROPE",    "PAL_E_EUROPE", "PAL_ITALY",
    "PAL_NEWZEALAND", "PAL_AUSTRALIA", "PAL_IRELAND"};

const char *const norm_texts[NORM_TOTAL] = {"NTSC", "PAL", "SECAM"};

}  // namespace

// Filled in while the program's statics are initialized. The accessors call built_lists instead of
// reading this pointer, so they also work from an initializer that runs earlier.
const CHANLISTS *const chanlists = built_lists();

// Maps a menu position to a table number: position 5 shows table 9, PAL_AUSTRALIA. Each table
// number has to appear exactly once.
const int freqtable_menu_order[CHANLIST_TOTAL] = {0, 1, 2, 3,  4, 9,
                                                  5, 6, 7, 10, 8};

int chanlist_count(int table) {
  if (table < 0 || table >= CHANLIST_TOTAL) return 0;
  return built_lists()[table].count;
}

const CHANLIST *chanlist_entry(int table, int entry) {
  // A bad table number has a count of 0, so this one test rejects it for whatever entry is asked.
  if (entry < 0 || entry >= chanlist_count(table)) return nullptr;
  return &built_lists()[table].list[entry];
}

const char *freqtable_text(int table) {
  return table >= 0 && table < CHANLIST_TOTAL ? freqtable_texts[table]
                                              : nullptr;
}

const char *norm_text(int norm) {
  return norm >= 0 && norm < NORM_TOTAL ? norm_texts[norm] : nullptr;
}
