// Shared pieces of the channel tests: a private home directory whose
// ~/.razoz holds the channel files, the reports made while a test runs,
// and a capture stand-in that reports a signal on two carriers.
#ifndef VZ_TESTS_EDITOR_DEVICES_CHANNEL_FIXTURE_H
#define VZ_TESTS_EDITOR_DEVICES_CHANNEL_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "editor/devices/channel.h"
#include "editor/devices/chantables.h"
#include "editor/devices/vdevicebase.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "editor/model/errorreport.h"
#include "tests/support/testsupport.h"

namespace chantest {

inline std::mutex &reports_lock() {
  static std::mutex lock;
  return lock;
}

inline std::vector<std::string> &reports() {
  static std::vector<std::string> list;
  return list;
}

inline void keep_report(const char *text) {
  std::lock_guard<std::mutex> hold(reports_lock());
  reports().push_back(text);
}

// HOME points at a fresh folder with .razoz for the test's lifetime, and
// error reports are collected instead of printed.
class ChannelHome : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *old = getenv("HOME");
    old_home = old ? old : "";
    setenv("HOME", home.path().c_str(), 1);
    mkdir(home.file(".razoz").c_str(), 0755);
    reports().clear();
    set_error_report(keep_report);
  }
  void TearDown() override {
    set_error_report(nullptr);
    setenv("HOME", old_home.c_str(), 1);
  }
  std::string razoz(const std::string &name) {
    return home.file(".razoz/" + name);
  }
  void write(const std::string &name, const std::string &text) {
    std::ofstream(razoz(name), std::ios::binary) << text;
  }
  std::string read(const std::string &name) {
    std::ifstream in(razoz(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  vztest::TempDir home;
  std::string old_home;
};

// A tuner that sees a station on two video carriers only. It tunes as a
// real driver does: the channel's table entry gives the carrier.
class StandInTuner : public VDeviceBase {
 public:
  StandInTuner(VideoDevice *device, int freq1, int freq2)
      : VDeviceBase(device), freq1(freq1), freq2(freq2) {}
  int open_input() override {
    Channel *usage = device->channel;
    usage->use_freq = usage->use_fine = usage->use_norm = 1;
    usage->use_input = usage->has_scanning = 1;
    return 0;
  }
  int set_channel(Channel *channel) override {
    const CHANLIST *entry = chanlist_entry(channel->freqtable, channel->entry);
    tuned.store(entry ? entry->freq + channel->fine_tune : 0);
    tunings.fetch_add(1);
    return 0;
  }
  int has_signal() override {
    int freq = tuned.load();
    return freq == freq1 || freq == freq2;
  }
  int freq1, freq2;
  std::atomic<int> tuned{0};
  std::atomic<int> tunings{0};
};

// A capture device whose Video4Linux driver is the stand-in.
class StandInDevice : public VideoDevice {
 public:
  StandInDevice(int freq1 = 55250, int freq2 = 175250)
      : freq1(freq1), freq2(freq2) {}
  ~StandInDevice() override { close_all(); }
  // Opens the stand-in as a Video4Linux capture.
  void open() {
    VideoInConfig config;
    config.driver = CAPTURE_V4L;
    open_input(&config, 0, 0, 1, 25);
  }
  StandInTuner *tuner() { return static_cast<StandInTuner *>(input_base); }

 protected:
  VDeviceBase *new_device_base(int driver) override {
    return new StandInTuner(this, freq1, freq2);
  }
  int freq1, freq2;
};

}  // namespace chantest

#endif
