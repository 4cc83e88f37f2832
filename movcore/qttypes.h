/* Records of the movie container library: the movie handle, the atom tree
 * of a QuickTime movie and the per-track maps. Plain C structs; every
 * position, size and offset that refers to the file is 64-bit. */
#ifndef MOVCORE_QTTYPES_H
#define MOVCORE_QTTYPES_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MAXTRACKS 1024
#define MAX_RIFFS 256
/* Size of the write-behind buffer and the smallest read-ahead used for a
 * movie header. */
#define QUICKTIME_PRESAVE 0x100000
#define QUICKTIME_PRELOAD 0x100000

typedef struct quicktime_s quicktime_t;

/* ----- atoms ----- */

typedef struct {
  int64_t start;
  int64_t end;
  int64_t size;
  int use_64;
  char type[5];
} quicktime_atom_t;

typedef struct {
  float values[9];
} quicktime_matrix_t;

typedef struct {
  int version;
  int flags;
  uint32_t creation_time;
  uint32_t modification_time;
  int time_scale;
  int duration;
  float preferred_rate;
  float preferred_volume;
  char reserved[10];
  quicktime_matrix_t matrix;
  int preview_time;
  int preview_duration;
  int poster_time;
  int selection_time;
  int selection_duration;
  int current_time;
  int next_track_id;
} quicktime_mvhd_t;

/* Optional user-data strings; a length of 0 means absent. */
typedef struct {
  char *copyright;
  int copyright_len;
  char *name;
  int name_len;
  char *info;
  int info_len;
  char *require;
  int require_len;
  char *encoder;
  int encoder_len;
} quicktime_udta_t;

typedef struct {
  int seed;
  int flags;
  int size;
  int16_t *alpha;
  int16_t *red;
  int16_t *green;
  int16_t *blue;
} quicktime_ctab_t;

typedef struct {
  quicktime_atom_t atom;
} quicktime_mdat_t;

/* ----- track and media atoms ----- */

typedef struct {
  int version;
  int flags;
  uint32_t creation_time;
  uint32_t modification_time;
  int track_id;
  int reserved1;
  int duration;
  char reserved2[8];
  int layer;
  int alternate_group;
  float volume;
  int reserved3;
  quicktime_matrix_t matrix;
  float track_width;
  float track_height;
} quicktime_tkhd_t;

typedef struct {
  int duration;
  int time;
  float rate;
} quicktime_elst_table_t;

typedef struct {
  int version;
  int flags;
  int total_entries;
  quicktime_elst_table_t *table;
} quicktime_elst_t;

typedef struct {
  quicktime_elst_t elst;
} quicktime_edts_t;

typedef struct {
  int version;
  int flags;
  uint32_t creation_time;
  uint32_t modification_time;
  int time_scale;
  int duration;
  int language;
  int quality;
} quicktime_mdhd_t;

typedef struct {
  int version;
  int flags;
  char component_type[4];
  char component_subtype[4];
  int component_manufacturer;
  int component_flags;
  int component_flag_mask;
  char component_name[256];
} quicktime_hdlr_t;

typedef struct {
  int version;
  int flags;
  int graphics_mode;
  int opcolor[3];
} quicktime_vmhd_t;

typedef struct {
  int version;
  int flags;
  int balance;
  int reserved;
} quicktime_smhd_t;

typedef struct {
  int64_t size;
  char type[4];
  int version;
  int flags;
  char *data;
} quicktime_dref_table_t;

typedef struct {
  int version;
  int flags;
  int total_entries;
  quicktime_dref_table_t *table;
} quicktime_dref_t;

typedef struct {
  quicktime_dref_t dref;
} quicktime_dinf_t;

/* ----- sample description ----- */

typedef struct {
  char *mpeg4_header;
  int mpeg4_header_size;
} quicktime_esds_t;

typedef struct {
  char *data;
  int data_size;
} quicktime_avcc_t;

typedef struct {
  char *data;
  int data_size;
} quicktime_frma_t;

typedef struct {
  char format[4];
  char reserved[6];
  int data_reference;
  int version;
  int revision;
  char vendor[4];
  int temporal_quality;
  int spatial_quality;
  int width;
  int height;
  float dpi_horizontal;
  float dpi_vertical;
  int64_t data_size;
  int frames_per_sample;
  char compressor_name[32];
  int depth;
  int ctab_id;
  quicktime_ctab_t ctab;
  float gamma;
  int fields;
  int field_dominance;
  /* Uncompressed RGB of an AVI file: pixels stored B, G, R(, A), and the
   * rows bottom-up (a positive biHeight) or top-down. */
  int avi_bgr;
  int bottom_up;

  int channels;
  int sample_size;
  int compression_id;
  int packet_size;
  float sample_rate;
  int samples_per_packet;
  int bytes_per_packet;
  int bytes_per_frame;
  int bytes_per_sample;
  /* AVI audio: the stream format's block alignment; its extra format
   * bytes (the codec's set-up data) go into frma. */
  int block_align;

  quicktime_esds_t esds;
  quicktime_avcc_t avcc;
  quicktime_frma_t frma;
} quicktime_stsd_table_t;

typedef struct {
  int version;
  int flags;
  int total_entries;
  quicktime_stsd_table_t *table;
} quicktime_stsd_t;

/* ----- sample tables ----- */

typedef struct {
  int count;
  int duration;
} quicktime_stts_table_t;

typedef struct {
  int version;
  int flags;
  int total_entries;
  int vbr_table;
  quicktime_stts_table_t *table;
} quicktime_stts_t;

typedef struct {
  int64_t sample;
} quicktime_stss_table_t;

typedef struct {
  int version;
  int flags;
  int total_entries;
  int entries_allocated;
  quicktime_stss_table_t *table;
} quicktime_stss_t;

typedef struct {
  int chunk;
  int samples;
  int id;
} quicktime_stsc_table_t;

typedef struct {
  int version;
  int flags;
  int total_entries;
  int entries_allocated;
  quicktime_stsc_table_t *table;
  int changes; /* counts edits, so lookup indexes know when to rebuild */
} quicktime_stsc_t;

typedef struct {
  int64_t size;
} quicktime_stsz_table_t;

typedef struct {
  int version;
  int flags;
  int64_t sample_size;
  int total_entries;
  int entries_allocated;
  quicktime_stsz_table_t *table;
  int changes; /* counts edits, so lookup indexes know when to rebuild */
} quicktime_stsz_t;

typedef struct {
  int64_t offset;
} quicktime_stco_table_t;

typedef struct {
  int version;
  int flags;
  int total_entries;
  int entries_allocated;
  quicktime_stco_table_t *table;
} quicktime_stco_t;

/* Lookup index over the sample-to-chunk and sample-size tables: the number
 * of samples before each sample-to-chunk run and the running byte total of
 * the per-sample sizes. Built on the first lookup and rebuilt when either
 * table has changed since (code that edits the tables bumps their
 * `changes` or calls quicktime_stbl_index_clear). */
typedef struct {
  int valid;
  int usable;       /* the runs are ordered so a binary search applies */
  int stsc_changes; /* the tables' edit counts when built */
  int stsz_changes;
  const void *stsc_table; /* and their rows then */
  const void *stsz_table;
  int64_t *run_first; /* samples before each sample-to-chunk run */
  int runs;
  int64_t *size_prefix; /* bytes before each sample, one more than sizes */
  int sizes;
  int64_t sample_size;
} quicktime_stbl_index_t;

typedef struct {
  int version;
  int flags;
  quicktime_stsd_t stsd;
  quicktime_stts_t stts;
  quicktime_stss_t stss;
  quicktime_stsc_t stsc;
  quicktime_stsz_t stsz;
  quicktime_stco_t stco;
  quicktime_stbl_index_t index;
} quicktime_stbl_t;

typedef struct {
  int is_video;
  int is_audio;
  quicktime_vmhd_t vmhd;
  quicktime_smhd_t smhd;
  quicktime_stbl_t stbl;
  quicktime_hdlr_t hdlr;
  quicktime_dinf_t dinf;
} quicktime_minf_t;

typedef struct {
  quicktime_mdhd_t mdhd;
  quicktime_minf_t minf;
  quicktime_hdlr_t hdlr;
} quicktime_mdia_t;

typedef struct {
  quicktime_tkhd_t tkhd;
  quicktime_mdia_t mdia;
  quicktime_edts_t edts;
} quicktime_trak_t;

typedef struct {
  int total_tracks;
  quicktime_mvhd_t mvhd;
  quicktime_trak_t *trak[MAXTRACKS];
  quicktime_udta_t udta;
  quicktime_ctab_t ctab;
} quicktime_moov_t;

/* ----- codecs and track maps ----- */

typedef struct quicktime_audio_map_s quicktime_audio_map_t;
typedef struct quicktime_video_map_s quicktime_video_map_t;

/* One codec instance of a track; slot order is fixed. */
typedef struct {
  int (*delete_vcodec)(quicktime_video_map_t *vtrack);
  int (*delete_acodec)(quicktime_audio_map_t *atrack);
  int (*decode_video)(quicktime_t *file, unsigned char **row_pointers,
                      int track);
  int (*encode_video)(quicktime_t *file, unsigned char **row_pointers,
                      int track);
  int (*decode_audio)(quicktime_t *file, int16_t *output_i, float *output_f,
                      long samples, int track, int channel);
  int (*encode_audio)(quicktime_t *file, int16_t **input_i, float **input_f,
                      int track, long samples);
  int (*reads_colormodel)(quicktime_t *file, int colormodel, int track);
  int (*writes_colormodel)(quicktime_t *file, int colormodel, int track);
  int (*set_parameter)(quicktime_t *file, int track, const char *key,
                       const void *value);
  int (*flush)(quicktime_t *file, int track);
  int wav_id;
  const char *fourcc;
  const char *title;
  const char *desc;
  void *priv;
} quicktime_codec_t;

/* Variable-bit-rate sample buffer of an audio track: the compressed frames
 * read so far and a ring of the samples decoded from them, so that the
 * channels of one span come from one decoding pass. The ring holds the
 * samples output_end - output_size .. output_end. */
#define QUICKTIME_VBR_RING 0x200000
typedef struct {
  int64_t output_end;
  int output_size;
  int output_write;
  /* Samples each channel's ring holds: it grows, doubling, with the
   * samples stored, up to QUICKTIME_VBR_RING, then wraps. */
  int ring_size;
  double **output_buffer;
  int channels;
  int input_size;
  int input_allocated;
  unsigned char *input_buffer;
  int64_t next_frame;
} quicktime_vbr_t;

/* Decoded-frame cache of a video track. */
typedef struct {
  void *frames;
  int total;
  int allocated;
  int64_t max;
  /* Entry a full cache gives up next: the earliest put of this seek. */
  int oldest;
} quicktime_cache_t;

struct quicktime_audio_map_s {
  quicktime_trak_t *track;
  int channels;
  int64_t current_position;
  int64_t current_chunk;
  quicktime_vbr_t vbr;
  quicktime_codec_t *codec;
};

struct quicktime_video_map_s {
  quicktime_trak_t *track;
  int64_t current_position;
  int64_t current_chunk;
  quicktime_cache_t *frame_cache;
  quicktime_codec_t *codec;
};

/* ----- AVI records ----- */

/* A row of an OpenDML standard index: the chunk's data position minus the
 * index's base offset, and its data size. */
typedef struct {
  uint32_t offset;
  uint32_t size;
} quicktime_ixtable_t;

/* A standard index ("ix##"): the chunks of one stream in one segment. */
typedef struct {
  quicktime_atom_t atom;
  quicktime_ixtable_t *table;
  int total_entries;
  int entries_allocated;
  int longs_per_entry;
  int index_type;
  int64_t base_offset;
  char tag[5];
  char chunk_id[5];
} quicktime_ix_t;

/* A row of a super index: where a standard index chunk's header lies, its
 * data size and its entry count. */
typedef struct {
  int64_t offset;
  uint32_t size;
  uint32_t duration;
  quicktime_ix_t *ix;
} quicktime_indxtable_t;

/* A stream's super index ("indx"), listing its standard indexes. */
typedef struct {
  quicktime_atom_t atom;
  int longs_per_entry;
  int index_subtype;
  int index_type;
  char chunk_id[5];
  int total_entries;
  int entries_allocated;
  quicktime_indxtable_t *table;
} quicktime_indx_t;

/* A stream list ("strl"). Writing keeps the positions of the fields that
 * are patched when the first segment closes; reading fills the rest. */
typedef struct {
  char tag[5];
  int64_t length_offset;
  int64_t samples_per_chunk_offset;
  int64_t sample_size_offset;
  int64_t indx_offset;
  int padding_size;
  quicktime_indx_t indx;

  int is_video;
  int is_audio;
  int have_indx;
  /* The track this stream became, or -1 for streams that are neither
   * video nor audio. */
  int track;
  int64_t total_bytes;
  int rate;
  int scale;
  int64_t length;
  int sample_size;
} quicktime_strl_t;

typedef struct {
  quicktime_atom_t atom;
  int64_t frames_offset;
  int64_t bitrate_offset;
  int64_t total_frames_offset;
  /* Standard index rows read so far: a file cannot list more chunks than
   * it has room for. */
  int64_t index_rows;
  int total_strl;
  quicktime_strl_t *strl[MAXTRACKS];
} quicktime_hdrl_t;

typedef struct {
  char tag[5];
  uint32_t flags;
  uint32_t offset;
  uint32_t size;
} quicktime_idx1table_t;

/* The legacy index ("idx1") of the first segment. */
typedef struct {
  quicktime_atom_t atom;
  quicktime_idx1table_t *table;
  int total_entries;
  int entries_allocated;
} quicktime_idx1_t;

/* A segment's "movi" list and, while writing, one standard index per
 * track. */
typedef struct {
  quicktime_atom_t atom;
  quicktime_ix_t *ix[MAXTRACKS];
} quicktime_movi_t;

/* One RIFF segment of an AVI file; only the first has the header list and
 * the legacy index. */
typedef struct quicktime_riff_s {
  quicktime_atom_t atom;
  quicktime_movi_t movi;
  quicktime_hdrl_t hdrl;
  quicktime_idx1_t idx1;
  int have_hdrl;
} quicktime_riff_t;

typedef struct quicktime_asf_s quicktime_asf_t;

/* ----- the movie handle ----- */

struct quicktime_s {
  FILE *stream;
  int64_t file_length;
  quicktime_mdat_t mdat;
  quicktime_moov_t moov;
  int rd;
  int wr;

  int compressed_moov;
  unsigned char *moov_data;
  /* Read-ahead state put aside while an inflated movie header is parsed. */
  int64_t moov_end;
  int64_t moov_size;
  int64_t old_preload_size;
  char *old_preload_buffer;
  int64_t old_preload_start;
  int64_t old_preload_end;
  int64_t old_preload_ptr;

  int use_asf;
  quicktime_asf_t *asf;
  int use_avi;
  quicktime_riff_t *riff[MAX_RIFFS];
  int total_riffs;

  int64_t file_position;
  int64_t ftell_position;
  /* Where the stream stands after the last read or seek of this file's
   * own: a read going on from there needs no seek. -1 when unknown, or when
   * the stream last wrote (a read after a write needs a seek between them)
   * or was lent to a caller. */
  int64_t stream_position;
  /* The stream's last use was a read: a write after it seeks first. */
  int stream_read;

  int64_t preload_size;
  char *preload_buffer;
  int64_t preload_start;
  int64_t preload_end;
  int64_t preload_ptr;
  /* The read-ahead window holds bytes that are not in the file (an inflated
   * movie header): reads outside it fail instead of touching the file. */
  int preload_memory;

  int64_t presave_size;
  int64_t presave_position;
  char *presave_buffer;
  int use_presave;

  /* Set when any write to the stream failed; close reports it. */
  int write_error;

  /* Write-through (quicktime_set_write_through): the media written in a
   * row is pushed to the disk in steps while more is written, older steps
   * are waited for and dropped from the page cache, and the file is synced
   * when it closes. FLUSH_STEP is the size of a step, FLUSH_START where the
   * step being gathered begins, FLUSH_END where the run of media written in a
   * row ends; the ring holds the steps whose writing was started and not yet
   * waited for. */
  int write_through;
  int64_t flush_step;
  int64_t flush_start;
  int64_t flush_end;
  int64_t flush_ring[4][2];
  int flush_ring_used;

  int total_atracks;
  quicktime_audio_map_t *atracks;
  int total_vtracks;
  quicktime_video_map_t *vtracks;

  int cpus;
  int do_scaling;
  int in_x, in_y, in_w, in_h;
  int out_w, out_h;
  int color_model;
  int row_span;
};

#ifdef __cplusplus
}
#endif

#endif
