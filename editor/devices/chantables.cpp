#include "editor/devices/chantables.h"

namespace {

// A run of channels COUNT long starting at FIRST kHz, STEP kHz apart. The
// tables are short lists of such runs.
struct Run {
  int count, first, step;
};
struct Table {
  const Run *runs;
  int total;
};

const Run ntsc_bcast[] = {{3, 55250, 6000},
                          {1, 77250, 0},
                          {1, 83250, 0},
                          {7, 175250, 6000},
                          {70, 471250, 6000}};
const Run ntsc_cable[] = {
    {1, 73250, 0},      {3, 55250, 6000},  {1, 77250, 0},      {1, 83250, 0},
    {7, 175250, 6000},  {9, 121250, 6000}, {72, 217250, 6000}, {5, 91250, 6000},
    {26, 649250, 6000}, {8, 8250, 6000}};
const Run ntsc_hrc[] = {
    {1, 72000, 0},      {3, 54000, 6000},  {1, 78000, 0},      {1, 84000, 0},
    {7, 174000, 6000},  {9, 120000, 6000}, {72, 216000, 6000}, {5, 90000, 6000},
    {26, 648000, 6000}, {8, 7000, 6000}};
const Run ntsc_bcast_jp[] = {
    {3, 91250, 6000}, {4, 171250, 6000}, {5, 193250, 6000}, {50, 471250, 6000}};
const Run ntsc_cable_jp[] = {{9, 109250, 6000},
                             {1, 165250, 0},
                             {1, 223250, 0},
                             {4, 231250, 6000},
                             {36, 253250, 6000}};
const Run pal_europe[] = {{6, 48250, 7000},
                          {8, 175250, 7000},
                          {10, 105250, 7000},
                          {10, 231250, 7000},
                          {70, 303250, 8000}};
const Run pal_europe_east[] = {
    {1, 49750, 0}, {1, 59250, 0},     {1, 77250, 0},     {1, 84250, 0},
    {1, 93250, 0}, {7, 175250, 8000}, {8, 111250, 8000}, {79, 231250, 8000}};
const Run pal_italy[] = {{1, 53750, 0},     {1, 62250, 0},  {1, 82250, 0},
                         {3, 175250, 8500}, {1, 201250, 0}, {1, 210250, 0},
                         {3, 210250, 7000}};
const Run pal_newzealand[] = {{1, 45250, 0},    {1, 55250, 0},  {1, 62250, 0},
                              {1, 175250, 0},   {1, 182250, 0}, {1, 138250, 0},
                              {5, 189250, 7000}};
const Run pal_australia[] = {
    {1, 46250, 0},  {1, 57250, 0},     {1, 64250, 0},     {1, 86250, 0},
    {1, 95250, 0},  {1, 102250, 0},    {4, 175250, 7000}, {1, 209250, 0},
    {1, 216250, 0}, {8, 527250, 7000}, {31, 604250, 7000}};
const Run pal_ireland[] = {
    {3, 45750, 8000}, {6, 175250, 8000}, {49, 471250, 8000}};

#define TABLE(runs) \
  { runs, sizeof(runs) / sizeof(Run) }
const Table tables[CHANLIST_COUNT] = {
    TABLE(ntsc_bcast),      TABLE(ntsc_cable),    TABLE(ntsc_hrc),
    TABLE(ntsc_bcast_jp),   TABLE(ntsc_cable_jp), TABLE(pal_europe),
    TABLE(pal_europe_east), TABLE(pal_italy),     TABLE(pal_newzealand),
    TABLE(pal_australia),   TABLE(pal_ireland)};
#undef TABLE

}  // namespace

int chanlist_size(int table) {
  if (table < 0 || table >= CHANLIST_COUNT) return 0;
  int size = 0;
  for (int i = 0; i < tables[table].total; i++)
    size += tables[table].runs[i].count;
  return size;
}

int chanlist_frequency(int table, int entry) {
  if (table < 0 || table >= CHANLIST_COUNT || entry < 0) return -1;
  for (int i = 0; i < tables[table].total; i++) {
    const Run &run = tables[table].runs[i];
    if (entry < run.count) return run.first + entry * run.step;
    entry -= run.count;
  }
  return -1;
}
