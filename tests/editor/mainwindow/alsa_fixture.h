// The ALSA file device for playback tests. The library reads its
// configuration once per process, so one configuration serves every test
// of the process:
// - "vz_transport" writes what is played into a WAV file and keeps no
//   time: playback runs as fast as the engine renders;
// - "vz_paced" writes raw samples into a pipe that a Pacer drains at the
//   rate of real playback, so playback lasts as long as its media.
#ifndef VZ_TESTS_EDITOR_MAINWINDOW_ALSA_FIXTURE_H
#define VZ_TESTS_EDITOR_MAINWINDOW_ALSA_FIXTURE_H

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "editor/devices/playbackconfig.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/edlsession.h"
#include "tests/editor/mainwindow/transport_fixture.h"
#include "tests/support/testsupport.h"

namespace vztest {

struct AlsaFile {
  AlsaFile() {
    played = dir.file("played.wav");
    paced = dir.file("paced.fifo");
    mkfifo(paced.c_str(), 0600);
    std::string conf =
        "</usr/share/alsa/alsa.conf>\n"
        "pcm.vz_transport { type file slave.pcm \"null\" file \"" +
        played +
        "\" format \"wav\" }\n"
        "pcm.vz_paced { type file slave.pcm \"null\" file \"" +
        paced + "\" format \"raw\" }\n";
    config = dir.file("asound.conf");
    write_file(config, conf);
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  }
  TempDir dir;
  std::string played, paced, config;
};

inline AlsaFile &alsa_file() {
  static AlsaFile setup;
  return setup;
}

// Reads the paced device's pipe at BYTES_PER_SECOND from construction to
// destruction and counts what it read.
class Pacer {
 public:
  explicit Pacer(int bytes_per_second) {
    // A device still writing once the pipe is closed gets an error, not
    // the signal that would end the test.
    signal(SIGPIPE, SIG_IGN);
    // Open before the device opens its end, which waits for a reader.
    fd = open(alsa_file().paced.c_str(), O_RDONLY | O_NONBLOCK);
    thread = std::thread([this, bytes_per_second] {
      if (fd < 0) return;
      // The clock starts with the first bytes.
      auto start = std::chrono::steady_clock::now();
      char buffer[4096];
      while (running) {
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!total || total < (long)(elapsed * bytes_per_second)) {
          ssize_t got = read(fd, buffer, sizeof(buffer));
          if (got > 0) {
            if (!total) start = std::chrono::steady_clock::now();
            total += got;
            continue;
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~Pacer() {
    running = false;
    thread.join();
    if (fd >= 0) close(fd);
  }
  std::atomic<long> total{0};

 private:
  int fd = -1;
  std::atomic<bool> running{true};
  std::thread thread;
};

// The main window playing a project of test tones into DEVICE, one of
// the two above.
class AudioPlayback : public ButtonBar {
 protected:
  explicit AudioPlayback(const char *device = "vz_transport") : device(device) {}
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("sox");
    alsa_file();
    ButtonBar::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    EDLSession *session = project.edl.session;
    session->sample_rate = 48000;
    session->audio_channels = 2;
    session->real_time_playback = 0;
    AudioOutConfig *config = session->playback_config->audio_config;
    config->driver = AUDIO_ALSA;
    snprintf(config->alsa_out_device, DEVICE_TEXT_SIZE, "%s", device);
  }
  // TRACKS tracks of a stereo tone of AMPLITUDE, SECONDS long, each; the
  // tracks add up in the output.
  void tone(double amplitude, int tracks = 1, int seconds = 2) {
    std::string path = dir.file("tone.wav");
    ASSERT_EQ(0, run_command("sox -D -n -r 48000 -c 2 -b 16 " + shell_quote(path) + " synth " +
                             std::to_string(seconds) + " sine 440 vol " +
                             std::to_string(amplitude) + " 2>/dev/null"));
    Asset *asset = project.edl.assets->update(path.c_str());
    asset->audio_data = 1;
    asset->channels = 2;
    asset->sample_rate = 48000;
    asset->audio_length = seconds * 48000;
    asset->bits = 16;
    for (int i = 0; i < tracks; i++) {
      ATrack *track = project.edl.tracks->add_audio_track(0, nullptr);
      track->insert_asset(asset, seconds, 0.0, 0);
    }
  }
  const char *device;
  TempDir dir;
};

}  // namespace vztest

#endif
