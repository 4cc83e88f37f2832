// Thumbnails of the asset window, made on a thread of their own so that
// decoding a large first frame never stalls the window. The window queues
// a request per new video asset and picks the finished pictures up on its
// own thread when the thumbnailer wakes it.
#ifndef EDITOR_WINDOWS_ASSETTHUMBNAILER_H
#define EDITOR_WINDOWS_ASSETTHUMBNAILER_H

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Asset;
class Preferences;
class VFrame;

// The height of every thumbnail in pixels.
#define THUMBNAIL_H 50

// A finished thumbnail: RGB bytes of W x H, or FAILED when the file could
// not be opened or its first frame not read.
struct AssetThumbnail {
  int item_id = 0;
  int w = 0, h = 0;
  bool failed = false;
  std::vector<uint8_t> rgb;
};

class AssetThumbnailer {
 public:
  // WAKE is called on the thumbnailer's thread after each finished
  // thumbnail; it must only post a message to the window.
  AssetThumbnailer(Preferences *preferences, std::function<void()> wake);
  ~AssetThumbnailer();

  // The thumbnail width for a picture of W x H: W * 50 / H, product first.
  // 0 when either side is not positive: such an asset gets no thumbnail.
  static int thumbnail_w(int w, int h);
  // Box-averages the RGB-8 Bit SRC into the RGB-8 Bit DST of another size:
  // each output pixel is the area-weighted mean of the source pixels under
  // it. Both must be RGB-8 Bit with positive sizes.
  static void scale_area(VFrame *src, VFrame *dst);
  // Decodes the first frame of the asset copy ASSET at FRAME_RATE and
  // scales it to the thumbnail size. False, RESULT marked failed, when the
  // file cannot be opened or the read fails.
  static bool make(Preferences *preferences, Asset *asset, double frame_rate,
                   AssetThumbnail &result);

  // Queues the asset: a copy is taken, so the asset may go away meanwhile.
  void request(int item_id, Asset *asset, double frame_rate);
  // Takes every finished thumbnail.
  std::vector<AssetThumbnail> take_done();
  // Requests not finished yet (for tests and the window's status).
  int pending();

 private:
  void run();
  struct Request {
    int item_id;
    Asset *asset;
    double frame_rate;
  };
  Preferences *preferences;
  std::function<void()> wake;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Request> queue;
  std::vector<AssetThumbnail> done;
  int busy = 0;
  bool quit = false;
  std::thread thread;
};

#endif
