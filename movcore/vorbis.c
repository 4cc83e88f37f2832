/* Ogg Vorbis audio: the track holds a plain Ogg bitstream cut into chunks
 * of whole pages, the three header packets first; the sample-to-chunk
 * table gives each chunk's sample count. Decoding re-synchronises on the
 * pages of the chunks it reads and keeps a ring of recent samples. */
#include <ogg/ogg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include "movcore/codecsetup.h"

/* Samples per channel, 1048576: nearly 24 seconds at 44100 Hz, and 4 MiB of floats for each
   channel. */
#define RING_SIZE 0x100000

/* Holds an encoder and a decoder side by side. Each is set up at its first use, and its own flag
   tells delete_codec() whether there is anything to clear. */
typedef struct {
  int max_bitrate;
  int nominal_bitrate;
  int min_bitrate;
  int use_vbr;
  int encode_initialized;
  ogg_stream_state enc_os;
  ogg_page enc_og;
  ogg_packet enc_op;
  vorbis_info enc_vi;
  vorbis_comment enc_vc;
  vorbis_dsp_state enc_vd;
  vorbis_block enc_vb;
  /* Samples already credited to closed chunks; close_chunk() writes only what has been added
     since. */
  int64_t granule_recorded;
  int64_t bytes_written;

  /* The sync state turns raw bytes into pages, and the stream state turns pages into packets. */
  ogg_sync_state dec_oy;
  ogg_stream_state dec_os;
  ogg_page dec_og;
  ogg_packet dec_op;
  vorbis_info dec_vi;
  vorbis_comment dec_vc;
  vorbis_dsp_state dec_vd;
  vorbis_block dec_vb;
  int decode_initialized;
  /* The headers could not be read: every later call fails at once. */
  int decode_failed;
  /* What has been set up of the decoder, so the delete clears only that. */
  int dec_stream, dec_info, dec_dsp;
  /* One ring for each track channel, all sharing the positions below. Samples output_end -
     output_size up to output_end are held, and output_write is the slot where the next one goes. */
  float **output;
  int64_t output_end;
  int output_write;
  int output_size;
  int ring_size;
  /* The next chunk to read, counted from 1. */
  int64_t chunk;
  /* The chunk whose bytes went into the sync buffer last. */
  int64_t chunk_read;
  /* Taken from the first page. restart() needs it because a stream state refuses pages with
     another serial number. */
  int serial;
} quicktime_vorbis_codec_t;

/* Leaves the sync state and the parsed headers alone, since restart() builds the new decoder from
   those headers. The block goes before the DSP state it belongs to. */
static void clear_decoder_state(quicktime_vorbis_codec_t *codec) {
  if (codec->dec_dsp) {
    vorbis_block_clear(&codec->dec_vb);
    vorbis_dsp_clear(&codec->dec_vd);
    codec->dec_dsp = 0;
  }
  if (codec->dec_stream) {
    ogg_stream_clear(&codec->dec_os);
    codec->dec_stream = 0;
  }
}

static int delete_codec(quicktime_audio_map_t *atrack) {
  quicktime_vorbis_codec_t *codec = atrack->codec->priv;
  int i;
  /* The info structure is cleared last because the DSP state refers to it. */
  if (codec->encode_initialized) {
    ogg_stream_clear(&codec->enc_os);
    vorbis_block_clear(&codec->enc_vb);
    vorbis_dsp_clear(&codec->enc_vd);
    vorbis_comment_clear(&codec->enc_vc);
    vorbis_info_clear(&codec->enc_vi);
  }
  if (codec->decode_initialized) {
    clear_decoder_state(codec);
    if (codec->dec_info) {
      vorbis_comment_clear(&codec->dec_vc);
      vorbis_info_clear(&codec->dec_vi);
    }
    ogg_sync_clear(&codec->dec_oy);
    if (codec->output) {
      for (i = 0; i < atrack->channels; i++) free(codec->output[i]);
      free(codec->output);
    }
  }
  free(codec);
  atrack->codec->priv = NULL;
  return 0;
}

/* ----- decoding ----- */

/* Puts the whole Ogg pages of CHUNK into the sync buffer, found from their
 * headers, up to the next chunk (or about a megabyte past the last one).
 * Returns 1 when nothing could be read. */
static int read_chunk(quicktime_t *file, quicktime_audio_map_t *atrack,
                      quicktime_vorbis_codec_t *codec, int64_t chunk) {
  quicktime_trak_t *trak = atrack->track;
  int64_t chunks = trak->mdia.minf.stbl.stco.total_entries;
  int64_t offset, end, position, size = 0;
  char *buffer;

  if (chunk < 1 || chunk > chunks) return 1;
  offset = quicktime_chunk_to_offset(file, trak, chunk);
  /* The last chunk has no successor to mark its end. Its end is set equal to its start, which the
     next test turns into the one-megabyte allowance, as it does for chunk offsets that do not
     rise. */
  end = chunk < chunks ? quicktime_chunk_to_offset(file, trak, chunk + 1)
                       : offset;
  if (end <= offset) end = offset + 1048575;
  /* Adds up page lengths without reading the bodies. A page header is 27 bytes, its last byte
     counts the segment sizes that follow, and their sum is the body: sizes 255 and 45 give 27 + 2
     + 300 = 329 bytes. Anything that is not a page ends the walk, but the pages before it still
     count. */
  for (position = offset; position < end;) {
    unsigned char header[27], segments[255];
    int64_t length;
    int i;
    quicktime_set_position(file, position);
    if (!quicktime_read_data(file, (char *)header, 27) ||
        memcmp(header, "OggS", 4))
      break;
    if (!quicktime_read_data(file, (char *)segments, header[26])) break;
    length = 27 + header[26];
    for (i = 0; i < header[26]; i++) length += segments[i];
    size += length;
    position += length;
  }
  codec->chunk_read = chunk;
  if (size <= 0) return 1;
  /* ogg_sync_buffer() only reserves room, and the bytes count once ogg_sync_wrote() is called. A
     failed read therefore adds nothing to the sync state. */
  buffer = ogg_sync_buffer(&codec->dec_oy, (long)size);
  if (!buffer) return 1;
  /* The walk over the headers has moved the file position, so it goes back to the start of the
     chunk. */
  quicktime_set_position(file, offset);
  if (!quicktime_read_data(file, buffer, size)) return 1;
  ogg_sync_wrote(&codec->dec_oy, (long)size);
  return 0;
}

/* Reads the three header packets from the first chunks; 1 when they are
 * not Vorbis headers or the track ends before all three. */
static int read_headers(quicktime_t *file, quicktime_audio_map_t *atrack,
                        quicktime_vorbis_codec_t *codec) {
  /* Counts the comment and setup headers; the identification header is handled before the loop.
     Chunk 1 is read first, so the loop goes on from chunk 2. */
  int taken = 0;
  int64_t next = 2;

  if (read_chunk(file, atrack, codec, 1) ||
      ogg_sync_pageout(&codec->dec_oy, &codec->dec_og) != 1) {
    fprintf(stderr, "decode: ogg_sync_pageout: Must not be Vorbis data\n");
    return 1;
  }
  codec->serial = ogg_page_serialno(&codec->dec_og);
  ogg_stream_init(&codec->dec_os, codec->serial);
  /* Each flag is set right after its part is initialised, so that a failure further down leaves a
     state delete_codec() can clear exactly. */
  codec->dec_stream = 1;
  vorbis_info_init(&codec->dec_vi);
  vorbis_comment_init(&codec->dec_vc);
  codec->dec_info = 1;
  if (ogg_stream_pagein(&codec->dec_os, &codec->dec_og) < 0) {
    fprintf(stderr,
            "decode: ogg_stream_pagein: stream version mismatch perhaps.\n");
    return 1;
  }
  if (ogg_stream_packetout(&codec->dec_os, &codec->dec_op) != 1) {
    fprintf(stderr, "decode: ogg_stream_packetout: Must not be Vorbis data\n");
    return 1;
  }
  if (vorbis_synthesis_headerin(&codec->dec_vi, &codec->dec_vc,
                                &codec->dec_op) < 0) {
    fprintf(stderr, "decode: vorbis_synthesis_headerin: not a vorbis header\n");
    return 1;
  }
  while (taken < 2) {
    int result = ogg_sync_pageout(&codec->dec_oy, &codec->dec_og);
    if (result == 0) {
      /* The sync buffer ran dry: the next chunk, while there is one. */
      if (read_chunk(file, atrack, codec, next++)) {
        fprintf(stderr,
                "decode: ogg_stream_packetout: corrupt secondary header\n");
        return 1;
      }
      continue;
    }
    /* A negative result means bytes were skipped to find the next page; the next call goes on from
       there. */
    if (result < 0) continue;
    ogg_stream_pagein(&codec->dec_os, &codec->dec_og);
    /* The two headers may share a page or run over several. Zero means the stream needs another
       page. */
    while (taken < 2) {
      result = ogg_stream_packetout(&codec->dec_os, &codec->dec_op);
      if (result == 0) break;
      if (result < 0 || vorbis_synthesis_headerin(
                            &codec->dec_vi, &codec->dec_vc, &codec->dec_op)) {
        fprintf(stderr,
                "decode: ogg_stream_packetout: corrupt secondary header\n");
        return 1;
      }
      taken++;
    }
  }
  /* decode_pages() uses channels - 1 as an index, so there must be at least one channel. */
  if (codec->dec_vi.channels < 1) return 1;
  /* The DSP state is built from the info structure, which is complete only after all three
     headers. */
  vorbis_synthesis_init(&codec->dec_vd, &codec->dec_vi);
  vorbis_block_init(&codec->dec_vd, &codec->dec_vb);
  codec->dec_dsp = 1;
  return 0;
}

/* Starts the stream and the decoder again at the current chunk. */
static void restart(quicktime_t *file, quicktime_audio_map_t *atrack,
                    quicktime_vorbis_codec_t *codec) {
  clear_decoder_state(codec);
  /* Drops bytes left from the old position, which would otherwise be decoded in front of the new
     chunk. */
  ogg_sync_reset(&codec->dec_oy);
  ogg_stream_init(&codec->dec_os, codec->serial);
  codec->dec_stream = 1;
  vorbis_synthesis_init(&codec->dec_vd, &codec->dec_vi);
  vorbis_block_init(&codec->dec_vd, &codec->dec_vb);
  codec->dec_dsp = 1;
  /* A failed read only leaves the sync buffer empty. decode() then finds no pages and goes on with
     the following chunk, which is why the number advances in any case. */
  read_chunk(file, atrack, codec, codec->chunk);
  codec->chunk++;
}

/* Decodes every page the sync buffer holds into the ring. */
static void decode_pages(quicktime_audio_map_t *atrack,
                         quicktime_vorbis_codec_t *codec) {
  int result, i;
  while ((result = ogg_sync_pageout(&codec->dec_oy, &codec->dec_og)) != 0) {
    if (result < 0) continue;
    ogg_stream_pagein(&codec->dec_os, &codec->dec_og);
    while ((result = ogg_stream_packetout(&codec->dec_os, &codec->dec_op)) !=
           0) {
      float **pcm;
      int n;
      if (result < 0) continue;
      /* vorbis_synthesis() rejects packets that are not audio. This skips the three headers when a
         restart at chunk 1 brings them through here again. */
      if (!vorbis_synthesis(&codec->dec_vb, &codec->dec_op))
        vorbis_synthesis_blockin(&codec->dec_vd, &codec->dec_vb);
      while ((n = vorbis_synthesis_pcmout(&codec->dec_vd, &pcm)) > 0) {
        int j;
        for (i = 0; i < atrack->channels; i++) {
          /* A track channel the stream lacks repeats the stream's last. */
          const float *from =
              pcm[i < codec->dec_vi.channels ? i : codec->dec_vi.channels - 1];
          /* Each channel starts at the same slot; the shared position moves only after all of them
             are written. */
          int at = codec->output_write;
          for (j = 0; j < n; j++) {
            codec->output[i][at] = from[j];
            if (++at >= codec->ring_size) at = 0;
          }
        }
        /* With slot 1048000 and n 1024 the next slot is 1049024 - 1048576 = 448. */
        codec->output_write = (codec->output_write + n) % codec->ring_size;
        codec->output_end += n;
        codec->output_size += n;
        if (codec->output_size > codec->ring_size)
          codec->output_size = codec->ring_size;
        /* Tells the decoder the samples were taken, or vorbis_synthesis_pcmout() would return them
           again. */
        vorbis_synthesis_read(&codec->dec_vd, n);
      }
    }
  }
}

/* Delivers one channel from the current position, as 16-bit or float samples. It seeks if the ring
   does not cover the position, decodes chunks until the request is covered, and then copies from
   the ring. */
static int decode(quicktime_t *file, int16_t *output_i, float *output_f,
                  long samples, int track, int channel) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_vorbis_codec_t *codec = atrack->codec->priv;
  quicktime_trak_t *trak = atrack->track;
  int64_t p = (int32_t)atrack->current_position;
  int64_t chunks = trak->mdia.minf.stbl.stco.total_entries;
  int first = 1, i;

  if (samples > RING_SIZE)
    printf("vorbis decode: can't read more than %p samples at a time.\n",
           (void *)(intptr_t)RING_SIZE);
  if (samples <= 0) return 0;
  /* Cleared up front, so that the early returns below leave silence in the output. */
  if (output_i) memset(output_i, 0, samples * sizeof(int16_t));
  if (output_f) memset(output_f, 0, samples * sizeof(float));
  if (codec->decode_failed) return 1;
  if (channel < 0 || channel >= atrack->channels) return 0;

  /* A position equal to output_end needs no seek, since decoding simply continues there. */
  if (!codec->decode_initialized ||
      p < codec->output_end - codec->output_size || p > codec->output_end) {
    int64_t chunk_sample = 0, chunk = 1;
    quicktime_chunk_of_sample(&chunk_sample, &chunk, trak, p < 0 ? 0 : p);
    codec->chunk = chunk < 1 ? 1 : chunk;
    /* Counting restarts at the first sample of the chunk found. If position 100000 lies in a chunk
       that starts at 90000, the 10000 samples before it are decoded as well and stay in the ring. */
    codec->output_end = chunk_sample;
    codec->output_size = 0;
    codec->output_write = 0;
    if (!codec->decode_initialized) {
      /* A Vorbis stream carries at most 255 channels: a track claiming more
       * is refused before it sizes a sample ring for each. */
      if (atrack->channels > 255) return 1;
      /* Set before the steps that can fail, so that delete_codec() releases the rings and the sync
         state even if the headers are bad. */
      codec->decode_initialized = 1;
      codec->ring_size = RING_SIZE;
      codec->output = calloc(atrack->channels, sizeof(float *));
      for (i = 0; i < atrack->channels; i++)
        codec->output[i] = calloc(RING_SIZE, sizeof(float));
      ogg_sync_init(&codec->dec_oy);
      if (read_headers(file, atrack, codec)) {
        codec->decode_failed = 1;
        return 1;
      }
      /* Reading the headers may already have loaded the chunk wanted. Loading it again would put
         its pages into the stream twice. */
      if (codec->chunk == codec->chunk_read) {
        /* The sync buffer already holds the rest of this chunk. */
        codec->chunk++;
      } else {
        restart(file, atrack, codec);
      }
    } else {
      restart(file, atrack, codec);
    }
  }

  /* The first pass decodes what the sync buffer already holds. Each later pass reads one more
     chunk, until the request is covered or no chunk can be read. */
  while (codec->output_end < p + samples) {
    if (!first) {
      if (codec->chunk > chunks ||
          read_chunk(file, atrack, codec, codec->chunk))
        break;
      codec->chunk++;
    }
    first = 0;
    decode_pages(atrack, codec);
  }
  /* Past the track's end the samples are silence. */
  while (codec->output_end < p + samples) {
    for (i = 0; i < atrack->channels; i++)
      codec->output[i][codec->output_write] = 0;
    if (++codec->output_write >= codec->ring_size) codec->output_write = 0;
    /* output_size is not raised, so the held range slides forward: 1000 samples ending at 5000,
       padded by 200, become the range 4200 to 5200. */
    codec->output_end++;
  }

  {
    /* Position p lies output_end - p slots behind output_write. With output_write 300 and p 1000
       samples before the end, the index is -700 and becomes 1047876. */
    int64_t index = codec->output_write + p - codec->output_end;
    while (index < 0) index += codec->ring_size;
    for (i = 0; i < samples; i++) {
      float value = codec->output[channel][index];
      if (output_i) {
        /* Full scale is 32767, and decoded values may pass 1.0, so the result is limited before
           the cast. */
        float scaled = value * 32767;
        output_i[i] = scaled > 32767    ? 32767
                      : scaled < -32768 ? -32768
                                        : (int16_t)scaled;
      } else if (output_f) {
        output_f[i] = value;
      }
      if (++index >= codec->ring_size) index = 0;
    }
  }
  return 0;
}

/* ----- encoding ----- */

/* Writes the pages the stream gives, forced out (FLUSH) or as they fill;
 * the first opens the call's chunk. Returns 1 on a failed write. */
static int write_pages(quicktime_t *file, quicktime_trak_t *trak,
                       quicktime_vorbis_codec_t *codec,
                       quicktime_atom_t *chunk_atom, int *chunk_open,
                       int flush) {
  /* ogg_stream_pageout() gives a page only once enough data has gathered, while ogg_stream_flush()
     also gives a partly filled one. */
  while (flush ? ogg_stream_flush(&codec->enc_os, &codec->enc_og)
               : ogg_stream_pageout(&codec->enc_os, &codec->enc_og)) {
    /* The chunk is opened by the first page, so a call that completes no page leaves no empty
       chunk behind. */
    if (!*chunk_open) {
      quicktime_write_chunk_header(file, trak, chunk_atom);
      *chunk_open = 1;
    }
    if (!quicktime_write_data(file, (char *)codec->enc_og.header,
                              (int)codec->enc_og.header_len) ||
        (codec->enc_og.body_len > 0 &&
         !quicktime_write_data(file, (char *)codec->enc_og.body,
                               (int)codec->enc_og.body_len)))
      return 1;
    if (ogg_page_eos(&codec->enc_og)) break;
  }
  return 0;
}

/* Codes the blocks the analysis has ready and writes their pages. */
static int code_blocks(quicktime_t *file, quicktime_trak_t *trak,
                       quicktime_vorbis_codec_t *codec,
                       quicktime_atom_t *chunk_atom, int *chunk_open) {
  int result = 0;
  while (vorbis_analysis_blockout(&codec->enc_vd, &codec->enc_vb) == 1) {
    /* No packet is asked for here because packets come out of the bitrate manager, which may hold
       them back. */
    vorbis_analysis(&codec->enc_vb, NULL);
    vorbis_bitrate_addblock(&codec->enc_vb);
    while (vorbis_bitrate_flushpacket(&codec->enc_vd, &codec->enc_op)) {
      ogg_stream_packetin(&codec->enc_os, &codec->enc_op);
      /* After a failed write the loop still takes all blocks and packets out of the encoder, but
         writes no more pages. */
      if (!result)
        result = write_pages(file, trak, codec, chunk_atom, chunk_open, 0);
    }
  }
  return result;
}

/* Closes the call's chunk with the samples its pages carry. */
static void close_chunk(quicktime_t *file, quicktime_audio_map_t *atrack,
                        quicktime_vorbis_codec_t *codec,
                        quicktime_atom_t *chunk_atom, int64_t start, int rate) {
  int64_t granule;
  /* With VBR the encoder's own position gives the sample total. Otherwise it is worked out from
     the bytes written: 16000 bytes at 128000 bits per second are one second, or 44100 samples at
     that rate. */
  if (codec->use_vbr) {
    granule = (uint32_t)codec->enc_vd.granulepos;
  } else {
    codec->bytes_written += quicktime_position(file) - start;
    granule = codec->bytes_written * 8 * rate / codec->nominal_bitrate;
  }
  /* Totals are running ones, so the chunk gets only the difference from what earlier chunks were
     credited. */
  quicktime_write_chunk_footer(file, atrack->track, atrack->current_chunk,
                               chunk_atom,
                               (int)(granule - codec->granule_recorded));
  atrack->current_chunk++;
  codec->granule_recorded = granule;
}

static int init_encoder(quicktime_t *file, quicktime_audio_map_t *atrack,
                        quicktime_vorbis_codec_t *codec, int rate,
                        quicktime_atom_t *chunk_atom, int *chunk_open) {
  ogg_packet header, comment, setup;
  codec->encode_initialized = 1;
  if (file->use_avi)
    atrack->track->mdia.minf.stbl.stsd.table[0].sample_size = 0;
  vorbis_info_init(&codec->enc_vi);
  if (codec->use_vbr) {
    vorbis_encode_setup_managed(&codec->enc_vi, atrack->channels, rate,
                                codec->max_bitrate, codec->nominal_bitrate,
                                codec->min_bitrate);
    /* A null argument switches bitrate management off, leaving a variable rate chosen from the
       bitrates above. It has to come between the managed setup and vorbis_encode_setup_init(),
       which fixes the settings. */
    vorbis_encode_ctl(&codec->enc_vi, OV_ECTL_RATEMANAGE2_SET, NULL);
    vorbis_encode_setup_init(&codec->enc_vi);
  } else {
    vorbis_encode_init(&codec->enc_vi, atrack->channels, rate,
                       codec->max_bitrate, codec->nominal_bitrate,
                       codec->min_bitrate);
  }
  vorbis_comment_init(&codec->enc_vc);
  vorbis_analysis_init(&codec->enc_vd, &codec->enc_vi);
  vorbis_block_init(&codec->enc_vd, &codec->enc_vb);
  srand((unsigned)time(NULL));
  /* An Ogg stream needs a serial number of its own, so a random one is drawn. */
  ogg_stream_init(&codec->enc_os, rand());
  vorbis_analysis_headerout(&codec->enc_vd, &codec->enc_vc, &header, &comment,
                            &setup);
  ogg_stream_packetin(&codec->enc_os, &header);
  ogg_stream_packetin(&codec->enc_os, &comment);
  ogg_stream_packetin(&codec->enc_os, &setup);
  /* Flushing ends the header pages here, since Vorbis audio must begin on a fresh page. It also
     opens the chunk that the caller goes on filling. */
  return write_pages(file, atrack->track, codec, chunk_atom, chunk_open, 1);
}

static int encode(quicktime_t *file, int16_t **input_i, float **input_f,
                  int track, long samples) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_vorbis_codec_t *codec = atrack->codec->priv;
  int rate = (int)quicktime_sample_rate(file, track), result = 0;
  int chunk_open = 0, i, j;
  int64_t start;
  quicktime_atom_t chunk_atom;
  float **buffer;

  if (rate < 32000) {
    printf("encode: sample rate %d not supported.\n", rate);
    return 1;
  }
  /* Taken before the encoder is set up, so that the header pages count towards the first chunk's
     bytes. */
  start = quicktime_position(file);
  if (!codec->encode_initialized)
    result = init_encoder(file, atrack, codec, rate, &chunk_atom, &chunk_open);

  /* An empty call must not reach vorbis_analysis_wrote(), where a count of zero means the end of
     the stream; only flush() sends that. */
  if (samples > 0 && (input_i || input_f)) {
    buffer = vorbis_analysis_buffer(&codec->enc_vd, (int)samples);
    for (j = 0; j < atrack->channels; j++)
      for (i = 0; i < samples; i++)
        buffer[j][i] = input_i ? input_i[j][i] / 32768.0f : input_f[j][i];
    vorbis_analysis_wrote(&codec->enc_vd, (int)samples);
  }
  if (code_blocks(file, atrack->track, codec, &chunk_atom, &chunk_open))
    result = 1;
  /* If no page was filled there is no chunk to close. The samples stay in the encoder and come out
     with a later call. */
  if (chunk_open) close_chunk(file, atrack, codec, &chunk_atom, start, rate);
  return result;
}

/* Ends the stream: the encoder gives up what it still holds, and the remaining pages become one
   last chunk. */
static int flush(quicktime_t *file, int track) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_vorbis_codec_t *codec = atrack->codec->priv;
  int chunk_open = 0, result;
  int64_t start;
  quicktime_atom_t chunk_atom;

  if (!codec->encode_initialized) return 0;
  start = quicktime_position(file);
  /* A count of zero marks the end of the stream, so the last packet carries the end flag. */
  vorbis_analysis_wrote(&codec->enc_vd, 0);
  result = code_blocks(file, atrack->track, codec, &chunk_atom, &chunk_open);
  /* The end-of-stream page may still be held: force it out. */
  if (!result)
    result =
        write_pages(file, atrack->track, codec, &chunk_atom, &chunk_open, 1);
  if (chunk_open)
    close_chunk(file, atrack, codec, &chunk_atom, start,
                (int)quicktime_sample_rate(file, track));
  return result;
}

/* VALUE is read as an int before the key is compared, so it must point to one for any key. The
   encoder takes the bitrates when it is set up, so they have to be set before the first encode.
   Unknown keys are ignored and 0 is returned. */
static int set_parameter(quicktime_t *file, int track, const char *key,
                         const void *value) {
  quicktime_vorbis_codec_t *codec = file->atracks[track].codec->priv;
  int v = *(const int *)value;
  if (!strcasecmp(key, "vorbis_vbr"))
    codec->use_vbr = v;
  else if (!strcasecmp(key, "vorbis_bitrate"))
    codec->nominal_bitrate = v;
  else if (!strcasecmp(key, "vorbis_max_bitrate"))
    codec->max_bitrate = v;
  else if (!strcasecmp(key, "vorbis_min_bitrate"))
    codec->min_bitrate = v;
  return 0;
}

void *quicktime_init_codec_vorbis(quicktime_audio_map_t *atrack) {
  static const quicktime_acodec_setup_t setup = {
      .fourcc = "OggS",
      .title = "OGG Vorbis",
      .desc = "OGG Vorbis for video. (Not standardized)",
      .delete_acodec = delete_codec,
      .decode_audio = decode,
      .encode_audio = encode,
      .set_parameter = set_parameter,
      .flush = flush};
  /* The zeroed memory leaves every set-up flag off, so neither the encoder nor the decoder exists
     until it is first used. */
  quicktime_vorbis_codec_t *codec = calloc(1, sizeof(*codec));
  quicktime_audio_setup(atrack, &setup, codec);
  /* For libvorbis -1 means no limit is set, which leaves only the nominal bitrate as a target. */
  codec->max_bitrate = -1;
  codec->nominal_bitrate = 128000;
  codec->min_bitrate = -1;
  return codec;
}
