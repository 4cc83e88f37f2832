#include "editor/formats/filelist.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/file.h"
#include "editor/formats/fileexr.h"
#include "editor/formats/fileimages.h"
#include "editor/model/asset.h"
#include "editor/render/render.h"

static const ImageCodec codecs[] = {
    {FILE_PNG, FILE_PNG_LIST, ".png", "PNGLIST", FilePNG::read, FilePNG::write,
     FilePNG::write_model},
    {FILE_JPEG, FILE_JPEG_LIST, ".jpg", "JPEGLIST", FileJPEG::read,
     FileJPEG::write, FileJPEG::write_model},
    {FILE_TIFF, FILE_TIFF_LIST, ".tif", "TIFFLIST", FileTIFF::read,
     FileTIFF::write, FileTIFF::write_model},
    {FILE_TGA, FILE_TGA_LIST, ".tga", "TGALIST", FileTGA::read, FileTGA::write,
     FileTGA::write_model},
    {FILE_EXR, FILE_EXR_LIST, ".exr", "EXRLIST", FileEXR::read, FileEXR::write,
     FileEXR::write_model},
};

// The most frames a list file may name.
static const size_t LIST_MAX_FRAMES = 10000000;

const ImageCodec *FileList::codec_of(int format) {
  for (const auto &codec : codecs)
    if (codec.still_format == format || codec.list_format == format)
      return &codec;
  return nullptr;
}

int FileList::get_best_colormodel(Asset *asset, int driver) {
  const ImageCodec *codec = codec_of(asset->format);
  return codec ? codec->write_model(asset) : GX_RGB888;
}

int FileList::check_sig(const char *path, const unsigned char *head,
                        size_t size) {
  for (const auto &codec : codecs) {
    size_t len = strlen(codec.list_header);
    if (size > len && !memcmp(head, codec.list_header, len) &&
        (head[len] == '\n' || head[len] == '\r'))
      return codec.list_format;
  }
  if (size >= 8 && !memcmp(head, "\x89PNG\r\n\x1a\n", 8)) return FILE_PNG;
  if (size >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff)
    return FILE_JPEG;
  if (size >= 4 && (!memcmp(head, "II*\0", 4) || !memcmp(head, "MM\0*", 4)))
    return FILE_TIFF;
  if (size >= 4 && !memcmp(head, "\x76\x2f\x31\x01", 4)) return FILE_EXR;
  // TGA has no signature: the name and a plausible header.
  const char *dot = strrchr(path, '.');
  if (dot && !strcasecmp(dot, ".tga") && size >= 18) {
    int type = head[2];
    if (type == 2 || type == 3 || type == 10 || type == 11) return FILE_TGA;
  }
  return 0;
}

FileList::FileList(Asset *asset, File *file) : FileBase(asset, file) {
  codec = codec_of(asset->format);
  is_list = false;
  numbered = false;
  native_model = GX_RGB888;
  temp_frame = nullptr;
  written = 0;
  number_start = 0;
  number_digits = FRAME_DIGITS;
  first_number = 0;
}

FileList::~FileList() { close_file(); }

int FileList::is_numbered(Asset *asset) {
  const ImageCodec *codec = codec_of(asset->format);
  return codec && asset->format == codec->list_format && !asset->use_header;
}

int FileList::open_frame(const std::string &path, int write) {
  int flags = write ? O_WRONLY | O_CREAT : O_RDONLY;
  int fd =
      open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    // A missing frame to read is no news; anything else is told.
    if (write || errno != ENOENT)
      fprintf(stderr, "FileList: cannot open %s: %s\n", path.c_str(),
              errno == ELOOP ? "it is a symbolic link" : strerror(errno));
    return -1;
  }
  struct stat st;
  const char *refused = nullptr;
  if (fstat(fd, &st))
    refused = "cannot be examined";
  else if (!S_ISREG(st.st_mode))
    refused = "is not a regular file";
  else if (st.st_uid != geteuid())
    refused = "belongs to another user";
  if (refused) {
    fprintf(stderr, "FileList: %s %s; it is not used\n", path.c_str(), refused);
    close(fd);
    return -1;
  }
  if (write && ftruncate(fd, 0)) {
    fprintf(stderr, "FileList: cannot write %s: %s\n", path.c_str(),
            strerror(errno));
    close(fd);
    return -1;
  }
  if (!write) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The name through which a codec opens the very file FD is open on.
static std::string descriptor_path(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

int FileList::read_list(const char *path) {
  FILE *in = fopen(path, "r");
  if (!in) return 1;
  std::string directory = path;
  size_t slash = directory.rfind('/');
  directory = slash == std::string::npos ? "" : directory.substr(0, slash + 1);
  char line[4096];
  int field = 0;
  double rate = 0;
  int w = 0, h = 0;
  bool header_seen = false;
  while (fgets(line, sizeof(line), in)) {
    line[strcspn(line, "\r\n")] = 0;
    if (!header_seen) {
      header_seen = true;
      continue;
    }
    if (!line[0] || line[0] == '#') continue;
    if (field == 0) {
      rate = atof(line);
    } else if (field == 1) {
      w = atoi(line);
    } else if (field == 2) {
      h = atoi(line);
    } else {
      if (paths.size() >= LIST_MAX_FRAMES) break;
      paths.push_back(line[0] == '/' ? std::string(line) : directory + line);
    }
    field++;
  }
  fclose(in);
  if (paths.empty() || rate <= 0 || w <= 0 || h <= 0 || w > IMAGE_MAX_SIDE ||
      h > IMAGE_MAX_SIDE)
    return 1;
  asset->frame_rate = rate;
  asset->width = w;
  asset->height = h;
  return 0;
}

int FileList::write_list() {
  FILE *out = fopen(asset->path, "w");
  if (!out) return 1;
  fprintf(
      out,
      "%s\n# Frame rate, width, height, then one frame a line.\n%f\n%d\n%d\n",
      codec->list_header, asset->frame_rate, asset->width, asset->height);
  for (const auto &path : paths) fprintf(out, "%s\n", path.c_str());
  return fclose(out) != 0;
}

std::string FileList::frame_path(int64_t number) {
  char path[RENDER_PATH_SIZE];
  if (!is_list) {
    Render::create_filename(path, asset->path, (int)number, number_digits,
                            number_start);
    return path;
  }
  // Beside the list file, named after it with the number and the image
  // extension.
  std::string base = asset->path;
  size_t slash = base.rfind('/');
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    base = base.substr(0, dot);
  std::string pattern =
      base + std::string(FRAME_DIGITS, '0') + codec->extension;
  Render::create_filename(path, pattern.c_str(), (int)number, FRAME_DIGITS,
                          (int)base.size());
  return path;
}

VFrame *FileList::read_image(const std::string &path) {
  // A list may name anything: only regular files are opened as pictures.
  if (!File::is_regular(path.c_str())) {
    fprintf(stderr, "FileList::read_image: %s is not a regular file\n",
            path.c_str());
    return nullptr;
  }
  return codec->read(path.c_str());
}

int FileList::open_file(int rd, int wr) {
  if (!codec) return 1;
  if (wr) {
    // A sequence gets a list file only with the header switched on.
    is_list = asset->format == codec->list_format && asset->use_header;
    if (is_list) {
      first_number = 0;
    } else {
      Render::get_starting_number(asset->path, first_number, number_start,
                                  number_digits, FRAME_DIGITS);
    }
    asset->video_data = 1;
    asset->audio_data = 0;
    asset->layers = 1;
    asset->video_length = 0;
    return 0;
  }

  is_list = asset->format == codec->list_format;
  if (is_numbered(asset)) {
    // Frames may come and go: each is looked for when it is read. The
    // asset gives the size; frames of another size are fitted to it.
    numbered = true;
    is_list = false;
    Render::get_starting_number(asset->path, first_number, number_start,
                                number_digits, FRAME_DIGITS);
    native_model = codec->write_model(asset);
    asset->video_data = 1;
    asset->audio_data = 0;
    asset->layers = 1;
    asset->video_length = 0x7fffffff;
    return 0;
  }
  if (is_list) {
    if (read_list(asset->path)) return 1;
  } else {
    paths.push_back(asset->path);
  }
  // The first frame gives the size of a still and the model of them all.
  VFrame *first = read_image(paths[0]);
  if (!first) return 1;
  native_model = first->get_color_model();
  if (!is_list) {
    asset->width = first->get_w();
    asset->height = first->get_h();
    if (asset->frame_rate <= 0) asset->frame_rate = 1;
  }
  delete first;
  asset->video_data = 1;
  asset->audio_data = 0;
  asset->layers = 1;
  // A still image has no length of its own: a negative one tells the
  // project to give it the still-image duration of the session.
  asset->video_length = is_list ? (int64_t)paths.size() : -1;
  return 0;
}

int FileList::close_file() {
  int result = 0;
  if (codec && is_list && !paths.empty() && written > 0) result = write_list();
  written = 0;
  paths.clear();
  delete temp_frame;
  temp_frame = nullptr;
  return result;
}

int FileList::colormodel_supported(int color_model) { return native_model; }

int FileList::read_frame(VFrame *frame, int64_t position, int layer) {
  VFrame *image = nullptr;
  if (numbered) {
    if (layer != 0 || position < 0 || position > 0x7fffffff) return 1;
    int fd = open_frame(frame_path(position), 0);
    if (fd < 0) return 1;
    image = codec->read(descriptor_path(fd).c_str());
    close(fd);
  } else {
    if (layer != 0 || position < 0 || position >= (int64_t)paths.size())
      return 1;
    image = read_image(paths[position]);
  }
  if (!image) return 1;
  if (numbered && (frame->get_w() <= 0 || frame->get_h() <= 0)) {
    delete image;
    return 1;
  }
  // Frames of other sizes or models in one sequence are fitted to the first.
  if (image->params_match(frame->get_w(), frame->get_h(),
                          frame->get_color_model()))
    frame->copy_from(image);
  else
    transfer_frame(frame, image);
  delete image;
  return 0;
}

int FileList::write_frames(VFrame ***frames, int len) {
  int model = codec->write_model(asset);
  for (int i = 0; i < len; i++) {
    VFrame *frame = frames[0][i];
    // Frames without a number count on from the number the path gives.
    int64_t number =
        frame->get_number() >= 0 ? frame->get_number() : first_number + written;
    std::string path;
    if (asset->format == codec->still_format)
      path = asset->path;
    else
      path = frame_path(number);
    VFrame *output = convert_for_write(frame, model, temp_frame);
    // The file is opened here, never through a link someone put at its
    // name, and the codec writes into that very file.
    int fd = open_frame(path, 1);
    int failed =
        fd < 0 || codec->write(descriptor_path(fd).c_str(), output, asset);
    if (fd >= 0) close(fd);
    if (failed) {
      fprintf(stderr, "FileList::write_frames: cannot write %s\n",
              path.c_str());
      return 1;
    }
    if (is_list) paths.push_back(path);
    written++;
  }
  return 0;
}

int64_t FileList::get_memory_usage() {
  return temp_frame ? temp_frame->get_data_size() : 0;
}
