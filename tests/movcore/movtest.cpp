/*
 * Reads and builds big-endian movie atoms in memory, writes small movies through the quicktime
 * library, and runs ffmpeg and ffprobe as shell commands for comparison. Lookups start from a byte
 * buffer: find_atom and child_types walk sibling headers through atom_at, and first_child tells
 * them where a parent's children begin. Failures come back as zeros, empty results or false rather
 * than exceptions, so callers have to check them. CaptureOutput redirects descriptors 1 and 2 for
 * the whole process until it finishes.
 */
#include "tests/movcore/movtest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace movtest {

uint32_t be32(const Bytes &d, size_t at)
{
  // A read that would run past the end gives 0, the same as a stored zero.
  if(at + 4 > d.size()) return 0;
  return (uint32_t)d[at] << 24 | (uint32_t)d[at + 1] << 16 | (uint32_t)d[at + 2] << 8 | d[at + 3];
}

uint16_t be16(const Bytes &d, size_t at)
{
  if(at + 2 > d.size()) return 0;
  return (uint16_t)(d[at] << 8 | d[at + 1]);
}

uint64_t be64(const Bytes &d, size_t at) { return (uint64_t)be32(d, at) << 32 | be32(d, at + 4); }

static Atom atom_at(const Bytes &d, size_t at)
{
  Atom a;
  if(at + 8 > d.size()) return a;
  a.start = at;
  a.size = be32(d, at);
  a.type.assign((const char *)&d[at + 4], 4);
  a.body = at + 8;
  // A 32-bit size of 1 means the real size is the 64-bit value after the type, so the body starts
  // 16 bytes in instead of 8.
  if(a.size == 1) {
    a.size = be64(d, at + 8);
    a.body = at + 16;
  }
  // A size below 8 could not cover its own header, and 0 would keep the sibling loops on one spot
  // forever. The fields stay filled in, but found remains false.
  if(a.size < 8 || a.start + a.size > d.size()) return a;
  a.found = true;
  return a;
}

// Children of sample description entries start after their fixed fields;
// the stsd itself after its entry count.
static size_t first_child(const Atom &parent)
{
  // Skips four bytes of version and flags and the four-byte entry count.
  if(parent.type == "stsd" || parent.type == "dref") return parent.body + 8;
  return parent.body;
}

Atom find_atom(const Bytes &data, const std::string &path, int index)
{
  std::vector<std::string> parts;
  std::stringstream ss(path);
  std::string part;
  while(std::getline(ss, part, '/')) parts.push_back(part);

  size_t begin = 0, end = data.size();
  Atom result;
  for(size_t level = 0; level < parts.size(); level++) {
    bool last = level + 1 == parts.size();
    int seen = 0;
    bool got = false;
    for(size_t at = begin; at + 8 <= end;) {
      Atom a = atom_at(data, at);
      if(!a.found) break;
      // Only the last path element counts matches; earlier ones take the first. "moov/trak" with
      // index 1 is the second trak, but "moov/trak/mdia" with index 1 looks for a second mdia
      // inside the first trak.
      if(a.type == parts[level] && (!last || seen++ == index)) {
        result = a;
        got = true;
        break;
      }
      at += a.size;
    }
    if(!got) return Atom();
    // The next level searches only inside the atom just found.
    begin = first_child(result);
    end = result.start + result.size;
  }
  return result;
}

std::vector<std::string> child_types(const Bytes &data, const Atom &parent)
{
  std::vector<std::string> types;
  for(size_t at = first_child(parent); at + 8 <= parent.start + parent.size;) {
    Atom a = atom_at(data, at);
    if(!a.found) break;
    types.push_back(a.type);
    at += a.size;
  }
  return types;
}

void put32(Bytes &out, uint32_t v)
{
  for(int s = 24; s >= 0; s -= 8) out.push_back((uint8_t)(v >> s));
}
void set32(Bytes &data, size_t at, uint32_t v)
{
  // Unlike be32 this checks no bounds: all four bytes from the offset must already exist.
  for(int i = 0; i < 4; i++) data[at + i] = (uint8_t)(v >> (24 - 8 * i));
}
void put16(Bytes &out, uint16_t v)
{
  out.push_back((uint8_t)(v >> 8));
  out.push_back((uint8_t)v);
}
void put64(Bytes &out, uint64_t v)
{
  put32(out, (uint32_t)(v >> 32));
  put32(out, (uint32_t)v);
}
void put_type(Bytes &out, const char *type) { out.insert(out.end(), type, type + 4); }

Bytes atom(const char *type, const Bytes &body)
{
  Bytes out;
  // The stated size includes the 8-byte header, so a 4-byte body gives 12.
  put32(out, (uint32_t)(body.size() + 8));
  put_type(out, type);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
  Bytes out;
  for(const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<int> write_raw_movie(const std::string &path, int frames, int width, int height,
                                 float fps)
{
  std::vector<int> sizes;
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  if(!file) return sizes;
  quicktime_mhvd_init_video(file, &file->moov.mvhd, fps);
  quicktime_trak_t *trak = quicktime_add_trak(file);
  quicktime_trak_init_video(file, trak, width, height, fps, "raw ");
  trak->tkhd.track_id = 1;
  file->moov.mvhd.next_track_id = 2;
  quicktime_stbl_t *stbl = &trak->mdia.minf.stbl;
  for(int i = 0; i < frames; i++) {
    // Each frame is one repeated byte: 0, 40, 80 and so on, wrapping at 256, so frame 7 holds 24.
    std::vector<char> frame((size_t)width * height * 3, (char)(i * 40));
    // Taken before the write, which moves the position past the frame.
    int64_t offset = quicktime_position(file);
    quicktime_write_data(file, frame.data(), (int)frame.size());
    // Every frame is a chunk of its own. Chunk numbers passed here start at 1, while the sample
    // index for stsz starts at 0.
    quicktime_update_stco(&stbl->stco, i + 1, offset);
    quicktime_update_stsz(&stbl->stsz, i, (int64_t)frame.size());
    quicktime_update_stsc(&stbl->stsc, i + 1, 1);
    sizes.push_back((int)frame.size());
  }
  quicktime_close(file);
  return sizes;
}

BytesFile::BytesFile(const vztest::TempDir &dir, const Bytes &data, int64_t preload)
    : path(dir.file("bytes.bin"))
{
  vztest::write_file(path, std::string(data.begin(), data.end()));
  quicktime_init(&file);
  ok = quicktime_file_open(&file, path.c_str(), 1, 0) == 0;
  if(preload) quicktime_set_preload(&file, preload);
}

BytesFile::~BytesFile()
{
  if(ok) quicktime_file_close(&file);
  quicktime_set_preload(&file, 0);
  quicktime_delete(&file);
}

quicktime_atom_t BytesFile::whole() const
{
  quicktime_atom_t atom;
  memset(&atom, 0, sizeof(atom));
  // The start stays 0 from the memset, so end and size are both the file length.
  atom.end = atom.size = file.file_length;
  memcpy(atom.type, "file", 4);
  return atom;
}

bool ffmpeg(const std::string &args, const std::string &out)
{
  std::string cmd =
      "ffmpeg -nostdin -v error -y " + args + " " + vztest::shell_quote(out) + " 2>&1";
  std::string output;
  int status = vztest::run_command(cmd, &output);
  if(status != 0) fprintf(stderr, "ffmpeg failed: %s\n%s\n", cmd.c_str(), output.c_str());
  return status == 0;
}

std::vector<Packet> ffprobe_packets(const std::string &path, int stream)
{
  std::vector<Packet> packets;
  std::string out;
  std::string cmd = "ffprobe -v error -select_streams " + std::to_string(stream) +
                    " -show_entries packet=pos,size -of compact=p=0 " + vztest::shell_quote(path);
  if(vztest::run_command(cmd, &out) != 0) return packets;
  std::stringstream ss(out);
  std::string line;
  while(std::getline(ss, line)) {
    Packet p;
    size_t pos = line.find("pos="), size = line.find("size=");
    // Both fields are searched by name, so their order on the line doesn't matter; a line lacking
    // either is skipped.
    if(pos == std::string::npos || size == std::string::npos) continue;
    p.pos = atoll(line.c_str() + pos + 4);
    p.size = atoll(line.c_str() + size + 5);
    packets.push_back(p);
  }
  return packets;
}

std::string ffprobe_stream_field(const std::string &path, int stream, const std::string &key)
{
  std::string out;
  std::string cmd = "ffprobe -v error -select_streams " + std::to_string(stream) +
                    " -show_entries stream=" + key + " -of default=nw=1:nk=1 " +
                    vztest::shell_quote(path);
  // A failed run looks the same to the caller as an empty field.
  if(vztest::run_command(cmd, &out) != 0) return "";
  while(!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

CaptureOutput::CaptureOutput()
{
  char name[] = "/tmp/vzcaptureXXXXXX";
  int fd = mkstemp(name);
  path_ = name;
  // Text still buffered from before the capture must reach the old output first, or it would end
  // up in the capture file.
  fflush(stdout);
  fflush(stderr);
  saved_out_ = dup(1);
  saved_err_ = dup(2);
  dup2(fd, 1);
  dup2(fd, 2);
  // Descriptors 1 and 2 now keep the file open.
  close(fd);
}

std::string CaptureOutput::finish()
{
  // Lets the destructor run after an explicit finish without restoring or closing the saved
  // descriptors twice.
  if(done_) return "";
  done_ = true;
  // Flushed while the redirection still holds, so buffered text lands in the file and not on the
  // restored output.
  fflush(stdout);
  fflush(stderr);
  dup2(saved_out_, 1);
  dup2(saved_err_, 2);
  close(saved_out_);
  close(saved_err_);
  std::string text;
  vztest::read_file(path_, text);
  unlink(path_.c_str());
  return text;
}

CaptureOutput::~CaptureOutput() { finish(); }

}  // namespace movtest
