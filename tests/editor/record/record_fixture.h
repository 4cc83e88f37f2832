// A recording run without the main window: a project, its settings and a
// capture device of ALSA's file plug-in that reads the stand-in source, a
// 440 Hz sine at half scale with a full-scale burst at the start of every
// second, from a raw file; and a second device, "vz_held", that reads
// whatever a test writes to held_fifo().
#ifndef VZ_TESTS_EDITOR_RECORD_RECORD_FIXTURE_H
#define VZ_TESTS_EDITOR_RECORD_RECORD_FIXTURE_H

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/gxhash.h"
#include "editor/devices/audioinconfig.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/preferences.h"
#include "editor/record/batch.h"
#include "editor/record/record.h"
#include "editor/record/recordthread.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/support/testsupport.h"

namespace recordtest {

const int kRate = 48000;
const int kChannels = 2;

// Sample I of channel C of the stand-in.
inline int16_t standin_sample(int64_t i, int c) {
  if (i % kRate < kRate / 100) return (i / 24) % 2 ? 32767 : -32767;
  return (int16_t)lrint(16383.0 * sin(2 * M_PI * 440.0 * i / kRate + c));
}

// The ALSA configuration is read once per process: one for all tests. The
// device reads a pipe that the stand-in fills at a pace of its own, since
// ALSA's null device would deliver samples faster than any capture.
class StandIn {
 public:
  StandIn() {
    signal(SIGPIPE, SIG_IGN);
    fifo = dir.file("standin.fifo");
    mkfifo(fifo.c_str(), 0600);
    held = dir.file("held.fifo");
    mkfifo(held.c_str(), 0600);
    std::string conf =
        "</usr/share/alsa/alsa.conf>\n"
        "pcm.vz_in { type file slave.pcm \"null\" file \"/dev/null\" infile \"" +
        fifo +
        "\" format \"raw\" }\n"
        "pcm.vz_held { type file slave.pcm \"null\" file \"/dev/null\" infile \"" +
        held + "\" format \"raw\" }\n";
    std::string config = dir.file("asound.conf");
    vztest::write_file(config, conf);
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    thread = std::thread([this] { serve(); });
  }
  ~StandIn() {
    running = false;
    thread.join();
  }
  const std::string &held_fifo() const { return held; }

 private:
  // Each opening of the device gets the source from its first sample on,
  // at SPEED times real time.
  void serve() {
    const int speed = 4;
    const int64_t frames_per_ms = kRate * speed / 1000;
    while (running) {
      int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      auto start = std::chrono::steady_clock::now();
      int64_t sent = 0;
      std::vector<int16_t> chunk;
      bool open_end = true;
      while (running && open_end) {
        int64_t due = frames_per_ms * std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count() +
                      8192;
        if (sent >= due) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        // Whole pipe-sized chunks are written at once, so that the
        // device's reads of the same size never come back short.
        int64_t frames = 1024;
        chunk.resize(frames * kChannels);
        for (int64_t i = 0; i < frames; i++)
          for (int c = 0; c < kChannels; c++)
            chunk[i * kChannels + c] = standin_sample(sent + i, c);
        size_t bytes = chunk.size() * sizeof(int16_t), done = 0;
        while (running && done < bytes) {
          ssize_t put = write(fd, (char *)chunk.data() + done, bytes - done);
          if (put > 0) {
            done += put;
          } else if (put < 0 && errno == EAGAIN) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          } else {
            // The device closed: the next opening starts anew.
            open_end = false;
            break;
          }
        }
        sent += frames;
      }
      close(fd);
    }
  }

  vztest::TempDir dir;
  std::string fifo, held;
  std::atomic<bool> running{true};
  std::thread thread;
};

inline StandIn &standin() {
  static StandIn setup;
  return setup;
}

struct RecordProject {
  RecordProject() {
    mediatest::init_globals();
    standin();
    edl = new EDL;
    edl->create_objects();
    GX_Hash empty;
    edl->session->load_defaults(&empty);
    preferences.load_defaults(&empty);
    preferences.processors = 2;
    EDLSession *session = edl->session;
    session->sample_rate = kRate;
    session->record_write_length = 16384;
    session->record_software_position = 1;
    Asset *format = session->recording_format;
    snprintf(format->path, sizeof(format->path), "%s", dir.file("take1.wav").c_str());
    format->format = FILE_WAV;
    format->audio_data = 1;
    format->video_data = 0;
    format->bits = 16;
    format->byte_order = 1;
    format->is_signed = 1;
    AudioInConfig *in = session->aconfig_in;
    in->driver = AUDIO_ALSA;
    snprintf(in->alsa_in_device, sizeof(in->alsa_in_device), "vz_in");
    in->alsa_in_bits = 16;
    in->in_samplerate = kRate;
    in->in_channels = kChannels;
    defaults.update("RECORD_LOADMODE", LOADMODE_NEW_TRACKS);
    mwindow.edl = edl;
    mwindow.defaults = &defaults;
    mwindow.preferences = &preferences;
    mwindow.session = new MainSession(&mwindow);
    mwindow.undo = new MainUndo(edl);
  }
  ~RecordProject() {
    delete mwindow.undo;
    delete mwindow.session;
    mwindow.undo = nullptr;
    mwindow.session = nullptr;
    mwindow.edl = nullptr;
    mwindow.defaults = nullptr;
    mwindow.preferences = nullptr;
    delete edl;
  }
  RecordProject(const RecordProject &) = delete;
  RecordProject &operator=(const RecordProject &) = delete;

  const char *last_step() {
    UndoStackItem *item = mwindow.undo->undo_stack.last;
    return item && item->description ? item->description : "";
  }

  vztest::TempDir dir;
  GX_Hash defaults;
  Preferences preferences;
  EDL *edl;
  MWindow mwindow;
};

// Starts a timed take of SECONDS of the current batch from the recording
// window's Rec: the batch, or null when the engine did not start (the
// reason is in record.error).
inline Batch *start_timed_take(Record &record, double seconds) {
  Batch *batch = record.get_current_batch();
  batch->record_mode = RECORD_TIMED;
  batch->duration = seconds;
  record.start_recording(RECORD_INTERACTIVE);
  return record.is_recording() ? batch : nullptr;
}

// Waits up to 20 s for the engine to end by itself.
inline bool engine_ends(Record &record) {
  for (int i = 0; i < 2000 && record.is_recording(); i++) usleep(10000);
  return !record.is_recording();
}

// The recorded file's samples, interleaved, by ffmpeg's decode.
inline std::vector<int16_t> decoded(const std::string &path) {
  std::vector<uint8_t> bytes = mediatest::decode(path, "-f s16le -acodec pcm_s16le");
  std::vector<int16_t> samples(bytes.size() / 2);
  memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

}  // namespace recordtest

#endif
