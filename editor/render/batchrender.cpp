#include "editor/render/batchrender.h"

#include <errno.h>
#include <fcntl.h>
#include <libintl.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "base/filesystem.h"
#include "base/gxhash.h"
#include "base/stringfile.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/commandline.h"
#include "editor/mainwindow/confirmsave.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/render/batchrendergui.h"
#include "editor/render/packagedispatcher.h"
#include "editor/render/render.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

// The asset keys a job keeps in its own text: the codec settings, written
// as a table of them would save them.
static void save_codec_settings(Asset *asset, std::string &text) {
  asset->save_defaults_text(text, "", 0, 1, 0, 0, 0);
}

static void load_codec_settings(Asset *asset, DefaultsLines *lines) {
  asset->load_defaults(lines, "", 0, 1, 0, 0, 0);
}

BatchRenderJob::BatchRenderJob(Preferences *preferences)
    : asset(new Asset),
      strategy(STRATEGY_ONE_FILE),
      enabled(1),
      elapsed(0),
      preferences(preferences) {
  edl_path[0] = 0;
}

BatchRenderJob::~BatchRenderJob() { Garbage::delete_object(asset); }

void BatchRenderJob::copy_from(BatchRenderJob *job) {
  asset->copy_from(job->asset, 0);
  snprintf(edl_path, sizeof(edl_path), "%s", job->edl_path);
  strategy = job->strategy;
  enabled = job->enabled;
  elapsed = 0;
}

int BatchRenderJob::read_project(FileXML *file, int ignore_error) {
  if (project_kept) return file->read_from_string(project_text.c_str());
  if (file->read_from_file(edl_path, ignore_error)) return 1;
  project_text.assign(file->buffer, file->length);
  project_kept = 1;
  return 0;
}

void BatchRenderJob::forget_project() {
  std::string().swap(project_text);
  project_kept = 0;
}

void BatchRenderJob::fix_strategy() {
  strategy = Render::fix_strategy(
      strategy, preferences ? preferences->use_renderfarm : 0);
}

int BatchRenderJob::load(FileXML *file) {
  edl_path[0] = 0;
  file->tag.get_property("EDL_PATH", edl_path, sizeof(edl_path));
  strategy = file->tag.get_property("STRATEGY", (int32_t)strategy);
  enabled = file->tag.get_property("ENABLED", (int32_t)enabled);
  elapsed = file->tag.get_property("ELAPSED", elapsed);
  // A file from elsewhere may hold anything: only the four strategies of a
  // render job, a switch and a real time are taken.
  if (strategy < STRATEGY_ONE_FILE || strategy > STRATEGY_FARM_LABEL_FILES)
    strategy = STRATEGY_ONE_FILE;
  enabled = enabled ? 1 : 0;
  if (!isfinite(elapsed) || elapsed < 0) elapsed = 0;
  fix_strategy();

  if (file->read_tag()) return 0;
  // A job without an asset keeps the default one; the tag read instead may
  // begin the next job.
  if (!file->tag.title_is("ASSET")) return file->tag.title_is("JOB") ? 1 : 0;
  file->tag.get_property("SRC", asset->path, sizeof(asset->path));
  asset->read(file, 0);
  // The codec settings follow the asset as text, up to the next tag.
  const char *text = file->read_text();
  // The settings are read in place, in the order they were saved, as a
  // defaults table would read them. One reader per thread takes every
  // job's: loading keeps its storage, so a list of many jobs does not
  // allocate for each.
  static thread_local DefaultsLines lines;
  lines.load(text ? text : "");
  load_codec_settings(asset, &lines);
  return 0;
}

void BatchRenderJob::save(FileXML *file) {
  file->tag.set_title("JOB");
  file->tag.set_property("EDL_PATH", edl_path);
  file->tag.set_property("STRATEGY", (int32_t)strategy);
  file->tag.set_property("ENABLED", (int32_t)enabled);
  file->tag.set_property("ELAPSED", elapsed);
  file->append_tag();
  file->append_newline();
  asset->write(file, 0, "");
  // One text per thread takes every job's settings, keeping its room: a
  // list of many jobs does not allocate a text for each.
  static thread_local std::string text;
  text.clear();
  save_codec_settings(asset, text);
  // Written as entities where needed: a setting holding '<' or '&' reads
  // back as it was instead of ending the text early.
  file->encode_text(text.c_str());
  file->tag.set_title("/JOB");
  file->append_tag();
  file->append_newline();
}

BatchRenderThread::BatchRenderThread() : BatchRenderThread(nullptr) {}

BatchRenderThread::BatchRenderThread(MWindow *mwindow)
    : mwindow(mwindow),
      default_job(nullptr),
      column_width{50, 100, 200, 100},
      current_job(0),
      rendering_job(-1),
      is_rendering(0) {}

BatchRenderThread::~BatchRenderThread() {
  // The dialog's handlers use this object: it is closed first.
  stop_dialog();
  jobs.remove_all_objects();
  delete default_job;
}

void BatchRenderThread::create_path(char *path) {
  std::string folder = CommandLine::complete_path(VIZAVUV_SETTINGS_DIR);
  snprintf(path, BATCH_EDL_PATH_SIZE, "%s%s", folder.c_str(),
           VIZAVUV_BATCH_FILE);
}

// Writes TEXT to a new file beside PATH and renames it over PATH: a crash or
// a full disk leaves the old list, never half of the new one. A symbolic
// link keeps pointing at the list.
static int replace_file(const char *path, const std::string &text) {
  std::string target = path;
  char resolved[PATH_MAX];
  struct stat info;
  if (!lstat(path, &info) && S_ISLNK(info.st_mode) && realpath(path, resolved))
    target = resolved;
  static std::atomic<int> counter(0);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
    temp = target + ".tmp" + std::to_string(getpid()) + "-" +
           std::to_string(counter++);
    fd = open(temp.c_str(),
              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) return 1;
  }
  if (fd < 0) return 1;
  if (!stat(target.c_str(), &info)) fchmod(fd, info.st_mode & 07777);
  int result = 0;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      result = 1;
      break;
    }
    done += (size_t)written;
  }
  if (!result && fsync(fd)) result = 1;
  if (close(fd)) result = 1;
  if (!result && rename(temp.c_str(), target.c_str())) result = 1;
  if (result) unlink(temp.c_str());
  return result;
}

int BatchRenderThread::save_jobs(char *path) {
  if (!path[0]) create_path(path);
  FileXML file;
  for (int i = 0; i < jobs.total; i++) jobs.values[i]->save(&file);
  file.terminate_string();
  std::string text = "<?xml version=\"1.0\"?>\n";
  text += file.buffer;
  if (replace_file(path, text)) {
    fprintf(stderr, "BatchRenderThread::save_jobs: couldn't write %s: %s\n",
            path, strerror(errno));
    return 1;
  }
  return 0;
}

int BatchRenderThread::load_jobs(char *path, Preferences *preferences) {
  jobs.remove_all_objects();
  char default_path[BATCH_EDL_PATH_SIZE];
  int is_default = !path || !path[0];
  if (is_default) {
    create_path(default_path);
    path = default_path;
  }
  FileXML file;
  // Before the first list is saved the user's own list is not there yet:
  // that is an empty list, not an error to show. Any other list that
  // cannot be read is reported.
  if (file.read_from_file(path,
                          is_default && access(path, F_OK) && errno == ENOENT))
    return -1;
  return read_jobs(&file, preferences);
}

int BatchRenderThread::read_jobs(FileXML *file, Preferences *preferences) {
  jobs.remove_all_objects();
  int next_job = 0;
  while (next_job || !file->read_tag()) {
    if (!next_job && !file->tag.title_is("JOB")) continue;
    if (jobs.total >= BATCH_MAX_JOBS) {
      fprintf(stderr,
              "BatchRenderThread::read_jobs: %s holds more than %d jobs; the "
              "rest are not loaded\n",
              file->filename[0] ? file->filename : "the list", BATCH_MAX_JOBS);
      break;
    }
    BatchRenderJob *job = new BatchRenderJob(preferences);
    jobs.append(job);
    next_job = job->load(file);
  }
  return jobs.total;
}

void BatchRenderThread::load_defaults(GX_Hash *defaults) {
  if (!defaults) return;
  if (default_job) {
    default_job->asset->load_defaults(defaults, "BATCHRENDER_", 1, 1, 1, 1, 1);
    default_job->strategy =
        defaults->get("BATCHRENDER_STRATEGY", default_job->strategy);
    default_job->fix_strategy();
  }
  for (int i = 0; i < 4; i++) {
    char key[32];
    snprintf(key, sizeof(key), "BATCHRENDER_COLUMN%d", i);
    column_width[i] = defaults->get(key, column_width[i]);
    // A width from a damaged file must not make the list unusable.
    if (column_width[i] < 10 || column_width[i] > 10000) column_width[i] = 100;
  }
}

void BatchRenderThread::save_defaults(GX_Hash *defaults) {
  if (!defaults) return;
  if (default_job) {
    default_job->asset->save_defaults(defaults, "BATCHRENDER_", 1, 1, 1, 1, 1);
    defaults->update("BATCHRENDER_STRATEGY", default_job->strategy);
  }
  for (int i = 0; i < 4; i++) {
    char key[32];
    snprintf(key, sizeof(key), "BATCHRENDER_COLUMN%d", i);
    defaults->update(key, column_width[i]);
  }
  if (mwindow)
    mwindow->save_defaults();
  else
    defaults->save();
}

BatchRenderJob *BatchRenderThread::get_current_job() {
  if (current_job >= 0 && current_job < jobs.total)
    return jobs.values[current_job];
  return default_job;
}

Asset *BatchRenderThread::get_current_asset() {
  BatchRenderJob *job = get_current_job();
  return job ? job->asset : nullptr;
}

char *BatchRenderThread::get_current_edl() {
  BatchRenderJob *job = get_current_job();
  return job ? job->edl_path : nullptr;
}

GX_WindowBase *BatchRenderThread::new_gui() {
  current_job = 0;
  rendering_job = -1;
  delete default_job;
  default_job = new BatchRenderJob(mwindow ? mwindow->preferences : nullptr);
  char path[BATCH_EDL_PATH_SIZE] = "";
  load_jobs(path, mwindow ? mwindow->preferences : nullptr);
  load_defaults(mwindow ? mwindow->defaults : nullptr);
  MainSession *session = mwindow ? mwindow->session : nullptr;
  BatchRenderGUI *window =
      new BatchRenderGUI(mwindow, this, session ? session->batchrender_x : 0,
                         session ? session->batchrender_y : 0,
                         session ? session->batchrender_w : 540,
                         session ? session->batchrender_h : 340);
  window->create_objects();
  return window;
}

void BatchRenderThread::handle_close_event(int result) {
  char path[BATCH_EDL_PATH_SIZE] = "";
  save_jobs(path);
  save_defaults(mwindow ? mwindow->defaults : nullptr);
  delete default_job;
  default_job = nullptr;
  jobs.remove_all_objects();
}

// The dialog under its lock, or null when it is not open; unlock with
// unlock_gui.
static BatchRenderGUI *lock_gui(BatchRenderThread *thread,
                                const char *location) {
  thread->lock_window(location);
  BatchRenderGUI *window = (BatchRenderGUI *)thread->gui;
  if (window) window->lock_window(location);
  return window;
}

static void unlock_gui(BatchRenderThread *thread, BatchRenderGUI *window) {
  if (window) window->unlock_window();
  thread->unlock_window();
}

void BatchRenderThread::new_job() {
  BatchRenderJob *job =
      new BatchRenderJob(mwindow ? mwindow->preferences : nullptr);
  BatchRenderJob *current = get_current_job();
  if (current) job->copy_from(current);
  // A copy of a finished job is a job to render.
  job->enabled = 1;
  jobs.append(job);
  current_job = jobs.total - 1;
  BatchRenderGUI *window = (BatchRenderGUI *)gui;
  if (window) {
    window->create_list(1);
    window->change_job();
  }
}

void BatchRenderThread::delete_job() {
  if (current_job < 0 || current_job >= jobs.total) return;
  jobs.remove_object_number(current_job);
  if (current_job > 0) current_job--;
  BatchRenderGUI *window = (BatchRenderGUI *)gui;
  if (window) {
    window->create_list(1);
    window->change_job();
  }
}

void BatchRenderThread::move_batch(int src, int dst) {
  int last = jobs.total - 1;
  if (dst < 0) dst = last;
  if (src < 0 || src > last || dst > last || src == dst) return;
  BatchRenderJob *job = jobs.values[src];
  if (src < dst) {
    for (int i = src; i < dst; i++) jobs.values[i] = jobs.values[i + 1];
  } else {
    for (int i = src; i > dst; i--) jobs.values[i] = jobs.values[i - 1];
  }
  jobs.values[dst] = job;
  BatchRenderGUI *window = (BatchRenderGUI *)gui;
  if (window) window->create_list(1);
}

void BatchRenderThread::enable_editing(int enabled) {
  BatchRenderGUI *window = (BatchRenderGUI *)gui;
  if (window) window->enable_editing(enabled);
}

void BatchRenderThread::report_error(const char *text) {
  if (!mwindow) {
    fputs(text, stderr);
    return;
  }
  // The error box runs its own loop: the dialog's lock is let go meanwhile.
  BatchRenderGUI *window = (BatchRenderGUI *)gui;
  if (window) window->unlock_window();
  GX_DisplayInfo info("", 0);
  ErrorBox box("Vizavuv: Error", info.get_abs_cursor_x(),
               info.get_abs_cursor_y(), 400, 120);
  box.create_objects(text);
  box.raise_window();
  box.run_window();
  if (window) window->lock_window("BatchRenderThread::report_error");
}

int BatchRenderThread::test_edl_files() {
  for (int i = 0; i < jobs.total; i++) {
    BatchRenderJob *job = jobs.values[i];
    if (!job->enabled) continue;
    FILE *file = fopen(job->edl_path, "r");
    if (file) {
      fclose(file);
      continue;
    }
    char text[BATCH_EDL_PATH_SIZE + 256];
    snprintf(text, sizeof(text), _("EDL %s not found.\n"), job->edl_path);
    if (mwindow) enable_editing(1);
    report_error(text);
    is_rendering = 0;
    return 1;
  }
  return 0;
}

// The files JOB will write and, in MEDIA, the files its project reads.
static void job_paths(BatchRenderJob *job, MWindow *mwindow,
                      Preferences *preferences,
                      ArrayList<PluginServer *> *plugindb,
                      ArrayList<char *> *paths,
                      std::vector<std::string> *media) {
  FileXML file;
  if (job->read_project(&file, 1)) return;
  // The dispatcher fills in the output's shape: it works on a copy, and
  // the copy outlives it.
  Asset *asset = new Asset;
  asset->copy_from(job->asset, 0);
  FileSystem fs;
  fs.complete_path(asset->path);
  {
    PackageDispatcher dispatcher;
    TransportCommand command;
    command.command = TRANSPORT_PLAY;
    command.get_edl()->load_xml(plugindb, &file, LOAD_ALL);
    command.change_type = CHANGE_ALL;
    command.set_playback_range();
    command.playback_range_adjust_inout();
    if (media) {
      for (Asset *used = command.get_edl()->assets->first; used;
           used = used->next)
        media->push_back(used->path);
    }
    if (!dispatcher.create_packages(
            mwindow, command.get_edl(), preferences, job->strategy, asset,
            command.start_position, command.end_position, 0))
      dispatcher.get_package_paths(paths);
  }
  Garbage::delete_object(asset);
}

void BatchRenderThread::calculate_dest_paths(
    ArrayList<char *> *paths, Preferences *preferences,
    ArrayList<PluginServer *> *plugindb) {
  for (int i = 0; i < jobs.total; i++) {
    if (!jobs.values[i]->enabled) continue;
    job_paths(jobs.values[i], mwindow, preferences, plugindb, paths, nullptr);
  }
  paths->array_delete = 2;
}

// 1 when A and B name one file: the same file on disk, or, while one of
// them does not exist, the same completed path.
static int same_file(const std::string &a, const std::string &b) {
  if (a.empty() || b.empty()) return 0;
  struct stat sa, sb;
  if (!stat(a.c_str(), &sa) && !stat(b.c_str(), &sb))
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return CommandLine::complete_path(a) == CommandLine::complete_path(b);
}

std::vector<BatchRefusal> BatchRenderThread::test_self_overwrite(
    const char *batch_path, Preferences *preferences,
    ArrayList<PluginServer *> *plugindb, ArrayList<char *> *dest_paths) {
  std::vector<BatchRefusal> refusals;
  // Nothing a run reads may be written by it: the projects, the media
  // they use and the list itself.
  std::vector<std::pair<std::string, std::string>> kept;
  if (batch_path && batch_path[0])
    kept.emplace_back(batch_path, _("the batch file"));
  for (int i = 0; i < jobs.total; i++) {
    if (!jobs.values[i]->enabled) continue;
    kept.emplace_back(jobs.values[i]->edl_path, _("a project to render"));
  }
  for (int i = 0; i < jobs.total; i++) {
    BatchRenderJob *job = jobs.values[i];
    if (!job->enabled) continue;
    ArrayList<char *> paths;
    paths.array_delete = 2;
    std::vector<std::string> media;
    job_paths(job, mwindow, preferences, plugindb, &paths, &media);
    std::vector<std::pair<std::string, std::string>> files = kept;
    for (const std::string &path : media)
      files.emplace_back(path, _("a media file of the project"));
    for (int j = 0; j < paths.total; j++) {
      for (auto &file : files) {
        if (!same_file(paths.values[j], file.first)) continue;
        char text[BATCH_EDL_PATH_SIZE + 256];
        snprintf(text, sizeof(text),
                 _("Job %d would overwrite %s, %s: refused.\n"), i + 1,
                 file.second.c_str(), paths.values[j]);
        refusals.push_back({i, text});
        break;
      }
    }
    if (dest_paths) {
      // The names move to the caller's list.
      for (int j = 0; j < paths.total; j++) dest_paths->append(paths.values[j]);
      paths.total = 0;
    }
    paths.remove_all_objects();
  }
  return refusals;
}

void BatchRenderThread::start_rendering() {
  if (is_rendering) return;
  is_rendering = 1;
  char path[BATCH_EDL_PATH_SIZE] = "";
  save_jobs(path);
  save_defaults(mwindow ? mwindow->defaults : nullptr);
  enable_editing(0);
  if (test_edl_files()) return;

  // Each project is read once for the checks, the question and the run.
  for (int i = 0; i < jobs.total; i++) jobs.values[i]->forget_project();
  ArrayList<char *> paths;
  paths.array_delete = 2;
  std::vector<BatchRefusal> refusals = test_self_overwrite(
      path, mwindow->preferences, mwindow->plugindb, &paths);
  if (!refusals.empty()) {
    paths.remove_all_objects();
    is_rendering = 0;
    enable_editing(1);
    report_error(refusals[0].reason.c_str());
    return;
  }
  // The question runs its own window: the dialog's lock is let go.
  BatchRenderGUI *window = (BatchRenderGUI *)gui;
  if (window) window->unlock_window();
  int declined = ConfirmSave::test_files(mwindow, &paths);
  if (window) window->lock_window("BatchRenderThread::start_rendering");
  paths.remove_all_objects();
  if (declined) {
    is_rendering = 0;
    enable_editing(1);
    return;
  }
  if (!mwindow->render) mwindow->render = new Render(mwindow);
  if (mwindow->render->start_batches(&jobs)) {
    // Busy: the list goes back to idle.
    is_rendering = 0;
    rendering_job = -1;
    enable_editing(1);
  }
}

int BatchRenderThread::stop_rendering() {
  if (!is_rendering || !mwindow || !mwindow->render) return 0;
  mwindow->render->stop_operation();
  is_rendering = 0;
  return 0;
}

void BatchRenderThread::update_active(int number) {
  BatchRenderGUI *window = lock_gui(this, "BatchRenderThread::update_active");
  if (number >= 0) {
    current_job = number;
    rendering_job = number;
  } else {
    rendering_job = -1;
    is_rendering = 0;
  }
  if (window) {
    window->create_list(1);
    window->change_job();
  }
  unlock_gui(this, window);
}

void BatchRenderThread::update_done(int number, int create_list,
                                    double elapsed_time) {
  BatchRenderGUI *window = lock_gui(this, "BatchRenderThread::update_done");
  if (number >= 0 && number < jobs.total) {
    jobs.values[number]->enabled = 0;
    jobs.values[number]->elapsed = elapsed_time;
    if (create_list && window) window->create_list(1);
  } else if (number < 0 && window) {
    window->enable_editing(1);
  }
  unlock_gui(this, window);
}

int BatchRenderThread::start_rendering(const char *config_path,
                                       const char *batch_path) {
  GX_Hash *defaults = nullptr;
  MWindow::init_defaults(defaults, config_path);
  load_defaults(defaults);
  Preferences *preferences = new Preferences;
  preferences->load_defaults(defaults);
  // The plug-ins are scanned as the editor scans them, without a window.
  MWindow *plugin_scan = new MWindow;
  plugin_scan->preferences = preferences;
  plugin_scan->init_plugins();
  ArrayList<PluginServer *> *plugindb = plugin_scan->plugindb;

  char path[BATCH_EDL_PATH_SIZE] = "";
  if (batch_path && batch_path[0])
    snprintf(path, sizeof(path), "%s",
             CommandLine::complete_path(batch_path).c_str());
  else
    create_path(path);

  int result = 1;
  int count = load_jobs(path, preferences);
  if (count < 0) {
    fprintf(stderr, _("Couldn't read the batch file %s.\n"), path);
  } else if (count == 0) {
    // Not a job list (a project given by mistake, an empty file): it is
    // left exactly as it is.
    fprintf(stderr, _("%s holds no render jobs.\n"), path);
  } else {
    save_defaults(defaults);
    // Every check comes before the list is written back: a refused run
    // leaves the list file as it was.
    std::vector<BatchRefusal> refusals;
    ArrayList<char *> paths;
    paths.array_delete = 2;
    int missing = test_edl_files();
    if (!missing) {
      refusals = test_self_overwrite(path, preferences, plugindb, &paths);
      for (const BatchRefusal &refusal : refusals)
        fputs(refusal.reason.c_str(), stderr);
    }
    if (!missing && refusals.empty()) {
      if (ConfirmSave::test_files(nullptr, &paths)) {
        // The existing files were listed.
      } else if (save_jobs(path)) {
        fprintf(stderr, _("Couldn't write the batch file %s.\n"), path);
      } else {
        Render render(nullptr);
        result = render.start_batches(&jobs, defaults, preferences, plugindb);
      }
    }
    paths.remove_all_objects();
  }
  jobs.remove_all_objects();
  plugin_scan->preferences = nullptr;
  delete plugin_scan;
  delete preferences;
  delete defaults;
  return result;
}

BatchRenderMenuItem::BatchRenderMenuItem(MWindow *mwindow)
    : GX_MenuItem(_("Batch Render..."), "Shift-B", 'B'), mwindow(mwindow) {
  set_shift(1);
}

int BatchRenderMenuItem::handle_event() {
  if (!mwindow->batch_render)
    mwindow->batch_render = new BatchRenderThread(mwindow);
  mwindow->batch_render->start();
  return 1;
}
