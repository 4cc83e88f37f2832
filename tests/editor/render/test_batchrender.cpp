// The batch render list: its file as written and read back (the codec
// settings, the strategy fitted to the render-farm switch, hostile values,
// atomic replacement), the list operations, and "vizavuv -r" rendering a
// list of two jobs without an X server into files that ffprobe, ffmpeg and
// sox read as the project, while refusing jobs that would overwrite what
// the run reads.
#include <gtest/gtest.h>
#include <dirent.h>
#include <math.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/errorreport.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/render/batchrender.h"
#include "editor/render/render.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/render/renderjob_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using namespace renderjob;

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> names_in(const std::string &dir) {
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  while (d) {
    struct dirent *entry = readdir(d);
    if (!entry) break;
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (d) closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

class BatchFile : public ::testing::Test {
 protected:
  void SetUp() override {
    mediatest::init_globals();
    GX_Hash empty;
    preferences.load_defaults(&empty);
    preferences.use_renderfarm = 0;
  }
  BatchRenderJob *add_job(BatchRenderThread &list, const std::string &edl,
                          const std::string &output, int format) {
    BatchRenderJob *job = new BatchRenderJob(&preferences);
    snprintf(job->edl_path, sizeof(job->edl_path), "%s", edl.c_str());
    snprintf(job->asset->path, sizeof(job->asset->path), "%s", output.c_str());
    job->asset->format = format;
    list.jobs.append(job);
    return job;
  }
  Preferences preferences;
  vztest::TempDir dir;
};

// The text is the documented list format, and every job reads back whole.
TEST_F(BatchFile, SavedListHasTheFileFormatAndReadsBack) {
  BatchRenderThread list;
  BatchRenderJob *movie = add_job(list, "/p/two tracks.xml", "/out/movie.mov", FILE_MOV);
  movie->asset->video_data = 1;
  movie->asset->audio_data = 1;
  snprintf(movie->asset->vcodec, sizeof(movie->asset->vcodec), "mjpa");
  snprintf(movie->asset->acodec, sizeof(movie->asset->acodec), "twos");
  movie->asset->jpeg_quality = 77;
  movie->strategy = STRATEGY_LABEL_FILES;
  movie->enabled = 0;
  movie->elapsed = 65.5;
  BatchRenderJob *sound = add_job(list, "/p/b.xml", "/out/sound.wav", FILE_WAV);
  sound->asset->audio_data = 1;
  sound->elapsed = 12;

  char path[BATCH_EDL_PATH_SIZE];
  snprintf(path, sizeof(path), "%s", dir.file("list.rc").c_str());
  ASSERT_EQ(list.save_jobs(path), 0);
  std::string text;
  ASSERT_TRUE(vztest::read_file(path, text));
  std::vector<std::string> lines = lines_of(text);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "<?xml version=\"1.0\"?>");
  EXPECT_EQ(lines[1],
            "<JOB EDL_PATH=\"/p/two tracks.xml\" STRATEGY=\"1\" ENABLED=\"0\" "
            "ELAPSED=\"6.5500000000000000e+01\">");
  EXPECT_EQ(lines[2], "<ASSET SRC=\"/out/movie.mov\">");
  EXPECT_EQ(lines[3].rfind("<FOLDER>", 0), 0u);
  EXPECT_EQ(lines[4].rfind("<FORMAT TYPE=", 0), 0u);
  // After the asset, the codec settings as "KEY value" lines, then the end.
  auto asset_end = std::find(lines.begin(), lines.end(), "</ASSET>");
  ASSERT_NE(asset_end, lines.end());
  EXPECT_EQ(*(asset_end + 1), "PATH /out/movie.mov");
  auto job_end = std::find(asset_end, lines.end(), "</JOB>");
  ASSERT_NE(job_end, lines.end());
  EXPECT_NE(std::find(asset_end, job_end, "VIDEO_CODEC mjpa"), job_end);
  EXPECT_NE(std::find(asset_end, job_end, "JPEG_QUALITY 77"), job_end);
  EXPECT_EQ(*(job_end + 1),
            "<JOB EDL_PATH=\"/p/b.xml\" STRATEGY=\"0\" ENABLED=\"1\" ELAPSED=\"12\">");
  EXPECT_EQ(lines.back(), "</JOB>");

  // The "PATH" line of the settings is not what names the output.
  size_t at = text.find("PATH /out/movie.mov");
  text.replace(at, strlen("PATH /out/movie.mov"), "PATH /elsewhere.mov");
  ASSERT_TRUE(vztest::write_file(path, text));
  BatchRenderThread read;
  ASSERT_EQ(read.load_jobs(path, &preferences), 2);
  BatchRenderJob *a = read.jobs.values[0], *b = read.jobs.values[1];
  EXPECT_STREQ(a->edl_path, "/p/two tracks.xml");
  EXPECT_STREQ(a->asset->path, "/out/movie.mov");
  EXPECT_EQ(a->asset->format, FILE_MOV);
  EXPECT_EQ(a->asset->video_data, 1);
  EXPECT_EQ(a->asset->audio_data, 1);
  EXPECT_STREQ(a->asset->vcodec, "mjpa");
  EXPECT_STREQ(a->asset->acodec, "twos");
  EXPECT_EQ(a->asset->jpeg_quality, 77);
  EXPECT_EQ(a->strategy, STRATEGY_LABEL_FILES);
  EXPECT_EQ(a->enabled, 0);
  EXPECT_DOUBLE_EQ(a->elapsed, 65.5);
  EXPECT_STREQ(b->asset->path, "/out/sound.wav");
  EXPECT_EQ(b->asset->format, FILE_WAV);
  EXPECT_EQ(b->asset->video_data, 0);
  EXPECT_EQ(b->enabled, 1);
  EXPECT_DOUBLE_EQ(b->elapsed, 12);
}

TEST_F(BatchFile, StrategyFollowsTheRenderFarmSwitch) {
  const struct {
    int stored, farm, expected;
  } cases[] = {
      {STRATEGY_ONE_FILE, 0, STRATEGY_ONE_FILE},
      {STRATEGY_LABEL_FILES, 1, STRATEGY_FARM_LABEL_FILES},
      {STRATEGY_ONE_FILE, 1, STRATEGY_FARM_ONE_FILE},
      {STRATEGY_FARM_ONE_FILE, 0, STRATEGY_ONE_FILE},
      {STRATEGY_FARM_LABEL_FILES, 0, STRATEGY_LABEL_FILES},
      {STRATEGY_FARM_LABEL_FILES, 1, STRATEGY_FARM_LABEL_FILES},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " with farm " + std::to_string(c.farm));
    preferences.use_renderfarm = c.farm;
    std::string text = "<JOB EDL_PATH=\"a\" STRATEGY=\"" + std::to_string(c.stored) +
                       "\"><ASSET SRC=\"o.wav\"></ASSET></JOB>";
    FileXML file;
    file.read_from_string(text.c_str());
    BatchRenderThread list;
    ASSERT_EQ(list.read_jobs(&file, &preferences), 1);
    EXPECT_EQ(list.jobs.values[0]->strategy, c.expected);
  }
}

// Lists from elsewhere: damaged or hostile values give usable jobs, a job
// without an asset keeps the default one and does not hide the next job,
// and codec text holding markup reads back as it was.
TEST_F(BatchFile, DamagedListsGiveUsableJobs) {
  const std::string long_path(5000, 'p');
  std::string text = "<JOB EDL_PATH=\"" + long_path +
                     "\" STRATEGY=\"99\" ENABLED=\"7\" ELAPSED=\"nan\">"
                     "<JOB EDL_PATH=\"second.xml\" STRATEGY=\"-3\" ELAPSED=\"-5\">"
                     "<ASSET SRC=\"second.wav\"></ASSET>\nVIDEO_CODEC x&lt;y&amp;\n</JOB>"
                     "<JOB EDL_PATH=\"third.xml\" STRATEGY=\"4\">";
  FileXML file;
  file.read_from_string(text.c_str());
  BatchRenderThread list;
  ASSERT_EQ(list.read_jobs(&file, &preferences), 3);
  BatchRenderJob *first = list.jobs.values[0];
  EXPECT_EQ(strlen(first->edl_path), (size_t)BATCH_EDL_PATH_SIZE - 1);
  EXPECT_EQ(first->strategy, STRATEGY_ONE_FILE);
  EXPECT_EQ(first->enabled, 1);
  EXPECT_EQ(first->elapsed, 0);
  EXPECT_STREQ(first->asset->path, "");
  BatchRenderJob *second = list.jobs.values[1];
  EXPECT_STREQ(second->edl_path, "second.xml");
  EXPECT_STREQ(second->asset->path, "second.wav");
  EXPECT_STREQ(second->asset->vcodec, "x<y&");
  EXPECT_EQ(second->strategy, STRATEGY_ONE_FILE);
  EXPECT_EQ(second->elapsed, 0);
  // STRATEGY_BACKGROUND is no strategy for a job.
  EXPECT_EQ(list.jobs.values[2]->strategy, STRATEGY_ONE_FILE);

  // Markup in a codec setting survives a save and a load.
  char path[BATCH_EDL_PATH_SIZE];
  snprintf(path, sizeof(path), "%s", dir.file("markup.rc").c_str());
  ASSERT_EQ(list.save_jobs(path), 0);
  BatchRenderThread again;
  ASSERT_EQ(again.load_jobs(path, &preferences), 3);
  EXPECT_STREQ(again.jobs.values[1]->asset->vcodec, "x<y&");
  EXPECT_STREQ(again.jobs.values[2]->edl_path, "third.xml");
}

// A list may not grow without bound with its file: the jobs past the most a
// list holds are not loaded, and the ones before them are whole.
TEST_F(BatchFile, AListHoldsNoMoreJobsThanItsLimit) {
  std::string text;
  for (int i = 0; i < BATCH_MAX_JOBS + 5; i++)
    text += "<JOB EDL_PATH=\"" + std::to_string(i) + ".xml\"></JOB>";
  FileXML file;
  file.read_from_string(text.c_str());
  BatchRenderThread list;
  EXPECT_EQ(list.read_jobs(&file, &preferences), BATCH_MAX_JOBS);
  ASSERT_EQ(list.jobs.total, BATCH_MAX_JOBS);
  EXPECT_EQ(std::string(list.jobs.values[BATCH_MAX_JOBS - 1]->edl_path),
            std::to_string(BATCH_MAX_JOBS - 1) + ".xml");
}

TEST_F(BatchFile, SavingReplacesTheFileWholeAndUnreadableFilesGiveNoJobs) {
  BatchRenderThread list;
  add_job(list, "/p/a.xml", "/out/a.wav", FILE_WAV);
  // Through a link: the list it points at is replaced, the link kept.
  std::string real = dir.file("real.rc"), link = dir.file("link.rc");
  ASSERT_TRUE(vztest::write_file(real, std::string("old")));
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  char path[BATCH_EDL_PATH_SIZE];
  snprintf(path, sizeof(path), "%s", link.c_str());
  ASSERT_EQ(list.save_jobs(path), 0);
  struct stat info;
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  BatchRenderThread read;
  EXPECT_EQ(read.load_jobs(path, &preferences), 1);
  // Nothing but the two names is left behind.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"link.rc", "real.rc"}));

  // A folder that cannot be written keeps the old list.
  snprintf(path, sizeof(path), "%s", dir.file("missing/list.rc").c_str());
  EXPECT_NE(list.save_jobs(path), 0);

  snprintf(path, sizeof(path), "%s", dir.file("none.rc").c_str());
  EXPECT_EQ(read.load_jobs(path, &preferences), -1);
  EXPECT_EQ(read.jobs.total, 0);
}

// Errors reported while a test runs.
static std::vector<std::string> reported;
static void keep_report(const char *text) { reported.push_back(text); }

// Before a first save there is no list in the settings folder: the dialog
// opens on an empty list without an error window. A list the user names
// that is not there is reported.
TEST_F(BatchFile, OnlyAMissingListOfTheUserIsQuiet) {
  const char *old_home = getenv("HOME");
  std::string saved_home = old_home ? old_home : "";
  setenv("HOME", dir.path().c_str(), 1);
  reported.clear();
  set_error_report(keep_report);
  char path[BATCH_EDL_PATH_SIZE] = "";
  BatchRenderThread list;
  EXPECT_EQ(list.load_jobs(path, &preferences), -1);
  EXPECT_EQ(list.jobs.total, 0);
  EXPECT_TRUE(reported.empty()) << reported[0];

  snprintf(path, sizeof(path), "%s", dir.file("named.rc").c_str());
  EXPECT_EQ(list.load_jobs(path, &preferences), -1);
  EXPECT_EQ(reported.size(), 1u);

  set_error_report(nullptr);
  setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(BatchFile, ListOperationsKeepTheOrder) {
  auto order = [](BatchRenderThread &list) {
    std::string text;
    for (int i = 0; i < list.jobs.total; i++) text += list.jobs.values[i]->edl_path;
    return text;
  };
  const struct {
    int src, dst;
    const char *expected;
  } moves[] = {
      {0, 2, "bcad"}, {3, 0, "dabc"}, {1, -1, "acdb"},
      {2, 2, "abcd"}, {0, 4, "abcd"}, {-1, 0, "abcd"},
  };
  for (auto &m : moves) {
    SCOPED_TRACE(std::to_string(m.src) + " to " + std::to_string(m.dst));
    BatchRenderThread list;
    for (const char *name : {"a", "b", "c", "d"}) add_job(list, name, "", FILE_WAV);
    list.current_job = 1;
    list.move_batch(m.src, m.dst);
    EXPECT_EQ(order(list), m.expected);
    EXPECT_EQ(list.current_job, 1);
  }

  // New copies the current job (enabled, no time); Delete takes the
  // current row and moves one up.
  BatchRenderThread list;
  BatchRenderJob *done = add_job(list, "a", "/out/a.mov", FILE_MOV);
  done->enabled = 0;
  done->elapsed = 30;
  list.current_job = 0;
  list.new_job();
  ASSERT_EQ(list.jobs.total, 2);
  EXPECT_EQ(list.current_job, 1);
  EXPECT_STREQ(list.jobs.values[1]->edl_path, "a");
  EXPECT_STREQ(list.jobs.values[1]->asset->path, "/out/a.mov");
  EXPECT_EQ(list.jobs.values[1]->enabled, 1);
  EXPECT_EQ(list.jobs.values[1]->elapsed, 0);
  list.delete_job();
  EXPECT_EQ(list.jobs.total, 1);
  EXPECT_EQ(list.current_job, 0);
  list.delete_job();
  EXPECT_EQ(list.jobs.total, 0);
  list.delete_job();
  EXPECT_EQ(list.jobs.total, 0);
}

// The program with "-r": a QuickTime movie of the two-track project and a
// WAV of it, rendered without an X server.
class BatchProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mediatest::init_globals();
    if (!mediatest::have_ffmpeg() || !vztest::have_program("sox")) return;
    sources = new Sources;
    if (!sources->ok) return;
    reference =
        make_composite(*sources, sources->dir.file("reference.gray"), "gray", ",format=gray");
    sound = make_mix(*sources, sources->dir.file("sound.raw"));
  }
  static void TearDownTestSuite() {
    delete sources;
    sources = nullptr;
  }
  void SetUp() override {
    if (!sources) GTEST_SKIP() << "needs ffmpeg, ffprobe and sox";
    ASSERT_TRUE(sources->ok);
    ASSERT_FALSE(reference.empty());
    ASSERT_FALSE(sound.empty());
    ASSERT_EQ(mkdir(home.file(".razoz").c_str(), 0755), 0);
    project_path = home.file("project.xml");
    Project project;
    ASSERT_TRUE(add_composite_tracks(project, *sources));
    FileXML file;
    project.edl.save_xml(nullptr, &file, project_path.c_str(), 0, 0);
    file.terminate_string();
    ASSERT_EQ(file.write_to_file(project_path.c_str()), 0);
    GX_Hash empty;
    preferences.load_defaults(&empty);
  }

  // A list of jobs rendering the project, one per output path.
  std::string write_list(const std::vector<std::pair<std::string, int>> &outputs,
                         const std::string &name = "list.rc") {
    BatchRenderThread list;
    for (auto &output : outputs) {
      BatchRenderJob *job = new BatchRenderJob(&preferences);
      snprintf(job->edl_path, sizeof(job->edl_path), "%s", project_path.c_str());
      Asset *asset = job->asset;
      snprintf(asset->path, sizeof(asset->path), "%s", output.first.c_str());
      asset->format = output.second;
      asset->audio_data = 1;
      asset->video_data = output.second == FILE_MOV;
      asset->bits = 16;
      asset->is_signed = 1;
      asset->jpeg_quality = 95;
      snprintf(asset->vcodec, sizeof(asset->vcodec), "mjpa");
      snprintf(asset->acodec, sizeof(asset->acodec), "twos");
      list.jobs.append(job);
    }
    char path[BATCH_EDL_PATH_SIZE];
    snprintf(path, sizeof(path), "%s", home.file(name).c_str());
    EXPECT_EQ(list.save_jobs(path), 0);
    return path;
  }

  // The program's exit status; its output in OUTPUT.
  int run_batch(const std::vector<std::string> &args, std::string &output) {
    std::string log = home.file("log.txt");
    std::string command = "cd " + q(home.path()) + " && env -u DISPLAY HOME=" + q(home.path()) +
                          " " + q(VIZAVUV_PROGRAM);
    for (const std::string &arg : args) command += " " + q(arg);
    int status = vztest::run_command(command + " >" + q(log) + " 2>&1");
    vztest::read_file(log, output);
    return status;
  }

  static std::string md5(const std::string &path) {
    std::string out;
    vztest::run_command("md5sum < " + q(path), &out);
    return out;
  }

  static Sources *sources;
  static std::string reference, sound;
  vztest::TempDir home;
  std::string project_path;
  Preferences preferences;
};

Sources *BatchProgram::sources = nullptr;
std::string BatchProgram::reference, BatchProgram::sound;

TEST_F(BatchProgram, RendersEachJobOfTheListWithoutAWindow) {
  std::string movie = home.file("movie.mov"), wav = home.file("sound.wav");
  std::string list = write_list({{movie, FILE_MOV}, {wav, FILE_WAV}});
  std::vector<std::string> kept = {project_path, sources->base, sources->top, sources->tone1,
                                   sources->tone2};
  std::vector<std::string> before;
  for (const std::string &path : kept) before.push_back(md5(path));

  std::string output;
  ASSERT_EQ(run_batch({"-r", list}, output), 0) << output;
  // Each job is named, then reported done.
  size_t first = output.find("Render::run: " + project_path + "\n");
  ASSERT_NE(first, std::string::npos) << output;
  size_t done = output.find("Render::run: done in ", first);
  ASSERT_NE(done, std::string::npos) << output;
  size_t second = output.find("Render::run: " + project_path + "\n", done);
  ASSERT_NE(second, std::string::npos) << output;
  EXPECT_NE(output.find("Render::run: done in ", second), std::string::npos) << output;
  EXPECT_EQ(output.find("Render::run: failed"), std::string::npos) << output;

  std::vector<uint8_t> ref_luma;
  ASSERT_TRUE(vztest::read_file(reference, ref_luma));
  ASSERT_EQ(ref_luma.size(), (size_t)W * H * FRAMES);
  std::vector<uint8_t> ref_bytes;
  ASSERT_TRUE(vztest::read_file(sound, ref_bytes));
  std::vector<int16_t> ref_audio = samples_of(ref_bytes);

  EXPECT_EQ(probe_field(movie, "", -1, "nb_streams"), "2");
  EXPECT_EQ(probe_field(movie, "", 0, "codec_type"), "video");
  EXPECT_EQ(probe_field(movie, "", 0, "codec_name"), "mjpeg");
  EXPECT_EQ(probe_field(movie, "", 0, "width"), std::to_string(W));
  EXPECT_EQ(probe_field(movie, "", 0, "height"), std::to_string(H));
  EXPECT_EQ(probe_field(movie, "", 0, "nb_read_frames"), std::to_string(FRAMES));
  EXPECT_EQ(probe_field(movie, "", 1, "codec_type"), "audio");
  EXPECT_EQ(probe_field(movie, "", 1, "channels"), "2");
  EXPECT_NEAR(atof(probe_field(movie, "", -1, "duration").c_str()), SECONDS, 1e-6);
  std::vector<uint8_t> got = decode_video(movie, "", "gray");
  ASSERT_EQ(got.size(), ref_luma.size());
  size_t frame = (size_t)W * H;
  double worst = 99;
  for (int f = 0; f < FRAMES; f++)
    worst = std::min(worst, mediatest::psnr(&ref_luma[f * frame], &got[f * frame], frame));
  EXPECT_GE(worst, 40.0);
  EXPECT_GE(snr(ref_audio, samples_of(mediatest::decode(
                               movie, "-map 0:a -f s16le -acodec pcm_s16le -ac 2 -ar 48000"))),
            60.0);

  EXPECT_EQ(probe_field(wav, "", -1, "nb_streams"), "1");
  EXPECT_EQ(probe_field(wav, "", 0, "codec_type"), "audio");
  EXPECT_EQ(probe_field(wav, "", 0, "sample_rate"), std::to_string(RATE));
  EXPECT_NEAR(atof(probe_field(wav, "", -1, "duration").c_str()), SECONDS, 1e-6);
  EXPECT_GE(snr(ref_audio,
                samples_of(mediatest::decode(wav, "-f s16le -acodec pcm_s16le -ac 2 -ar 48000"))),
            60.0);

  for (size_t i = 0; i < kept.size(); i++) EXPECT_EQ(md5(kept[i]), before[i]) << kept[i];
  // The list was written back as a list of the same two jobs.
  BatchRenderThread reread;
  char path[BATCH_EDL_PATH_SIZE];
  snprintf(path, sizeof(path), "%s", list.c_str());
  EXPECT_EQ(reread.load_jobs(path, &preferences), 2);
}

// Nothing a run reads may be overwritten by it: the run is refused before
// anything renders, and the project, its media and the list stay as they
// were. A file that is no list is never rewritten.
TEST_F(BatchProgram, RefusesRunsThatWouldOverwriteWhatTheyRead) {
  const struct {
    const char *name;
    // The output: "project", "list" or "media", else a file name.
    const char *output;
    const char *message;
  } cases[] = {
      {"output is the project", "project", "refused"},
      {"output is the batch file", "list", "refused"},
      {"output is a media file of the project", "media", "refused"},
      {"a project given as the list", "-r project", "holds no render jobs"},
      {"a list that cannot be read", "-r missing", "Couldn't read"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string list = home.file("list.rc");
    std::string output = c.output;
    std::string target = output == "project" ? project_path
                         : output == "media" ? sources->tone1
                         : output == "list"  ? list
                                             : home.file("fine.wav");
    std::string batch = list;
    if (output == "-r project") {
      batch = project_path;
    } else if (output == "-r missing") {
      batch = home.file("missing.rc");
    } else {
      write_list({{home.file("fine.wav"), FILE_WAV}, {target, FILE_WAV}});
    }
    std::string project_before = md5(project_path), media_before = md5(sources->tone1);
    std::string list_before;
    vztest::read_file(list, list_before);
    std::string log;
    EXPECT_NE(run_batch({"-r", batch}, log), 0) << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(log.find("Render::run:"), std::string::npos) << log;
    EXPECT_EQ(md5(project_path), project_before);
    EXPECT_EQ(md5(sources->tone1), media_before);
    std::string list_after;
    vztest::read_file(list, list_after);
    EXPECT_EQ(list_after, list_before);
    EXPECT_NE(access(home.file("fine.wav").c_str(), F_OK), 0) << "rendered before refusing";
    EXPECT_NE(access(home.file("missing.rc").c_str(), F_OK), 0);
  }
}

}  // namespace

// A run reads each project once: the checks and the render work on that
// one reading, so a project changed or gone after the checks still renders
// as it was checked.
TEST_F(BatchProgram, ARunReadsEachProjectOnce) {
  std::string wav = home.file("sound.wav");
  std::string list_path = write_list({{wav, FILE_WAV}});
  BatchRenderThread list;
  char path[BATCH_EDL_PATH_SIZE];
  snprintf(path, sizeof(path), "%s", list_path.c_str());
  ASSERT_EQ(list.load_jobs(path, &preferences), 1);
  ASSERT_EQ(list.test_edl_files(), 0);
  ArrayList<char *> outputs;
  outputs.array_delete = 2;
  EXPECT_TRUE(list.test_self_overwrite(path, &preferences, nullptr, &outputs).empty());
  ASSERT_EQ(outputs.total, 1);
  EXPECT_EQ(std::string(outputs.values[0]), wav);
  outputs.remove_all_objects();

  ASSERT_EQ(unlink(project_path.c_str()), 0);
  GX_Hash defaults;
  Render render(nullptr);
  EXPECT_EQ(render.start_batches(&list.jobs, &defaults, &preferences, nullptr), 0);
  EXPECT_NEAR(atof(probe_field(wav, "", -1, "duration").c_str()), SECONDS, 1e-6);
  list.jobs.remove_all_objects();
}
