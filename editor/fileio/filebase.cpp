/*
 * Supplies the fallback behaviour of a format handler, so a format overrides just what it
 * supports, and converts frames for writing. Unsupported reads and writes return 1, while closing
 * succeeds with 0.
 */
#include "editor/fileio/filebase.h"

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/model/asset.h"

FileBase::FileBase(Asset *asset, File *file) : asset(asset), file(file) {}

FileBase::~FileBase() {}

int FileBase::close_file() { return 0; }

// Accepts whatever model is asked for; a handler that decodes to fixed models has to override
// this.
int FileBase::colormodel_supported(int color_model) { return color_model; }

int FileBase::read_frame(VFrame *frame, int64_t position, int layer) {
  return 1;
}

int FileBase::read_samples(double *buffer, int64_t len, int64_t position,
                           int channel) {
  return 1;
}

int FileBase::write_samples(double **buffer, int64_t len) { return 1; }

int FileBase::write_frames(VFrame ***frames, int len) { return 1; }

int FileBase::can_copy_from(Asset *asset, int64_t position) { return 0; }
int FileBase::read_compressed_frame(VFrame *frame, int64_t position,
                                    int layer) {
  return 1;
}

int64_t FileBase::get_memory_usage() { return 0; }

const short *FileBase::samples_in_place(int64_t, int64_t, int, int &,
                                        double &) {
  // The stride and scale references stay unset, so callers must test for null first.
  return nullptr;
}

// The result is either the input frame itself or temp, so callers must not delete it separately.
// Temp must start null or valid; it is reused between calls, so the next conversion overwrites the
// earlier picture.
VFrame *FileBase::convert_for_write(VFrame *frame, int color_model,
                                    VFrame *&temp) {
  if (frame->get_color_model() == color_model &&
      frame->get_w() == asset->width && frame->get_h() == asset->height)
    return frame;
  if (temp && !temp->params_match(asset->width, asset->height, color_model)) {
    delete temp;
    temp = nullptr;
  }
  if (!temp)
    temp = new VFrame(nullptr, asset->width, asset->height, color_model, -1);
  transfer_frame(temp, frame);
  return temp;
}

// Scales the whole input picture to the whole output size, without keeping proportions.
void transfer_frame(VFrame *out, VFrame *in) {
  cmodel_transfer(out->get_rows(), in->get_rows(), out->get_y(), out->get_u(),
                  out->get_v(), in->get_y(), in->get_u(), in->get_v(), 0, 0,
                  in->get_w(), in->get_h(), 0, 0, out->get_w(), out->get_h(),
                  in->get_color_model(), out->get_color_model(), 0, in->get_w(),
                  out->get_w());
}
