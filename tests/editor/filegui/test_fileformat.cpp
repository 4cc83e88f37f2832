// The raw-audio dialog under a private X server: values typed and clicked
// into it describe a headered big-endian raw file well enough that File
// reads the same samples ffmpeg decodes from it; Cancel reports itself and
// values out of range are not taken.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <thread>
#include <vector>

#include "editor/filegui/bitspopup.h"
#include "editor/fileio/file.h"
#include "editor/filegui/fileformat.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/fileio/xdriver.h"
#include "tests/support/testsupport.h"

namespace {

const char kTitle[] = "Vizavuv: File Format";

class RawDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    mediatest::init_globals();
    if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    if (!server.start(1024, 768)) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", server.display().c_str(), 1);
  }

  // Opens the dialog on ASSET on a thread of its own, as the loader does.
  void open(Asset *asset) {
    dialog = new FileFormat(nullptr);
    dialog->create_objects(asset, "raw.pcm's format couldn't be determined.");
    loop = std::thread([this] { result = dialog->run_window(); });
    id = xdriver::find_window(kTitle);
  }
  int close() {
    loop.join();
    delete dialog;
    return result;
  }
  // Replaces the text of BOX by typing TEXT into it.
  void retype(GX_TextBox *box, const std::string &text) {
    dialog->lock_window("test");
    int x = box->get_x() + 20, y = box->get_y() + 10;
    box->update("");
    dialog->unlock_window();
    xdriver::click(id, x, y);
    xdriver::type(text);
  }
  void click(GX_SubWindow *widget, int dx = -1) {
    dialog->lock_window("test");
    int x = widget->get_x() + (dx < 0 ? widget->get_w() / 2 : dx);
    int y = widget->get_y() + widget->get_h() / 2;
    dialog->unlock_window();
    xdriver::click(id, x, y);
  }

  vztest::XvfbServer server;
  FileFormat *dialog = nullptr;
  std::thread loop;
  int result = -1;
  std::string id;
};

TEST_F(RawDialog, TypedParametersReadTheRawFileAsFfmpegDoes) {
  vztest::TempDir dir;
  std::string pcm = dir.file("body.pcm"), raw = dir.file("raw.pcm");
  ASSERT_TRUE(
      mediatest::ffmpeg("-f lavfi -i sine=f=500:r=22050:d=0.3 -ac 2 -f s16be -c:a pcm_s16be", pcm));
  // A 100-byte header the reader has to skip.
  std::string body, file(100, 'H');
  ASSERT_TRUE(vztest::read_file(pcm, body));
  file += body;
  ASSERT_TRUE(vztest::write_file(raw, file));

  Asset *asset = new Asset(raw.c_str());
  asset->format = FILE_PCM;
  asset->audio_data = 1;
  asset->channels = 1;
  asset->sample_rate = 48000;
  asset->bits = 8;
  asset->byte_order = 1;
  asset->is_signed = 0;
  asset->header = 0;
  open(asset);
  ASSERT_FALSE(id.empty());
  retype(dialog->channels, "2");
  retype(dialog->rate, "22050");
  retype(dialog->header, "100");
  retype(dialog->bits->menu->textbox, "16 Bit Linear");
  click(dialog->hilo, 8);
  click(dialog->is_signed, 8);
  // Out of range: not taken.
  retype(dialog->channels, "0");
  EXPECT_EQ(asset->channels, 2);
  retype(dialog->channels, "2");
  xdriver::key(id, "Return");
  ASSERT_EQ(close(), 0);
  EXPECT_EQ(asset->channels, 2);
  EXPECT_EQ(asset->sample_rate, 22050);
  EXPECT_EQ(asset->header, 100);
  EXPECT_EQ(asset->bits, 16);
  EXPECT_EQ(asset->byte_order, 0);
  EXPECT_EQ(asset->is_signed, 1);

  // Our reader on those values against ffmpeg's samples of the same tone,
  // which the 16-bit body holds to within one step.
  std::string ref_path = dir.file("ref.f64");
  ASSERT_TRUE(mediatest::ffmpeg(
      "-f lavfi -i sine=f=500:r=22050:d=0.3 -ac 2 -f f64le -c:a pcm_f64le", ref_path));
  std::vector<uint8_t> ref;
  ASSERT_TRUE(vztest::read_file(ref_path, ref));
  ASSERT_GT(ref.size(), 0u);
  const double *expect = (const double *)ref.data();
  int64_t frames = ref.size() / 16;
  File reader;
  ASSERT_EQ(reader.open_file(nullptr, asset, 1, 0), 0);
  EXPECT_EQ(asset->audio_length, frames);
  std::vector<double> got(frames);
  for (int channel = 0; channel < 2; channel++) {
    reader.set_channel(channel);
    reader.set_audio_position(0, 22050);
    ASSERT_EQ(reader.read_samples(got.data(), frames, 22050), 0);
    double worst = 0;
    for (int64_t i = 0; i < frames; i++)
      worst = std::max(worst, fabs(got[i] - expect[i * 2 + channel]));
    EXPECT_LT(worst, 1.0 / 32768 + 1e-9) << channel;
  }
  reader.close_file();
  Garbage::delete_object(asset);
}

TEST_F(RawDialog, CancelReportsItself) {
  Asset *asset = new Asset("/tmp/none.pcm");
  asset->channels = 2;
  open(asset);
  ASSERT_FALSE(id.empty());
  xdriver::key(id, "Escape");
  EXPECT_NE(close(), 0);
  Garbage::delete_object(asset);
}

}  // namespace
