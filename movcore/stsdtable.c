/* One sample description entry: the common fields, then the video part
 * (frame size, depth, compressor name, set-up children) or the audio part
 * (channels, sample size and rate, set-up data inside "wave"). */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

/* Smallest entry: atom header, reserved bytes, data reference index. */
#define MIN_ENTRY_SIZE 16

/* Sets up, reads, writes, dumps and frees one entry of the sample description table. Reading takes
   the atom header and the common fields, then hands over to the audio or video part as is_audio
   and is_video in the minf say; writing runs in the same order. Both parts handle fixed fields
   first and child atoms after them, whose data goes into members such as esds, avcc and frma that
   the entry owns. Defaults must be in place before a read, since an absent child leaves its fields
   untouched. For mp4a sound the decoder header found in the children overrides the rate and
   channels of the fixed fields. */
void quicktime_stsd_table_init(quicktime_stsd_table_t *table) {
  memset(table, 0, sizeof(*table));
  memcpy(table->format, "yuv2", 4);
  table->data_reference = 1;
  memcpy(table->vendor, "lnux", 4);
  table->temporal_quality = 100;
  table->spatial_quality = 258;
  table->dpi_horizontal = 72;
  table->dpi_vertical = 72;
  table->frames_per_sample = 1;
  strcpy(table->compressor_name, "Movcore");
  table->depth = 24;
  table->ctab_id = 65535;
  quicktime_ctab_init(&table->ctab);
  table->field_dominance = 1;
}

/* Releases what the child atoms brought in. The entry itself is part of the table in
   quicktime_stsd_t, which is freed there. */
void quicktime_stsd_table_delete(quicktime_stsd_table_t *table) {
  quicktime_ctab_delete(&table->ctab);
  quicktime_delete_avcc(&table->avcc);
  quicktime_delete_esds(&table->esds);
  quicktime_delete_frma(&table->frma);
}

/* ----- video part ----- */

int quicktime_read_stsd_video(quicktime_t *file, quicktime_stsd_table_t *table,
                              quicktime_atom_t *parent_atom) {
  quicktime_atom_t leaf_atom;

  /* The fixed fields take 70 bytes, so with the 16 bytes in front of them the children start 86
     bytes into the entry. The order is that of the file format and has to match
     quicktime_write_stsd_video. */
  table->version = quicktime_read_int16(file);
  table->revision = quicktime_read_int16(file);
  quicktime_read_char32(file, table->vendor);
  table->temporal_quality = quicktime_read_int32(file);
  table->spatial_quality = quicktime_read_int32(file);
  table->width = quicktime_read_int16(file);
  table->height = quicktime_read_int16(file);
  table->dpi_horizontal = quicktime_read_fixed32(file);
  table->dpi_vertical = quicktime_read_fixed32(file);
  table->data_size = quicktime_read_int32(file);
  table->frames_per_sample = quicktime_read_int16(file);
  /* The name is a 32-byte field: a length byte, dropped here, and 31 characters. The zero at index
     31, just behind them, ends the string even when all 31 are used. */
  quicktime_read_char(file);
  quicktime_read_data(file, table->compressor_name, 31);
  table->compressor_name[31] = 0;
  table->depth = quicktime_read_int16(file);
  table->ctab_id = quicktime_read_int16(file);

  while (quicktime_position(file) < parent_atom->end) {
    int child = quicktime_atom_read_child(file, &leaf_atom, parent_atom,
                                          "quicktime_read_stsd_video");
    /* 1 is a failure and ends the whole read. 2 only ends the search, and the entry counts as read
       with the children found so far. */
    if (child == 1) return 1;
    if (child == 2) break;
    if (quicktime_atom_is(&leaf_atom, "esds")) {
      if (quicktime_read_esds(file, &leaf_atom, &table->esds)) return 1;
    } else if (quicktime_atom_is(&leaf_atom, "avcC")) {
      if (quicktime_read_avcc(file, &leaf_atom, &table->avcc)) return 1;
    } else if (quicktime_atom_is(&leaf_atom, "ctab")) {
      if (quicktime_read_ctab(file, &table->ctab, &leaf_atom)) return 1;
    } else if (quicktime_atom_is(&leaf_atom, "gama")) {
      table->gamma = quicktime_read_fixed32(file);
    } else if (quicktime_atom_is(&leaf_atom, "fiel")) {
      /* Without this atom fields keeps its default of 0, which the writer takes as the sign to
         leave fiel out. */
      table->fields = quicktime_read_char(file);
      table->field_dominance = quicktime_read_char(file);
    } else {
      /* Unknown children are stepped over, so that the next pass starts at a header. */
      quicktime_atom_skip(file, &leaf_atom);
    }
  }
  return 0;
}

/* Mirrors the fixed fields of the reader, then adds fiel, esds and avcC only when the entry holds
   data for them. */
void quicktime_write_stsd_video(quicktime_t *file,
                                quicktime_stsd_table_t *table) {
  char name[32];
  quicktime_write_int16(file, table->version);
  quicktime_write_int16(file, table->revision);
  quicktime_write_char32(file, table->vendor);
  quicktime_write_int32(file, table->temporal_quality);
  quicktime_write_int32(file, table->spatial_quality);
  quicktime_write_int16(file, table->width);
  quicktime_write_int16(file, table->height);
  quicktime_write_fixed32(file, table->dpi_horizontal);
  quicktime_write_fixed32(file, table->dpi_vertical);
  quicktime_write_int32(file, (int32_t)table->data_size);
  quicktime_write_int16(file, table->frames_per_sample);
  /* The buffer is cleared and at most 31 characters are copied, so it ends in a zero and the
     length byte is 31 at most. The default name is written as the byte 7, its seven letters and 24
     zeros. */
  memset(name, 0, sizeof(name));
  strncpy(name, table->compressor_name, 31);
  quicktime_write_char(file, (char)strlen(name));
  quicktime_write_data(file, name, 31);
  quicktime_write_int16(file, table->depth);
  quicktime_write_int16(file, table->ctab_id);

  if (table->fields) {
    quicktime_atom_t atom;
    quicktime_atom_write_header(file, &atom, "fiel");
    quicktime_write_char(file, table->fields);
    quicktime_write_char(file, table->field_dominance);
    quicktime_atom_write_footer(file, &atom);
  }
  if (table->esds.mpeg4_header_size && table->esds.mpeg4_header)
    quicktime_write_esds(file, &table->esds, 1);
  if (table->avcc.data_size) quicktime_write_avcc(file, &table->avcc);
  if (table->version == 1) quicktime_write_int32(file, 0);
}

void quicktime_stsd_video_dump(quicktime_stsd_table_t *table) {
  printf("       version %d\n", table->version);
  printf("       revision %d\n", table->revision);
  printf("       vendor %.4s\n", table->vendor);
  printf("       temporal_quality %d\n", table->temporal_quality);
  printf("       spatial_quality %d\n", table->spatial_quality);
  printf("       width %d\n", table->width);
  printf("       height %d\n", table->height);
  printf("       dpi_horizontal %f\n", table->dpi_horizontal);
  printf("       dpi_vertical %f\n", table->dpi_vertical);
  printf("       data_size %lld\n", (long long)table->data_size);
  printf("       frames_per_sample %d\n", table->frames_per_sample);
  printf("       compressor_name %s\n", table->compressor_name);
  printf("       depth %d\n", table->depth);
  printf("       ctab_id %d\n", table->ctab_id);
  printf("       gamma %f\n", table->gamma);
  if (table->fields) {
    printf("       fields %d\n", table->fields);
    printf("       field dominance %d\n", table->field_dominance);
  }
  /* 65535 is the default id from quicktime_stsd_table_init; with it no colour table is printed. */
  if (table->ctab_id != 65535) quicktime_ctab_dump(&table->ctab);
  quicktime_esds_dump(&table->esds);
  quicktime_avcc_dump(&table->avcc);
}

/* ----- audio part ----- */

/* Rates of 65536 and above keep only the low 16 bits of their integer part
 * in the entry; the two common ones are recognised again. */
static float restore_rate(float rate) {
  /* The rate has a 16-bit integer part, so 96000 is stored as 96000 - 65536 = 30464 and 88200 as
     22664. A float holds these whole numbers exactly, so comparing with == works. A rate such as
     44100 comes back unchanged. */
  if (rate + 65536 == 96000 || rate + 65536 == 88200) return rate + 65536;
  return rate;
}

/* Searches the wave atom of a sound entry for decoder set-up data, either an esds atom or a frma.
   Returns 1 when a child cannot be read, and 0 otherwise, even if neither was found. */
static int read_wave(quicktime_t *file, quicktime_stsd_table_t *table,
                     quicktime_atom_t *wave) {
  quicktime_atom_t leaf_atom;
  while (quicktime_position(file) < wave->end) {
    int child = quicktime_atom_read_child(file, &leaf_atom, wave,
                                          "quicktime_read_stsd_audio");
    if (child == 1) return 1;
    if (child == 2) break;
    if (quicktime_atom_is(&leaf_atom, "esds")) {
      if (quicktime_read_esds(file, &leaf_atom, &table->esds)) return 1;
    } else if (quicktime_atom_is(&leaf_atom, "frma")) {
      /* The set-up data is the rest of the wave atom. An esds may still
       * follow the frma, so the search goes on behind it. */
      if (quicktime_read_frma(file, wave, &leaf_atom, &table->frma)) return 1;
      /* A frma whose end is not past its start gives no place to go on from. The jump then goes to
         the end of the wave atom, which also ends the loop. */
      quicktime_set_position(
          file, leaf_atom.end > leaf_atom.start ? leaf_atom.end : wave->end);
    } else {
      quicktime_atom_skip(file, &leaf_atom);
    }
  }
  return 0;
}

/* Reads 20 bytes of fixed fields and goes on to the longer layout only for versions above 0. A
   version 0 entry is not searched for children; moving on to the next entry is left to
   quicktime_read_stsd_table. */
int quicktime_read_stsd_audio(quicktime_t *file, quicktime_stsd_table_t *table,
                              quicktime_atom_t *parent_atom) {
  quicktime_atom_t leaf_atom;

  table->version = quicktime_read_int16(file);
  table->revision = quicktime_read_int16(file);
  quicktime_read_char32(file, table->vendor);
  table->channels = quicktime_read_int16(file);
  table->sample_size = quicktime_read_int16(file);
  table->compression_id = quicktime_read_int16(file);
  table->packet_size = quicktime_read_int16(file);
  table->sample_rate = restore_rate(quicktime_read_fixed32(file));

  if (table->version > 0) {
    /* Version 1 adds these 16 bytes, and version 2 has another 20 that are skipped, so the
       children start at byte 52 or 72 of the entry. */
    table->samples_per_packet = quicktime_read_int32(file);
    table->bytes_per_packet = quicktime_read_int32(file);
    table->bytes_per_frame = quicktime_read_int32(file);
    table->bytes_per_sample = quicktime_read_int32(file);
    if (table->version == 2)
      quicktime_set_position(file, quicktime_position(file) + 20);

    while (quicktime_position(file) < parent_atom->end) {
      int child = quicktime_atom_read_child(file, &leaf_atom, parent_atom,
                                            "quicktime_read_stsd_audio");
      if (child == 1) return 1;
      if (child == 2) break;
      if (quicktime_atom_is(&leaf_atom, "wave")) {
        if (read_wave(file, table, &leaf_atom)) return 1;
      } else {
        quicktime_atom_skip(file, &leaf_atom);
      }
    }
  }
  /* Has to come after the children, because the header it examines arrives with the esds atom.
     Without one the values read above stay. */
  quicktime_esds_samplerate(table, &table->esds);
  return 0;
}

/* Writes the fixed fields in the reader's order. The wave atom follows only when there is an esds
   header to put into it; otherwise the audio part ends after 20 bytes. */
void quicktime_write_stsd_audio(quicktime_t *file,
                                quicktime_stsd_table_t *table) {
  quicktime_write_int16(file, table->version);
  quicktime_write_int16(file, table->revision);
  quicktime_write_char32(file, table->vendor);
  quicktime_write_int16(file, table->channels);
  quicktime_write_int16(file, table->sample_size);
  quicktime_write_int16(file, table->compression_id);
  quicktime_write_int16(file, table->packet_size);
  quicktime_write_fixed32(file, table->sample_rate);

  if (table->esds.mpeg4_header_size && table->esds.mpeg4_header) {
    quicktime_atom_t wave_atom, frma_atom, mp4a_atom;
    /* Four zero words fill the places where the reader of a version 1 entry takes
       samples_per_packet to bytes_per_sample. The wave atom has to start behind them. */
    quicktime_write_int32(file, 0);
    quicktime_write_int32(file, 0);
    quicktime_write_int32(file, 0);
    quicktime_write_int32(file, 0);

    /* Each child is closed before the next one opens, and wave is closed last, so that it encloses
       frma, mp4a and esds. */
    quicktime_atom_write_header(file, &wave_atom, "wave");
    quicktime_atom_write_header(file, &frma_atom, "frma");
    quicktime_write_char32(file, "mp4a");
    quicktime_atom_write_footer(file, &frma_atom);
    quicktime_atom_write_header(file, &mp4a_atom, "mp4a");
    quicktime_write_int32(file, 0);
    quicktime_atom_write_footer(file, &mp4a_atom);
    quicktime_write_esds(file, &table->esds, 0);
    quicktime_atom_write_footer(file, &wave_atom);
  }
}

void quicktime_stsd_audio_dump(quicktime_stsd_table_t *table) {
  printf("       version %d\n", table->version);
  printf("       revision %d\n", table->revision);
  printf("       vendor %.4s\n", table->vendor);
  printf("       channels %d\n", table->channels);
  printf("       sample_size %d\n", table->sample_size);
  printf("       compression_id %d\n", table->compression_id);
  printf("       packet_size %d\n", table->packet_size);
  printf("       sample_rate %f\n", table->sample_rate);
  if (table->version > 0) {
    printf("       samples_per_packet %d\n", table->samples_per_packet);
    printf("       bytes_per_packet %d\n", table->bytes_per_packet);
    printf("       bytes_per_frame %d\n", table->bytes_per_frame);
    printf("       bytes_per_sample %d\n", table->bytes_per_sample);
  }
  quicktime_esds_dump(&table->esds);
  quicktime_frma_dump(&table->frma);
}

/* AAC AudioSpecificConfig: sampling frequency index and channel layout. */
void quicktime_esds_samplerate(quicktime_stsd_table_t *table,
                               quicktime_esds_t *esds) {
  /* Each of the 16 values of the 4-bit index has a slot, so no header can lead outside the array. */
  static const int rates[16] = {96000, 88200, 64000, 48000, 44100, 32000,
                                24000, 22050, 16000, 12000, 11025, 8000,
                                7350,  0,     0,     0};
  /* The bytes are taken as unsigned because a signed char with its top bit set would carry the
     sign into the shifts: 0x90 >> 7 has to give 1, not -1. */
  const unsigned char *header = (const unsigned char *)esds->mpeg4_header;
  int index;
  /* Both bytes are needed, as the index straddles them. Entries of another format keep the rate
     and channels they have. */
  if (esds->mpeg4_header_size < 2 || !header ||
      !quicktime_match_32(table->format, "mp4a"))
    return;
  /* The index is the low 3 bits of the first byte followed by the top bit of the second; the next
     4 bits are the channels. Bytes 0x12 0x10 give (2 << 1) | 0 = 4, which is 44100, and 0x10 >> 3
     = 2 channels. */
  index = ((header[0] & 7) << 1) | (header[1] >> 7);
  table->sample_rate = rates[index];
  table->channels = (header[1] >> 3) & 0xf;
}

/* ----- the entry ----- */

int quicktime_read_stsd_table(quicktime_t *file, quicktime_minf_t *minf,
                              quicktime_stsd_table_t *table,
                              quicktime_atom_t *stsd_atom) {
  quicktime_atom_t leaf_atom;
  int child = quicktime_atom_read_child(file, &leaf_atom, stsd_atom,
                                        "quicktime_read_stsd_table");
  int result = 0;
  /* The table's count promised an entry here, so 2 is a failure too, unlike in the child loops,
     where it just ends the search. */
  if (child) {
    if (child == 2)
      fprintf(stderr,
              "quicktime_read_stsd_table: sample description missing\n");
    return 1;
  }
  /* The type of the entry's atom is the compressor code. It must be set before the audio part
     runs, since quicktime_esds_samplerate tests it for mp4a. */
  memcpy(table->format, leaf_atom.type, 4);
  quicktime_read_data(file, table->reserved, 6);
  table->data_reference = quicktime_read_int16(file);
  /* The two flags are tested separately, and a failed audio part keeps the video part from
     running. With neither set, only the common fields are read. */
  if (minf->is_audio)
    result = quicktime_read_stsd_audio(file, table, &leaf_atom);
  if (!result && minf->is_video)
    result = quicktime_read_stsd_video(file, table, &leaf_atom);
  /* Whatever the entry holds beyond what was read, the next entry starts
   * at its end. */
  if (leaf_atom.end > leaf_atom.start + MIN_ENTRY_SIZE)
    quicktime_set_position(file, leaf_atom.end);
  /* A failed part is reported only here, after the repositioning above has had its turn. */
  return result;
}

void quicktime_write_stsd_table(quicktime_t *file, quicktime_minf_t *minf,
                                quicktime_stsd_table_t *table) {
  quicktime_atom_t atom;
  /* The four characters in the table carry no terminator, so the header call gets a copy that ends
     in a zero. */
  char format[5];
  memcpy(format, table->format, 4);
  format[4] = 0;
  quicktime_atom_write_header(file, &atom, format);
  quicktime_write_data(file, table->reserved, 6);
  quicktime_write_int16(file, table->data_reference);
  if (minf->is_audio) quicktime_write_stsd_audio(file, table);
  if (minf->is_video) quicktime_write_stsd_video(file, table);
  /* Closed last, so that all the audio or video part wrote, children included, lies inside the
     entry. */
  quicktime_atom_write_footer(file, &atom);
}

/* minf_ptr must point to a quicktime_minf_t, whose flags choose the part to print just as they do
   for reading and writing. */
void quicktime_stsd_table_dump(void *minf_ptr, quicktime_stsd_table_t *table) {
  quicktime_minf_t *minf = (quicktime_minf_t *)minf_ptr;
  printf("      sample description table\n");
  printf("       format %.4s\n", table->format);
  printf("       data_reference %d\n", table->data_reference);
  if (minf->is_audio) quicktime_stsd_audio_dump(table);
  if (minf->is_video) quicktime_stsd_video_dump(table);
}

void quicktime_mjqt_init(void) {}
void quicktime_mjqt_delete(void) {}
void quicktime_mjqt_dump(void) {}
void quicktime_mjht_init(void) {}
void quicktime_mjht_delete(void) {}
void quicktime_mjht_dump(void) {}
