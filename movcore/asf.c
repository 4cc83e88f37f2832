/* ASF files are recognised by their header GUID and their header objects
 * read and listed: file properties, streams with their codec data, and the
 * simple index. They never open as movies: the reader always reports
 * failure once it has printed what it found. */
#include <stdlib.h>
#include <string.h>

#include "movcore/quicktime.h"

/* Bounds the streams array. read_stream_properties stops adding at this count, so total_streams
   can index the array without a further check. */
#define MAX_ASF_STREAMS 256

/* The first three parts are little-endian numbers in the file and the last eight bytes are kept in
   stored order, which is also how the constants below are written. */
typedef struct {
  uint32_t v1;
  uint16_t v2;
  uint16_t v3;
  unsigned char v4[8];
} quicktime_guid_t;

/* One stream properties object. The record starts zeroed, so the audio fields of a video stream,
   and the video fields of an audio one, stay 0. */
typedef struct {
  int is_audio;
  int is_video;
  /* Set for the binary media type and cleared again when the GUID nested inside turns out to be
     embedded audio. */
  int embedded;
  int time_offset;
  /* Byte length of the format block as the file states it; read_audio_format uses it to tell which
     optional fields are present. */
  int type_specific_size;
  int id;
  int bits_per_sample;
  /* The size after cutting to the object's room, not the size the file claims, and without the
     spare bytes behind the data. */
  int extradata_size;
  unsigned char *extradata;
  /* audio */
  int codec_tag;
  int channels;
  int samplerate;
  int bytespersecond;
  int block_align;
  /* video */
  uint32_t fourcc_tag;
  char fourcc[5];
  int width;
  int height;
} quicktime_asfstream_t;

/* A stored entry is 4 bytes of packet number and 2 of count, hence the 6 bytes per entry that
   read_simple_index checks for. */
typedef struct {
  uint32_t packet;
  int packet_count;
} quicktime_asfindex_t;

/* Hangs off file->asf and owns its streams and its index; quicktime_delete_asf frees them
   together. */
struct quicktime_asf_s {
  int64_t file_size;
  int64_t create_time;
  int64_t total_packets;
  int64_t play_time;
  int64_t send_time;
  uint32_t preroll_low;
  uint32_t preroll_high;
  uint32_t flags;
  uint32_t min_packet;
  uint32_t max_packet;
  uint32_t max_bitrate;
  uint32_t packet_size;
  quicktime_asfstream_t *streams[MAX_ASF_STREAMS];
  int total_streams;
  quicktime_asfindex_t *index;
  /* Stays 0 until the whole table has been read, so the dump never walks a table that was refused. */
  int index_size;
};

static const quicktime_guid_t file_properties_guid = {
    0x8CABDCA1,
    0xA947,
    0x11CF,
    {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
static const quicktime_guid_t simple_index_guid = {
    0x33000890,
    0xE5B1,
    0x11CF,
    {0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB}};
static const quicktime_guid_t stream_properties_guid = {
    0xB7DC0791,
    0xA9B7,
    0x11CF,
    {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
static const quicktime_guid_t audio_media_guid = {
    0xF8699E40,
    0x5B4D,
    0x11CF,
    {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
static const quicktime_guid_t video_media_guid = {
    0xBC19EFC0,
    0x5B4D,
    0x11CF,
    {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
static const quicktime_guid_t binary_media_guid = {
    0x3AFB65E2,
    0x47EF,
    0x40F2,
    {0xAC, 0x2C, 0x70, 0xA9, 0x0D, 0x71, 0xD3, 0x43}};
static const quicktime_guid_t embedded_audio_guid = {
    0x31178C9D,
    0x03E1,
    0x4528,
    {0xB5, 0x82, 0x3D, 0xF9, 0xDB, 0x22, 0xF5, 0x03}};

/* Consumes 16 bytes: 4 + 2 + 2 + 8. The casts to unsigned types let a value with its top bit set,
   such as 0xA947, compare equal to the constants. */
void quicktime_read_guid(quicktime_t *file, quicktime_guid_t *guid) {
  guid->v1 = (uint32_t)quicktime_read_int32_le(file);
  guid->v2 = (uint16_t)quicktime_read_int16_le(file);
  guid->v3 = (uint16_t)quicktime_read_int16_le(file);
  quicktime_read_data(file, (char *)guid->v4, 8);
}

static int guid_is(const quicktime_guid_t *a, const quicktime_guid_t *b) {
  return a->v1 == b->v1 && a->v2 == b->v2 && a->v3 == b->v3 &&
         !memcmp(a->v4, b->v4, 8);
}

quicktime_asfstream_t *new_asfstream(void) {
  return calloc(1, sizeof(quicktime_asfstream_t));
}

void delete_asfstream(quicktime_asfstream_t *stream) {
  if (!stream) return;
  free(stream->extradata);
  free(stream);
}

/* Accepts NULL. Only the first total_streams pointers are set, so the loop stops there. The
   caller's own pointer is not cleared. */
void quicktime_delete_asf(quicktime_asf_t *asf) {
  int i;
  if (!asf) return;
  for (i = 0; i < asf->total_streams; i++) delete_asfstream(asf->streams[i]);
  free(asf->index);
  free(asf);
}

/* Reads SIZE bytes of codec data into a zeroed buffer with room to spare;
 * sizes beyond what is left of the object are cut to it. */
static void read_extradata(quicktime_t *file, quicktime_asfstream_t *stream,
                           int64_t size, int64_t object_end) {
  /* Room is counted from the current position: with the object ending at 1000 and the position at
     990, a claimed size of 50 is cut to 10. With no room left nothing is allocated, and extradata
     stays NULL with size 0. */
  int64_t room = object_end - quicktime_position(file);
  if (size > room) size = room;
  if (size <= 0) return;
  stream->extradata = calloc(1, size + 1024);
  if (!stream->extradata) return;
  stream->extradata_size = (int)size;
  quicktime_read_data(file, (char *)stream->extradata, size);
}

/* Expects the position at the start of the format block. The fields are read in stored order, each
   read moving the position on, so none can be dropped or swapped. */
static void read_audio_format(quicktime_t *file, quicktime_asfstream_t *stream,
                              int64_t object_end) {
  int length = stream->type_specific_size;
  stream->codec_tag = quicktime_read_int16_le(file);
  stream->channels = quicktime_read_int16_le(file);
  stream->samplerate = quicktime_read_int32_le(file);
  stream->bytespersecond = quicktime_read_int32_le(file);
  stream->block_align = quicktime_read_int16_le(file);
  /* A 14-byte block ends before the bits field, so 8 is assumed and nothing is read for it. */
  stream->bits_per_sample = length == 14 ? 8 : quicktime_read_int16_le(file);
  if (length > 16) {
    int size = quicktime_read_int16_le(file);
    if (size < 1) size = 0;
    /* The fixed fields and the size field take 18 bytes, so at most length - 18 remain for codec
       data: with a length of 30, a claimed 20 becomes 12. */
    if (size >= length - 17) size = length - 18;
    read_extradata(file, stream, size, object_end);
    /* Steps over what the block holds behind its codec data: length 30 with 5 bytes of data leaves
       7 to skip. */
    if (length - size > 18)
      quicktime_set_position(file,
                             quicktime_position(file) + length - 18 - size);
  }
}

/* The first 11 bytes (two 32-bit values, one byte and this size) precede a 40-byte bitmap header,
   which is where width, height, depth and fourcc come from. */
static void read_video_format(quicktime_t *file, quicktime_asfstream_t *stream,
                              int64_t object_end) {
  int size;
  quicktime_read_int32_le(file);
  quicktime_read_int32_le(file);
  quicktime_read_char(file);
  size = quicktime_read_int16_le(file);
  quicktime_read_int32_le(file);
  stream->width = quicktime_read_int32_le(file);
  stream->height = quicktime_read_int32_le(file);
  quicktime_read_int16_le(file);
  stream->bits_per_sample = quicktime_read_int16_le(file);
  stream->fourcc_tag = (uint32_t)quicktime_read_int32_le(file);
  /* The tag was read as a little-endian number, so its lowest byte is the first character. The
     zero at the end lets the dump print it as a string. */
  stream->fourcc[0] = (char)stream->fourcc_tag;
  stream->fourcc[1] = (char)(stream->fourcc_tag >> 8);
  stream->fourcc[2] = (char)(stream->fourcc_tag >> 16);
  stream->fourcc[3] = (char)(stream->fourcc_tag >> 24);
  stream->fourcc[4] = 0;
  /* Passes the last 20 bytes of the 40-byte bitmap header; whatever size counts beyond 40 is codec
     data. */
  quicktime_set_position(file, quicktime_position(file) + 20);
  if (size > 40) read_extradata(file, stream, size - 40, object_end);
}

static void read_stream_properties(quicktime_t *file, quicktime_asf_t *asf,
                                   int64_t object_end) {
  quicktime_asfstream_t *stream;
  quicktime_guid_t guid;

  /* Streams beyond the record's room are not kept. */
  if (asf->total_streams >= MAX_ASF_STREAMS) return;
  stream = new_asfstream();
  if (!stream) return;
  /* The record is listed before it is filled, so quicktime_delete_asf frees it whatever the rest
     of the object holds. A stream of an unknown type is listed too, with its three type flags at
     0. */
  asf->streams[asf->total_streams++] = stream;

  quicktime_read_guid(file, &guid);
  if (guid_is(&guid, &audio_media_guid))
    stream->is_audio = 1;
  else if (guid_is(&guid, &video_media_guid))
    stream->is_video = 1;
  else if (guid_is(&guid, &binary_media_guid))
    stream->embedded = 1;
  quicktime_read_guid(file, &guid);
  stream->time_offset = (int)quicktime_read_int64_le(file);
  stream->type_specific_size = quicktime_read_int32_le(file);
  quicktime_read_int32_le(file);
  /* The low seven bits of the flags word are the stream number: 0x8002 gives stream 2. */
  stream->id = quicktime_read_int16_le(file) & 0x7f;
  quicktime_read_int32_le(file);

  /* A binary stream may wrap audio. After the nested GUID matches, a further 48 bytes (16 + 12 +
     16 + 4) are passed to reach the audio format block, which the ordinary audio branch below then
     reads. */
  if (stream->embedded) {
    quicktime_read_guid(file, &guid);
    if (guid_is(&guid, &embedded_audio_guid)) {
      stream->is_audio = 1;
      stream->embedded = 0;
      quicktime_read_guid(file, &guid);
      quicktime_read_int32_le(file);
      quicktime_read_int32_le(file);
      quicktime_read_int32_le(file);
      quicktime_read_guid(file, &guid);
      quicktime_read_int32_le(file);
    }
  }
  if (stream->is_audio)
    read_audio_format(file, stream, object_end);
  else if (stream->is_video)
    read_video_format(file, stream, object_end);
}

static void read_simple_index(quicktime_t *file, quicktime_asf_t *asf,
                              int64_t object_end) {
  quicktime_guid_t guid;
  int64_t count, i;
  quicktime_read_guid(file, &guid);
  quicktime_read_int64_le(file);
  quicktime_read_int32_le(file);
  /* The cast keeps a large count positive, so 0xFFFFFFFF is tested as 4294967295 and fails the
     room check instead of passing as -1. */
  count = (uint32_t)quicktime_read_int32_le(file);
  /* Each entry takes 6 bytes of the object. */
  if (count > (object_end - quicktime_position(file)) / 6 || asf->index) return;
  /* A count of 0 still allocates one entry, so the index is non-NULL and a later index object is
     ignored. */
  asf->index = calloc(count ? count : 1, sizeof(quicktime_asfindex_t));
  if (!asf->index) return;
  for (i = 0; i < count; i++) {
    asf->index[i].packet = (uint32_t)quicktime_read_int32_le(file);
    asf->index[i].packet_count = quicktime_read_int16_le(file);
  }
  asf->index_size = (int)count;
}

int quicktime_read_asf(quicktime_t *file) {
  quicktime_asf_t *asf = file->asf;
  /* The header object opens with 30 bytes of its own: GUID 16, size 8, object count 4 and 2
     reserved. Starting behind them makes the loop walk the header's children first and then the
     objects that follow the header. */
  int64_t position = 30;

  if (!asf) asf = file->asf = calloc(1, sizeof(quicktime_asf_t));
  if (!asf) return 1;
  while (position < file->file_length) {
    quicktime_guid_t guid;
    int64_t size;
    /* Each object is sought from its own start, so a reader may stop early or leave bytes unread
       without disturbing the walk. */
    quicktime_set_position(file, position);
    quicktime_read_guid(file, &guid);
    size = quicktime_read_int64_le(file);
    printf("quicktime_read_asf start=0x%llx size=0x%llx\n",
           (unsigned long long)position, (unsigned long long)size);
    /* An object's GUID and size alone take 24 bytes. Going on with a size of 0 or less would keep
       the loop from advancing. What was read so far stays in file->asf, but is not dumped. */
    if (size < 24) return 1;
    /* Cuts the last object to the file: at position 900 of 1000, a size of 5000 becomes 100. This
       also keeps position + size from overflowing. */
    if (size > file->file_length - position)
      size = file->file_length - position;
    if (guid_is(&guid, &file_properties_guid)) {
      /* Overwrites the object's GUID with a field that is not kept; that is harmless because the
         matching branch is already chosen. */
      quicktime_read_guid(file, &guid);
      asf->file_size = quicktime_read_int64_le(file);
      asf->create_time = quicktime_read_int64_le(file);
      asf->total_packets = quicktime_read_int64_le(file);
      asf->play_time = quicktime_read_int64_le(file);
      asf->send_time = quicktime_read_int64_le(file);
      asf->preroll_low = (uint32_t)quicktime_read_int32_le(file);
      asf->preroll_high = (uint32_t)quicktime_read_int32_le(file);
      asf->flags = (uint32_t)quicktime_read_int32_le(file);
      asf->min_packet = (uint32_t)quicktime_read_int32_le(file);
      asf->max_packet = (uint32_t)quicktime_read_int32_le(file);
      asf->max_bitrate = (uint32_t)quicktime_read_int32_le(file);
      asf->packet_size = asf->max_packet;
    } else if (guid_is(&guid, &simple_index_guid)) {
      read_simple_index(file, asf, position + size);
    } else if (guid_is(&guid, &stream_properties_guid)) {
      read_stream_properties(file, asf, position + size);
    }
    position += size;
  }
  quicktime_dump_asf(asf);
  return 1;
}

/* Needs a non-NULL record and changes nothing in it. The index may be NULL, as index_size is then
   0 and its loop does not run. */
void quicktime_dump_asf(quicktime_asf_t *asf) {
  int i;
  printf("asf header:\n");
  printf("  total_packets=%lld\n", (long long)asf->total_packets);
  printf("  packet_size=%u\n", (unsigned)asf->packet_size);
  printf("  min_packet=%u max_packet=%u\n", (unsigned)asf->min_packet,
         (unsigned)asf->max_packet);
  printf("  total_streams=%d\n", asf->total_streams);
  for (i = 0; i < asf->total_streams; i++) {
    quicktime_asfstream_t *stream = asf->streams[i];
    printf("  stream %d is_audio=%d is_video=%d embedded=%d\n", stream->id,
           stream->is_audio, stream->is_video, stream->embedded);
    if (stream->is_audio)
      printf("    codec_tag=0x%04x channels=%d samplerate=%d bits=%d\n",
             stream->codec_tag, stream->channels, stream->samplerate,
             stream->bits_per_sample);
    if (stream->is_video)
      printf("    fourcc=%s width=%d height=%d\n", stream->fourcc,
             stream->width, stream->height);
    printf("    extradata_size=%d\n", stream->extradata_size);
  }
  printf("  index_size=%d\n", asf->index_size);
  for (i = 0; i < asf->index_size; i++)
    printf("    packet=%u count=%d\n", (unsigned)asf->index[i].packet,
           asf->index[i].packet_count);
}
