/* Movie container library: reads and writes QuickTime movies (AVI and ASF
 * are recognised). Plain functions over a movie handle; results are 0 for
 * success and 1 for failure unless a function says otherwise. */
#ifndef MOVCORE_QUICKTIME_H
#define MOVCORE_QUICKTIME_H

#include "movcore/qttypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Four-character codes of the audio codecs. */
#define QUICKTIME_TWOS "twos"
/* The trailing space is the fourth character of the code. Without it, the four bytes taken from
   this literal would end in the terminating zero and no longer equal the code stored in a file. */
#define QUICKTIME_RAW "raw "
#define QUICKTIME_ULAW "ulaw"
#define QUICKTIME_IMA4 "ima4"
#define QUICKTIME_WMX2 "wmx2"
#define QUICKTIME_MP4A "mp4a"
#define QUICKTIME_QDM2 "QDM2"
#define QUICKTIME_VORBIS "OggS"
/* The leading dot is the first of the four characters, not a file-name suffix. */
#define QUICKTIME_MP3 ".mp3"
#define QUICKTIME_WMA "WMA "

/* Fixed-point RGB/YUV conversion tables (16.16). The V and U tables are
 * indexed -128..127 through the pointers to their middles. */
typedef struct {
  /* An entry is the share that one 8-bit component adds to one output component, so a pixel takes
     three lookups, two additions and a shift right by 16. With a weight of 0.5 the entry for 200
     would be 6553600, which is 100 after the shift. */
  long rtoy_tab[256], gtoy_tab[256], btoy_tab[256];
  long rtou_tab[256], gtou_tab[256], btou_tab[256];
  long rtov_tab[256], gtov_tab[256], btov_tab[256];
  /* Chroma is signed here but an array starts at 0, so the value -128 belongs to element 0, 0 to
     element 128 and 127 to element 255. */
  long vtor_tab[256], vtog_tab[256];
  long utog_tab[256], utob_tab[256];
  /* These point into the arrays of the same record. A plain copy of the struct would still refer
     to the original's tables, so the pointers have to be set again after copying. */
  long *vtor, *vtog, *utog, *utob;
} quicktime_yuv_t;

/* The input column of each output column and the input row of each
 * output row. */
typedef struct {
  /* The lengths follow the output: out_w entries here and out_h in input_y. The values address the
     input, so they must stay below in_w and in_h. Halving 640 columns to 320 takes 320 entries
     with values from 0 to 639. */
  int *input_x;
  int *input_y;
  /* The sizes the two tables belong to, in the order quicktime_compare_scaletable takes them, so a
     kept table can be tested against the sizes of a new call. */
  int in_w, in_h, out_w, out_h;
} quicktime_scaletable_t;

/* Private record of the mu-law codec: conversion tables built at first
 * use and the work buffer of one call. */
typedef struct {
  /* In these pairs the _table member is the start of the memory and the _ptr member is the place
     lookups index from. Memory has to be released through the start, since the other pointer can
     lie inside the block. */
  float *ulawtofloat_table;
  float *ulawtofloat_ptr;
  /* A mu-law sample is one byte, so a decoding table needs 256 entries, against 65536 for the
     encoding table below. */
  int16_t *ulawtoint16_table;
  int16_t *ulawtoint16_ptr;
  unsigned char *int16toulaw_table;
  /* With 65536 entries the middle is element 32768: sample -32768 reaches element 0 and sample
     32767 reaches the last one. An index outside the 16-bit range leaves the table. */
  unsigned char *int16toulaw_ptr; /* the middle: indexed by a signed sample */
  unsigned char *read_buffer;
  /* Counted in frames, so the bytes behind read_buffer also depend on the channels. Mu-law takes
     one byte for a sample, so 1024 stereo frames need 2048 bytes. */
  int read_size; /* sample frames */
} quicktime_ulaw_codec_t;

/* ----- movie handle ----- */
quicktime_t *quicktime_open(const char *path, int rd, int wr);
/* The sync of a write-through recording happens here, so closing is still part of writing the
   movie. */
int quicktime_close(quicktime_t *file);
int quicktime_init(quicktime_t *file);
int quicktime_delete(quicktime_t *file);
int quicktime_read_info(quicktime_t *file);
/* The two functions below pair one map with one trak, so the traks must exist before their maps
   can be set up. */
int quicktime_init_maps(quicktime_t *file);
int quicktime_init_audio_map(quicktime_audio_map_t *atrack,
                             quicktime_trak_t *trak);
int quicktime_init_video_map(quicktime_video_map_t *vtrack,
                             quicktime_trak_t *trak);
int quicktime_delete_audio_map(quicktime_audio_map_t *atrack);
int quicktime_delete_video_map(quicktime_video_map_t *vtrack);
/* Takes a path and no handle, so a file can be tested before a movie is opened on it. */
int quicktime_check_sig(const char *path);
/* A streamable movie has its moov atom ahead of the media. Putting it there moves the media, and
   the absolute chunk offsets in the tables are wrong until they are shifted by the same distance
   (see quicktime_shift_offsets). */
int quicktime_make_streamable(const char *in_path, const char *out_path);
void quicktime_set_preload(quicktime_t *file, int64_t preload);
int quicktime_set_cpus(quicktime_t *file, int cpus);
int quicktime_major(void);
int quicktime_minor(void);
int quicktime_release(void);
int quicktime_dump(quicktime_t *file);

/* ----- file I/O ----- */
int quicktime_file_open(quicktime_t *file, const char *path, int rd, int wr);
int quicktime_file_close(quicktime_t *file);
int64_t quicktime_get_file_length(const char *path);
/* Positions and lengths are 64-bit because a movie can pass 2 GiB. Storing one in an int breaks
   above 2147483647. */
int64_t quicktime_position(quicktime_t *file);
int64_t quicktime_byte_position(quicktime_t *file);
int64_t quicktime_ftell(quicktime_t *file);
int quicktime_set_position(quicktime_t *file, int64_t position);
/* Unlike the C library's fseek there is no argument that selects the origin; the offset is the
   sole information about the target. */
int quicktime_fseek(quicktime_t *file, int64_t offset);
int quicktime_set_presave(quicktime_t *file, int on);
/* Recording: media is written straight from the caller's memory, pushed to
 * the disk while more is written so that dirty pages never pile up, and the
 * file is synced to the disk when it closes. */
int quicktime_set_write_through(quicktime_t *file, int on);
int quicktime_read_data(quicktime_t *file, char *data, int64_t size);
/* The size is an int, while quicktime_read_data takes 64 bits, so one call can carry at most
   2147483647 bytes and larger data has to be split. */
int quicktime_write_data(quicktime_t *file, const char *data, int size);

/* The numeric readers return the value itself, so 0 and 1 are data here and not a status. Code
   that must not run past an atom checks the room first, for example with
   quicktime_atom_check_rows. */
int quicktime_read_char(quicktime_t *file);
int quicktime_read_int16(quicktime_t *file);
/* QuickTime atoms are big-endian and RIFF chunks little-endian, hence the two families. The bytes
   01 00 mean 1 here and 256 to quicktime_read_int16. */
int quicktime_read_int16_le(quicktime_t *file);
int quicktime_read_int24(quicktime_t *file);
int32_t quicktime_read_int32(quicktime_t *file);
/* For sizes and offsets between 2 and 4 GiB. The bytes 80 00 00 00 are 2147483648 here but
   -2147483648 when read as int32_t. */
uint32_t quicktime_read_uint32(quicktime_t *file);
int32_t quicktime_read_int32_le(quicktime_t *file);
int64_t quicktime_read_int64(quicktime_t *file);
int64_t quicktime_read_int64_le(quicktime_t *file);
/* QuickTime writes 16-bit fixed-point numbers as 8.8 and most 32-bit ones as 16.16, so 1.5 is
   stored as 01 80 in the short form and as 00 01 80 00 in the long one. */
float quicktime_read_fixed16(quicktime_t *file);
/* A float keeps 24 significant bits, so a 32-bit fixed-point value that uses more of them comes
   back rounded. A value that must survive a read and a write bit for bit should not take this
   path. */
float quicktime_read_fixed32(quicktime_t *file);
/* No size is passed, so the buffer must have room for the four characters of a code. */
int quicktime_read_char32(quicktime_t *file, char *string);
/* A Pascal string starts with a length byte and so has at most 255 characters. With a terminating
   zero that makes 256 bytes, and no size is passed that could limit it to less. */
void quicktime_read_pascal(quicktime_t *file, char *data);

int quicktime_write_char(quicktime_t *file, char x);
/* The argument is an int but the field has two bytes, so a value such as 70000 cannot be
   represented and the caller has to keep the number in range. */
int quicktime_write_int16(quicktime_t *file, int number);
int quicktime_write_int16_le(quicktime_t *file, int number);
int quicktime_write_int24(quicktime_t *file, int number);
int quicktime_write_int32(quicktime_t *file, int32_t value);
int quicktime_write_int32_le(quicktime_t *file, int32_t value);
int quicktime_write_int64(quicktime_t *file, int64_t value);
int quicktime_write_int64_le(quicktime_t *file, int64_t value);
int quicktime_write_fixed16(quicktime_t *file, float number);
int quicktime_write_fixed32(quicktime_t *file, float number);
int quicktime_write_char32(quicktime_t *file, const char *string);
/* The length is stored in one byte, so the text must not exceed 255 characters. */
int quicktime_write_pascal(quicktime_t *file, const char *data);

/* The operands come without a length: four bytes are compared, three in quicktime_match_24.
   Neither needs a terminating zero, but both must be at least that long. */
int quicktime_match_32(const void *input, const void *output);
int quicktime_match_24(const void *input, const void *output);
void quicktime_copy_char32(char *output, const char *input);
int quicktime_quantize16(int number);
int quicktime_quantize32(int number);
/* QuickTime counts seconds from the start of 1904, which is 2082844800 seconds before the Unix
   epoch. Present-day values therefore exceed 2147483647 and need the unsigned type. */
uint32_t quicktime_current_time(void);
/* The length is explicit, so the input may be a bare four-character code without a terminator. */
void quicktime_print_chars(const char *desc, const char *input, int len);
int64_t quicktime_add(int64_t a, int64_t b);
int64_t quicktime_add3(int64_t a, int64_t b, int64_t c);
int quicktime_copy(int x);
/* A 64-bit duration or time of a version-1 atom in the 32 bits kept. */
int quicktime_clamp_duration(int64_t value);

/* ----- atoms ----- */
int quicktime_atom_read_header(quicktime_t *file, quicktime_atom_t *atom);
/* An atom's size stands in front of contents whose length is not known yet. ATOM carries the start
   from here to quicktime_atom_write_footer, so the same record must be handed to both, and nested
   atoms are closed innermost first. */
int quicktime_atom_write_header(quicktime_t *file, quicktime_atom_t *atom,
                                const char *text);
/* The 64-bit form of a header takes 16 bytes instead of 8: the normal size field holds 1 and the
   real size follows the type. It is needed where contents may pass 4 GiB, as media data can. */
int quicktime_atom_write_header64(quicktime_t *file, quicktime_atom_t *atom,
                                  const char *text);
void quicktime_atom_write_footer(quicktime_t *file, quicktime_atom_t *atom);
int quicktime_atom_is(quicktime_atom_t *atom, const char *type);
/* Moving to an atom's end lets a walk pass over types it does not handle, or contents it read in
   part, and still find the next sibling header. */
int quicktime_atom_skip(quicktime_t *file, quicktime_atom_t *atom);
/* Reads the header of a child atom of PARENT: 0 for a child, 2 when fewer
 * bytes than a header are left in the parent (padding; the position moves
 * to the parent's end), 1 when the child reaches past its parent (with a
 * message). Types that are not four letters are accepted inside
 * containers. */
int quicktime_atom_read_child(quicktime_t *file, quicktime_atom_t *atom,
                              quicktime_atom_t *parent, const char *caller);
/* 0 when COUNT rows of ROW_SIZE bytes fit between the current position and
 * the end of ATOM; otherwise prints a message naming CALLER and returns 1. */
int quicktime_atom_check_rows(quicktime_t *file, quicktime_atom_t *atom,
                              int64_t count, int64_t row_size,
                              const char *caller);

/* ----- movie atom ----- */
void quicktime_moov_init(quicktime_moov_t *moov);
void quicktime_moov_delete(quicktime_moov_t *moov);
/* The readers of containers take the atom they work inside, because its end is what stops the walk
   over the children. Readers of plain headers such as quicktime_read_mvhd take none. */
int quicktime_read_moov(quicktime_t *file, quicktime_moov_t *moov,
                        quicktime_atom_t *parent_atom);
int quicktime_write_moov(quicktime_t *file, quicktime_moov_t *moov, int rewind);
void quicktime_moov_dump(quicktime_moov_t *moov);
/* Chunk offsets count from the start of the file, so they must follow whenever the media moves. If
   5000 bytes are put in front of it, a chunk at 40 has to be recorded at 5040. */
int quicktime_shift_offsets(quicktime_moov_t *moov, int64_t offset);
int quicktime_update_durations(quicktime_moov_t *moov);

void quicktime_mvhd_init(quicktime_mvhd_t *mvhd);
void quicktime_mvhd_delete(quicktime_mvhd_t *mvhd);
void quicktime_read_mvhd(quicktime_t *file, quicktime_mvhd_t *mvhd);
void quicktime_write_mvhd(quicktime_t *file, quicktime_mvhd_t *mvhd);
void quicktime_mvhd_dump(quicktime_mvhd_t *mvhd);
void quicktime_mhvd_init_video(quicktime_t *file, quicktime_mvhd_t *mvhd,
                               double frame_rate);

void quicktime_matrix_init(quicktime_matrix_t *matrix);
void quicktime_matrix_delete(quicktime_matrix_t *matrix);
/* The file has nine 32-bit words, 36 bytes. The third column is 2.30 rather than 16.16, so its 1.0
   is stored as 40 00 00 00, which reads as 16384 when taken as 16.16. */
void quicktime_read_matrix(quicktime_t *file, quicktime_matrix_t *matrix);
void quicktime_write_matrix(quicktime_t *file, quicktime_matrix_t *matrix);
void quicktime_matrix_dump(quicktime_matrix_t *matrix);

int quicktime_udta_init(quicktime_udta_t *udta);
int quicktime_udta_delete(quicktime_udta_t *udta);
int quicktime_read_udta(quicktime_t *file, quicktime_udta_t *udta,
                        quicktime_atom_t *udta_atom);
void quicktime_write_udta(quicktime_t *file, quicktime_udta_t *udta);
void quicktime_udta_dump(quicktime_udta_t *udta);
/* The double pointer lets the call replace the buffer, and text and size change as a pair. A
   pointer fetched from *string before the call should not be used after it. */
int quicktime_set_udta_string(char **string, int *size, const char *new_string);
int quicktime_read_udta_string(quicktime_t *file, char **string, int *size,
                               quicktime_atom_t *atom);
/* The length comes from SIZE and not from a terminating zero, so it has to be kept in step with
   the string. */
int quicktime_write_udta_string(quicktime_t *file, const char *string,
                                int size);

void quicktime_read_mdat(quicktime_t *file, quicktime_mdat_t *mdat,
                         quicktime_atom_t *parent_atom);
void quicktime_mdat_delete(quicktime_mdat_t *mdat);

/* ----- tracks ----- */
int quicktime_trak_init(quicktime_trak_t *trak);
int quicktime_trak_init_audio(quicktime_t *file, quicktime_trak_t *trak,
                              int channels, int sample_rate, int bits,
                              const char *compressor);
int quicktime_trak_init_video(quicktime_t *file, quicktime_trak_t *trak,
                              int frame_w, int frame_h, float frame_rate,
                              const char *compressor);
int quicktime_trak_delete(quicktime_trak_t *trak);
void quicktime_trak_dump(quicktime_trak_t *trak);
quicktime_trak_t *quicktime_add_trak(quicktime_t *file);
/* Takes the moov and no track, so the caller cannot choose which trak is removed. */
int quicktime_delete_trak(quicktime_moov_t *moov);
int quicktime_read_trak(quicktime_t *file, quicktime_trak_t *trak,
                        quicktime_atom_t *trak_atom);
/* Track header and edit list count time in the movie's scale, while the media header uses its own,
   so the movie's scale has to be passed in. A duration of 240000 at 48000 is 5 seconds, which is
   3000 at a movie scale of 600. */
int quicktime_write_trak(quicktime_t *file, quicktime_trak_t *trak,
                         int moov_time_scale);
int quicktime_trak_fix_counts(quicktime_t *file, quicktime_trak_t *trak);
int quicktime_trak_shift_offsets(quicktime_trak_t *trak, int64_t offset);
/* The duration means nothing without the scale delivered beside it: 96000 at 48000 is 2 seconds,
   at 600 it is 160. */
int quicktime_trak_duration(quicktime_trak_t *trak, int64_t *duration,
                            int *time_scale);
/* The result is a count and not a status. An int holds about 12.4 hours of audio at 48000 samples
   a second. */
int quicktime_track_samples(quicktime_t *file, quicktime_trak_t *trak);
char *quicktime_compressor(quicktime_trak_t *trak);
/* Delivers two things, the chunk and the offset where it starts. The difference between the offset
   asked for and that start is the distance into the chunk, which is what finding the sample still
   needs. */
int quicktime_offset_to_chunk(int64_t *chunk_offset, quicktime_trak_t *trak,
                              int64_t offset);
int quicktime_offset_to_sample(quicktime_trak_t *trak, int64_t offset);
/* AVI files: the size stored in the RIFF header in front of a chunk. */
int quicktime_chunk_bytes(quicktime_t *file, int64_t *offset, int chunk,
                          quicktime_trak_t *trak);
int64_t quicktime_avg_chunk_samples(quicktime_t *file, quicktime_trak_t *trak);
int64_t quicktime_track_end(quicktime_trak_t *trak);
/* Duration of the time-to-sample entry with the most samples. */
int quicktime_sample_duration(quicktime_trak_t *trak);

/* ----- sample and chunk lookups ----- */
void quicktime_chunk_of_sample(int64_t *chunk_sample, int64_t *chunk,
                               quicktime_trak_t *trak, int64_t sample);
/* The first sample of a chunk, the value quicktime_chunk_of_sample delivers as chunk_sample. If
   chunks hold 10 samples, the third one begins after 20. */
int64_t quicktime_sample_of_chunk(quicktime_trak_t *trak, int64_t chunk);
/* The sample-to-chunk table stores runs: a row holds until the first chunk of the next row. With
   rows for chunk 1 with 10 samples and chunk 4 with 7, chunks 1 to 3 hold 10 and those from 4 on
   hold 7. */
int quicktime_chunk_samples(quicktime_trak_t *trak, int64_t chunk);
int64_t quicktime_chunk_to_offset(quicktime_t *file, quicktime_trak_t *trak,
                                  int64_t chunk);
/* The bytes between the start of a chunk and a sample in it. CHUNK_SAMPLE has to be the chunk's
   first sample, or the result is not a distance from the chunk's offset. */
int64_t quicktime_sample_range_size(quicktime_trak_t *trak,
                                    int64_t chunk_sample, int64_t sample);
/* A sample's place is its chunk's offset plus the sizes of the samples ahead of it in that chunk.
   With the chunk at 1000 and leading samples of 300 and 200 bytes, the third sample is at 1500. */
int64_t quicktime_sample_to_offset(quicktime_t *file, quicktime_trak_t *trak,
                                   int64_t sample);
/* There is no starting sample in the arguments, so the answer cannot reflect samples of differing
   size. It fits formats with a fixed rate of bytes: 100 samples of 16-bit stereo are 400 bytes. */
int64_t quicktime_samples_to_bytes(quicktime_trak_t *track, int64_t samples);
/* The plain walks over the tables that the indexed lookups above must
 * agree with. */
void quicktime_chunk_of_sample_walk(int64_t *chunk_sample, int64_t *chunk,
                                    quicktime_trak_t *trak, int64_t sample);
/* A change to the rule in the indexed lookup has to be made here too, or the two stop agreeing. */
int64_t quicktime_sample_range_size_walk(quicktime_trak_t *trak,
                                         int64_t chunk_sample, int64_t sample);
int64_t quicktime_sample_to_offset_walk(quicktime_t *file,
                                        quicktime_trak_t *trak, int64_t sample);
/* An index is derived from the sample tables and is stale once they change, so it has to be
   cleared before the next lookup after a change. */
void quicktime_stbl_index_clear(quicktime_stbl_index_t *index);

/* ----- track header and edit list ----- */
void quicktime_tkhd_init(quicktime_tkhd_t *tkhd);
void quicktime_tkhd_init_video(quicktime_t *file, quicktime_tkhd_t *tkhd,
                               int frame_w, int frame_h);
void quicktime_tkhd_delete(quicktime_tkhd_t *tkhd);
/* A version-1 header has 64-bit times and duration and is therefore longer than version 0, so the
   version must be known before the fields behind it can be found. */
void quicktime_read_tkhd(quicktime_t *file, quicktime_tkhd_t *tkhd);
void quicktime_write_tkhd(quicktime_t *file, quicktime_tkhd_t *tkhd);
void quicktime_tkhd_dump(quicktime_tkhd_t *tkhd);

void quicktime_edts_init(quicktime_edts_t *edts);
void quicktime_edts_init_table(quicktime_edts_t *edts);
void quicktime_edts_delete(quicktime_edts_t *edts);
int quicktime_read_edts(quicktime_t *file, quicktime_edts_t *edts,
                        quicktime_atom_t *edts_atom);
/* The duration is an argument because it is known only once the media is complete. It is handed on
   through quicktime_write_elst to quicktime_write_elst_table. */
void quicktime_write_edts(quicktime_t *file, quicktime_edts_t *edts,
                          int duration);
void quicktime_edts_dump(quicktime_edts_t *edts);

void quicktime_elst_init(quicktime_elst_t *elst);
void quicktime_elst_init_all(quicktime_elst_t *elst);
void quicktime_elst_table_init(quicktime_elst_table_t *table);
void quicktime_elst_delete(quicktime_elst_t *elst);
void quicktime_elst_table_delete(quicktime_elst_table_t *table);
int quicktime_read_elst(quicktime_t *file, quicktime_elst_t *elst,
                        quicktime_atom_t *atom);
/* A media time of -1 marks an empty edit, a gap before the media starts, so the field has to be
   treated as signed. */
void quicktime_read_elst_table(quicktime_t *file,
                               quicktime_elst_table_t *table);
void quicktime_write_elst(quicktime_t *file, quicktime_elst_t *elst,
                          int duration);
void quicktime_write_elst_table(quicktime_t *file,
                                quicktime_elst_table_t *table, int duration);
void quicktime_elst_dump(quicktime_elst_t *elst);
void quicktime_elst_table_dump(quicktime_elst_table_t *table);

/* ----- media ----- */
void quicktime_mdia_init(quicktime_mdia_t *mdia);
void quicktime_mdia_init_audio(quicktime_t *file, quicktime_mdia_t *mdia,
                               int channels, int sample_rate, int bits,
                               const char *compressor);
void quicktime_mdia_init_video(quicktime_t *file, quicktime_mdia_t *mdia,
                               int frame_w, int frame_h, float frame_rate,
                               const char *compressor);
void quicktime_mdia_delete(quicktime_mdia_t *mdia);
int quicktime_read_mdia(quicktime_t *file, quicktime_mdia_t *mdia,
                        quicktime_atom_t *trak_atom);
void quicktime_write_mdia(quicktime_t *file, quicktime_mdia_t *mdia);
void quicktime_mdia_dump(quicktime_mdia_t *mdia);

void quicktime_mdhd_init(quicktime_mdhd_t *mdhd);
/* Takes the sample rate where the video version takes a frame rate: with the rate as time scale,
   one audio sample lasts exactly one unit. */
void quicktime_mdhd_init_audio(quicktime_mdhd_t *mdhd, int sample_rate);
void quicktime_mdhd_init_video(quicktime_t *file, quicktime_mdhd_t *mdhd,
                               float frame_rate);
void quicktime_mdhd_delete(quicktime_mdhd_t *mdhd);
void quicktime_read_mdhd(quicktime_t *file, quicktime_mdhd_t *mdhd);
void quicktime_write_mdhd(quicktime_t *file, quicktime_mdhd_t *mdhd);
void quicktime_mdhd_dump(quicktime_mdhd_t *mdhd);

void quicktime_hdlr_init(quicktime_hdlr_t *hdlr);
void quicktime_hdlr_init_audio(quicktime_hdlr_t *hdlr);
void quicktime_hdlr_init_video(quicktime_hdlr_t *hdlr);
/* A track has two handlers: one in the media atom that tells sound from picture, and a data
   handler in the media information. This one is for the second kind. */
void quicktime_hdlr_init_data(quicktime_hdlr_t *hdlr);
void quicktime_hdlr_delete(quicktime_hdlr_t *hdlr);
void quicktime_read_hdlr(quicktime_t *file, quicktime_hdlr_t *hdlr);
void quicktime_write_hdlr(quicktime_t *file, quicktime_hdlr_t *hdlr);
void quicktime_hdlr_dump(quicktime_hdlr_t *hdlr);

void quicktime_minf_init(quicktime_minf_t *minf);
void quicktime_minf_init_audio(quicktime_t *file, quicktime_minf_t *minf,
                               int channels, int sample_rate, int bits,
                               const char *compressor);
/* The time scale comes in beside the frame rate, while quicktime_mdia_init_video is given the rate
   alone. The scale must be settled with the media header first, because sample durations are
   counted in its units. */
void quicktime_minf_init_video(quicktime_t *file, quicktime_minf_t *minf,
                               int frame_w, int frame_h, int time_scale,
                               float frame_rate, const char *compressor);
void quicktime_minf_delete(quicktime_minf_t *minf);
int quicktime_read_minf(quicktime_t *file, quicktime_minf_t *minf,
                        quicktime_atom_t *parent_atom);
void quicktime_write_minf(quicktime_t *file, quicktime_minf_t *minf);
void quicktime_minf_dump(quicktime_minf_t *minf);

void quicktime_vmhd_init(quicktime_vmhd_t *vmhd);
void quicktime_vmhd_init_video(quicktime_t *file, quicktime_vmhd_t *vmhd,
                               int frame_w, int frame_h, float frame_rate);
void quicktime_vmhd_delete(quicktime_vmhd_t *vmhd);
void quicktime_read_vmhd(quicktime_t *file, quicktime_vmhd_t *vmhd);
void quicktime_write_vmhd(quicktime_t *file, quicktime_vmhd_t *vmhd);
void quicktime_vmhd_dump(quicktime_vmhd_t *vmhd);

void quicktime_smhd_init(quicktime_smhd_t *smhd);
void quicktime_smhd_delete(quicktime_smhd_t *smhd);
void quicktime_read_smhd(quicktime_t *file, quicktime_smhd_t *smhd);
void quicktime_write_smhd(quicktime_t *file, quicktime_smhd_t *smhd);
void quicktime_smhd_dump(quicktime_smhd_t *smhd);

void quicktime_dinf_init(quicktime_dinf_t *dinf);
void quicktime_dinf_init_all(quicktime_dinf_t *dinf);
void quicktime_dinf_delete(quicktime_dinf_t *dinf);
int quicktime_read_dinf(quicktime_t *file, quicktime_dinf_t *dinf,
                        quicktime_atom_t *dinf_atom);
void quicktime_write_dinf(quicktime_t *file, quicktime_dinf_t *dinf);
void quicktime_dinf_dump(quicktime_dinf_t *dinf);

void quicktime_dref_init(quicktime_dref_t *dref);
/* A movie that holds its own media still needs a data reference entry, with the flag that says the
   data is in the same file. Sample descriptions refer to it by number. */
void quicktime_dref_init_all(quicktime_dref_t *dref);
void quicktime_dref_table_init(quicktime_dref_table_t *table);
void quicktime_dref_delete(quicktime_dref_t *dref);
void quicktime_dref_table_delete(quicktime_dref_table_t *table);
int quicktime_read_dref(quicktime_t *file, quicktime_dref_t *dref,
                        quicktime_atom_t *atom);
/* An entry of the table is an atom with its own size, so ATOM supplies the limit that size must
   respect. */
int quicktime_read_dref_table(quicktime_t *file, quicktime_dref_table_t *table,
                              quicktime_atom_t *atom);
void quicktime_write_dref(quicktime_t *file, quicktime_dref_t *dref);
void quicktime_write_dref_table(quicktime_t *file,
                                quicktime_dref_table_t *table);
void quicktime_dref_dump(quicktime_dref_t *dref);
void quicktime_dref_table_dump(quicktime_dref_table_t *table);

/* ----- sample description ----- */
void quicktime_stsd_init(quicktime_stsd_t *stsd);
void quicktime_stsd_init_table(quicktime_stsd_t *stsd);
void quicktime_stsd_init_audio(quicktime_t *file, quicktime_stsd_t *stsd,
                               int channels, int sample_rate, int bits,
                               const char *compressor);
void quicktime_stsd_init_video(quicktime_t *file, quicktime_stsd_t *stsd,
                               int frame_w, int frame_h, float frame_rate,
                               const char *compression);
void quicktime_stsd_delete(quicktime_stsd_t *stsd);
/* The media information is passed untyped, so the compiler does not notice a wrong pointer here. */
void quicktime_stsd_dump(void *minf_ptr, quicktime_stsd_t *stsd);
/* The media information is needed because sound and picture entries have different layouts and the
   entry itself does not say which kind it is. */
int quicktime_read_stsd(quicktime_t *file, quicktime_minf_t *minf,
                        quicktime_stsd_t *stsd, quicktime_atom_t *stsd_atom);
void quicktime_write_stsd(quicktime_t *file, quicktime_minf_t *minf,
                          quicktime_stsd_t *stsd);

void quicktime_stsd_table_init(quicktime_stsd_table_t *table);
void quicktime_stsd_table_delete(quicktime_stsd_table_t *table);
void quicktime_stsd_table_dump(void *minf_ptr, quicktime_stsd_table_t *table);
int quicktime_read_stsd_table(quicktime_t *file, quicktime_minf_t *minf,
                              quicktime_stsd_table_t *table,
                              quicktime_atom_t *stsd_atom);
void quicktime_write_stsd_table(quicktime_t *file, quicktime_minf_t *minf,
                                quicktime_stsd_table_t *table);
/* Behind the fixed fields an entry may carry further atoms such as the esds, up to its own end.
   PARENT_ATOM gives that end. */
int quicktime_read_stsd_audio(quicktime_t *file, quicktime_stsd_table_t *table,
                              quicktime_atom_t *parent_atom);
void quicktime_write_stsd_audio(quicktime_t *file,
                                quicktime_stsd_table_t *table);
void quicktime_stsd_audio_dump(quicktime_stsd_table_t *table);
int quicktime_read_stsd_video(quicktime_t *file, quicktime_stsd_table_t *table,
                              quicktime_atom_t *parent_atom);
void quicktime_write_stsd_video(quicktime_t *file,
                                quicktime_stsd_table_t *table);
void quicktime_stsd_video_dump(quicktime_stsd_table_t *table);

/* The header is binary and may contain zero bytes, so SIZE is the length and string functions must
   not be used on it. */
void quicktime_set_mpeg4_header(quicktime_stsd_table_t *table,
                                const unsigned char *data, int size);
void quicktime_set_avcc_header(quicktime_avcc_t *avcc,
                               const unsigned char *data, int size);
/* The rate field of an ordinary audio entry is 16.16 and its whole part stops at 65535. A rate
   such as 96000 does not fit, but the decoder configuration in the esds can state it. */
void quicktime_esds_samplerate(quicktime_stsd_table_t *table,
                               quicktime_esds_t *esds);
/* The length is packed seven bits to a byte, and a set top bit says that another byte follows: 81
   00 is 128. The result is that length, not a status. */
int quicktime_read_mp4_descr_length(quicktime_t *file);
int quicktime_read_esds(quicktime_t *file, quicktime_atom_t *parent_atom,
                        quicktime_esds_t *esds);
/* Sound and picture share this atom but differ in the object and stream types written into it,
   which DO_VIDEO selects. */
void quicktime_write_esds(quicktime_t *file, quicktime_esds_t *esds,
                          int do_video);
void quicktime_esds_dump(quicktime_esds_t *esds);
void quicktime_delete_esds(quicktime_esds_t *esds);
int quicktime_read_avcc(quicktime_t *file, quicktime_atom_t *parent_atom,
                        quicktime_avcc_t *avcc);
void quicktime_write_avcc(quicktime_t *file, quicktime_avcc_t *avcc);
void quicktime_avcc_dump(quicktime_avcc_t *avcc);
void quicktime_delete_avcc(quicktime_avcc_t *avcc);
int quicktime_read_frma(quicktime_t *file, quicktime_atom_t *parent_atom,
                        quicktime_atom_t *leaf_atom, quicktime_frma_t *frma);
void quicktime_frma_dump(quicktime_frma_t *frma);
void quicktime_delete_frma(quicktime_frma_t *frma);
int quicktime_ctab_init(quicktime_ctab_t *ctab);
int quicktime_ctab_delete(quicktime_ctab_t *ctab);
void quicktime_ctab_dump(quicktime_ctab_t *ctab);
/* The file stores the number of the last colour instead of a count. A full palette therefore says
   255 and has 256 rows of four 16-bit values, 2048 bytes. */
int quicktime_read_ctab(quicktime_t *file, quicktime_ctab_t *ctab,
                        quicktime_atom_t *atom);

/* The mjqt and mjht functions take no argument, so unlike their neighbours they have no record to
   fill or release. */
void quicktime_mjqt_init(void);
void quicktime_mjqt_delete(void);
void quicktime_mjqt_dump(void);
void quicktime_mjht_init(void);
void quicktime_mjht_delete(void);
void quicktime_mjht_dump(void);

/* ----- sample tables ----- */
void quicktime_stbl_init(quicktime_stbl_t *stbl);
void quicktime_stbl_init_audio(quicktime_t *file, quicktime_stbl_t *stbl,
                               int channels, int sample_rate, int bits,
                               const char *compressor);
void quicktime_stbl_init_video(quicktime_t *file, quicktime_stbl_t *stbl,
                               int frame_w, int frame_h, int time_scale,
                               float frame_rate, const char *compressor);
void quicktime_stbl_delete(quicktime_stbl_t *stbl);
void quicktime_stbl_dump(void *minf_ptr, quicktime_stbl_t *stbl);
/* The tables may come in any order, so one can be checked against another only after the whole
   atom has been read. */
int quicktime_read_stbl(quicktime_t *file, quicktime_minf_t *minf,
                        quicktime_stbl_t *stbl, quicktime_atom_t *parent_atom);
void quicktime_write_stbl(quicktime_t *file, quicktime_minf_t *minf,
                          quicktime_stbl_t *stbl);

void quicktime_stts_init(quicktime_stts_t *stts);
void quicktime_stts_init_table(quicktime_stts_t *stts);
/* A frame lasts the time scale divided by the frame rate: 30000 / 29.97 is 1001.001, and the table
   takes whole units, so 1001. */
void quicktime_stts_init_video(quicktime_t *file, quicktime_stts_t *stts,
                               int time_scale, float frame_rate);
void quicktime_stts_init_audio(quicktime_t *file, quicktime_stts_t *stts,
                               int sample_rate);
/* Consecutive samples of equal duration share an entry of count and duration. Durations 1024, 1024
   and 960 make two entries, 2 x 1024 and 1 x 960. */
void quicktime_stts_append_audio(quicktime_t *file, quicktime_stts_t *stts,
                                 int duration);
/* The sum of the entries' counts, not the number of entries; 2 x 1024 and 1 x 960 are three
   samples. */
int64_t quicktime_stts_total_samples(quicktime_t *file, quicktime_stts_t *stts);
void quicktime_stts_delete(quicktime_stts_t *stts);
void quicktime_stts_dump(quicktime_stts_t *stts);
/* A row is two 32-bit numbers, so 1000 entries need 8000 bytes. The count comes from the file and
   has to be tested against the atom before memory is sized by it. */
int quicktime_read_stts(quicktime_t *file, quicktime_stts_t *stts,
                        quicktime_atom_t *atom);
void quicktime_write_stts(quicktime_t *file, quicktime_stts_t *stts);
/* START_TIME carries the time asked for and can be changed by the call, so a caller that needs the
   original value keeps a copy. With samples lasting 100 units, time 250 falls in the third sample,
   which starts at 200. */
int64_t quicktime_time_to_sample(quicktime_stts_t *stts, int64_t *start_time);

void quicktime_stss_init(quicktime_stss_t *stss);
void quicktime_stss_delete(quicktime_stss_t *stss);
void quicktime_stss_dump(quicktime_stss_t *stss);
/* A track without this atom consists of sync samples throughout, which is not the same as an atom
   with no entries. The numbers in it count from 1. */
int quicktime_read_stss(quicktime_t *file, quicktime_stss_t *stss,
                        quicktime_atom_t *atom);
void quicktime_write_stss(quicktime_t *file, quicktime_stss_t *stss);

void quicktime_stsc_init(quicktime_stsc_t *stsc);
void quicktime_stsc_init_table(quicktime_t *file, quicktime_stsc_t *stsc);
void quicktime_stsc_init_video(quicktime_t *file, quicktime_stsc_t *stsc);
void quicktime_stsc_init_audio(quicktime_t *file, quicktime_stsc_t *stsc,
                               int sample_rate);
void quicktime_stsc_delete(quicktime_stsc_t *stsc);
void quicktime_stsc_dump(quicktime_stsc_t *stsc);
/* Rows have 12 bytes. The last run has no end in this table; it reaches to the last chunk, whose
   number comes from the chunk offset table. */
int quicktime_read_stsc(quicktime_t *file, quicktime_stsc_t *stsc,
                        quicktime_atom_t *atom);
void quicktime_write_stsc(quicktime_t *file, quicktime_stsc_t *stsc);
int quicktime_update_stsc(quicktime_stsc_t *stsc, int64_t chunk, int samples);

void quicktime_stsz_init(quicktime_stsz_t *stsz);
void quicktime_stsz_init_video(quicktime_t *file, quicktime_stsz_t *stsz);
void quicktime_stsz_init_audio(quicktime_t *file, quicktime_stsz_t *stsz,
                               int channels, int bits, const char *compressor);
void quicktime_stsz_delete(quicktime_stsz_t *stsz);
void quicktime_stsz_dump(quicktime_stsz_t *stsz);
/* When the common sample size is not zero, the count is still present but no rows follow it.
   Reserving or reading rows by the count alone would be wrong. */
int quicktime_read_stsz(quicktime_t *file, quicktime_stsz_t *stsz,
                        quicktime_atom_t *atom);
void quicktime_write_stsz(quicktime_t *file, quicktime_stsz_t *stsz);
void quicktime_update_stsz(quicktime_stsz_t *stsz, int64_t sample,
                           int64_t sample_size);
int64_t quicktime_sample_size(quicktime_trak_t *trak, int64_t sample);

void quicktime_stco_init(quicktime_stco_t *stco);
void quicktime_stco_init_common(quicktime_t *file, quicktime_stco_t *stco);
void quicktime_stco_delete(quicktime_stco_t *stco);
void quicktime_stco_dump(quicktime_stco_t *stco);
int quicktime_read_stco(quicktime_t *file, quicktime_stco_t *stco,
                        quicktime_atom_t *atom);
/* Has 8-byte rows where quicktime_read_stco has 4-byte ones, and fills the same record, so later
   lookups need not know which atom the file had. Files with chunks beyond 4 GiB need this form. */
int quicktime_read_stco64(quicktime_t *file, quicktime_stco_t *stco,
                          quicktime_atom_t *atom);
void quicktime_write_stco(quicktime_t *file, quicktime_stco_t *stco);
void quicktime_update_stco(quicktime_stco_t *stco, int64_t chunk,
                           int64_t offset);

/* ----- set-up helpers of new tracks ----- */
int quicktime_get_timescale(double frame_rate);

/* ----- codec records (filled by the codec registry) ----- */
typedef void *(*quicktime_vcodec_init_t)(quicktime_video_map_t *vtrack);
/* The result is untyped because every codec has a private record of its own; the codec that made
   it is the one that can interpret it. */
typedef void *(*quicktime_acodec_init_t)(quicktime_audio_map_t *atrack);
/* The registry's initialisers in search order; the result is the count. */
int quicktime_video_registry(const quicktime_vcodec_init_t **table);
/* The list is reached through a pointer to constant entries and must not be modified. As the order
   is the search order, moving an entry can change which codec is found first. */
int quicktime_audio_registry(const quicktime_acodec_init_t **table);
/* A codec that leaves a member of its record alone relies on these values, so they have to be in
   place before its initialiser runs and not after. */
void quicktime_codec_defaults(quicktime_codec_t *codec);
int quicktime_init_vcodec(quicktime_video_map_t *vtrack);
int quicktime_init_acodec(quicktime_audio_map_t *atrack);
int new_vcodec(quicktime_video_map_t *vtrack);
int new_acodec(quicktime_audio_map_t *atrack);
int quicktime_delete_vcodec(quicktime_video_map_t *vtrack);
int quicktime_delete_acodec(quicktime_audio_map_t *atrack);
int quicktime_find_vcodec(quicktime_video_map_t *vtrack);
int quicktime_find_acodec(quicktime_audio_map_t *atrack);
/* Encoders may hold back frames. What they keep has to reach the file before the tables are
   written, or the end of the track is lost. */
int quicktime_codecs_flush(quicktime_t *file);

/* ----- codec dispatch ----- */
/* Decodes the frame at the track's position into ROW_POINTERS (the three
 * plane starts for the planar models) in the handle's colour model and
 * window, then moves the position on by one. */
int quicktime_decode_video(quicktime_t *file, unsigned char **row_pointers,
                           int track);
/* The row pointers have the shape used for decoding: a packed 1920 x 1080 frame needs 1080 of
   them, a planar one needs 3. */
int quicktime_encode_video(quicktime_t *file, unsigned char **row_pointers,
                           int track);
/* CHANNEL counts across all audio tracks; one of the two outputs is given. */
int quicktime_decode_audio(quicktime_t *file, int16_t *output_i,
                           float *output_f, long samples, int channel);
/* Per-channel buffers of audio track 0. */
int quicktime_encode_audio(quicktime_t *file, int16_t **input_i,
                           float **input_f, long samples);
/* The answer is a yes or no for one model and one track. Tracks may use different codecs, so the
   question has to be put to each track in use. */
int quicktime_reads_cmodel(quicktime_t *file, int colormodel, int track);
int quicktime_writes_cmodel(quicktime_t *file, int colormodel, int track);
/* VALUE is untyped and KEY decides what it must point to. A pointer to the wrong type compiles
   without complaint, so the two have to be chosen together. */
void quicktime_set_parameter(quicktime_t *file, const char *key,
                             const void *value);
int quicktime_flush_vcodec(quicktime_t *file, int track);
int quicktime_flush_acodec(quicktime_t *file, int track);
int quicktime_supported_video(quicktime_t *file, int track);
int quicktime_supported_audio(quicktime_t *file, int track);
const char *quicktime_vcodec_title(const char *fourcc);
const char *quicktime_acodec_title(const char *fourcc);
int quicktime_codec_to_id(const char *codec);
/* The reverse of quicktime_codec_to_id. RESULT has no size beside it and must have room for a
   four-character code. */
void quicktime_id_to_codec(char *result, int id);

/* The caller provides the record. Its 13 tables of 256 longs take 26624 bytes where a long has 8
   bytes, which is much for a small thread stack. */
void quicktime_init_yuv(quicktime_yuv_t *yuv_table);
void quicktime_delete_yuv(quicktime_yuv_t *yuv_table);
quicktime_scaletable_t *quicktime_new_scaletable(int input_w, int input_h,
                                                 int output_w, int output_h);
void quicktime_delete_scaletable(quicktime_scaletable_t *scaletable);
int quicktime_compare_scaletable(quicktime_scaletable_t *scaletable, int in_w,
                                 int in_h, int out_w, int out_h);
/* When the input and output sizes are equal, the tables map each column and row to itself and a
   copy needs no lookup. */
int quicktime_identity_scaletable(quicktime_scaletable_t *scaletable);

/* ----- codec initialisers: each fills a map's codec record and returns
 * the codec's private record ----- */
void *quicktime_init_codec_raw(quicktime_video_map_t *vtrack);
/* The initialisers share the type quicktime_vcodec_init_t so that they can stand in one table. A
   new codec needs an entry in the registry as well as a declaration here, or no search will find
   it. */
void *quicktime_init_codec_h264(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_kt64(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_divx(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_kt60(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_div5(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_div3(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_div3lower(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_mp4v(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_xvid(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_svq1(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_svq3(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_h263(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_div3v2(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_dx50(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_mpg4(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_dv(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_dvsd(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_dvcp(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_dv25(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_jpeg(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_mjpa(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_mjpg(quicktime_video_map_t *vtrack);
/* Quality and DCT choice of every JPEG track, used from its first frame. */
void quicktime_set_jpeg(quicktime_t *file, int quality, int use_float);
void *quicktime_init_codec_png(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_rle(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_yuv2(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_2vuy(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_yuv4(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_yv12(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_v410(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_v308(quicktime_video_map_t *vtrack);
void *quicktime_init_codec_v408(quicktime_video_map_t *vtrack);

void *quicktime_init_codec_twos(quicktime_audio_map_t *atrack);
/* The name differs from the pattern because quicktime_init_codec_raw is already the video
   initialiser and C has no overloading. */
void *quicktime_init_codec_rawaudio(quicktime_audio_map_t *atrack);
void *quicktime_init_codec_ima4(quicktime_audio_map_t *atrack);
void *quicktime_init_codec_mp4a(quicktime_audio_map_t *atrack);
void *quicktime_init_codec_qdm2(quicktime_audio_map_t *atrack);
void *quicktime_init_codec_ulaw(quicktime_audio_map_t *atrack);
void *quicktime_init_codec_vorbis(quicktime_audio_map_t *atrack);
void *quicktime_init_codec_mp3(quicktime_audio_map_t *atrack);
void *quicktime_init_codec_wmx2(quicktime_audio_map_t *atrack);
void *quicktime_init_codec_wmav1(quicktime_audio_map_t *atrack);
void *quicktime_init_codec_wmav2(quicktime_audio_map_t *atrack);

/* ----- uncompressed and PNG video ----- */
/* Sets the zlib level (0 to 9) of every PNG video track. */
void quicktime_set_png(quicktime_t *file, int level);
/* 1 when each of HEIGHT rows starts WIDTH x BYTES_PER_PIXEL bytes after the
 * one before it. */
int quicktime_raw_rows_consecutive(unsigned char **rows, int width, int height,
                                   int bytes_per_pixel);

/* ----- PCM audio helpers ----- */
int ulaw_init_ulawtofloat(quicktime_t *file, int track);
int ulaw_init_ulawtoint16(quicktime_t *file, int track);
int ulaw_init_int16toulaw(quicktime_t *file, int track);
/* SAMPLES are frames, as in read_size, so the channel count enters the byte size of the buffer. */
int ulaw_get_read_buffer(quicktime_t *file, int track, long samples);
void ulaw_delete_tables(quicktime_audio_map_t *atrack);
int16_t ulaw_bytetoint16(quicktime_ulaw_codec_t *codec, int input);
float ulaw_bytetofloat(quicktime_ulaw_codec_t *codec, int input);
/* The mu-law byte comes back as a float, which holds 0 to 255 exactly; the caller converts it to a
   byte before storing it. */
float ulaw_int16tobyte(quicktime_ulaw_codec_t *codec, int input);
/* The sample has to be scaled and limited to -32768..32767 before the encoding table is indexed,
   since there are no entries outside that range. */
float ulaw_floattobyte(quicktime_ulaw_codec_t *codec, float input);
int rawaudio_byte_order(void);
/* The buffer is changed in place, so a second call restores the old order. Its size follows from
   the last three arguments: 1024 samples of 16-bit stereo are 4096 bytes. */
int rawaudio_swap_bytes(char *buffer, long samples, int channels, int bits);

/* ----- IMA ADPCM ----- */
int ima4_decode_sample(int *predictor, int *nibble, int *index, int *step);
/* The last sample and index are both input and output: the code for a sample depends on those
   before it. Samples go through in order, with a separate pair of variables for each channel. */
void ima4_encode_sample(int *last_sample, int *last_index, int *nibble,
                        int next_sample);
void ima4_decode_block(quicktime_audio_map_t *atrack, int16_t *output,
                       unsigned char *input);
/* The input is interleaved: STEP is the distance between samples of one channel and CHANNEL the
   place of the first. For the right channel of stereo that is 2 and 1. */
void ima4_encode_block(quicktime_audio_map_t *atrack, unsigned char *output,
                       int16_t *input, int step, int channel);
/* A block holds 64 samples of one channel in 34 bytes, two of header and 32 of data. So 6400
   stereo samples are 100 blocks for each channel, 6800 bytes in all. */
int64_t ima4_samples_to_bytes(int64_t samples, int channels);
/* The IMA step table has 89 entries, from 7 to 32767, so the index has to be held within 0..88
   after each change. */
int ima4_step_size(int index);
int ima4_decode_chunk(quicktime_t *file, int track, int64_t chunk, int channel);

/* ----- track set-up and access ----- */
quicktime_trak_t *quicktime_add_track(quicktime_t *file);
/* Creates the audio track of a new movie; 1 when it was made. */
int quicktime_set_audio(quicktime_t *file, int channels, long sample_rate,
                        int bits, const char *compressor);
/* There is one set of size, rate and compressor for the whole call, so the tracks it makes start
   out alike. */
int quicktime_set_video(quicktime_t *file, int tracks, int frame_w, int frame_h,
                        double frame_rate, const char *compressor);
void quicktime_set_framerate(quicktime_t *file, double frame_rate);
void quicktime_set_depth(quicktime_t *file, int depth, int track);
/* The container has to be chosen before media is written, because an AVI file begins with RIFF
   headers where a QuickTime movie has atoms. */
int quicktime_set_avi(quicktime_t *file, int use_avi);
void quicktime_set_asf(quicktime_t *file, int use_asf);
int quicktime_is_avi(quicktime_t *file);
int quicktime_set_copyright(quicktime_t *file, const char *string);
int quicktime_set_name(quicktime_t *file, const char *string);
int quicktime_set_info(quicktime_t *file, const char *string);
char *quicktime_get_copyright(quicktime_t *file);
char *quicktime_get_name(quicktime_t *file);
char *quicktime_get_info(quicktime_t *file);

void quicktime_set_cmodel(quicktime_t *file, int colormodel);
/* For the planar models decoding is given plane starts alone, so those pointers cannot express
   rows that lie further apart than their width. */
void quicktime_set_row_span(quicktime_t *file, int row_span);
/* A negative origin or a size that is not positive turns the window off. */
void quicktime_set_window(quicktime_t *file, int in_x, int in_y, int in_w,
                          int in_h, int out_w, int out_h);

/* Video and audio tracks are numbered separately from 0, so video track 0 and audio track 0 are
   different traks and a valid number is below the matching count. */
int quicktime_video_tracks(quicktime_t *file);
int quicktime_audio_tracks(quicktime_t *file);
int quicktime_has_video(quicktime_t *file);
int quicktime_has_audio(quicktime_t *file);
int quicktime_video_width(quicktime_t *file, int track);
int quicktime_video_height(quicktime_t *file, int track);
int quicktime_video_depth(quicktime_t *file, int track);
char *quicktime_video_compressor(quicktime_t *file, int track);
double quicktime_frame_rate(quicktime_t *file, int track);
/* Numerator and denominator keep a rate exact, such as 30000 / 1001, where the double can only
   come close with 29.97002997. */
int quicktime_frame_rate_n(quicktime_t *file, int track);
int quicktime_frame_rate_d(quicktime_t *file, int track);
long quicktime_video_length(quicktime_t *file, int track);
long quicktime_audio_length(quicktime_t *file, int track);
long quicktime_sample_rate(quicktime_t *file, int track);
int quicktime_audio_bits(quicktime_t *file, int track);
char *quicktime_audio_compressor(quicktime_t *file, int track);
int quicktime_track_channels(quicktime_t *file, int track);
/* Positions come back as long, which has 32 bits on some platforms, while the functions that set
   them take 64 bits. */
long quicktime_video_position(quicktime_t *file, int track);
long quicktime_audio_position(quicktime_t *file, int track);
int64_t quicktime_memory_usage(quicktime_t *file);
/* Turns a channel counted across the movie into a track and a channel of that track. With tracks
   of 2 and 6 channels, channel 3 is channel 1 of track 1. */
int quicktime_channel_location(quicktime_t *file, int *quicktime_track,
                               int *quicktime_channel, int channel);

int quicktime_set_video_position(quicktime_t *file, int64_t frame, int track);
int quicktime_set_audio_position(quicktime_t *file, int64_t sample, int track);
int quicktime_update_positions(quicktime_t *file);
int quicktime_seek_start(quicktime_t *file);
int quicktime_seek_end(quicktime_t *file);

/* quicktime_read_frame is not told the size of its buffer, so this is how the caller finds out how
   much room the next frame needs. */
long quicktime_frame_size(quicktime_t *file, int64_t frame, int track);
long quicktime_read_frame(quicktime_t *file, unsigned char *video_buffer,
                          int track);
/* This pair has no buffer argument: the caller reads the frame's bytes itself between the two
   calls. */
int quicktime_read_frame_init(quicktime_t *file, int track);
int quicktime_read_frame_end(quicktime_t *file, int track);
/* Takes BYTES bytes that are already in the track's format, whereas quicktime_encode_video takes
   picture rows and compresses them. */
int quicktime_write_frame(quicktime_t *file, unsigned char *video_buffer,
                          int64_t bytes, int track);
/* BYTE_START counts from the beginning of the chunk. A start of 100 and a length of 50 ask for its
   bytes 100 to 149, and OUTPUT must hold 50. */
int quicktime_read_chunk(quicktime_t *file, char *output, int track,
                         int64_t chunk, int64_t byte_start, int64_t byte_len);
int quicktime_write_audio(quicktime_t *file, char *audio_buffer, long samples,
                          int track);
/* Raw bytes of SAMPLES samples from the track's position; 0 on a failed
 * read. The buffer holds quicktime_samples_to_bytes of them. */
long quicktime_read_audio(quicktime_t *file, char *audio_buffer, long samples,
                          int track);

int quicktime_insert_keyframe(quicktime_t *file, int64_t frame, int track);
/* A predicted frame cannot be decoded alone, so a seek starts at the keyframe before it. With a
   keyframe at 30, reaching frame 37 takes decoding eight frames. */
int64_t quicktime_get_keyframe_before(quicktime_t *file, int64_t frame,
                                      int track);
int64_t quicktime_get_keyframe_after(quicktime_t *file, int64_t frame,
                                     int track);
int quicktime_has_keyframes(quicktime_t *file, int track);

/* ----- writing chunks ----- */
int quicktime_write_chunk_header(quicktime_t *file, quicktime_trak_t *trak,
                                 quicktime_atom_t *chunk);
/* Ends what quicktime_write_chunk_header began and needs the same CHUNK record. The number of
   samples is passed here because the tables have to describe the chunk once its data is in the
   file. */
void quicktime_write_chunk_footer(quicktime_t *file, quicktime_trak_t *trak,
                                  int64_t current_chunk,
                                  quicktime_atom_t *chunk, int samples);
/* DATA_SIZE is the length of the compressed packet in bytes, SAMPLES the playing time it decodes
   to. An AAC packet usually stands for 1024 samples, whatever its size. */
int quicktime_write_vbr_frame(quicktime_t *file, int track, char *data,
                              int data_size, int samples);

/* ----- AVI output ----- */
int quicktime_init_riff(quicktime_t *file);
/* RIFF sizes have 32 bits, so a long AVI file is made of several RIFF parts, each finished with
   its own size before the next begins. */
quicktime_riff_t *quicktime_new_riff(quicktime_t *file);
void quicktime_finalize_riff(quicktime_t *file, quicktime_riff_t *riff);
void quicktime_init_hdrl(quicktime_t *file, quicktime_hdrl_t *hdrl);
void quicktime_finalize_hdrl(quicktime_t *file, quicktime_hdrl_t *hdrl);
void quicktime_delete_hdrl(quicktime_t *file, quicktime_hdrl_t *hdrl);
quicktime_strl_t *quicktime_new_strl(void);
void quicktime_init_strl(quicktime_t *file, quicktime_audio_map_t *atrack,
                         quicktime_video_map_t *vtrack, quicktime_trak_t *trak,
                         quicktime_strl_t *strl);
void quicktime_delete_strl(quicktime_strl_t *strl);
void quicktime_init_odml(quicktime_t *file, quicktime_hdrl_t *hdrl);
/* The main AVI header counts the frames of the first RIFF part; the total over the whole file
   belongs here, and it is known only at the end. */
void quicktime_finalize_odml(quicktime_t *file, quicktime_hdrl_t *hdrl);
void quicktime_init_movi(quicktime_t *file, quicktime_riff_t *riff);
void quicktime_finalize_movi(quicktime_t *file, quicktime_riff_t *riff);
void quicktime_delete_movi(quicktime_t *file, quicktime_movi_t *movi);
quicktime_ix_t *quicktime_new_ix(quicktime_t *file, quicktime_trak_t *trak,
                                 quicktime_strl_t *strl);
void quicktime_delete_ix(quicktime_ix_t *ix);
void quicktime_write_ix(quicktime_t *file, quicktime_ix_t *ix, int track);
void quicktime_init_indx(quicktime_t *file, quicktime_indx_t *indx,
                         quicktime_strl_t *strl);
/* An entry of the stream's top index gives the place and size of an ix chunk, so that chunk has to
   be written before it can be entered here. */
void quicktime_update_indx(quicktime_t *file, quicktime_indx_t *indx,
                           quicktime_ix_t *ix);
void quicktime_finalize_indx(quicktime_t *file);
void quicktime_delete_indx(quicktime_indx_t *indx);
/* The older AVI index: 16 bytes for a chunk with a 32-bit offset, so it cannot describe a file of
   any length as the ix chunks can. */
void quicktime_write_idx1(quicktime_t *file, quicktime_idx1_t *idx1);
/* The stream number of a track: its place in the track list. */
int quicktime_avi_track_number(quicktime_t *file, quicktime_trak_t *trak);
void quicktime_update_idx1table(quicktime_t *file, quicktime_trak_t *trak,
                                int64_t offset, int size);
/* Takes the same arguments as quicktime_update_idx1table, since one media chunk can be listed in
   both kinds of index. */
void quicktime_update_ixtable(quicktime_t *file, quicktime_trak_t *trak,
                              int64_t offset, int size);
void quicktime_set_idx1_keyframe(quicktime_t *file, quicktime_trak_t *trak,
                                 int new_keyframe);
/* An AVI chunk tag is a two-digit stream number and a two-letter kind, such as 00dc for video or
   01wb for audio. TAG has no size beside it and must have room for that. */
void quicktime_avi_stream_tag(quicktime_t *file, quicktime_trak_t *trak,
                              char *tag);

/* ----- pieces owned by other parts of the library ----- */
quicktime_cache_t *quicktime_new_cache(void);
int64_t quicktime_cache_usage(quicktime_cache_t *cache);
void quicktime_delete_cache(quicktime_cache_t *cache);
/* The decoded-frame cache: entries are looked up by frame number; put
 * copies the planes given (each may be NULL), get hands back the cache's
 * own buffers. */
void quicktime_reset_cache(quicktime_cache_t *cache);
void quicktime_put_frame(quicktime_cache_t *cache, int64_t frame_number,
                         unsigned char *y, unsigned char *u, unsigned char *v,
                         int y_size, int u_size, int v_size);
/* The planes still belong to the cache: they must not be freed, and the pointers must not be used
   after it is reset or deleted. */
int quicktime_get_frame(quicktime_cache_t *cache, int64_t frame_number,
                        unsigned char **y, unsigned char **u,
                        unsigned char **v);
int quicktime_has_frame(quicktime_cache_t *cache, int64_t frame_number);

/* ----- variable-bit-rate sample buffer ----- */
void quicktime_init_vbr(quicktime_vbr_t *vbr, int channels);
void quicktime_clear_vbr(quicktime_vbr_t *vbr);
void quicktime_vbr_set_channels(quicktime_vbr_t *vbr, int channels);
int64_t quicktime_vbr_end(quicktime_vbr_t *vbr);
unsigned char *quicktime_vbr_input(quicktime_vbr_t *vbr);
int quicktime_vbr_input_size(quicktime_vbr_t *vbr);
/* Decoding goes round in steps: compressed bytes are read in here, the codec decodes from
   quicktime_vbr_input, the result goes to one of the store functions, and quicktime_shift_vbr
   drops the bytes that were used. */
int quicktime_read_vbr(quicktime_t *file, quicktime_audio_map_t *atrack);
void quicktime_shift_vbr(quicktime_audio_map_t *atrack, int bytes);
/* One array serves all channels, so it holds FRAMES times the channel count values: 1024 stereo
   frames are 2048 floats. */
void quicktime_store_vbr_float(quicktime_audio_map_t *atrack,
                               const float *values, int frames);
void quicktime_store_vbr_int16(quicktime_audio_map_t *atrack,
                               const int16_t *values, int frames);
/* START is a position in the track, not in the buffer, so the range has to be decoded already and
   end no later than quicktime_vbr_end. */
void quicktime_copy_vbr_float(quicktime_vbr_t *vbr, int64_t start, int count,
                              float *output, int channel);
void quicktime_copy_vbr_int16(quicktime_vbr_t *vbr, int64_t start, int count,
                              int16_t *output, int channel);
int quicktime_align_vbr(quicktime_audio_map_t *atrack, int samples);
int quicktime_read_riff(quicktime_t *file, quicktime_atom_t *parent_atom);
int quicktime_read_hdrl(quicktime_t *file, quicktime_hdrl_t *hdrl,
                        quicktime_atom_t *parent_atom);
int quicktime_read_strl(quicktime_t *file, quicktime_strl_t *strl,
                        quicktime_atom_t *parent_atom);
int quicktime_read_indx(quicktime_t *file, quicktime_strl_t *strl,
                        quicktime_atom_t *parent_atom);
int quicktime_read_ix(quicktime_t *file, quicktime_ix_t *ix);
/* The offsets in an idx1 may count from the movi list or from the start of the file, as both are
   found in AVI files, so the base has to be established before they are used. */
int quicktime_read_idx1(quicktime_t *file, quicktime_riff_t *riff,
                        quicktime_atom_t *parent_atom);
void quicktime_read_movi(quicktime_t *file, quicktime_atom_t *parent_atom,
                         quicktime_movi_t *movi);
/* The sample lookups work on a trak's tables, so what the RIFF headers and indexes say has to be
   brought into that form after they are read. */
int quicktime_import_avi(quicktime_t *file);
void quicktime_delete_riff(quicktime_t *file, quicktime_riff_t *riff);
int quicktime_read_asf(quicktime_t *file);
void quicktime_dump_asf(quicktime_asf_t *asf);
void quicktime_delete_asf(quicktime_asf_t *asf);

#ifdef __cplusplus
}
#endif

#endif
