// Kernel request codes, built the way the kernel builds them: the transfer
// direction in bits 30-31 (1 the caller writes, 2 the caller reads, 3 both),
// the argument block's size in bits 16-29, the driver's type letter in bits
// 8-15 and the request's number in bits 0-7. The sizes are those of the
// blocks as this build lays them out, so that a 64-bit build asks with the
// codes a 64-bit kernel expects.
#ifndef EDITOR_DEVICES_REQUESTCODES_H
#define EDITOR_DEVICES_REQUESTCODES_H

#include <stddef.h>
#include <stdint.h>

#define GX_REQUEST_NONE 0u
#define GX_REQUEST_WRITE 1u
#define GX_REQUEST_READ 2u

// A size that does not fit its 14 bits stops the compilation of a code
// made from it.
constexpr unsigned long gx_request_code(unsigned direction, unsigned type,
                                        unsigned number, size_t size) {
  return size < (1u << 14) && direction < 4 && type < 256 && number < 256
             ? ((unsigned long)direction << 30) | ((unsigned long)size << 16) |
                   (type << 8) | number
             : throw "request code field out of range";
}

#define GX_IO(type, number) gx_request_code(GX_REQUEST_NONE, type, number, 0)
#define GX_IOR(type, number, block) \
  gx_request_code(GX_REQUEST_READ, type, number, sizeof(block))
#define GX_IOW(type, number, block) \
  gx_request_code(GX_REQUEST_WRITE, type, number, sizeof(block))
#define GX_IOWR(type, number, block)                                \
  gx_request_code(GX_REQUEST_READ | GX_REQUEST_WRITE, type, number, \
                  sizeof(block))

// The size a request code carries.
constexpr unsigned long request_size(unsigned long code) {
  return (code >> 16) & 0x3fff;
}

// The kernel's long and pointer words as this build lays them out. The
// blocks that hold such words are templates on these, so that the request
// tests can also lay them out as a 32-bit kernel reads them.
struct NativeWords {
  typedef unsigned long Long;
  typedef void *Pointer;
};

#endif
