/* Names of the records of the MPEG stream library, so that each header can
 * point at the others without including them. */
#ifndef PGST_PGSTTYPES_H
#define PGST_PGSTTYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pgst_s pgst_t;
typedef struct pgst_fs_s pgst_fs_t;
typedef struct pgst_bits_s pgst_bits_t;
typedef struct pgst_demuxer_s pgst_demuxer_t;
typedef struct pgst_title_s pgst_title_t;
typedef struct pgst_cell_s pgst_cell_t;
typedef struct pgst_atrack_s pgst_atrack_t;
typedef struct pgst_vtrack_s pgst_vtrack_t;
typedef struct pgst_strack_s pgst_strack_t;
typedef struct pgst_subtitle_s pgst_subtitle_t;
typedef struct pgstaudio_s pgstaudio_t;
typedef struct pgstvideo_s pgstvideo_t;
typedef struct pgst_cache_s pgst_cache_t;
typedef struct pgst_index_s pgst_index_t;

/* Audio format codes of an audio track. */
enum {
  PGST_AUDIO_UNKNOWN = 0,
  PGST_AUDIO_MPEG = 1,
  PGST_AUDIO_AC3 = 2,
  PGST_AUDIO_PCM = 3,
  PGST_AUDIO_AAC = 4,
  PGST_AUDIO_VORBIS = 5
};

/* Stream tables and track arrays are indexed by stream number: a 13-bit
 * transport-stream PID or a program stream's (sub)stream number, both below
 * 8192. */
#define PGST_MAX_STREAMS 8192
#define PGST_MAX_TITLES 65536
/* Size of the file layer's read buffer. */
#define PGST_BUFFER_SIZE 0x100000
/* Room for one packet: a PES packet's 16-bit length, a transport packet or
 * an elementary block. The payload buffers start at this size and grow, so
 * small sources cost little to open. */
#define PGST_PACKET_BUFFER_SIZE 0x10000
/* Largest audio frame the audio decoders take: a rewritten LPCM packet must
 * fit in it whole. */
#define PGST_AUDIO_FRAME_MAX 4096
#define PGST_LPCM_HEADER 20

#ifdef __cplusplus
}
#endif

#endif
