// Ogg files with a Theora video stream and/or a Vorbis audio stream.
// Written here with libtheora and libvorbis; read with libvorbisfile for
// the audio and libtheora for the video, which is decoded forward from the
// start of the stream when a read goes back.
#ifndef EDITOR_FORMATS_FILEOGG_H
#define EDITOR_FORMATS_FILEOGG_H

#include <ogg/ogg.h>
#include <stdio.h>
#include <theora/theoradec.h>
#include <theora/theoraenc.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <deque>
#include <string>
#include <vector>

#include "editor/fileio/filebase.h"
#include "editor/render/packagingengine.h"

class FileOGG : public FileBase {
 public:
  FileOGG(Asset *asset, File *file);
  ~FileOGG() override;

  static int check_sig(const unsigned char *head, size_t size);

  int open_file(int rd, int wr) override;
  int close_file() override;
  int colormodel_supported(int color_model) override;
  int read_frame(VFrame *frame, int64_t position, int layer) override;
  int read_samples(double *buffer, int64_t len, int64_t position,
                   int channel) override;
  int write_samples(double **buffer, int64_t len) override;
  int write_frames(VFrame ***frames, int len) override;

 private:
  // Writing.
  int open_write();
  int write_page(ogg_page *page);
  // Moves finished pages of both streams to the file in time order; with
  // FLUSH everything goes.
  int write_pages(int flush);
  int flush_theora(int last);
  int flush_vorbis();
  double page_time(int video, ogg_int64_t granule);

  // Reading.
  int open_read();
  int restart_video();
  // Decodes the next video frame into the decoder's picture; 0 on success.
  int decode_next_frame();

  FILE *out;
  bool have_theora, have_vorbis;
  th_info ti;
  th_comment tc;
  th_enc_ctx *encoder;
  ogg_stream_state theora_out, vorbis_out;
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_dsp_state vd;
  vorbis_block vb;
  struct Page {
    std::vector<unsigned char> data;
    double time;
  };
  std::deque<Page> video_pages, audio_pages;
  VFrame *yuv_frame;
  int64_t frames_written;
  bool theora_done, vorbis_done;
  int write_result;

  // Reading state.
  FILE *in;
  OggVorbis_File vf;
  bool have_vf;
  ogg_sync_state sync;
  ogg_stream_state theora_in;
  bool theora_in_ready;
  int theora_serial;
  th_info ti_in;
  th_comment tc_in;
  th_setup_info *setup;
  th_dec_ctx *decoder;
  int64_t next_frame;
  // The last video position on the pages restart_video read.
  int64_t header_granule;
  th_ycbcr_buffer picture;
  bool have_picture;
  std::vector<float *> audio_channels;
};

// Joins Ogg parts rendered one after the other, each with identical
// stream headers, into one file: the headers of the first part, then the
// data packets of every part with their positions continued. Planned and
// handed out like the default farm packages, each part named from the
// output's path with ".part" and its number.
class PackagingEngineOGG : public PackagingEngineDefault {
 public:
  PackagingEngineOGG();
  ~PackagingEngineOGG() override;

  int create_packages_single_farm(EDL *edl, Preferences *preferences,
                                  Asset *default_asset, double total_start,
                                  double total_end) override;
  void get_package_paths(ArrayList<char *> *path_list) override;
  // Joins the parts into the output's path and removes them; nonzero on
  // failure, which leaves the parts where they are.
  int packages_are_done() override;

  // COUNT parts of OUTPUT, without planning their ranges.
  int create_packages(Asset *output, int count);
  void get_package_paths(std::vector<std::string> &paths);

 private:
  std::string output_path;
  std::vector<std::string> parts;
};

#endif
