/*
 * Runs a master's job on the node. serve reads the command word and either hands the socket to the
 * tuner or calls do_packages, which starts the keep-alive thread, fetches settings and project as
 * text, rebuilds them as objects, then asks for, renders and times one package after another.
 * FarmPackageRenderer sends what the renderer reports over the same socket. Renderer and
 * keep-alive thread share that socket, so both take connection_lock around it; the first failure
 * sets broken, and later requests then fail at once.
 */
#include "editor/render/renderfarmclientthread.h"

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "base/gxhash.h"
#include "base/timer.h"
#include "editor/devices/tunerserver.h"
#include "editor/formats/filelist.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/render/packagingengine.h"
#include "editor/render/render.h"
#include "editor/render/renderfarmwire.h"

// The master names the file a package is written to. It is written only as
// a regular file at that name: one that is missing is made here, without
// following a symbolic link at the name, so the writer opens what was made;
// a link, a device, a pipe or a folder there is never written through.
// 0 when the output may be written, else 1 and ERROR.
static int vet_output(const char *path, std::string &error) {
  // Two rounds cover a name that appears between the look and the open: round one finds nothing,
  // the open reports EEXIST, and round two judges what is there now. A name that vanishes and
  // returns once more runs out of rounds.
  for (int attempt = 0; attempt < 2; attempt++) {
    struct stat st;
    // lstat looks at the name itself; stat would follow a link and describe its target, so the
    // link test below could not succeed.
    if (!lstat(path, &st)) {
      if (S_ISLNK(st.st_mode)) {
        error = "it is a symbolic link";
        return 1;
      }
      if (!S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
        return 1;
      }
      return 0;
    }
    if (errno != ENOENT) {
      error = strerror(errno);
      return 1;
    }
    // O_EXCL refuses an existing name, links included. The empty file stays for the writer to
    // open.
    int fd =
        open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return 0;
    }
    // Made by someone else meanwhile: looked at again.
    if (errno != EEXIST) {
      error = strerror(errno);
      return 1;
    }
  }
  error = "it keeps changing";
  return 1;
}

FarmPackageRenderer::FarmPackageRenderer(RenderFarmClientThread *thread)
    : thread(thread) {}

int FarmPackageRenderer::get_result() {
  std::lock_guard<std::mutex> hold(thread->connection_lock);
  return thread->ask_result();
}

// Only the low byte travels, and the master takes a nonzero byte as failure, so a failure value
// has to lie in 1 to 255.
void FarmPackageRenderer::set_result(int value) {
  std::lock_guard<std::mutex> hold(thread->connection_lock);
  uint8_t byte = (uint8_t)value;
  thread->send_request(FARM_REQUEST_SET_RESULT, &byte, 1);
}

// The master adds SAMPLES to its total, so this must be the progress since the last call, not a
// running sum.
void FarmPackageRenderer::set_progress(int64_t samples) {
  std::lock_guard<std::mutex> hold(thread->connection_lock);
  uint8_t word[4];
  FarmWire::put32(word, (uint32_t)samples);
  thread->send_request(FARM_REQUEST_PROGRESS, word, 4);
}

// Waits for a one-byte acknowledgement. A master without a background render sends none, so a call
// for a package whose use_brender is 0 would end in a failed read and break the connection.
int FarmPackageRenderer::set_video_map(int64_t position, int value) {
  std::lock_guard<std::mutex> hold(thread->connection_lock);
  uint8_t words[8];
  FarmWire::put32(words, (uint32_t)position);
  FarmWire::put32(words + 4, (uint32_t)value);
  uint8_t reply = 0;
  if (thread->send_request(FARM_REQUEST_VIDEO_MAP, words, 8) ||
      thread->read_byte(reply))
    return 1;
  return 0;
}

RenderFarmClientThread::RenderFarmClientThread(
    ArrayList<PluginServer *> *plugindb, int socket)
    : plugindb(plugindb),
      socket_fd(socket),
      frames_per_second(0),
      broken(0),
      result_pending(0),
      last_result(0),
      keepalive_done(false) {}

// The flag changes under the lock the loop holds from its test until it waits, so the wake-up
// cannot be missed. The thread is joined before the socket closes, or a keep-alive could go to a
// reused descriptor. After a tuner session there is no thread to join.
RenderFarmClientThread::~RenderFarmClientThread() {
  {
    std::lock_guard<std::mutex> hold(keepalive_lock);
    keepalive_done = true;
  }
  keepalive_wake.notify_all();
  if (keepalive.joinable()) keepalive.join();
  if (socket_fd >= 0) close(socket_fd);
}

int RenderFarmClientThread::fail(const std::string &error) {
  if (!broken)
    fprintf(stderr, "RenderFarmClientThread: %s; the connection ends\n",
            error.c_str());
  broken = 1;
  return 1;
}

int RenderFarmClientThread::send_request(int code, const uint8_t *payload,
                                         uint32_t length) {
  if (broken) return 1;
  // Progress, a result and a keep-alive have no reply: they may go out
  // before the answer to a result request is read. Anything else reads a
  // reply, and the answers come in the order of the requests.
  if (result_pending && code != FARM_REQUEST_PROGRESS &&
      code != FARM_REQUEST_SET_RESULT && code != FARM_REQUEST_KEEPALIVE) {
    // A result request comes through here too, so at most one answer is outstanding and a flag is
    // enough, with no count.
    result_pending = 0;
    if (read_byte(last_result)) return 1;
  }
  std::vector<uint8_t> bytes;
  FarmWire::append_header(bytes, code, length);
  if (length) bytes.insert(bytes.end(), payload, payload + length);
  if (FarmWire::write_full(socket_fd, bytes.data(), bytes.size()))
    return fail("the master closed the connection");
  return 0;
}

// Traced over two calls: the first sends its request and returns 0 unread; in the second,
// send_request reads the first answer into last_result before sending, and that answer is
// returned.
int RenderFarmClientThread::ask_result() {
  if (send_request(FARM_REQUEST_GET_RESULT, nullptr, 0)) return 1;
  result_pending = 1;
  return last_result;
}

int RenderFarmClientThread::read_string(std::string &text, int &present,
                                        uint32_t max_length) {
  if (broken) return 1;
  std::string error;
  if (FarmWire::read_string(socket_fd, FARM_TIMEOUT_MS, max_length, text,
                            present, error))
    return fail("bad reply from the master: " + error);
  return 0;
}

int RenderFarmClientThread::read_byte(uint8_t &value) {
  if (broken) return 1;
  if (FarmWire::read_full(socket_fd, &value, 1, FARM_TIMEOUT_MS) != 1)
    return fail("no reply from the master");
  return 0;
}

int RenderFarmClientThread::read_package(RenderPackage *package, int &present) {
  present = 0;
  if (broken) return 1;
  uint8_t word[4];
  if (FarmWire::read_full(socket_fd, word, 4, FARM_TIMEOUT_MS) != 4)
    return fail("no package reply from the master");
  uint32_t length = FarmWire::get32(word);
  if (!length) return 0;
  // Checked before the buffer is allocated, so a bad length cannot ask for up to 4 GB. The
  // variable part is the path, at most RENDER_PATH_SIZE - 1 bytes.
  if (length < FARM_PACKAGE_FIXED ||
      length > FARM_PACKAGE_FIXED + RENDER_PATH_SIZE - 1) {
    char text[64];
    snprintf(text, sizeof(text), "package reply of %u bytes", length);
    return fail(text);
  }
  std::vector<uint8_t> bytes(length);
  if (FarmWire::read_full(socket_fd, bytes.data(), length, FARM_TIMEOUT_MS) !=
      length)
    return fail("short package reply");
  std::string error;
  if (FarmWire::decode_package(bytes.data(), length, package, error))
    return fail(error);
  present = 1;
  return 0;
}

void RenderFarmClientThread::keepalive_loop() {
  std::unique_lock<std::mutex> hold(keepalive_lock);
  while (!keepalive_done) {
    keepalive_wake.wait_for(hold, std::chrono::milliseconds(FARM_KEEPALIVE_MS));
    if (keepalive_done) break;
    // Released before connection_lock is taken, so the destructor can set the flag while a request
    // holds the connection. An early wake-up merely sends a keep-alive sooner.
    hold.unlock();
    {
      std::lock_guard<std::mutex> connection(connection_lock);
      send_request(FARM_REQUEST_KEEPALIVE, nullptr, 0);
    }
    hold.lock();
  }
}

int RenderFarmClientThread::serve() {
  uint8_t word[8];
  if (FarmWire::read_full(socket_fd, word, 8, FARM_TIMEOUT_MS) != 8)
    return fail("no command from the master");
  int64_t command = (int64_t)FarmWire::get64(word);
  if (command == FARM_COMMAND_PACKAGES) return do_packages();
  if (command == FARM_COMMAND_TUNER) {
    // The tuner's replies are the only words on this connection: no
    // keep-alive runs beside them. The node has already turned away masters
    // it does not allow.
    DVBTune tuner;
    tuner.check_peer = 0;
    tuner.main_loop(socket_fd);
    return 0;
  }
  char text[64];
  snprintf(text, sizeof(text), "unknown command %lld", (long long)command);
  return fail(text);
}

int RenderFarmClientThread::do_packages() {
  // Started before the settings are fetched, because loading the project and rendering can leave
  // the socket silent for longer than the master waits for a request.
  keepalive = std::thread(&RenderFarmClientThread::keepalive_loop, this);
  std::string preferences_text, asset_defaults, asset_xml, edl_xml;
  int present = 0, result = 0;
  {
    std::lock_guard<std::mutex> hold(connection_lock);
    // The chain stops at the first failure. Replies are read in the order the master writes them;
    // the asset request brings two strings, defaults first, then XML.
    result = send_request(FARM_REQUEST_PREFERENCES, nullptr, 0) ||
             read_string(preferences_text, present, FARM_MAX_SETTINGS_STRING) ||
             send_request(FARM_REQUEST_ASSET, nullptr, 0) ||
             read_string(asset_defaults, present, FARM_MAX_SETTINGS_STRING) ||
             read_string(asset_xml, present, FARM_MAX_SETTINGS_STRING) ||
             send_request(FARM_REQUEST_EDL, nullptr, 0) ||
             read_string(edl_xml, present);
  }
  if (result) return 1;

  // The job is rendered with the master's preferences.
  Preferences *preferences = new Preferences;
  GX_Hash job_defaults;
  job_defaults.load_string(preferences_text.c_str());
  preferences->load_defaults(&job_defaults);

  Asset *asset = new Asset;
  {
    FileXML file;
    file.read_from_string(asset_xml.c_str());
    while (!file.read_tag()) {
      if (file.tag.title_is("ASSET")) {
        asset->read(&file, 0);
        break;
      }
    }
    GX_Hash defaults;
    defaults.load_string(asset_defaults.c_str());
    // Applied over what the ASSET tag gave. The empty prefix and the five flags match the master's
    // save_defaults call and must change together with it.
    asset->load_defaults(&defaults, "", 1, 1, 1, 1, 1);
  }

  EDL *edl = new EDL;
  edl->create_objects();
  {
    FileXML file;
    file.read_from_string(edl_xml.c_str());
    edl->load_xml(plugindb, &file, LOAD_ALL);
  }

  FarmPackageRenderer renderer(this);
  result = renderer.initialize(nullptr, edl, preferences, asset, plugindb);
  RenderPackage *package = new RenderPackage;
  while (!result) {
    {
      // Held for the request and its reply only: the renderer's callbacks take this same
      // non-recursive mutex, so keeping it while rendering would deadlock.
      std::lock_guard<std::mutex> hold(connection_lock);
      uint8_t rate[4];
      FarmWire::put32(rate, FarmWire::encode_rate(frames_per_second));
      result = send_request(FARM_REQUEST_PACKAGE, rate, 4) ||
               read_package(package, present);
    }
    if (result || !present) break;
    // The frames of an image sequence open their own files with the same
    // care; any other output is the package's path.
    std::string refused;
    if (!FileList::is_numbered(asset) && vet_output(package->path, refused)) {
      fprintf(stderr, "RenderFarmClientThread: %s is not written: %s\n",
              package->path, refused.c_str());
      renderer.set_result(1);
      result = 1;
      break;
    }
    Timer timer;
    if (renderer.render_package(package)) {
      result = 1;
      break;
    }
    // 250 frames in 5000 ms give 5.0 s and a rate of 50, sent with the next package request. A
    // time of 0 gives rate 0 instead of a division by zero.
    double seconds = timer.get_difference() / 1000.0;
    double frames = (double)(package->video_end - package->video_start);
    frames_per_second = seconds > 0 ? frames / seconds : 0;
  }
  if (!broken) {
    std::lock_guard<std::mutex> hold(connection_lock);
    // Sent after a failed render too, so the master sees an orderly end and does not hand the
    // package out again. send_request first reads a result answer that is still outstanding.
    send_request(FARM_REQUEST_DONE, nullptr, 0);
  }
  delete package;
  Garbage::delete_object(asset);
  delete edl;
  delete preferences;
  printf("RenderFarmClientThread::run: Session finished.\n");
  fflush(stdout);
  return result || broken;
}
