// Removing assets from the disk: the question "Permanently remove from
// disk?" names every file that will go, and exactly those files are
// deleted when the user confirms, however the picked lists change while
// the question is open. Then the assets and clips leave the project, with
// the undo step "remove assets"; files that could not be deleted are
// reported. The question runs on a thread of its own.
#ifndef EDITOR_WINDOWS_ASSETREMOVE_H
#define EDITOR_WINDOWS_ASSETREMOVE_H

#include <atomic>
#include <string>
#include <vector>

#include "base/arraylist.h"
#include "base/thread.h"
#include "toolkit/gxwindow.h"

class Asset;
class AssetRemoveWindow;
class EDL;
class MWindow;

class AssetRemoveThread : public Thread {
 public:
  explicit AssetRemoveThread(MWindow *mwindow);
  // Closes an open question as cancelled and waits for it.
  ~AssetRemoveThread() override;

  // Takes a snapshot of ASSETS (their paths, each asset held with a
  // reference of this thread's own) and of CLIPS (by id), then asks. While
  // a question is open the request is refused and 0 returned.
  int start_removal(ArrayList<Asset *> *assets, ArrayList<EDL *> *clips);
  void run() override;

  // The snapshot taken by start_removal; the files named are what the
  // question shows and what OK deletes.
  void snapshot(ArrayList<Asset *> *assets, ArrayList<EDL *> *clips);
  void release();
  // Deletes exactly PATHS; the result names each that could not be
  // deleted, with the system's reason.
  static std::vector<std::string> delete_files(const std::vector<std::string> &paths);
  // After OK: the snapshot's assets still in the project and its clips
  // leave the project, the viewer first when it shows one of them.
  void remove_from_project();

  MWindow *mwindow;
  std::vector<std::string> paths;
  std::vector<Asset *> assets;
  std::vector<int> clip_ids;
  std::atomic<AssetRemoveWindow *> window{nullptr};
  // Set from a request until its run is over, the window or not.
  std::atomic<int> busy{0};
};

class AssetRemoveWindow : public GX_Window {
 public:
  AssetRemoveWindow(MWindow *mwindow, const std::vector<std::string> &paths, int x, int y);
  void create_objects();
  // The window's height for COUNT files listed.
  static int height_for(int count);
  MWindow *mwindow;
  const std::vector<std::string> &paths;
};

#endif
