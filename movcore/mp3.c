/* MP3 audio: MPEG audio layer III, decoded chunk by chunk through the
 * stream library's layer decoder into a window of recent samples, and
 * encoded with LAME, each whole MP3 frame written as one packet whose
 * duration is the frame's sample count. */
#include <lame/lame.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "movcore/codecsetup.h"
#include "mpegstream/pgstaudio.h"

#define OUTPUT_WINDOW 0x100000
/* The most samples per channel one layer III frame gives. */
#define FRAME_SAMPLES 1152
/* The longest layer III frame (MPEG-2.5 at 160 kbit/s and 8 kHz, padded). */
#define MAX_FRAME_BYTES 2881

typedef struct {
  pgst_layer_t *decoder;
  pgst_layer_t *scanner;
  unsigned char *chunk_buffer;
  int chunk_allocated;
  int64_t output_start;
  int output_size;
  int output_allocated;
  int64_t current_chunk;
  int decoder_initialized;
  float **output;
  /* Channels the frames may hold beyond the track's: decoded and dropped. */
  float *spare;

  lame_global_flags *lame;
  pgst_layer_t *encoded_layer;
  int encoder_initialized;
  float **input;
  int input_allocated;
  int bitrate;
  unsigned char *encoded;
  int encoded_bytes;
  int encoded_allocated;
} quicktime_mp3_codec_t;

static int delete_codec(quicktime_audio_map_t *atrack) {
  quicktime_mp3_codec_t *codec = atrack->codec->priv;
  int i;
  if (codec->decoder) pgst_delete_layer(codec->decoder);
  if (codec->scanner) pgst_delete_layer(codec->scanner);
  if (codec->encoded_layer) pgst_delete_layer(codec->encoded_layer);
  free(codec->chunk_buffer);
  if (codec->output) {
    for (i = 0; i < atrack->channels; i++) free(codec->output[i]);
    free(codec->output);
  }
  free(codec->spare);
  if (codec->input) {
    for (i = 0; i < atrack->channels; i++) free(codec->input[i]);
    free(codec->input);
  }
  free(codec->encoded);
  if (codec->lame) lame_close(codec->lame);
  free(codec);
  atrack->codec->priv = NULL;
  return 0;
}

/* ----- decoding ----- */

/* The track time at which packet PACKET starts. */
static int64_t packet_time(quicktime_trak_t *trak, int64_t packet) {
  quicktime_stts_t *stts = &trak->mdia.minf.stbl.stts;
  int64_t time = 0;
  int i;
  for (i = 0; i < stts->total_entries && packet > 0; i++) {
    int64_t count = stts->table[i].count;
    if (count > packet) count = packet;
    time += count * stts->table[i].duration;
    packet -= count;
  }
  return time;
}

/* Finds the chunk holding track time P through the time-to-sample table:
 * the packet whose span holds P, the chunk holding that packet, and the
 * time the chunk starts at. Tracks whose packets are single samples and
 * tracks of one MP3 frame per packet are both located right. */
static void seek(quicktime_audio_map_t *atrack, quicktime_mp3_codec_t *codec,
                 int64_t p) {
  quicktime_trak_t *trak = atrack->track;
  int64_t start_time = p < 0 ? 0 : p, chunk_packet = 0, chunk = 1;
  int64_t packet =
      quicktime_time_to_sample(&trak->mdia.minf.stbl.stts, &start_time);
  quicktime_chunk_of_sample(&chunk_packet, &chunk, trak, packet);
  codec->current_chunk = chunk < 1 ? 1 : chunk;
  codec->output_start = packet_time(trak, chunk_packet);
  codec->output_size = 0;
}

static int grow_output(quicktime_audio_map_t *atrack,
                       quicktime_mp3_codec_t *codec, int needed) {
  int i;
  if (needed <= codec->output_allocated) return 0;
  /* Doubling keeps the copies of a window that grows a chunk at a time
   * linear in its length. */
  if (needed < 2 * codec->output_allocated)
    needed = 2 * codec->output_allocated;
  for (i = 0; i < atrack->channels; i++) {
    float *grown = calloc(needed, sizeof(float));
    if (!grown) return 1;
    if (codec->output[i])
      memcpy(grown, codec->output[i], codec->output_size * sizeof(float));
    free(codec->output[i]);
    codec->output[i] = grown;
  }
  codec->output_allocated = needed;
  return 0;
}

/* The bytes of the whole frames of the chunk at OFFSET, found from their
 * headers, up to NEXT (no bound for the last chunk). */
static int64_t measure_chunk(quicktime_t *file, quicktime_mp3_codec_t *codec,
                             int64_t offset, int64_t next, int last) {
  int64_t position = offset, size = 0;
  if (!last && next <= offset) return 0;
  while (last || position < next) {
    unsigned char header[4];
    int length;
    quicktime_set_position(file, position);
    if (!quicktime_read_data(file, (char *)header, 4)) break;
    length = pgst_layer_header(codec->scanner, header);
    if (length <= 0) break;
    size += length;
    position += length;
    if (size > (1 << 26)) break;
  }
  return size;
}

/* Decodes the current chunk into the window; the count of frames in a row
 * that gave nothing carries over. Returns 1 when decoding must stop. */
static int decode_chunk(quicktime_t *file, quicktime_audio_map_t *atrack,
                        quicktime_mp3_codec_t *codec, int *empty) {
  quicktime_trak_t *trak = atrack->track;
  int64_t chunks = trak->mdia.minf.stbl.stco.total_entries;
  int64_t offset, next, size, at;
  int last;

  if (codec->current_chunk > chunks) return 1;
  last = codec->current_chunk == chunks;
  offset = quicktime_chunk_to_offset(file, trak, codec->current_chunk);
  next = last ? offset
              : quicktime_chunk_to_offset(file, trak, codec->current_chunk + 1);
  size = measure_chunk(file, codec, offset, next, last);
  if (size <= 0) return 1;
  if (size > codec->chunk_allocated) {
    free(codec->chunk_buffer);
    codec->chunk_buffer = calloc(1, size);
    codec->chunk_allocated = codec->chunk_buffer ? (int)size : 0;
    if (!codec->chunk_buffer) return 1;
  }
  quicktime_set_position(file, offset);
  if (!quicktime_read_data(file, (char *)codec->chunk_buffer, size)) return 1;

  for (at = 0; at + 4 <= size;) {
    float *pointers[2];
    int length, got, i;
    if (grow_output(atrack, codec, codec->output_size + 65536)) return 1;
    length = pgst_layer_header(codec->decoder, codec->chunk_buffer + at);
    /* The scanner accepted these frames; one the decoder refuses ends the
     * chunk rather than looping on it. */
    if (length <= 0 || at + length > size) break;
    for (i = 0; i < 2; i++)
      pointers[i] = i < atrack->channels ? codec->output[i] + codec->output_size
                                         : codec->spare;
    got = pgstaudio_dolayer3(codec->decoder, codec->chunk_buffer + at, length,
                             pointers, 1);
    if (got > 0) {
      /* A one-channel frame in a two-channel track fills both. */
      if (atrack->channels > 1 && codec->decoder->channels == 1)
        memcpy(codec->output[1] + codec->output_size,
               codec->output[0] + codec->output_size, got * sizeof(float));
      codec->output_size += got;
      *empty = 0;
    } else {
      /* The frame still takes its time (a decoder may give nothing for a
       * frame whose bit reservoir it lacks): silence keeps every later
       * sample at its place in the track. */
      got = codec->decoder->lsf || codec->decoder->mpeg35 ? 576 : 1152;
      for (i = 0; i < atrack->channels; i++)
        memset(codec->output[i] + codec->output_size, 0, got * sizeof(float));
      codec->output_size += got;
      (*empty)++;
    }
    at += length;
  }
  codec->current_chunk++;
  return *empty > 5;
}

static int decode(quicktime_t *file, int16_t *output_i, float *output_f,
                  long samples, int track, int channel) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_mp3_codec_t *codec = atrack->codec->priv;
  int64_t p = atrack->current_position, from;
  int empty = 0, i;
  long written = 0;

  if (samples > OUTPUT_WINDOW)
    printf("decode: can't read more than %d samples at a time.\n",
           OUTPUT_WINDOW);
  if (samples <= 0) return 0;
  if (output_i) memset(output_i, 0, samples * sizeof(int16_t));
  if (output_f) memset(output_f, 0, samples * sizeof(float));
  if (channel < 0 || channel >= atrack->channels) return 0;
  /* An MPEG audio stream carries one or two channels: a track claiming
   * more is refused before it sizes a window for each. */
  if (atrack->channels > 2) return 1;

  if (!codec->decoder_initialized) {
    codec->decoder_initialized = 1;
    /* The window grows with the samples decoded into it, up to a little
     * over OUTPUT_WINDOW: a short track does not get megabytes. */
    codec->output = calloc(atrack->channels, sizeof(float *));
    codec->spare = calloc(FRAME_SAMPLES, sizeof(float));
    codec->output_allocated = 0;
    codec->decoder = pgst_new_layer();
    codec->scanner = pgst_new_layer();
    seek(atrack, codec, p);
  } else if (p < codec->output_start ||
             p > codec->output_start + codec->output_size) {
    /* The frames decoded last are not the ones before the new chunk: the
     * decoder starts afresh, refilling its bit reservoir. */
    pgst_layer_reset(codec->decoder);
    seek(atrack, codec, p);
  }

  while (codec->output_start + codec->output_size < p + samples)
    if (decode_chunk(file, atrack, codec, &empty)) break;

  for (from = p - codec->output_start;
       from >= 0 && from < codec->output_size && written < samples;
       from++, written++) {
    float value = codec->output[channel][from];
    if (output_i) {
      float scaled = value * 32767;
      output_i[written] = scaled > 32767    ? 32767
                          : scaled < -32768 ? -32768
                                            : (int16_t)scaled;
    } else if (output_f) {
      output_f[written] = value;
    }
  }

  if (codec->output_size > OUTPUT_WINDOW) {
    int drop = codec->output_size - OUTPUT_WINDOW;
    for (i = 0; i < atrack->channels; i++)
      memmove(codec->output[i], codec->output[i] + drop,
              OUTPUT_WINDOW * sizeof(float));
    codec->output_start += drop;
    codec->output_size = OUTPUT_WINDOW;
  }
  return 0;
}

/* ----- encoding ----- */

static int init_encoder(quicktime_t *file, int track,
                        quicktime_mp3_codec_t *codec) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  int rate = (int)quicktime_sample_rate(file, track), result;

  codec->encoder_initialized = 1;
  codec->lame = lame_init();
  if (!codec->lame) return 1;
  lame_set_num_channels(codec->lame, atrack->channels > 1 ? 2 : 1);
  lame_set_mode(codec->lame, atrack->channels > 1 ? JOINT_STEREO : MONO);
  lame_set_brate(codec->lame, codec->bitrate / 1000);
  lame_set_quality(codec->lame, 0);
  lame_set_in_samplerate(codec->lame, rate);
  /* The track keeps its rate: no resampling to another MP3 rate. */
  lame_set_out_samplerate(codec->lame, rate);
  /* No tag frame: the stream is cut into packets and never rewritten. */
  lame_set_bWriteVbrTag(codec->lame, 0);
  result = lame_init_params(codec->lame);
  if (result < 0) printf("encode: lame_init_params returned %d\n", result);
  codec->encoded_layer = pgst_new_layer();
  if (file->use_avi)
    atrack->track->mdia.minf.stbl.stsd.table[0].sample_size = 0;
  return 0;
}

/* Makes room for LAME's worst case behind the held bytes. */
static int reserve(quicktime_mp3_codec_t *codec, long samples) {
  int64_t needed = codec->encoded_bytes + samples * 5 / 4 + 7200;
  unsigned char *grown;
  if (needed <= codec->encoded_allocated) return 0;
  if (needed > (1 << 30)) return 1;
  grown = calloc(1, needed);
  if (!grown) return 1;
  if (codec->encoded_bytes) memcpy(grown, codec->encoded, codec->encoded_bytes);
  free(codec->encoded);
  codec->encoded = grown;
  codec->encoded_allocated = (int)needed;
  return 0;
}

/* Writes the whole frames held, one packet each; garbage between frames
 * is dropped a byte at a time, a partial frame waits for more. */
static int write_frames(quicktime_t *file, int track,
                        quicktime_mp3_codec_t *codec) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  int at = 0, result = 0;
  while (codec->encoded_bytes - at >= 5) {
    int length = pgst_layer_header(codec->encoded_layer, codec->encoded + at);
    int samples;
    if (length <= 0) {
      at++;
      continue;
    }
    if (at + length > codec->encoded_bytes) break;
    samples = pgstaudio_dolayer3(codec->encoded_layer, codec->encoded + at,
                                 length, NULL, 0);
    if (quicktime_write_vbr_frame(file, track, (char *)codec->encoded + at,
                                  length, samples))
      result = 1;
    atrack->current_chunk++;
    at += length;
  }
  memmove(codec->encoded, codec->encoded + at, codec->encoded_bytes - at);
  codec->encoded_bytes -= at;
  return result;
}

static int encode(quicktime_t *file, int16_t **input_i, float **input_f,
                  int track, long samples) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_mp3_codec_t *codec = atrack->codec->priv;
  int channels = atrack->channels, i, j, bytes;

  if (!codec->encoder_initialized && init_encoder(file, track, codec)) return 1;
  if (!codec->lame) return 1;
  if (samples <= 0) return 0;
  if (!input_i && !input_f) return 1;
  if (samples > codec->input_allocated) {
    if (!codec->input) codec->input = calloc(channels, sizeof(float *));
    for (i = 0; i < channels; i++) {
      free(codec->input[i]);
      codec->input[i] = calloc(samples, sizeof(float));
      if (!codec->input[i]) return 1;
    }
    codec->input_allocated = (int)samples;
  }
  for (j = 0; j < channels; j++)
    for (i = 0; i < samples; i++)
      codec->input[j][i] = input_i ? input_i[j][i] : input_f[j][i] * 32767;
  if (reserve(codec, samples)) return 1;
  bytes = lame_encode_buffer_float(
      codec->lame, codec->input[0], codec->input[channels > 1 ? 1 : 0],
      (int)samples, codec->encoded + codec->encoded_bytes,
      codec->encoded_allocated - codec->encoded_bytes);
  if (bytes < 0) {
    printf("encode: lame_encode_buffer_float returned %d\n", bytes);
    return 1;
  }
  codec->encoded_bytes += bytes;
  return write_frames(file, track, codec);
}

static int flush(quicktime_t *file, int track) {
  quicktime_mp3_codec_t *codec = file->atracks[track].codec->priv;
  int bytes;
  if (!codec->lame) return 0;
  if (reserve(codec, 0)) return 1;
  bytes = lame_encode_flush(codec->lame, codec->encoded + codec->encoded_bytes,
                            codec->encoded_allocated - codec->encoded_bytes);
  if (bytes < 0) {
    printf("encode: lame_encode_flush returned %d\n", bytes);
    return 1;
  }
  codec->encoded_bytes += bytes;
  return write_frames(file, track, codec);
}

static int set_parameter(quicktime_t *file, int track, const char *key,
                         const void *value) {
  quicktime_mp3_codec_t *codec = file->atracks[track].codec->priv;
  if (!strcasecmp(key, "mp3_bitrate")) codec->bitrate = *(const int *)value;
  return 0;
}

void *quicktime_init_codec_mp3(quicktime_audio_map_t *atrack) {
  static const quicktime_acodec_setup_t setup = {.fourcc = ".mp3",
                                                 .title = "MP3",
                                                 .desc = "MP3 for video",
                                                 .wav_id = 85,
                                                 .delete_acodec = delete_codec,
                                                 .decode_audio = decode,
                                                 .encode_audio = encode,
                                                 .set_parameter = set_parameter,
                                                 .flush = flush};
  quicktime_mp3_codec_t *codec = calloc(1, sizeof(*codec));
  quicktime_audio_setup(atrack, &setup, codec);
  codec->bitrate = 256000;
  return codec;
}
