/* MPEG-4 elementary stream descriptor ("esds"): carries the decoder set-up
 * data of MPEG-4 video and AAC audio. */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

/* Decoder buffers carry this much zeroed slack behind the data, since
 * decoders may read a little past the end. */
#define SETUP_PADDING 1024

/* The caller owns the result. With no data or a size of 0 it is still a zeroed block, and 5 bytes
   of data give a block of 1029. */
static char *padded_copy(const unsigned char *data, int size) {
  char *copy = calloc(1, (size_t)size + SETUP_PADDING);
  if (data && size) memcpy(copy, data, size);
  return copy;
}

/* The old header is freed before the copy is made, so DATA must not point into it. */
void quicktime_set_mpeg4_header(quicktime_stsd_table_t *table,
                                const unsigned char *data, int size) {
  free(table->esds.mpeg4_header);
  table->esds.mpeg4_header = padded_copy(data, size);
  table->esds.mpeg4_header_size = size;
}

/* Frees the header but not the descriptor itself, and may be repeated. */
void quicktime_delete_esds(quicktime_esds_t *esds) {
  free(esds->mpeg4_header);
  esds->mpeg4_header = NULL;
  esds->mpeg4_header_size = 0;
}

/* Each byte gives seven bits, highest first, and its top bit says that another follows: 0x81 0x05
   is 1 * 128 + 5 = 133. Reading stops after four bytes, so the result is at most 28 bits and fits
   an int. */
int quicktime_read_mp4_descr_length(quicktime_t *file) {
  int length = 0, count = 0;
  unsigned char byte;
  do {
    byte = (unsigned char)quicktime_read_char(file);
    length = (length << 7) | (byte & 0x7f);
  } while ((byte & 0x80) && ++count < 4);
  return length;
}

int quicktime_read_esds(quicktime_t *file, quicktime_atom_t *parent_atom,
                        quicktime_esds_t *esds) {
  int result = 0;
  quicktime_read_char(file);
  quicktime_read_int24(file);

  /* The set-up data sits three descriptors deep, under tags 3, 4 and 5. If a tag is not the
     expected one, the stored header is kept and the result is still 0. */
  if (quicktime_read_char(file) == 0x03) {
    quicktime_read_mp4_descr_length(file);
    quicktime_read_int16(file);
    quicktime_read_char(file);
    if (quicktime_read_char(file) == 0x04) {
      quicktime_read_mp4_descr_length(file);
      /* These five reads pass over 1 + 1 + 3 + 4 + 4 = 13 bytes, the same fixed fields
         quicktime_write_esds puts out. */
      quicktime_read_char(file);
      quicktime_read_char(file);
      quicktime_read_int24(file);
      quicktime_read_int32(file);
      quicktime_read_int32(file);
      if (quicktime_read_char(file) == 0x05) {
        int size = quicktime_read_mp4_descr_length(file);
        /* The length comes from the file, so it is checked against the atom before it sizes the
           buffer. */
        if (quicktime_atom_check_rows(file, parent_atom, size, 1,
                                      "quicktime_read_esds")) {
          result = 1;
        } else {
          free(esds->mpeg4_header);
          esds->mpeg4_header = NULL;
          esds->mpeg4_header_size = size;
          if (size) {
            esds->mpeg4_header = calloc(1, (size_t)size + SETUP_PADDING);
            quicktime_read_data(file, esds->mpeg4_header, size);
          }
        }
      }
    }
  }
  /* Goes to the end of the atom from each path, also past descriptors that were not read. */
  quicktime_atom_skip(file, parent_atom);
  return result;
}

/* Bytes a descriptor length takes: one up to 127, else the four-byte form. */
static int descr_length_bytes(int length) { return length < 0x80 ? 1 : 4; }

static void write_descr_length(quicktime_t *file, int length) {
  if (length < 0x80) {
    quicktime_write_char(file, length);
  } else {
    /* The three leading bytes carry the continue bit even when their value is zero: 200 becomes
       0x80 0x80 0x81 0x48. This has to match descr_length_bytes, which the enclosing lengths are
       computed from. */
    quicktime_write_char(file, 0x80 | ((length >> 21) & 0x7f));
    quicktime_write_char(file, 0x80 | ((length >> 14) & 0x7f));
    quicktime_write_char(file, 0x80 | ((length >> 7) & 0x7f));
    quicktime_write_char(file, length & 0x7f);
  }
}

void quicktime_write_esds(quicktime_t *file, quicktime_esds_t *esds,
                          int do_video) {
  quicktime_atom_t atom;
  int header_size = esds->mpeg4_header_size;
  /* Lengths are worked out from the inside, as each descriptor states its size before its
     contents. A 5-byte header gives 13 + 1 + 1 + 5 = 20 here and 3 + 1 + 1 + 20 + 3 = 28 below,
     where the last 3 is the closing tag 6 descriptor. */
  int config_length = 13 + 1 + descr_length_bytes(header_size) + header_size;
  int es_length = 3 + 1 + descr_length_bytes(config_length) + config_length + 3;

  quicktime_atom_write_header(file, &atom, "esds");
  quicktime_write_char(file, 0);
  quicktime_write_int24(file, 0);

  quicktime_write_char(file, 0x03);
  write_descr_length(file, es_length);
  quicktime_write_int16(file, 1);
  quicktime_write_char(file, 0);

  quicktime_write_char(file, 0x04);
  write_descr_length(file, config_length);
  /* Both branches have to write exactly 13 bytes, the figure counted in config_length. */
  if (do_video) {
    quicktime_write_char(file, 0x20);
    quicktime_write_char(file, 0x11);
    quicktime_write_int24(file, 0);
    quicktime_write_int32(file, 200000);
    quicktime_write_int32(file, 0);
  } else {
    quicktime_write_char(file, 0x40);
    quicktime_write_char(file, 0x15);
    quicktime_write_int24(file, 6144);
    quicktime_write_int32(file, 20000);
    quicktime_write_int32(file, 16000);
  }

  quicktime_write_char(file, 0x05);
  write_descr_length(file, header_size);
  /* An empty header still gets its tag and a zero length, as config_length counts them. */
  if (header_size) quicktime_write_data(file, esds->mpeg4_header, header_size);

  quicktime_write_char(file, 0x06);
  quicktime_write_char(file, 0x01);
  quicktime_write_char(file, 0x02);
  quicktime_atom_write_footer(file, &atom);
}

static void dump_hex(const char *label, const char *data, int size) {
  int i;
  if (!size) return;
  printf("%s", label);
  /* The cast keeps bytes from 0x80 up from being sign-extended, which would print 0xe1 as
     ffffffe1. */
  for (i = 0; i < size; i++) printf(" %02x", (unsigned char)data[i]);
  printf("\n");
}

void quicktime_esds_dump(quicktime_esds_t *esds) {
  dump_hex("       mpeg4_header", esds->mpeg4_header, esds->mpeg4_header_size);
}

/* ----- H.264 decoder configuration ("avcC") ----- */

void quicktime_set_avcc_header(quicktime_avcc_t *avcc,
                               const unsigned char *data, int size) {
  free(avcc->data);
  avcc->data = padded_copy(data, size);
  avcc->data_size = size;
}

void quicktime_delete_avcc(quicktime_avcc_t *avcc) {
  free(avcc->data);
  avcc->data = NULL;
  avcc->data_size = 0;
}

int quicktime_read_avcc(quicktime_t *file, quicktime_atom_t *parent_atom,
                        quicktime_avcc_t *avcc) {
  /* The payload is the atom without its 8-byte header, so an atom of 45 bytes holds 37. A size
     below 8 is refused, and the atom is skipped then too. */
  int64_t size = parent_atom->size - 8;
  if (size < 0 || quicktime_atom_check_rows(file, parent_atom, size, 1,
                                            "quicktime_read_avcc")) {
    quicktime_atom_skip(file, parent_atom);
    return 1;
  }
  free(avcc->data);
  avcc->data = calloc(1, (size_t)size + SETUP_PADDING);
  avcc->data_size = (int)size;
  if (size) quicktime_read_data(file, avcc->data, size);
  quicktime_atom_skip(file, parent_atom);
  return 0;
}

void quicktime_write_avcc(quicktime_t *file, quicktime_avcc_t *avcc) {
  quicktime_atom_t atom;
  quicktime_atom_write_header(file, &atom, "avcC");
  quicktime_write_data(file, avcc->data, avcc->data_size);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_avcc_dump(quicktime_avcc_t *avcc) {
  dump_hex("       avcC", avcc->data, avcc->data_size);
}

/* ----- audio extension data (the "wave" atom around "frma") ----- */

int quicktime_read_frma(quicktime_t *file, quicktime_atom_t *parent_atom,
                        quicktime_atom_t *leaf_atom, quicktime_frma_t *frma) {
  int64_t size = parent_atom->size - 12;
  int result = 0;
  if (size < 0) size = 0;
  /* Starts again 12 bytes into the parent wherever the caller had got to, and keeps everything
     from there to its end: a parent of 60 bytes gives 48. A parent shorter than 12 counts as
     empty. */
  quicktime_set_position(file, parent_atom->start + 12);
  if (quicktime_atom_check_rows(file, parent_atom, size, 1,
                                "quicktime_read_frma")) {
    result = 1;
  } else {
    free(frma->data);
    frma->data = calloc(1, (size_t)size + SETUP_PADDING);
    frma->data_size = (int)size;
    if (size) quicktime_read_data(file, frma->data, size);
  }
  quicktime_atom_skip(file, parent_atom);
  return result;
}

void quicktime_frma_dump(quicktime_frma_t *frma) {
  dump_hex("       frma", frma->data, frma->data_size);
}

void quicktime_delete_frma(quicktime_frma_t *frma) {
  free(frma->data);
  frma->data = NULL;
  frma->data_size = 0;
}
