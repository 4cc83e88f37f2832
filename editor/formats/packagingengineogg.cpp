/*
 * Lets a render to Ogg be split into parts and joins them afterwards into one file without
 * re-encoding. The parts are named after the output with a suffix, and the packages of the render
 * are pointed at them. When the packages are done, the parts are read in order and their Theora
 * and Vorbis packets are renumbered into one continuous stream of each kind. Positions carry over
 * from part to part in JoinStream, so the order of the parts matters. The parts are deleted only
 * once the joined file has taken the output's name.
 */
#include <ogg/ogg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <theora/theoradec.h>
#include <unistd.h>
#include <vorbis/codec.h>

#include "editor/formats/fileogg.h"
#include "editor/model/asset.h"
#include "editor/render/render.h"

PackagingEngineOGG::PackagingEngineOGG() {}

PackagingEngineOGG::~PackagingEngineOGG() {}

// Fills parts with count names and remembers the output path for the join. It creates no files,
// and a count of 0 or less returns 1.
int PackagingEngineOGG::create_packages(Asset *output, int count) {
  output_path = output->path;
  parts.clear();
  // Numbered as the render numbers its files, from the output path with a
  // ".part" suffix, so that no part can land on the output itself.
  std::string part_path = output_path + ".part";
  int number = 0, number_start = 0, digits = 0;
  Render::get_starting_number(part_path.c_str(), number, number_start, digits,
                              3);
  char path[RENDER_PATH_SIZE];
  for (int i = 0; i < count; i++) {
    Render::create_filename(path, part_path.c_str(), number + i, digits,
                            number_start);
    parts.push_back(path);
  }
  return count > 0 ? 0 : 1;
}

int PackagingEngineOGG::create_packages_single_farm(EDL *edl,
                                                    Preferences *preferences,
                                                    Asset *default_asset,
                                                    double total_start,
                                                    double total_end) {
  // The base class lays out the packages first; their paths are then replaced by the part names,
  // one for one.
  int result = PackagingEngineDefault::create_packages_single_farm(
      edl, preferences, default_asset, total_start, total_end);
  if (result) return result;
  // The parts are written beside the output, which only the join makes.
  result = create_packages(default_asset, (int)total_packages);
  for (int64_t i = 0; i < total_packages && !result; i++)
    snprintf(packages[i]->path, sizeof(packages[i]->path), "%s",
             parts[i].c_str());
  return result;
}

void PackagingEngineOGG::get_package_paths(std::vector<std::string> &paths) {
  paths.insert(paths.end(), parts.begin(), parts.end());
}

void PackagingEngineOGG::get_package_paths(ArrayList<char *> *path_list) {
  // The strings come from strdup, so they must be released with free.
  for (auto &part : parts) path_list->append(strdup(part.c_str()));
  path_list->array_delete = 2;
}

namespace {

// One stream of the joined file: what its packets need to be renumbered.
struct JoinStream {
  bool theora = false;
  bool vorbis = false;
  int out_serial = 0;
  bool out_ready = false;
  // Initialised only when out_ready becomes true; until then it must be neither written to nor
  // cleared.
  ogg_stream_state out;
  // Per part.
  th_info ti;
  th_comment tc;
  th_setup_info *setup = nullptr;
  vorbis_info vi;
  vorbis_comment vc;
  int headers = 0;
  // Positions carried across parts.
  int64_t frames_before = 0;
  int64_t frame = 0;
  // A frame number in the joined file, not in the part, so it is not reset between parts.
  int64_t last_key = 0;
  int64_t samples_before = 0;
  int64_t samples = 0;
  int64_t last_granule = 0;
  // Block size of the previous audio packet in this part; 0 before the first one.
  int prev_block = 0;
};

// Returns nonzero if the header or the body could not be written whole.
int write_page(FILE *out, ogg_page *page) {
  return fwrite(page->header, 1, page->header_len, out) !=
             (size_t)page->header_len ||
         fwrite(page->body, 1, page->body_len, out) != (size_t)page->body_len;
}

// Copies the packets of one part into the joined streams.
int join_part(const std::string &path, bool first, bool last,
              JoinStream streams[2], FILE *out) {
  FILE *in = fopen(path.c_str(), "rb");
  if (!in) return 1;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  struct Source {
    int serial;
    int kind;  // 0 theora, 1 vorbis
    ogg_stream_state state;
  };
  std::vector<Source> sources;
  for (int k = 0; k < 2; k++) {
    JoinStream &s = streams[k];
    // The decoder state is made anew for each part, because every part brings its own headers. The
    // totals of earlier parts and the output stream are left alone.
    th_info_init(&s.ti);
    th_comment_init(&s.tc);
    s.setup = nullptr;
    vorbis_info_init(&s.vi);
    vorbis_comment_init(&s.vc);
    s.headers = 0;
    s.frame = 0;
    s.samples = 0;
    s.prev_block = 0;
  }
  int result = 0;
  ogg_page og;
  ogg_packet op;
  while (!result) {
    int got_page = ogg_sync_pageout(&sync, &og);
    // No whole page is buffered: read more and try again. The end of the file is the normal way
    // out of the loop.
    if (got_page == 0) {
      char *data = ogg_sync_buffer(&sync, 65536);
      size_t got = fread(data, 1, 65536, in);
      if (!got) break;
      ogg_sync_wrote(&sync, (long)got);
      continue;
    }
    // Bytes were skipped to find the next page; the following call goes on from there.
    if (got_page < 0) continue;
    int serial = ogg_page_serialno(&og);
    Source *source = nullptr;
    for (auto &candidate : sources)
      if (candidate.serial == serial) source = &candidate;
    if (!source) {
      // A stream can be recognised only by its first page, so pages of a stream whose start was
      // not seen are dropped.
      if (!ogg_page_bos(&og)) continue;
      Source added;
      added.serial = serial;
      ogg_stream_init(&added.state, serial);
      ogg_stream_pagein(&added.state, &og);
      // Stays -1 for any other codec, whose pages are taken in but never copied.
      added.kind = -1;
      // Peeking leaves the packet in the stream, so the loop below still gets it as the first
      // header.
      if (ogg_stream_packetpeek(&added.state, &op) == 1) {
        if (op.bytes >= 7 && !memcmp(op.packet, "\x80theora", 7))
          added.kind = 0;
        if (op.bytes >= 7 && !memcmp(op.packet, "\x01vorbis", 7))
          added.kind = 1;
      }
      sources.push_back(added);
      // Points into the vector, which may move when it grows; that is why the stream is looked up
      // again for each page.
      source = &sources.back();
    } else {
      ogg_stream_pagein(&source->state, &og);
    }
    if (source->kind < 0) continue;
    JoinStream &s = streams[source->kind];
    while (!result && ogg_stream_packetout(&source->state, &op) == 1) {
      if (s.headers < 3) {
        // Each part has the headers; the joined file keeps the first's.
        int header = source->kind == 0
                         ? th_decode_headerin(&s.ti, &s.tc, &s.setup, &op)
                         : vorbis_synthesis_headerin(&s.vi, &s.vc, &op);
        // Theora's decoder returns 0 at the first video packet, which here means that data came
        // before all three headers.
        if (header < 0 || (source->kind == 0 && header == 0)) {
          result = 1;
          break;
        }
        s.headers++;
        // Headers of later parts are decoded but not copied: the keyframe shift and the block
        // sizes used below come from them.
        if (!first) continue;
        if (!s.out_ready) {
          s.out_serial = serial;
          ogg_stream_init(&s.out, serial);
          s.out_ready = true;
          s.theora = source->kind == 0;
          s.vorbis = source->kind == 1;
        }
        ogg_stream_packetin(&s.out, &op);
        // The first page of each stream stands alone; the other headers
        // end their pages before any data.
        while (ogg_stream_flush(&s.out, &og) > 0)
          result |= write_page(out, &og);
        continue;
      }
      // The first part had no such stream, so there are no headers in the output for this data.
      if (!s.out_ready) {
        result = 1;
        break;
      }
      ogg_int64_t granule;
      if (source->kind == 0) {
        int64_t frame = s.frames_before + s.frame;
        // Inter frames keep counting from the last keyframe, so this must be set before the
        // position is built.
        if (th_packet_iskeyframe(&op) == 1) s.last_key = frame;
        int shift = s.ti.keyframe_granule_shift;
        // The upper bits hold the keyframe's number counted from 1, the lower ones the distance
        // from it. With a shift of 6, a keyframe at frame 30 gives 31 * 64 = 1984, and frame 35
        // gives 1984 + 5 = 1989.
        granule =
            ((ogg_int64_t)(s.last_key + 1) << shift) | (frame - s.last_key);
        s.frame++;
      } else {
        int block = (int)vorbis_packet_blocksize(&s.vi, &op);
        if (block < 0) block = 0;
        // A Vorbis packet completes a quarter of the sum of its own block and the one before: 2048
        // then 256 gives 576 samples. The first packet of a part completes none.
        if (s.prev_block) s.samples += (s.prev_block + block) / 4;
        s.prev_block = block;
        // Page ends carry the part's exact position (the last one trims).
        granule = op.granulepos >= 0 ? s.samples_before + op.granulepos
                                     : s.samples_before + s.samples;
        if (op.granulepos >= 0) s.last_granule = op.granulepos;
      }
      op.granulepos = granule;
      // The end mark may stay only in the last part; an earlier one would end the joined stream
      // too soon.
      if (!last) op.e_o_s = 0;
      op.b_o_s = 0;
      ogg_stream_packetin(&s.out, &op);
      // Writes just the pages that are full. What remains waits in the stream, so one page may
      // hold packets of two parts.
      while (ogg_stream_pageout(&s.out, &og) > 0)
        result |= write_page(out, &og);
    }
  }
  for (auto &source : sources) ogg_stream_clear(&source.state);
  ogg_sync_clear(&sync);
  fclose(in);
  for (int k = 0; k < 2; k++) {
    JoinStream &s = streams[k];
    // A part that began a stream's headers but did not finish them fails the join. One without
    // that stream at all is let through.
    if (s.out_ready && s.headers < 3 && s.headers > 0) result = 1;
    // The next part's positions start where this one ended. For audio that is the last position
    // stored in the part, not the running estimate, so a trimmed end stays trimmed.
    s.frames_before += s.frame;
    s.samples_before += s.last_granule;
    s.last_granule = 0;
    if (s.setup) th_setup_free(s.setup);
    s.setup = nullptr;
    th_comment_clear(&s.tc);
    th_info_clear(&s.ti);
    vorbis_comment_clear(&s.vc);
    vorbis_info_clear(&s.vi);
  }
  return result;
}

}  // namespace

int PackagingEngineOGG::packages_are_done() {
  if (parts.empty()) return 1;
  // Joined beside the output and renamed, so that a failure leaves no half
  // file under the output's name.
  std::string temp = output_path + ".joining";
  FILE *out = fopen(temp.c_str(), "wb");
  if (!out) return 1;
  JoinStream streams[2];
  int result = 0;
  for (size_t i = 0; i < parts.size() && !result; i++)
    result = join_part(parts[i], i == 0, i + 1 == parts.size(), streams, out);
  ogg_page og;
  for (auto &s : streams) {
    // Pushes out the last, partly filled page of each stream; without this the end of the file
    // would be lost.
    if (!s.out_ready) continue;
    while (ogg_stream_flush(&s.out, &og) > 0) result |= write_page(out, &og);
    ogg_stream_clear(&s.out);
  }
  if (fclose(out)) result = 1;
  // Both names are in the same folder, so the rename replaces an existing output in one step.
  if (!result && rename(temp.c_str(), output_path.c_str())) result = 1;
  // On failure the temporary file goes but the parts stay, so the rendered work is not lost.
  if (result) {
    unlink(temp.c_str());
    fprintf(
        stderr,
        "PackagingEngineOGG::packages_are_done: cannot join the parts of %s\n",
        output_path.c_str());
    return 1;
  }
  for (auto &part : parts) unlink(part.c_str());
  return 0;
}
