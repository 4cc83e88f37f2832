/* Readers of tables of contents and DVD IFO files. Neither format is read
 * yet: such files are refused as unreadable. */
#include <stdio.h>

#include "mpegstream/libpgst.h"

int pgst_read_toc(pgst_t *file, int *atracks_return, int *vtracks_return) {
  fprintf(stderr, "pgst_read_toc: %s: tables of contents are not supported\n", file->fs->path);
  return 1;
}

int pgst_read_ifo(pgst_t *file, int read_cells) {
  fprintf(stderr, "pgst_read_ifo: %s: IFO files are not supported\n", file->fs->path);
  return 1;
}
