/*
 * Runs a whole render job: the settings dialog, the planning, the rendering here and on farm
 * nodes, and the loading of the results. start_interactive() starts the thread whose
 * run_interactive() shows the dialog and then calls render(). render() copies the project, has a
 * dispatcher cut it into packages and feeds these to a package renderer, while the nodes draw on
 * the same dispatcher. The nodes share result and total_rendered; counter_lock guards the count
 * and window_lock the pointer to the dialog. Without a main window, messages are printed instead
 * of shown.
 */
#include "editor/render/render.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/condition.h"
#include "base/filesystem.h"
#include "base/gxhash.h"
#include "base/mutex.h"
#include "base/timer.h"
#include "base/units.h"
#include "editor/engine/transportque.h"
#include "editor/fileio/file.h"
#include "editor/filegui/formatcheck.h"
#include "editor/filegui/formattools.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mainprogress.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/preferences.h"
#include "editor/model/tracks.h"
#include "editor/render/packagedispatcher.h"
#include "editor/render/renderfarmserver.h"
#include "editor/render/packagerenderer.h"
#include "editor/render/renderwindow.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxrecentlist.h"
#include "toolkit/gxtitle.h"

// Maps a strategy to its farm or local counterpart. One that already fits comes back unchanged, so
// applying it twice does no harm.
int Render::fix_strategy(int strategy, int use_renderfarm) {
  if (use_renderfarm) {
    if (strategy == STRATEGY_ONE_FILE) return STRATEGY_FARM_ONE_FILE;
    if (strategy == STRATEGY_LABEL_FILES) return STRATEGY_FARM_LABEL_FILES;
  } else {
    if (strategy == STRATEGY_FARM_ONE_FILE) return STRATEGY_ONE_FILE;
    if (strategy == STRATEGY_FARM_LABEL_FILES) return STRATEGY_LABEL_FILES;
  }
  return strategy;
}

// Looks for the first '0' after the last slash and takes the digits from there as the number.
// /tmp/shot007.mov gives the number 7, the start 9 and 3 digits. If the run is shorter than
// min_digits, numbering begins at 1 and is placed at the end of the path. With min_digits of 0 and
// no zero in the name, current_number is left as the caller had it.
void Render::get_starting_number(const char *path, int &current_number,
                                 int &number_start, int &total_digits,
                                 int min_digits) {
  total_digits = 0;
  number_start = 0;
  const char *slash = strrchr(path, '/');
  const char *zero = slash ? strchr(slash + 1, '0') : nullptr;
  if (zero) {
    const char *end = zero;
    while (isdigit((unsigned char)*end)) end++;
    // Wider runs than an int holds are numbered from their last digits'
    // width only; the value itself is capped so it cannot overflow.
    long long value = 0;
    // Digits are taken while the value is below 100000000, so it ends at 999999999 at most, which
    // a 32-bit int holds.
    for (const char *p = zero; p < end; p++)
      if (value < 100000000) value = value * 10 + (*p - '0');
    number_start = (int)(zero - path);
    current_number = (int)value;
    total_digits = (int)(end - zero);
  }
  if (total_digits < min_digits) {
    current_number = 1;
    number_start = (int)strlen(path);
    total_digits = min_digits;
  }
}

// Replaces total_digits characters at number_start by the padded number: /tmp/shot007.mov with 12,
// 3 digits and start 9 becomes /tmp/shot012.mov. A longer number is not cut: 1234 gives
// /tmp/shot1234.mov. A start at the path's end appends. output must have room for RENDER_PATH_SIZE
// bytes; a longer name is truncated.
void Render::create_filename(char *output, const char *path, int current_number,
                             int total_digits, int number_start) {
  size_t len = strlen(path);
  size_t start = number_start < 0 ? 0 : (size_t)number_start;
  if (start > len) start = len;
  size_t rest = start + (total_digits > 0 ? (size_t)total_digits : 0);
  if (rest > len) rest = len;
  std::string number = std::to_string(current_number);
  if (total_digits > 0 && (size_t)total_digits > number.size() &&
      total_digits < RENDER_PATH_SIZE)
    number.insert(0, (size_t)total_digits - number.size(), '0');
  std::string text = std::string(path, start) + number + (path + rest);
  snprintf(output, RENDER_PATH_SIZE, "%s", text.c_str());
}

// The package renderer of this machine: its hooks report into the
// controller.
class MainPackageRenderer : public PackageRenderer {
 public:
  explicit MainPackageRenderer(Render *render) : render(render) {}
  int get_master() override { return 1; }
  int get_result() override { return render->result; }
  // Zero is ignored, so a package that ends well cannot wipe out a failure reported from elsewhere
  // in the job.
  void set_result(int value) override {
    if (value) render->result = value;
  }
  void set_progress(int64_t samples) override { render->add_progress(samples); }
  int progress_cancelled() override { return render->is_cancelled(); }

  Render *render;
};

// Moves the progress bar once a second to what the renderers counted.
class RenderProgress : public Thread {
 public:
  RenderProgress(Render *render)
      : Thread(1, 0, 0),
        render(render),
        last_value(0),
        quit(false),
        wake(new Condition(0, "RenderProgress::wake")) {}
  // quit is set before the wake-up, so the thread sees it as soon as its wait ends and not a
  // second later. The condition is deleted only after join(), since run() waits on it.
  ~RenderProgress() override {
    quit = true;
    wake->unlock();
    join();
    delete wake;
  }
  void run() override {
    while (!quit) {
      // The lock covers just the reading of the count; updating the bar can take longer and must
      // not hold up the renderers that add to it.
      render->counter_lock->lock("RenderProgress::run");
      int64_t value = render->total_rendered;
      render->counter_lock->unlock();
      if (value != last_value && render->progress) {
        render->progress->update(value);
        last_value = value;
      }
      wake->timed_lock(1000000, "RenderProgress::run");
    }
  }

  Render *render;
  int64_t last_value;
  std::atomic<bool> quit;
  Condition *wake;
};

// Without a main window there is no plugin list and there are no preferences; set_environment()
// has to supply them before render().
Render::Render(MWindow *mwindow)
    : Thread(1, 0, 0),
      defaults(nullptr),
      mwindow(mwindow),
      mode(0),
      batch_cancelled(0),
      load_mode(LOADMODE_NEW_TRACKS),
      in_progress(0),
      finishing(0),
      strategy(STRATEGY_ONE_FILE),
      range_type(RANGE_SELECTED_OR_IN_OUT),
      total_start(0),
      total_end(0),
      result(0),
      asset(nullptr),
      command(nullptr),
      preferences(nullptr),
      own_preferences(nullptr),
      plugindb(mwindow ? mwindow->plugindb : nullptr),
      dispatcher(nullptr),
      total_rendered(0),
      local_rate(0),
      elapsed_time(0),
      progress_max(0),
      progress_timer(new Timer),
      last_eta(0),
      progress(nullptr),
      render_progress(nullptr),
      counter_lock(new Mutex("Render::counter_lock")),
      completion(new Condition(0, "Render::completion")),
      render_window(nullptr),
      window_lock(new Mutex("Render::window_lock")),
      frames_copied(0),
      frames_rendered(0),
      packages_rendered_again(0) {}

Render::~Render() {
  // An open dialog is cancelled and a running render stopped, so the
  // thread can end.
  window_lock->lock("Render::~Render");
  // The dialog's thread clears this pointer under window_lock before it deletes the window, so the
  // window cannot vanish while the lock is held here.
  if (render_window) {
    render_window->lock_window("Render::~Render");
    render_window->set_done(1);
    render_window->unlock_window();
  }
  window_lock->unlock();
  batch_cancelled = 1;
  join();
  delete own_preferences;
  delete progress_timer;
  delete counter_lock;
  delete completion;
  delete window_lock;
}

// Serves renders without a main window. Where the main window has preferences, render() puts a
// copy of those in place of the ones given here.
void Render::set_environment(Preferences *preferences,
                             ArrayList<PluginServer *> *plugindb) {
  this->preferences = preferences;
  this->plugindb = plugindb;
}

// The main window's settings come first, then the member; the result can be null, which the
// callers test.
GX_Hash *Render::get_defaults() {
  if (mwindow && mwindow->defaults) return mwindow->defaults;
  return defaults;
}

// Shows a box and returns only after it is closed, so the calling thread waits for the user.
// Without a window the text is printed, through "%s" so that a percent sign in a path is not taken
// for a format.
void Render::error_box(MWindow *mwindow, const char *text) {
  if (!mwindow || !mwindow->gui) {
    printf("%s\n", text);
    return;
  }
  GX_DisplayInfo info("", 0);
  ErrorBox box("Vizavuv: Error", info.get_abs_cursor_x(),
               info.get_abs_cursor_y(), 400, 120);
  box.create_objects(text);
  box.raise_window();
  box.run_window();
}

// The error colour needs a theme; without one, and for plain messages, the colour is -1.
void Render::show_status(const char *text, int error) {
  if (!mwindow) return;
  int color = error && mwindow->theme ? mwindow->theme->message_error : -1;
  if (mwindow->gui) mwindow->gui->lock_window("Render::show_status");
  mwindow->show_status(text, color);
  if (mwindow->gui) mwindow->gui->unlock_window();
}

void Render::hourglass(int on) {
  if (!mwindow || !mwindow->gui) return;
  mwindow->gui->lock_window("Render::hourglass");
  if (on)
    mwindow->gui->start_hourglass();
  else
    mwindow->gui->stop_hourglass();
  mwindow->gui->unlock_window();
}

// Does one of three things: starts the thread when none runs, raises the dialog when it is open,
// or reports that a render is going on. in_progress and finishing, both set by the thread, tell
// these apart.
void Render::start_interactive() {
  // A dialog just closed without a render leaves a thread that only saves
  // the settings: it is waited for, and the dialog opens again.
  if (running() && finishing) join();
  if (!running()) {
    // A finished run leaves its thread to be collected first.
    join();
    mode = 0;
    batch_cancelled = 0;
    finishing = 0;
    // render() unlocks this condition at its end; the reset keeps an earlier run's signal from
    // counting for the new one.
    completion->reset();
    Thread::start();
    return;
  }
  window_lock->lock("Render::start_interactive");
  RenderWindow *window = render_window;
  if (window && !in_progress) {
    window->lock_window("Render::start_interactive");
    window->raise_window();
    window->unlock_window();
  }
  window_lock->unlock();
  if (!window || in_progress) error_box(mwindow, "Already rendering");
}

// Returns once the thread has ended. The flag is raised before the dialog is closed, so
// run_interactive() finds it set when run_window() returns and does not go on to render.
void Render::stop_operation() {
  if (!running()) return;
  batch_cancelled = 1;
  // The dialog, when it is what runs, is cancelled too.
  window_lock->lock("Render::stop_operation");
  if (render_window) {
    render_window->lock_window("Render::stop_operation");
    render_window->set_done(1);
    render_window->unlock_window();
  }
  window_lock->unlock();
  // window_lock is released before this wait, because the thread needs it to clear render_window
  // on its way out.
  join();
  completion->reset();
}

void Render::run() {
  if (mode == 0)
    run_interactive();
  else
    run_batches();
}

// Shows the dialog again as long as check_format() objects. The same asset serves each round, so
// what the user entered is still there. It is released only after render(), which works on it
// directly.
void Render::run_interactive() {
  Asset *asset = new Asset;
  load_defaults(asset);
  // Clears the audio or video flag beforehand if the project or the format has nothing to offer
  // for it.
  if (mwindow && mwindow->edl) check_asset(mwindow->edl, *asset);

  int cancelled = 0;
  while (1) {
    RenderWindow *window = new RenderWindow(mwindow, this, asset);
    window->create_objects();
    window_lock->lock("Render::run");
    render_window = window;
    window_lock->unlock();
    cancelled = window->run_window();
    // The recent list belongs to the window's format tools, so the path is added before the window
    // is deleted.
    if (!cancelled && window->format_tools && window->format_tools->path_recent)
      window->format_tools->path_recent->add_item(
          File::formattostr(asset->format), asset->path);
    window_lock->lock("Render::run");
    render_window = nullptr;
    window_lock->unlock();
    delete window;
    if (cancelled || batch_cancelled) break;
    if (!FormatCheck(asset).check_format()) break;
  }

  int go = !cancelled && !batch_cancelled && mwindow && mwindow->edl;
  // From the closing of the dialog on, a request is either "Already
  // rendering" or waits for this thread's end.
  if (go)
    in_progress = 1;
  else
    finishing = 1;
  // The settings are stored even when the dialog was cancelled, and before the render starts, so
  // they do not depend on how it ends.
  save_defaults(asset);
  if (mwindow) mwindow->save_defaults();
  if (go) render(1, asset, mwindow->edl, strategy, range_type);
  Garbage::delete_object(asset);
  finishing = 1;
}

// Fits the asset to the project and returns 1 when neither audio nor video is left. A stream stays
// only if it was asked for, a playable track exists and the format supports it. The flags can be
// cleared here but not raised, so a caller wanting a stream back has to set its flag again first.
int Render::check_asset(EDL *edl, Asset &asset) {
  EDLSession *session = edl->session;
  double selection_start = edl->local_session->get_selectionstart();
  double selection_end = edl->local_session->get_selectionend();
  if (asset.video_data && edl->tracks->playable_video_tracks() &&
      File::supports_video(asset.format)) {
    asset.video_data = 1;
    asset.layers = 1;
    asset.width = session->output_w;
    asset.height = session->output_h;
    asset.interlace_mode = session->interlace_mode;
    asset.tcstart = (int64_t)(session->get_frame_offset() +
                              selection_start * session->frame_rate);
    asset.tcend = (int64_t)(session->get_frame_offset() +
                            selection_end * session->frame_rate);
  } else {
    asset.video_data = 0;
    asset.layers = 0;
    asset.tcstart = asset.tcend = 0;
  }
  if (asset.audio_data && edl->tracks->playable_audio_tracks() &&
      File::supports_audio(asset.format) && session->audio_channels > 0) {
    asset.audio_data = 1;
    asset.channels = session->audio_channels;
    if (asset.format == FILE_MOV) asset.byte_order = 0;
    asset.tcstart = (int64_t)(session->get_frame_offset() +
                              selection_start * session->sample_rate);
    asset.tcend = (int64_t)(session->get_frame_offset() +
                            selection_end * session->sample_rate);
  } else {
    asset.audio_data = 0;
    asset.channels = 0;
    asset.tcstart = asset.tcend = 0;
  }
  return !asset.audio_data && !asset.video_data;
}

// Adds under the lock, since farm clients count into the same total, and goes on with its own copy
// of the sum after unlocking.
void Render::add_progress(int64_t samples) {
  counter_lock->lock("MainPackageRenderer::set_progress");
  total_rendered += samples;
  int64_t total = total_rendered;
  counter_lock->unlock();
  if (progress) return;
  // Without a progress bar the time left is printed at most once a second.
  int64_t now = progress_timer->get_difference();
  if (now - last_eta <= 1000) return;
  int64_t seconds = now / 1000;
  // Extrapolates from the share done: 30 seconds for a quarter of progress_max give 30 * 4 - 30 =
  // 90 seconds left. A total of 0 yields 0 and not a division by zero.
  int64_t left = total > 0 ? seconds * progress_max / total - seconds : 0;
  char text[64];
  Units::totext(text, (double)left, TIME_H_MM_SS, 0, 0, 0);
  int percent =
      progress_max > 0 ? (int)((double)total * 100 / progress_max) : 0;
  printf("\r%d%% ETA: %s      ", percent, text);
  fflush(stdout);
  last_eta = now;
}

int Render::is_cancelled() {
  return batch_cancelled || (progress && progress->is_cancelled());
}

// Needs the dispatcher with its packages already planned, as the maximum comes from there. The bar
// exists before the thread that moves it is started. Without a main window progress stays null,
// which makes add_progress() print instead.
void Render::start_progress() {
  progress_max = dispatcher->get_progress_max();
  progress_timer->update();
  last_eta = 0;
  if (mwindow && mwindow->mainprogress) {
    progress =
        mwindow->mainprogress->start_progress("Rendering...", progress_max);
    render_progress = new RenderProgress(this);
    render_progress->start();
  }
}

void Render::stop_progress() {
  std::string text;
  if (progress) {
    // Deleting this joins its thread, so nothing touches the bar when it is deleted below.
    delete render_progress;
    render_progress = nullptr;
    progress->get_time(text);
    elapsed_time = progress->get_time();
    progress->stop_progress();
    delete progress;
    progress = nullptr;
  } else {
    elapsed_time = progress_timer->get_difference() / 1000.0;
    char time[64];
    Units::totext(time, (double)(int64_t)elapsed_time, TIME_H_MM_SS, 0, 0, 0);
    text = time;
  }
  // A render that failed or was cancelled is never reported as done.
  std::string message;
  // result is 0 for success, 2 for a cancelled render and something else for a failure, so
  // render() has to settle it before calling here.
  if (!result)
    message = "Rendering took " + text;
  else if (result == 2)
    message = "Rendering cancelled after " + text;
  else
    message = "Rendering failed after " + text;
  show_status(message.c_str(), result != 0);
  hourglass(0);
}

// Runs the job on the calling thread and returns 0, 2 when cancelled, or another value on failure.
// Planning, the farm's start and the rendering each go ahead only while result is 0, but the
// cleanup at the end is reached from all of them. The one early return, for missing preferences,
// clears in_progress and signals completion itself.
int Render::render(int test_overwrite, Asset *asset, EDL *edl, int strategy,
                   int range_type) {
  in_progress = 1;
  this->asset = asset;
  progress = nullptr;
  result = 0;
  frames_copied = frames_rendered = 0;
  packages_rendered_again = 0;
  if (mwindow && mwindow->preferences) {
    if (!own_preferences) own_preferences = new Preferences;
    // A copy, so that changes made in the preferences during the render do not reach it.
    own_preferences->copy_from(mwindow->preferences);
    preferences = own_preferences;
  }
  if (!preferences) {
    in_progress = 0;
    completion->unlock();
    return 1;
  }
  // The background renderer gives this render the machine; it starts
  // again when the render ends.
  if (mwindow) mwindow->stop_brender();

  command = new TransportCommand;
  command->command = TRANSPORT_PLAY;
  command->change_type = CHANGE_ALL;
  command->realtime = 0;
  command->get_edl()->copy_all(edl);
  switch (range_type) {
    case RANGE_WHOLE_PROJECT:
      command->playback_range_project();
      break;
    case RANGE_IN_OUT_POINTS:
      command->playback_range_inout();
      break;
    case RANGE_SELECTED:
      command->set_playback_range();
      break;
    // Takes the selection first and then narrows it to the in and out points. Values not listed
    // above end up here too.
    default:
      command->set_playback_range();
      command->playback_range_adjust_inout();
      break;
  }
  dispatcher = new PackageDispatcher;
  EDL *copy = command->get_edl();
  asset->frame_rate = copy->session->frame_rate;
  asset->sample_rate = (int)copy->session->sample_rate;
  result = check_asset(copy, *asset);

  if (!result) {
    total_start = command->start_position;
    total_end = command->end_position;
    // A range shorter than a millisecond counts as nothing to render.
    if (total_end - total_start < 0.001) {
      result = 1;
    } else {
      FileSystem fs;
      fs.complete_path(asset->path);
      // Changes only the local strategy; the member keeps the user's choice, which is what
      // save_defaults() stores.
      strategy = fix_strategy(strategy, preferences->use_renderfarm);
      result = dispatcher->create_packages(mwindow, copy, preferences, strategy,
                                           asset, total_start, total_end,
                                           test_overwrite);
    }
  }

  // Zeroed before the farm server gets its pointer to the count, or samples reported by the nodes
  // could be lost.
  total_rendered = 0;
  local_rate = 0;
  if (!result) {
    if (mwindow) {
      show_status("Rendering...", 0);
      hourglass(1);
    } else {
      printf("Render::render: starting render\n");
    }
  }

  // The nodes take packages while this machine renders its own.
  RenderFarmServer *farm_server = nullptr;
  // All of these must hold: a plan that worked, the farm switched on, a farm strategy and at least
  // one enabled node. Otherwise this machine renders everything in a single pass.
  int use_farm = !result && preferences->use_renderfarm &&
                 (strategy == STRATEGY_FARM_ONE_FILE ||
                  strategy == STRATEGY_FARM_LABEL_FILES) &&
                 preferences->get_enabled_nodes() > 0;
  if (use_farm) {
    if (mwindow)
      show_status("Starting render farm", 0);
    else
      printf("Render::render: starting render farm\n");
    // The server keeps pointers to the dispatcher, result, the count, its lock and the project
    // copy, so those have to outlive it.
    farm_server = new RenderFarmServer(plugindb, dispatcher, preferences, 1,
                                       &result, &total_rendered, counter_lock,
                                       asset, copy, nullptr);
    // A cancel here stops the nodes at their next frame.
    farm_server->is_cancelled = [this] { return is_cancelled(); };
    if (farm_server->start_clients()) {
      result = 1;
      hourglass(0);
      // The nodes reached are told there is nothing to do.
      farm_server->wait_clients();
      if (mwindow) {
        show_status("Failed to start render farm", 1);
        // The status line has no room for the reason; the error window
        // says which node could not be reached and why.
        std::string text =
            "Failed to start render farm:\n" + farm_server->error + ".";
        error_box(mwindow, text.c_str());
      } else {
        printf("Render::render: Failed to start render farm\n");
      }
    }
  }

  if (!result) {
    start_progress();
    MainPackageRenderer package_renderer(this);
    result = package_renderer.initialize(mwindow, copy, preferences, asset,
                                         plugindb);
    // Twice with a farm: the second pass renders here what a lost node
    // left behind once every node is done.
    for (int pass = 0; pass < (farm_server ? 2 : 1); pass++) {
      if (pass) farm_server->wait_clients();
      while (!result) {
        // -1 stands for this machine. The measured rate matters only where one file is shared out
        // by speed; other strategies pass 0.
        RenderPackage *package = dispatcher->get_package(
            strategy == STRATEGY_FARM_ONE_FILE ? local_rate : 0, -1, 1);
        if (!package) break;
        Timer timer;
        if (package_renderer.render_package(package)) result = 1;
        frames_copied += package_renderer.frames_copied;
        frames_rendered += package_renderer.frames_rendered;
        // The rate from the exact time taken: a package rendered in less
        // than a millisecond has no rate to speak of.
        double seconds = timer.get_difference() / 1000.0;
        double frames = (double)(package->video_end - package->video_start);
        // The clock started after the package was handed out, so waiting for the dispatcher is not
        // counted: 250 frames in 10 seconds make a rate of 25 for the next request.
        local_rate =
            PackageDispatcher::usable_rate(seconds > 0 ? frames / seconds : 0);
      }
    }
    if (!mwindow) printf("\n");
    printf("Render::run: Session finished.\n");
    if (!result) result = dispatcher->packages_are_done();
    // Nothing given back may be left unrendered.
    if (!result && dispatcher->returned_packages()) result = 1;
    // Read once, before stop_progress() deletes the bar that is_cancelled() asks.
    int cancelled = is_cancelled();
    if (cancelled && !result) result = 1;
    if (result && !cancelled) {
      if (mwindow && mwindow->gui)
        error_box(mwindow, "Error rendering data.");
      else
        printf("Render::render: Error rendering data\n");
    }
    // Turns the 1 set by a cancel into 2, after the error message above was passed over, so that
    // stop_progress() reports a cancelled render and not a failed one.
    if (cancelled) result = 2;
    stop_progress();

    // Results are loaded only after a successful interactive render. The window stays locked from
    // the paste's clearing to the last redraw, so the project is not seen half changed.
    if (!result && load_mode != LOADMODE_NOTHING && mwindow && mode == 0) {
      if (mwindow->gui) mwindow->gui->lock_window("Render::render");
      ArrayList<Asset *> *assets = dispatcher->get_asset_list();
      if (load_mode == LOADMODE_PASTE) mwindow->clear(0);
      mwindow->load_assets(assets, -1, load_mode, nullptr, nullptr,
                           mwindow->edl->session->labels_follow_edits,
                           mwindow->edl->session->plugins_follow_edits, 0);
      // The list and its assets were made for this call, so they are released here once loaded.
      for (int i = 0; i < assets->total; i++)
        Garbage::delete_object(assets->values[i]);
      delete assets;
      mwindow->save_backup();
      if (mwindow->undo) mwindow->undo->update_undo("render", LOAD_ALL);
      mwindow->update_plugin_guis();
      mwindow->edit_redraw(1, 2, 1, 1, 1, 1, 0);
      mwindow->sync_parameters(CHANGE_ALL);
      mwindow->edit_update_assets();
      if (mwindow->gui) mwindow->gui->unlock_window();
    }
  }

  // Pairs with the stop at the beginning and runs after a failed render as well.
  if (mwindow) {
    hourglass(0);
    mwindow->restart_brender();
  }
  if (farm_server) {
    // given_back is read only after the nodes are finished, when it no longer changes.
    farm_server->wait_clients();
    packages_rendered_again = farm_server->given_back;
  }
  // The server goes first: it refers to the project copy inside command and to the dispatcher.
  // completion is signalled last, so whoever waits for it finds the job cleared away.
  delete farm_server;
  delete command;
  command = nullptr;
  delete dispatcher;
  dispatcher = nullptr;
  in_progress = 0;
  completion->unlock();
  return result;
}

// Without a settings table the fields and the asset keep what they have. The keys must match those
// in save_defaults().
void Render::load_defaults(Asset *asset) {
  GX_Hash *defaults = get_defaults();
  if (!defaults) return;
  strategy = defaults->get("RENDER_STRATEGY", STRATEGY_ONE_FILE);
  load_mode = defaults->get("RENDER_LOADMODE", LOADMODE_NEW_TRACKS);
  range_type = defaults->get("RENDER_RANGE_TYPE", RANGE_WHOLE_PROJECT);
  asset->load_defaults(defaults, "RENDER_", 1, 1, 1, 1, 1);
}

void Render::save_defaults(Asset *asset) {
  GX_Hash *defaults = get_defaults();
  if (!defaults) return;
  defaults->update("RENDER_STRATEGY", strategy);
  defaults->update("RENDER_LOADMODE", load_mode);
  defaults->update("RENDER_RANGE_TYPE", range_type);
  asset->save_defaults(defaults, "RENDER_", 1, 1, 1, 1, 1);
}

// Each slot has its own keys: slot 2 reads RENDER_2_STRATEGY, and its asset settings begin with
// RENDER_2_.
void Render::load_profile(int profile_slot, Asset *asset) {
  GX_Hash *defaults = get_defaults();
  if (!defaults) return;
  char key[64], prefix[32];
  snprintf(key, sizeof(key), "RENDER_%i_STRATEGY", profile_slot);
  strategy = defaults->get(key, STRATEGY_ONE_FILE);
  snprintf(key, sizeof(key), "RENDER_%i_RANGE_TYPE", profile_slot);
  range_type = defaults->get(key, RANGE_WHOLE_PROJECT);
  // The load mode is part of what a profile keeps, so it comes back too.
  snprintf(key, sizeof(key), "RENDER_%i_LOADMODE", profile_slot);
  // Falls back to the current load mode, so a profile stored without one leaves it unchanged,
  // while strategy and range type fall back to fixed values.
  load_mode = defaults->get(key, load_mode);
  snprintf(prefix, sizeof(prefix), "RENDER_%i_", profile_slot);
  asset->load_defaults(defaults, prefix, 1, 1, 1, 1, 1);
}
