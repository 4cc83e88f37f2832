/* Rewrites a movie with its movie atom ahead of the media data, so that it
 * can be played while it is still arriving. */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

/* Scans the top-level atoms of the input, then writes a new file holding the file-type atom if
   there is one, the movie atom and the media data, in that order. The movie atom's chunk offsets
   must be shifted by an amount that depends on its own size, so it is written once to measure it
   and again over the same bytes with the new offsets. The media data is then copied piece by
   piece. The steps share one layout record, whose ftyp buffer the entry point frees on each way
   out. */
#define COPY_PIECE 1000000
/* A file-type atom is a handful of brand codes. */
#define MAX_FTYP_SIZE 65536

/* Atom numbers count from 1 in file order, so 0 means the atom was not found. The caller of
   scan_layout owns ftyp, also when the scan fails. */
typedef struct {
  int moov_number, mdat_number;
  int64_t mdat_start, mdat_size;
  char *ftyp;
  int64_t ftyp_size;
} layout_t;

/* Walks the top-level atoms of IN_PATH; 1 when the file cannot be read. */
static int scan_layout(const char *in_path, layout_t *layout) {
  quicktime_t file;
  quicktime_atom_t leaf_atom;
  int number = 0, result = 0;

  memset(layout, 0, sizeof(*layout));
  quicktime_init(&file);
  if (!(file.stream = fopen(in_path, "rb"))) {
    perror("quicktime_make_streamable");
    quicktime_delete(&file);
    return 1;
  }
  file.file_length = quicktime_get_file_length(in_path);

  do {
    if (quicktime_atom_read_header(&file, &leaf_atom)) break;
    number++;
    if (quicktime_atom_is(&leaf_atom, "ftyp") && !layout->ftyp) {
      if (leaf_atom.size < 8 || leaf_atom.size > MAX_FTYP_SIZE ||
          leaf_atom.end > file.file_length) {
        fprintf(stderr, "quicktime_make_streamable: ftyp atom of %lld bytes\n",
                (long long)leaf_atom.size);
        result = 1;
        break;
      }
      layout->ftyp_size = leaf_atom.size;
      layout->ftyp = malloc(leaf_atom.size);
      /* The header has already been read; going back to the atom's start makes the saved bytes
         include it. */
      quicktime_set_position(&file, leaf_atom.start);
      if (!quicktime_read_data(&file, layout->ftyp, leaf_atom.size)) result = 1;
    } else if (quicktime_atom_is(&leaf_atom, "moov")) {
      layout->moov_number = number;
    } else if (quicktime_atom_is(&leaf_atom, "mdat")) {
      layout->mdat_number = number;
      layout->mdat_start = leaf_atom.start;
      layout->mdat_size = leaf_atom.size;
    }
    quicktime_atom_skip(&file, &leaf_atom);
  } while (!result && quicktime_position(&file) < file.file_length);

  quicktime_file_close(&file);
  quicktime_delete(&file);
  return result;
}

/* Copies the old media-data atom, header included; 1 on a short copy. */
static int copy_media(quicktime_t *input, quicktime_t *output,
                      const layout_t *layout) {
  int64_t position = layout->mdat_start;
  int64_t end = layout->mdat_start + layout->mdat_size;
  int64_t size =
      layout->mdat_size < COPY_PIECE ? layout->mdat_size : COPY_PIECE;
  char *buffer = malloc(size > 0 ? size : 1);
  if (!buffer) {
    printf("quicktime_make_streamable: out of memory\n");
    return 1;
  }
  quicktime_set_position(input, position);
  while (position < end) {
    /* For example, 2,500,000 bytes go as two pieces of 1,000,000 and one of 500,000. */
    int64_t piece = end - position < COPY_PIECE ? end - position : COPY_PIECE;
    if (!quicktime_read_data(input, buffer, piece)) {
      fprintf(stderr,
              "quicktime_make_streamable: media data cut off at 0x%llx\n",
              (unsigned long long)position);
      break;
    }
    if (!quicktime_write_data(output, buffer, (int)piece)) break;
    position += piece;
  }
  free(buffer);
  /* A failed read or write leaves the loop before position moves on, so position is still short of
     end. */
  return position < end;
}

int quicktime_make_streamable(const char *in_path, const char *out_path) {
  layout_t layout;
  quicktime_t *input, output;
  int64_t moov_start, moov_size, moov_end;
  int i, failed;

  if (scan_layout(in_path, &layout)) {
    free(layout.ftyp);
    return 1;
  }
  if (!layout.moov_number) {
    printf("quicktime_make_streamable: no moov atom\n");
    free(layout.ftyp);
    return 1;
  }
  if (!layout.mdat_number) {
    printf("quicktime_make_streamable: no mdat atom\n");
    free(layout.ftyp);
    return 1;
  }
  /* Success here creates no output file, so a result of 0 does not prove that out_path exists. */
  if (layout.moov_number == 1) {
    printf("quicktime_make_streamable: header already at 0 offset\n");
    free(layout.ftyp);
    return 0;
  }

  if (!(input = quicktime_open(in_path, 1, 0))) {
    free(layout.ftyp);
    return 1;
  }
  quicktime_init(&output);
  output.wr = 1;
  if (!(output.stream = fopen(out_path, "wb"))) {
    perror("quicktime_make_streamable");
    quicktime_delete(&output);
    quicktime_close(input);
    free(layout.ftyp);
    return 1;
  }

  /* The tables come from a finished file: keep their counts as they are. */
  for (i = 0; i < input->moov.total_tracks; i++)
    input->moov.trak[i]->mdia.minf.stbl.stts.vbr_table = 1;

  if (layout.ftyp)
    quicktime_write_data(&output, layout.ftyp, (int)layout.ftyp_size);
  moov_start = quicktime_position(&output);
  /* This pass only finds the size. It also merges sample-to-chunk rows in memory, which leaves the
     second pass nothing more to merge there. */
  quicktime_write_moov(&output, &input->moov, 0);
  moov_end = quicktime_position(&output);
  moov_size = moov_end - moov_start;
  printf("make_streamable 0x%llx 0x%llx\n", (unsigned long long)moov_size,
         (unsigned long long)layout.mdat_start);

  /* The shift is the media atom's new start minus its old one. With an ftyp of 32 bytes, a moov of
     1000 and the mdat formerly at 32, it is 32 + 1000 - 32 = 1000. */
  quicktime_shift_offsets(&input->moov,
                          layout.ftyp_size + moov_size - layout.mdat_start);
  quicktime_set_position(&output, moov_start);
  quicktime_write_moov(&output, &input->moov, 0);
  /* The media copy starts where this write ends, so another end would part the data from its
     shifted offsets. The flag turns the result into a failure. */
  if (quicktime_position(&output) != moov_end) {
    fprintf(stderr, "quicktime_make_streamable: movie atom changed size\n");
    output.write_error = 1;
  }

  failed = copy_media(input, &output, &layout);

  quicktime_file_close(&output);
  /* Looked at after the close, so an error recorded while closing counts as well. */
  failed |= output.write_error;
  if (output.write_error)
    fprintf(stderr, "quicktime_make_streamable: writing %s failed\n", out_path);
  quicktime_delete(&output);
  quicktime_close(input);
  free(layout.ftyp);
  return failed ? 1 : 0;
}
