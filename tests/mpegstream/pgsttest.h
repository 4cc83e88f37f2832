// Builders of tiny MPEG streams for the stream library's tests, and readers
// that drain a track's demultiplexer.
#ifndef VZ_TESTS_MPEGSTREAM_PGSTTEST_H
#define VZ_TESTS_MPEGSTREAM_PGSTTEST_H

#include <cstdint>
#include <string>
#include <vector>

#include "mpegstream/libpgst.h"

namespace pgsttest {

using Bytes = std::vector<uint8_t>;

inline void put(Bytes &b, std::initializer_list<int> v) {
  for (int x : v) b.push_back((uint8_t)x);
}
inline void put(Bytes &b, const Bytes &v) {
  b.insert(b.end(), v.begin(), v.end());
}

// A payload whose bytes tell their position, so that a lost, doubled or
// reordered byte shows. It opens with an MPEG audio frame header and an AC-3
// sync frame header, so that an audio track carrying it finds the header its
// decoder needs to be created.
inline Bytes counting(size_t n, int seed) {
  static const uint8_t kHeaders[12] = {0xFF, 0xFD, 0x90, 0x00, 0x0B, 0x77,
                                       0x00, 0x00, 0x14, 0x40, 0x43, 0x00};
  Bytes b(n);
  for (size_t i = 0; i < n; i++)
    b[i] =
        i < sizeof(kHeaders) ? kHeaders[i] : (uint8_t)(i * 7 + seed + (i >> 8));
  return b;
}

// The five bytes of a 33-bit time stamp with the given 4-bit prefix.
inline Bytes timestamp(uint64_t t, int prefix) {
  return {(uint8_t)((prefix << 4) | ((t >> 29) & 0x0E) | 1), (uint8_t)(t >> 22),
          (uint8_t)(((t >> 14) & 0xFE) | 1), (uint8_t)(t >> 7),
          (uint8_t)((t << 1) | 1)};
}

// MPEG-2 pack header with system clock SCR (in 90 kHz units).
inline Bytes pack_header(uint64_t scr = 0, int stuffing = 0) {
  Bytes b = {0, 0, 1, 0xBA};
  put(b, {(int)(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 3)),
          (int)((scr >> 20) & 0xFF),
          (int)(((scr >> 12) & 0xF8) | 4 | ((scr >> 13) & 3)),
          (int)((scr >> 5) & 0xFF), (int)(((scr << 3) & 0xF8) | 4), 1});
  put(b, {0x01, 0x89, 0xC3, 0xF8 | stuffing});
  for (int i = 0; i < stuffing; i++) b.push_back(0xFF);
  return b;
}

// MPEG-2 PES packet; PTS < 0 means none.
inline Bytes pes(int id, const Bytes &payload, int64_t pts = -1) {
  Bytes header = {0x81, (uint8_t)(pts >= 0 ? 0x80 : 0x00),
                  (uint8_t)(pts >= 0 ? 5 : 0)};
  if (pts >= 0) put(header, timestamp((uint64_t)pts, 2));
  size_t len = header.size() + payload.size();
  Bytes b = {0, 0, 1, (uint8_t)id, (uint8_t)(len >> 8), (uint8_t)len};
  put(b, header);
  put(b, payload);
  return b;
}

// A transport packet of PID carrying PAYLOAD (at most 184 bytes), padded
// with an adaptation field when shorter.
inline Bytes ts_packet(int pid, bool unit_start, int cc, const Bytes &payload) {
  Bytes b = {0x47, (uint8_t)((unit_start ? 0x40 : 0) | (pid >> 8)),
             (uint8_t)pid, 0};
  size_t room = 184;
  if (payload.size() < room) {
    size_t af =
        room - payload.size();  // bytes of the adaptation field with its length
    b[3] = (uint8_t)(0x30 | (cc & 15));
    b.push_back((uint8_t)(af - 1));
    if (af > 1) {
      b.push_back(0);
      for (size_t i = 2; i < af; i++) b.push_back(0xFF);
    }
  } else {
    b[3] = (uint8_t)(0x10 | (cc & 15));
  }
  put(b, payload);
  b.resize(188, 0xFF);
  return b;
}

// Splits a PES packet over transport packets of PID.
inline Bytes ts_stream(int pid, const Bytes &pes_packet, int &cc) {
  Bytes out;
  for (size_t at = 0; at < pes_packet.size(); at += 184) {
    size_t n = pes_packet.size() - at < 184 ? pes_packet.size() - at : 184;
    put(out, ts_packet(pid, at == 0, cc++,
                       Bytes(pes_packet.begin() + (long)at,
                             pes_packet.begin() + (long)(at + n))));
  }
  return out;
}

// A track's demultiplexer moved back to the start: opening a video track
// decodes its first picture, which reads ahead.
inline pgst_demuxer_t *rewound(pgst_demuxer_t *d) {
  pgstdemux_seek_byte(d, 0);
  return d;
}

// Everything a demultiplexer delivers, packet by packet, to its end.
inline Bytes drain(pgst_demuxer_t *d) {
  Bytes out;
  while (!pgst_read_next_packet(d))
    out.insert(out.end(), d->data_buffer, d->data_buffer + d->data_size);
  return out;
}

// The payload bytes read one at a time backward from the demultiplexer's
// current position to its start.
inline Bytes drain_backward(pgst_demuxer_t *d) {
  Bytes out;
  for (;;) {
    unsigned c = pgstdemux_read_prev_char_packet(d);
    if (d->error_flag) break;
    out.push_back((uint8_t)c);
  }
  return out;
}

// Opens PATH, failing the test when it does not open.
struct Handle {
  pgst_t *file = nullptr;
  int error = -1;
  explicit Handle(const std::string &path) {
    error = 0;
    file = pgst_open(path.c_str(), &error);
  }
  ~Handle() {
    if (file) pgst_close(file);
  }
  Handle(const Handle &) = delete;
  Handle &operator=(const Handle &) = delete;
};

}  // namespace pgsttest

#endif
