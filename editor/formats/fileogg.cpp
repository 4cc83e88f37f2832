/*
 * Reads and writes Ogg files with one Theora video stream, one Vorbis audio stream, or both. When
 * writing, frames and samples go into the encoders, the resulting pages wait in one queue per
 * stream, and write_pages merges the queues into the file by time. When reading, the path is
 * opened twice: vorbisfile serves the samples through its own handle, while the video pages are
 * picked out here and decoded strictly forwards, so going back means restart_video. open_write
 * puts out all headers before any data, and the end of a written file reaches the disk only in
 * close_file, which drains the encoders and the queues.
 */
#include "editor/formats/fileogg.h"

#include <math.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/file.h"
#include "editor/formats/filelist.h"
#include "editor/model/asset.h"

// Serial numbers of the streams written; any two distinct numbers do.
static const int THEORA_SERIAL = 0x7468656f;
static const int VORBIS_SERIAL = 0x766f7262;

// This matches the capture pattern that starts every Ogg page, so it accepts Ogg files of any
// content. Whether there is a stream to use is found out in open_read.
int FileOGG::check_sig(const unsigned char *head, size_t size) {
  return size >= 4 && !memcmp(head, "OggS", 4);
}

FileOGG::FileOGG(Asset *asset, File *file) : FileBase(asset, file) {
  out = nullptr;
  in = nullptr;
  have_theora = have_vorbis = false;
  encoder = nullptr;
  yuv_frame = nullptr;
  frames_written = 0;
  theora_done = vorbis_done = false;
  write_result = 0;
  have_vf = false;
  theora_in_ready = false;
  theora_serial = 0;
  setup = nullptr;
  decoder = nullptr;
  next_frame = 0;
  header_granule = -1;
  have_picture = false;
  // The zeroed structures matter: restart_video clears ti_in, tc_in and sync before it sets them
  // up, also on its first call, and the clear functions must then find null pointers. A zeroed
  // ti_in also reads as 4:2:0 in colormodel_supported.
  memset(&ti, 0, sizeof(ti));
  memset(&ti_in, 0, sizeof(ti_in));
  memset(&tc_in, 0, sizeof(tc_in));
  memset(&sync, 0, sizeof(sync));
}

FileOGG::~FileOGG() { close_file(); }

int FileOGG::open_file(int rd, int wr) {
  return wr ? open_write() : open_read();
}

// Writing

int FileOGG::write_page(ogg_page *page) {
  // Goes straight to the file, past the queues. Only open_write uses it, for header pages, which
  // have no time to be sorted by.
  if (fwrite(page->header, 1, page->header_len, out) !=
          (size_t)page->header_len ||
      fwrite(page->body, 1, page->body_len, out) != (size_t)page->body_len)
    return 1;
  return 0;
}

// The time in seconds at which a page ends, or -1 for a granule position of -1, which Ogg gives to
// a page on which no packet ends. It needs the live encoder or vd, so pages get their time when
// they are queued, before close_file frees these.
double FileOGG::page_time(int video, ogg_int64_t granule) {
  if (granule < 0) return -1;
  return video ? th_granule_time(encoder, granule)
               : vorbis_granule_time(&vd, granule);
}

int FileOGG::write_pages(int flush) {
  // Pages leave in the order of their times so that a reader finds the two
  // streams side by side.
  while (!video_pages.empty() || !audio_pages.empty()) {
    // While a stream that is not done has an empty queue, its next page might be earlier than
    // anything the other one holds, so nothing is written. If one stream gets no data for long,
    // the pages of the other therefore pile up in memory. FLUSH, used at close, skips the wait.
    bool video_waiting = have_theora && video_pages.empty() && !theora_done;
    bool audio_waiting = have_vorbis && audio_pages.empty() && !vorbis_done;
    if (!flush && (video_waiting || audio_waiting)) break;
    std::deque<Page> *queue;
    if (video_pages.empty())
      queue = &audio_pages;
    else if (audio_pages.empty())
      queue = &video_pages;
    else
      queue = video_pages.front().time <= audio_pages.front().time
                  ? &video_pages
                  : &audio_pages;
    // With fronts at 0.5 s for video and 0.4 s for audio, the audio page goes first; at equal
    // times the video page does.
    Page &page = queue->front();
    if (fwrite(page.data.data(), 1, page.data.size(), out) != page.data.size())
      write_result = 1;
    // The page is dropped even if it could not be written. write_result stays 1 from then on, so
    // this call, every later one and close_file report the failure.
    queue->pop_front();
  }
  return write_result;
}

int FileOGG::open_write() {
  // From here on a failing return leaves out open; close_file releases it.
  out = fopen(asset->path, "wb");
  if (!out) return 1;
  have_theora = asset->video_data;
  have_vorbis = asset->audio_data;
  if (!have_theora && !have_vorbis) return 1;

  ogg_packet op;
  ogg_page og;
  if (have_theora) {
    if (asset->width <= 0 || asset->height <= 0 || asset->frame_rate <= 0)
      return 1;
    th_info_init(&ti);
    // Theora codes whole blocks of 16 by 16, so the coded frame is rounded up and the picture
    // region keeps the real size: a height of 1080 is coded as 1088, with pic_height still 1080.
    ti.frame_width = (asset->width + 15) & ~15;
    ti.frame_height = (asset->height + 15) & ~15;
    ti.pic_width = asset->width;
    ti.pic_height = asset->height;
    ti.pic_x = ti.pic_y = 0;
    // Rates like 29.97 are kept to a thousandth.
    ti.fps_denominator = 1000;
    // Rounded, not cut off, since a product like 29.97 * 1000 may fall just below 29970 in
    // floating point.
    ti.fps_numerator = (ogg_uint32_t)lround(asset->frame_rate * 1000);
    ti.aspect_numerator = ti.aspect_denominator = 1;
    ti.colorspace = TH_CS_UNSPECIFIED;
    ti.pixel_fmt = TH_PF_420;
    // A target bitrate of 0 puts the encoder into constant quality mode, where quality from 0 to
    // 63 counts.
    ti.target_bitrate = asset->theora_fix_bitrate ? asset->theora_bitrate : 0;
    ti.quality = asset->theora_fix_bitrate
                     ? 0
                     : std::clamp(asset->theora_quality, 0, 63);
    int frequency = std::max(asset->theora_keyframe_frequency, 1);
    // The granule position keeps the distance from the last keyframe in its low bits, and the
    // shift is the number of those bits. The loop finds the smallest one that covers the
    // frequency: 64 gives 6, and 100 gives 7, as 1 << 6 is still too small.
    ti.keyframe_granule_shift = 0;
    while ((1 << ti.keyframe_granule_shift) < frequency &&
           ti.keyframe_granule_shift < 31)
      ti.keyframe_granule_shift++;
    encoder = th_encode_alloc(&ti);
    if (!encoder) return 1;
    ogg_uint32_t force = std::max(asset->theora_force_keyframe_frequency, 1);
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &force,
                  sizeof(force));
    th_comment_init(&tc);
    ogg_stream_init(&theora_out, THEORA_SERIAL);
    // Each call yields one header packet. Only the first is taken here, because the identification
    // page of Vorbis has to come before the other Theora headers; the rest follow further down.
    if (th_encode_flushheader(encoder, &tc, &op) <= 0) return 1;
    ogg_stream_packetin(&theora_out, &op);
    // The first page of each stream stands alone, before any other.
    if (ogg_stream_pageout(&theora_out, &og) != 1 || write_page(&og)) return 1;
    yuv_frame =
        new VFrame(nullptr, ti.frame_width, ti.frame_height, GX_YUV420P, -1);
  }
  if (have_vorbis) {
    if (asset->channels <= 0 || asset->channels > 255 ||
        asset->sample_rate <= 0)
      return 1;
    vorbis_info_init(&vi);
    int result;
    // The limits go in the order maximum, nominal, minimum; -1 leaves a limit unset, so that only
    // the nominal rate steers the encoder.
    if (asset->vorbis_vbr)
      result = vorbis_encode_init(
          &vi, asset->channels, asset->sample_rate, asset->vorbis_max_bitrate,
          asset->vorbis_bitrate, asset->vorbis_min_bitrate);
    else
      result = vorbis_encode_init(&vi, asset->channels, asset->sample_rate, -1,
                                  asset->vorbis_bitrate, -1);
    if (result) {
      fprintf(stderr,
              "FileOGG::open_file: Vorbis cannot encode %d channels at %d Hz, "
              "%d bit/s\n",
              asset->channels, asset->sample_rate, asset->vorbis_bitrate);
      vorbis_info_clear(&vi);
      // Neither vd, vb nor the output stream is set up yet, so close_file must not flush or clear
      // them.
      have_vorbis = false;
      return 1;
    }
    vorbis_comment_init(&vc);
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_init(&vorbis_out, VORBIS_SERIAL);
    ogg_packet id, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &id, &comment, &code);
    ogg_stream_packetin(&vorbis_out, &id);
    if (ogg_stream_pageout(&vorbis_out, &og) != 1 || write_page(&og)) return 1;
    // These two packets only wait in the stream here. They are flushed below, after the first
    // pages of both streams are out.
    ogg_stream_packetin(&vorbis_out, &comment);
    ogg_stream_packetin(&vorbis_out, &code);
  }
  // The remaining headers, on pages of their own before any data.
  if (have_theora) {
    while (th_encode_flushheader(encoder, &tc, &op) > 0)
      ogg_stream_packetin(&theora_out, &op);
    while (ogg_stream_flush(&theora_out, &og) > 0)
      if (write_page(&og)) return 1;
  }
  if (have_vorbis) {
    // Flushing, rather than taking full pages only, ends the header page here, so that the first
    // audio data starts on a fresh page as Vorbis requires.
    while (ogg_stream_flush(&vorbis_out, &og) > 0)
      if (write_page(&og)) return 1;
  }
  asset->audio_length = 0;
  asset->video_length = 0;
  return 0;
}

// Moves finished packets from the encoder into pages and queues these; nothing reaches the file
// before write_pages. Normally only full pages are taken, and with LAST set the partly filled one
// is forced out too.
int FileOGG::flush_theora(int last) {
  ogg_packet op;
  ogg_page og;
  while (th_encode_packetout(encoder, last, &op) > 0)
    ogg_stream_packetin(&theora_out, &op);
  while (last ? ogg_stream_flush(&theora_out, &og) > 0
              : ogg_stream_pageout(&theora_out, &og) > 0) {
    Page page;
    page.data.assign(og.header, og.header + og.header_len);
    page.data.insert(page.data.end(), og.body, og.body + og.body_len);
    page.time = page_time(1, ogg_page_granulepos(&og));
    // A page on which no packet ends takes the time of the page queued before it, which keeps it
    // behind that page and the queue in order.
    if (page.time < 0)
      page.time = video_pages.empty() ? 0 : video_pages.back().time;
    video_pages.push_back(std::move(page));
  }
  return 0;
}

// The audio counterpart of flush_theora. It has no parameter for the end but looks at vorbis_done,
// which must therefore be set before the last call.
int FileOGG::flush_vorbis() {
  ogg_packet op;
  ogg_page og;
  // vd hands out a block once enough samples have come in. Each goes through analysis and then the
  // bitrate management, which may hold packets back, so one block need not give exactly one
  // packet.
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &op))
      ogg_stream_packetin(&vorbis_out, &op);
  }
  while (vorbis_done ? ogg_stream_flush(&vorbis_out, &og) > 0
                     : ogg_stream_pageout(&vorbis_out, &og) > 0) {
    Page page;
    page.data.assign(og.header, og.header + og.header_len);
    page.data.insert(page.data.end(), og.body, og.body + og.body_len);
    page.time = page_time(0, ogg_page_granulepos(&og));
    if (page.time < 0)
      page.time = audio_pages.empty() ? 0 : audio_pages.back().time;
    audio_pages.push_back(std::move(page));
  }
  return 0;
}

int FileOGG::write_frames(VFrame ***frames, int len) {
  if (!out || !have_theora) return 1;
  for (int i = 0; i < len; i++) {
    // Only the first layer is written; a file has a single video stream.
    VFrame *frame = frames[0][i];
    // The picture in the top left of the encoder's frame of whole blocks.
    cmodel_transfer(yuv_frame->get_rows(), frame->get_rows(),
                    yuv_frame->get_y(), yuv_frame->get_u(), yuv_frame->get_v(),
                    frame->get_y(), frame->get_u(), frame->get_v(), 0, 0,
                    frame->get_w(), frame->get_h(), 0, 0, asset->width,
                    asset->height, frame->get_color_model(), GX_YUV420P, 0,
                    frame->get_w(), ti.frame_width);
    // The encoder takes the planes at the coded size, not the picture size, with both chroma
    // planes halved in each direction for 4:2:0.
    th_ycbcr_buffer buffer;
    buffer[0].width = ti.frame_width;
    buffer[0].height = ti.frame_height;
    buffer[0].stride = ti.frame_width;
    buffer[0].data = yuv_frame->get_y();
    for (int p = 1; p < 3; p++) {
      buffer[p].width = ti.frame_width / 2;
      buffer[p].height = ti.frame_height / 2;
      buffer[p].stride = ti.frame_width / 2;
      buffer[p].data = p == 1 ? yuv_frame->get_u() : yuv_frame->get_v();
    }
    if (th_encode_ycbcr_in(encoder, buffer)) return 1;
    flush_theora(0);
    frames_written++;
  }
  return write_pages(0);
}

int FileOGG::write_samples(double **buffer, int64_t len) {
  if (!out || !have_vorbis) return 1;
  for (int64_t done = 0; done < len;) {
    // Long buffers are fed in pieces of at most 4096 samples, which bounds the encoder's buffer. A
    // piece is never empty, and must not be: vorbis_analysis_wrote takes a count of 0 as the end
    // of the stream.
    int64_t chunk = std::min<int64_t>(len - done, 4096);
    float **input = vorbis_analysis_buffer(&vd, (int)chunk);
    for (int c = 0; c < asset->channels; c++)
      for (int64_t i = 0; i < chunk; i++)
        input[c][i] = (float)buffer[c][done + i];
    vorbis_analysis_wrote(&vd, (int)chunk);
    flush_vorbis();
    done += chunk;
  }
  return write_pages(0);
}

// Reading

int FileOGG::open_read() {
  // On success vorbisfile owns the file it opened, so ov_clear closes it. Having its own handle
  // lets audio and video be read at unrelated positions.
  if (ov_fopen(asset->path, &vf) == 0) {
    have_vf = true;
    vorbis_info *info = ov_info(&vf, -1);
    if (info && info->channels > 0 && info->channels <= ASSET_MAX_CHANNELS &&
        info->rate > 0) {
      asset->audio_data = 1;
      asset->channels = info->channels;
      asset->sample_rate = (int)info->rate;
      asset->bits = BITSFLOAT;
      // ov_pcm_total returns a negative code when the length is unknown; that becomes a length of
      // 0.
      asset->audio_length = std::max<int64_t>(ov_pcm_total(&vf, -1), 0);
      strcpy(asset->acodec, "vorbis");
    }
  }
  in = fopen(asset->path, "rb");
  if (!in) return 1;
  asset->video_data = 0;
  if (!restart_video()) {
    // The length from the last page of the video stream; the pages the
    // headers were read from may have held all of it.
    ogg_int64_t last_granule = header_granule;
    ogg_page og;
    while (true) {
      // 0 asks for more data, a negative result means bytes were skipped to find the next page,
      // and a positive one is a whole page. Only pages are looked at here, nothing is decoded, but
      // the whole file is read once.
      int result = ogg_sync_pageout(&sync, &og);
      if (result == 0) {
        char *data = ogg_sync_buffer(&sync, 65536);
        size_t got = fread(data, 1, 65536, in);
        if (!got) break;
        ogg_sync_wrote(&sync, (long)got);
        continue;
      }
      if (result > 0 && ogg_page_serialno(&og) == theora_serial &&
          ogg_page_granulepos(&og) >= 0)
        last_granule = ogg_page_granulepos(&og);
    }
    asset->video_data = 1;
    asset->layers = 1;
    asset->width = ti_in.pic_width;
    asset->height = ti_in.pic_height;
    asset->frame_rate = ti_in.fps_denominator ? (double)ti_in.fps_numerator /
                                                    ti_in.fps_denominator
                                              : 0;
    // The granule gives the index of the last frame, counted from 0, hence the + 1: index 249
    // makes 250 frames. With no usable granule the length is 0, and read_frame then refuses every
    // position.
    asset->video_length =
        last_granule >= 0 ? th_granule_frame(decoder, last_granule) + 1 : 0;
    strcpy(asset->vcodec, "theora");
    if (asset->width <= 0 || asset->height <= 0 || asset->width > 16384 ||
        asset->height > 16384 || asset->frame_rate <= 0)
      asset->video_data = 0;
    // The scan has read the file to its end, so the decoder has to be set up again at frame 0.
    restart_video();
  }
  if (!asset->audio_data && !asset->video_data) return 1;
  // A file without usable video counts as a plain Vorbis file.
  asset->format = asset->video_data ? FILE_OGG : FILE_VORBIS;
  return 0;
}

// Back to the start of the video stream, with a fresh decoder that has
// read the stream headers. 1 when the file has no Theora stream.
int FileOGG::restart_video() {
  // Everything from an earlier pass is released first. On failure decoder stays null, which makes
  // read_frame return an error instead of using stale state.
  if (decoder) th_decode_free(decoder);
  decoder = nullptr;
  if (setup) th_setup_free(setup);
  setup = nullptr;
  th_info_clear(&ti_in);
  th_comment_clear(&tc_in);
  if (theora_in_ready) ogg_stream_clear(&theora_in);
  theora_in_ready = false;
  ogg_sync_clear(&sync);
  ogg_sync_init(&sync);
  fseeko(in, 0, SEEK_SET);
  th_info_init(&ti_in);
  th_comment_init(&tc_in);
  next_frame = 0;
  have_picture = false;
  header_granule = -1;

  ogg_page og;
  ogg_packet op;
  bool in_headers = true;
  while (in_headers) {
    int result = ogg_sync_pageout(&sync, &og);
    if (result == 0) {
      char *data = ogg_sync_buffer(&sync, 65536);
      size_t got = fread(data, 1, 65536, in);
      // The file ended before any data packet was seen, so a stream that has headers but no frames
      // counts as having no video.
      if (!got) return 1;
      ogg_sync_wrote(&sync, (long)got);
      continue;
    }
    if (result < 0) continue;
    if (!theora_in_ready) {
      // Only the first pages of the streams can start the Theora one.
      if (!ogg_page_bos(&og)) return 1;
      // Each first page is tried in a stream of its own, as the serial number alone does not tell
      // the codec. The packet is only peeked at, and is taken out once it proves to be a Theora
      // header.
      ogg_stream_state probe;
      ogg_stream_init(&probe, ogg_page_serialno(&og));
      ogg_stream_pagein(&probe, &og);
      if (ogg_stream_packetpeek(&probe, &op) == 1 &&
          th_decode_headerin(&ti_in, &tc_in, &setup, &op) > 0) {
        ogg_stream_packetout(&probe, &op);
        // The copy takes over the buffers of probe, so probe is cleared only in the other branch.
        theora_in = probe;
        theora_in_ready = true;
        theora_serial = ogg_page_serialno(&og);
      } else {
        ogg_stream_clear(&probe);
      }
      continue;
    }
    if (ogg_page_serialno(&og) != theora_serial) continue;
    header_granule =
        std::max<int64_t>(header_granule, ogg_page_granulepos(&og));
    ogg_stream_pagein(&theora_in, &og);
    while (ogg_stream_packetpeek(&theora_in, &op) == 1) {
      // Positive means a header was read, 0 that this is the first data packet, and negative that
      // the headers are broken.
      int header = th_decode_headerin(&ti_in, &tc_in, &setup, &op);
      if (header < 0) return 1;
      if (header == 0) {
        // The first data packet stays for the decoder.
        in_headers = false;
        break;
      }
      ogg_stream_packetout(&theora_in, &op);
    }
  }
  decoder = th_decode_alloc(&ti_in, setup);
  return decoder ? 0 : 1;
}

// Decodes exactly one packet, feeding in pages until one is complete; pages of other streams are
// dropped. Returns 1 at the end of the file or on a decoding error, and next_frame then stays as
// it was.
int FileOGG::decode_next_frame() {
  ogg_packet op;
  while (ogg_stream_packetout(&theora_in, &op) != 1) {
    ogg_page og;
    int result = ogg_sync_pageout(&sync, &og);
    if (result == 0) {
      char *data = ogg_sync_buffer(&sync, 65536);
      size_t got = fread(data, 1, 65536, in);
      if (!got) return 1;
      ogg_sync_wrote(&sync, (long)got);
      continue;
    }
    if (result > 0 && ogg_page_serialno(&og) == theora_serial)
      ogg_stream_pagein(&theora_in, &og);
  }
  int result = th_decode_packetin(decoder, &op, nullptr);
  // A duplicate frame is no error: the decoder shows the previous picture again, and it counts as
  // a frame of its own.
  if (result != 0 && result != TH_DUPFRAME) return 1;
  // picture points into buffers of the decoder, which hold only until the next packet is decoded
  // or the decoder is freed, so read_frame copies out of it.
  if (th_decode_ycbcr_out(decoder, picture)) return 1;
  have_picture = true;
  next_frame++;
  return 0;
}

int FileOGG::colormodel_supported(int color_model) {
  // Frames have no separate planes for 4:4:4: it is given packed.
  if (ti_in.pixel_fmt == TH_PF_422) return GX_YUV422P;
  // The argument plays no part: the answer depends on the stream alone, which is why read_frame
  // can pass 0 to learn the one model it accepts.
  if (ti_in.pixel_fmt == TH_PF_444) return GX_YUV888;
  return GX_YUV420P;
}

int FileOGG::read_frame(VFrame *frame, int64_t position, int layer) {
  if (!decoder || layer != 0 || position < 0 || position >= asset->video_length)
    return 1;
  if (frame->get_color_model() != colormodel_supported(0)) return 1;
  // next_frame - 1 is the picture at hand. With next_frame at 10, position 9 is served without
  // decoding, 12 decodes three more frames, and 4 starts over and decodes five. Reading backwards
  // thus costs a pass from the start for each frame.
  if (position < next_frame - 1 ||
      (position == next_frame - 1 && !have_picture))
    if (restart_video()) return 1;
  while (next_frame <= position)
    if (decode_next_frame()) return 1;
  // The picture region of the decoded frame, plane by plane.
  int x_shift = ti_in.pixel_fmt == TH_PF_444 ? 0 : 1;
  int y_shift = ti_in.pixel_fmt == TH_PF_420 ? 1 : 0;
  int w = asset->width, h = asset->height;
  // 4:4:4 goes out as packed Y, U, V triples, since the frame has no planes for it.
  if (ti_in.pixel_fmt == TH_PF_444) {
    for (int y = 0; y < h; y++) {
      unsigned char *out = frame->get_rows()[y];
      const unsigned char *planes[3];
      for (int p = 0; p < 3; p++)
        planes[p] = picture[p].data +
                    (int64_t)(ti_in.pic_y + y) * picture[p].stride +
                    ti_in.pic_x;
      for (int x = 0; x < w; x++)
        for (int p = 0; p < 3; p++) *out++ = planes[p][x];
    }
    return 0;
  }
  for (int p = 0; p < 3; p++) {
    // Luma is never shifted. Chroma is halved across for 4:2:0 and 4:2:2, but down only for 4:2:0:
    // 1920 by 1080 gives chroma planes of 960 by 540 and 960 by 1080. The picture offset is
    // shifted likewise.
    int xs = p ? x_shift : 0, ys = p ? y_shift : 0;
    unsigned char *plane = p == 0   ? frame->get_y()
                           : p == 1 ? frame->get_u()
                                    : frame->get_v();
    int plane_w = w >> xs, plane_h = h >> ys;
    for (int y = 0; y < plane_h; y++) {
      const unsigned char *row =
          picture[p].data +
          (int64_t)((ti_in.pic_y >> ys) + y) * picture[p].stride +
          (ti_in.pic_x >> xs);
      // Rows are copied one by one because the decoder's stride differs from the frame's, whose
      // rows follow each other without gaps.
      memcpy(plane + (int64_t)y * plane_w, row, plane_w);
    }
  }
  return 0;
}

int FileOGG::read_samples(double *buffer, int64_t len, int64_t position,
                          int channel) {
  if (!have_vf || channel < 0 || channel >= asset->channels || len < 0)
    return 1;
  // Cleared first, so that whatever is not filled below, past the end or after a short read, is
  // silence.
  memset(buffer, 0, sizeof(double) * (size_t)len);
  if (position < 0 || position >= asset->audio_length) return 0;
  // Decoding yields all channels at once and moves on, so reading a second channel at the same
  // position seeks back, while consecutive reads of one channel go on without a seek.
  if (ov_pcm_tell(&vf) != position && ov_pcm_seek(&vf, position)) return 1;
  int64_t done = 0;
  while (done < len) {
    float **pcm;
    int section;
    long got = ov_read_float(
        &vf, &pcm, (int)std::min<int64_t>(len - done, 4096), &section);
    // The end of the stream and a decoding error both stop here; the rest stays silent and the
    // call still succeeds.
    if (got <= 0) break;
    for (long i = 0; i < got; i++) buffer[done + i] = pcm[channel][i];
    done += got;
  }
  return 0;
}

// Finishes a written file or releases a read one. Handles and flags are reset on the way, so that
// the call from the destructor after an explicit close finds nothing left to do. The result is 1
// only when writing failed.
int FileOGG::close_file() {
  int result = 0;
  if (out) {
    if (have_theora && encoder) {
      theora_done = true;
      flush_theora(1);
    }
    if (have_vorbis) {
      // A count of 0 tells the encoder that the audio has ended, so that flush_vorbis gets the
      // last blocks, too.
      vorbis_analysis_wrote(&vd, 0);
      vorbis_done = true;
      flush_vorbis();
    }
    // Both encoders must be drained before this, as it empties the queues and sorts the last pages
    // of the two streams among each other.
    write_pages(1);
    result = write_result;
    // Buffered data may reach the disk only now, so a failing fclose counts as a failed write.
    if (fclose(out)) result = 1;
    out = nullptr;
    if (have_theora) {
      if (encoder) th_encode_free(encoder);
      encoder = nullptr;
      th_comment_clear(&tc);
      th_info_clear(&ti);
      ogg_stream_clear(&theora_out);
    }
    if (have_vorbis) {
      vorbis_block_clear(&vb);
      vorbis_dsp_clear(&vd);
      vorbis_comment_clear(&vc);
      vorbis_info_clear(&vi);
      ogg_stream_clear(&vorbis_out);
    }
    have_theora = have_vorbis = false;
  }
  if (have_vf) ov_clear(&vf);
  have_vf = false;
  if (in) {
    if (decoder) th_decode_free(decoder);
    decoder = nullptr;
    if (setup) th_setup_free(setup);
    setup = nullptr;
    th_info_clear(&ti_in);
    th_comment_clear(&tc_in);
    if (theora_in_ready) ogg_stream_clear(&theora_in);
    theora_in_ready = false;
    ogg_sync_clear(&sync);
    fclose(in);
    in = nullptr;
  }
  delete yuv_frame;
  yuv_frame = nullptr;
  return result;
}
