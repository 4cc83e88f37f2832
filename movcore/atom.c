/* Atom headers: QuickTime atoms (32- or 64-bit big-endian size, then the
 * type) and, in AVI files, RIFF chunks (type, then a little-endian size of
 * the payload). */
#include "movcore/quicktime.h"

#include <stdio.h>
#include <string.h>

/* Bytes from 0x80 up arrive as negative values and so fail both ranges. */
static int is_letter(signed char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/* Digits, spaces and symbols fail, so a type such as 'mp4a' does not count as letters. */
static int type_is_letters(const unsigned char *type) {
  int i;
  for (i = 0; i < 4; i++)
    if (!is_letter((signed char)type[i])) return 0;
  return 1;
}

/* The casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow a
   signed int. */
static uint32_t be32(const unsigned char *b) {
  return ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) |
         ((uint32_t)b[2] << 8) | b[3];
}

/* end = start + size without overflowing for sizes taken from a file. */
static void set_end(quicktime_atom_t *atom) {
  if (atom->size > INT64_MAX - atom->start)
    atom->size = INT64_MAX - atom->start;
  atom->end = atom->start + atom->size;
}

/* Here start is the position of the type and size covers the payload alone, so 8 is added for the
   header: start 100 and size 40 end at 148. */
static int read_header_avi(quicktime_t *file, quicktime_atom_t *atom) {
  unsigned char header[8];
  atom->start = quicktime_position(file);
  memset(atom->type, 0, sizeof(atom->type));
  if (!quicktime_read_data(file, (char *)header, 8)) return 1;
  memcpy(atom->type, header, 4);
  atom->size = (int32_t)(header[4] | (header[5] << 8) | (header[6] << 16) |
                         ((uint32_t)header[7] << 24));
  atom->end = atom->start + atom->size + 8;
  return 0;
}

/* Returns 1 when a header cannot be read, and in QuickTime files also when the type is not four
   letters. In the latter case the atom is still filled in and usable. */
int quicktime_atom_read_header(quicktime_t *file, quicktime_atom_t *atom) {
  unsigned char header[8];
  int result;

  if (file->use_avi) return read_header_avi(file, atom);

  atom->start = quicktime_position(file);
  memset(atom->type, 0, sizeof(atom->type));
  if (!quicktime_read_data(file, (char *)header, 8)) return 1;
  result = !type_is_letters(header + 4);
  memcpy(atom->type, header + 4, 4);
  atom->size = be32(header);
  set_end(atom);

  /* A 'wide' atom is a placeholder before the real header, so start moves on to the header behind
     it. */
  if (quicktime_atom_is(atom, "wide")) {
    int64_t wide_size = atom->size;
    atom->start = quicktime_position(file);
    if (!quicktime_read_data(file, (char *)header, 8)) return 1;
    result = !type_is_letters(header + 4);
    memcpy(atom->type, header + 4, 4);
    /* A bare 8-byte 'wide' leaves 0, and the size in the second header counts. A larger one covers
       what follows: 108 gives 100. */
    atom->size = wide_size - 8 > 0 ? wide_size - 8 : (int64_t)be32(header);
    set_end(atom);
  } else if (atom->size == 1) {
    unsigned char size64[8];
    uint64_t size = 0;
    int i;
    if (!quicktime_read_data(file, (char *)size64, 8)) return 1;
    for (i = 0; i < 8; i++) size = (size << 8) | size64[i];
    /* A size of 1 means the real one follows the type as 64 bits. Values below 8, including those
       negative when signed, become 8 so that end lies past start. */
    atom->size = (int64_t)size < 8 ? 8 : (int64_t)size;
    set_end(atom);
  }
  return result;
}

/* Returns 0 for a child inside its parent, 1 for a bad one and 2 when the parent has no room for
   another header. */
int quicktime_atom_read_child(quicktime_t *file, quicktime_atom_t *atom,
                              quicktime_atom_t *parent, const char *caller) {
  int64_t position = quicktime_position(file);
  if (parent->end - position < 8) {
    /* Padding shorter than a header closes the parent. */
    memset(atom, 0, sizeof(*atom));
    atom->start = atom->end = position;
    quicktime_set_position(file, parent->end);
    return 2;
  }
  quicktime_atom_read_header(file, atom);
  /* Eight bytes of room can still be too few: a 64-bit header takes 16. */
  if (quicktime_position(file) > parent->end) {
    fprintf(stderr, "%s: atom header at 0x%llx is cut off by its parent\n",
            caller, (unsigned long long)position);
    return 1;
  }
  if (atom->end > parent->end) {
    fprintf(stderr, "%s: atom '%.4s' at 0x%llx reaches past its parent\n",
            caller, atom->type, (unsigned long long)atom->start);
    return 1;
  }
  return 0;
}

int quicktime_atom_check_rows(quicktime_t *file, quicktime_atom_t *atom,
                              int64_t count, int64_t row_size,
                              const char *caller) {
  int64_t room = atom->end - quicktime_position(file);
  /* Dividing the room avoids the overflow that count * row_size could cause. With 100 bytes and
     rows of 12, 8 rows pass and 9 fail. */
  if (count < 0 || room < 0 || (row_size > 0 && count > room / row_size)) {
    fprintf(stderr, "%s: %lld entries do not fit in the %.4s atom\n", caller,
            (long long)count, atom->type);
    return 1;
  }
  return 0;
}

/* Writes a size of 0 that quicktime_atom_write_footer fills in later, so each header needs its
   footer once the contents are written. */
int quicktime_atom_write_header(quicktime_t *file, quicktime_atom_t *atom,
                                const char *text) {
  int ok;
  if (file->use_avi) {
    atom->end = 0;
    memset(atom->type, 0, sizeof(atom->type));
    /* When writing AVI, start is the payload's position, not the header's; the footer relies on
       this. */
    atom->start = quicktime_position(file) + 8;
    ok = quicktime_write_char32(file, text);
    ok = quicktime_write_int32_le(file, 0) && ok;
  } else {
    atom->start = quicktime_position(file);
    ok = quicktime_write_int32(file, 0);
    /* The write stands before && so that it happens even after a failed one. */
    ok = quicktime_write_char32(file, text) && ok;
  }
  memcpy(atom->type, text, 4);
  atom->type[4] = 0;
  atom->use_64 = 0;
  return !ok;
}

int quicktime_atom_write_header64(quicktime_t *file, quicktime_atom_t *atom,
                                  const char *text) {
  int ok;
  atom->start = quicktime_position(file);
  /* The 1 announces the 64-bit size, whose place is held by the zero written 8 bytes into the
     atom. */
  ok = quicktime_write_int32(file, 1);
  ok = quicktime_write_char32(file, text) && ok;
  ok = quicktime_write_int64(file, 0) && ok;
  memcpy(atom->type, text, 4);
  atom->type[4] = 0;
  atom->use_64 = 1;
  return !ok;
}

void quicktime_atom_write_footer(quicktime_t *file, quicktime_atom_t *atom) {
  atom->end = quicktime_position(file);
  if (file->use_avi) {
    /* The size field sits just before the payload: with start 108 and end 148, 40 is written at
       104. */
    quicktime_set_position(file, atom->start - 4);
    quicktime_write_int32_le(file, (int32_t)(atom->end - atom->start));
  } else if (atom->use_64) {
    quicktime_set_position(file, atom->start + 8);
    quicktime_write_int64(file, atom->end - atom->start);
  } else {
    quicktime_set_position(file, atom->start);
    quicktime_write_int32(file, (int32_t)(atom->end - atom->start));
  }
  /* Returns to the end so that the next atom follows this one. */
  quicktime_set_position(file, atom->end);
}

int quicktime_atom_is(quicktime_atom_t *atom, const char *type) {
  return !memcmp(atom->type, type, 4);
}

int quicktime_atom_skip(quicktime_t *file, quicktime_atom_t *atom) {
  /* An empty atom is stretched by one byte so that a loop skipping atoms still moves forward. */
  if (atom->start == atom->end) atom->end++;
  return quicktime_set_position(file, atom->end);
}
