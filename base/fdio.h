// Whole transfers on a descriptor: a socket, a pipe or a file.
#ifndef VZ_BASE_FDIO_H
#define VZ_BASE_FDIO_H

#include <stddef.h>

// Writes all SIZE bytes of DATA, going on after partial writes and
// interruptions; a closed peer gives an error, never SIGPIPE. 0 when every
// byte was written, 1 otherwise.
int fd_write_all(int fd, const void *data, size_t size);
// Reads exactly SIZE bytes into DATA, going on after partial reads and
// interruptions. 0 when every byte arrived, 1 at the end of the input, on
// an error or at the descriptor's own time-out.
int fd_read_all(int fd, void *data, size_t size);

#endif
