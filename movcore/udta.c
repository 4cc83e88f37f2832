/* User data ("udta"): the copyright, name, info, require and encoder
 * strings, each a child atom typed 0xA9 plus three letters. */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

/* Child types in the order the strings are written. */
static const char *const udta_types[5] = {"\251cpy", "\251nam", "\251inf",
                                          "\251req", "\251enc"};

/* Fills two parallel arrays with the addresses of the struct's fields, so that callers can loop
   over them and change the fields through the pointers. Index i must mean the same string here, in
   udta_types and in the labels of quicktime_udta_dump; a reordering in one place alone would store
   strings under the wrong type. */
static void udta_slots(quicktime_udta_t *udta, char **strings[5],
                       int *lengths[5]) {
  strings[0] = &udta->copyright;
  lengths[0] = &udta->copyright_len;
  strings[1] = &udta->name;
  lengths[1] = &udta->name_len;
  strings[2] = &udta->info;
  lengths[2] = &udta->info_len;
  strings[3] = &udta->require;
  lengths[3] = &udta->require_len;
  strings[4] = &udta->encoder;
  lengths[4] = &udta->encoder_len;
}

/* Clears the struct without freeing, so strings it already owns must go through
   quicktime_udta_delete first. The clearing must also come before the setter, which frees the old
   pointer. */
int quicktime_udta_init(quicktime_udta_t *udta) {
  memset(udta, 0, sizeof(*udta));
  quicktime_set_udta_string(&udta->info, &udta->info_len, "Made with Movcore");
  return 0;
}

int quicktime_udta_delete(quicktime_udta_t *udta) {
  char **strings[5];
  int *lengths[5];
  int i;
  udta_slots(udta, strings, lengths);
  /* Resetting pointer and length together makes a second delete harmless and leaves the struct
     ready for new strings. */
  for (i = 0; i < 5; i++) {
    free(*strings[i]);
    *strings[i] = NULL;
    *lengths[i] = 0;
  }
  return 0;
}

void quicktime_udta_dump(quicktime_udta_t *udta) {
  static const char *const labels[5] = {"copyright", "name", "info", "require",
                                        "encoder"};
  char **strings[5];
  int *lengths[5];
  int i;
  udta_slots(udta, strings, lengths);
  printf(" user data (udta)\n");
  for (i = 0; i < 5; i++)
    if (*lengths[i]) printf("  %s -> %s\n", labels[i], *strings[i]);
}

/* Returns the number of failures, 0 when all went well. A bad string is counted and the loop goes
   on with the next child, while a nonzero result from the child header ends the loop and counts
   only if it is 1. */
int quicktime_read_udta(quicktime_t *file, quicktime_udta_t *udta,
                        quicktime_atom_t *udta_atom) {
  char **strings[5];
  int *lengths[5];
  quicktime_atom_t leaf_atom;
  int result = 0;
  udta_slots(udta, strings, lengths);

  while (quicktime_position(file) < udta_atom->end) {
    int i, child = quicktime_atom_read_child(file, &leaf_atom, udta_atom,
                                             "quicktime_read_udta");
    if (child) {
      result += child == 1;
      break;
    }
    for (i = 0; i < 5; i++)
      if (quicktime_atom_is(&leaf_atom, udta_types[i])) break;
    if (i < 5)
      result +=
          quicktime_read_udta_string(file, strings[i], lengths[i], &leaf_atom);
    else
      quicktime_atom_skip(file, &leaf_atom);
  }
  return result;
}

/* The stored size includes the terminator here, but not in quicktime_read_udta_string: "abc" gives
   4 when set and 3 when read. new_string must not point into the old string, which is freed before
   the copy. */
int quicktime_set_udta_string(char **string, int *size,
                              const char *new_string) {
  size_t length = strlen(new_string);
  /* Freed by pointer: an empty string is allocated but has size 0. */
  free(*string);
  *string = malloc(length + 1);
  if (!*string) {
    *size = 0;
    return 1;
  }
  memcpy(*string, new_string, length + 1);
  *size = (int)length + 1;
  return 0;
}

/* Reads one string record; 1 when its bytes could not be read or do not
 * fit in their atom. */
int quicktime_read_udta_string(quicktime_t *file, char **string, int *size,
                               quicktime_atom_t *atom) {
  int length;
  free(*string);
  *string = NULL;
  *size = 0;
  length = quicktime_read_int16(file);
  /* The second 16-bit field is read only to step over it; quicktime_write_udta_string puts 0
     there. */
  quicktime_read_int16(file);
  if (quicktime_atom_check_rows(file, atom, length, 1,
                                "quicktime_read_udta_string")) {
    quicktime_atom_skip(file, atom);
    return 1;
  }
  *string = malloc(length + 1);
  if (!*string) return 1;
  /* A zero-length read is left out because quicktime_read_data can return 0 for it, which would
     look like a failure. */
  if (length && !quicktime_read_data(file, *string, length)) {
    free(*string);
    *string = NULL;
    return 1;
  }
  (*string)[length] = 0;
  *size = length;
  return 0;
}

int quicktime_write_udta_string(quicktime_t *file, const char *string,
                                int size) {
  /* Measured afresh because the stored size may count the terminator: "Made with Movcore" has size
     18 when set, but is written as length 17, a zero field and 17 characters. */
  int length = (int)strlen(string);
  int result = quicktime_write_int16(file, length);
  /* The write stands left of && so that it runs even after an earlier failure. */
  result = quicktime_write_int16(file, 0) && result;
  if (length) result = quicktime_write_data(file, string, length) && result;
  return !result;
}

void quicktime_write_udta(quicktime_t *file, quicktime_udta_t *udta) {
  char **strings[5];
  int *lengths[5];
  quicktime_atom_t atom, subatom;
  int i;
  udta_slots(udta, strings, lengths);

  quicktime_atom_write_header(file, &atom, "udta");
  for (i = 0; i < 5; i++) {
    /* Size 0 marks an absent string, which gets no child atom; the enclosing atom is written even
       if all five are absent. */
    if (!*lengths[i]) continue;
    quicktime_atom_write_header(file, &subatom, udta_types[i]);
    quicktime_write_udta_string(file, *strings[i], *lengths[i]);
    quicktime_atom_write_footer(file, &subatom);
  }
  quicktime_atom_write_footer(file, &atom);
}
