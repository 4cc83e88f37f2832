// Batch render lists come from the user's folder and from files picked in
// the dialog or given to "-r": reading any text must stay in bounds, give
// jobs the renderer can take (a known strategy, a 0/1 switch, a real
// time), and a list saved must read back to as many jobs and, once saved again,
// to the same text.
//
// Run with -max_len=4096. A job as typed is about 200 bytes and about 2 KB
// once saved, so the cost of an input grows with its jobs, and a longer
// list only repeats jobs already seen. The longest fields (a project path
// cut at 2,047 characters, a setting cut at 1,024) need inputs of more
// than 2 KB. Run five minutes from the seed lists, three or four at once
// on one core, caps of 1,024, 2,048 and 3,072 bytes reached 1,439, 1,444
// and 1,485 edges where 4,096 reached 1,485 and 1,544 (two builds), and no
// cap (the longest seed, 21 KB, then sets the limit) 1,470 and 1,520.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/render/batchrender.h"
#include "editor/render/render.h"

namespace {

// The list's text goes to FILE, which is read from in place: a list of
// many jobs is tens of kilobytes, not copied again for each check.
const char *save(BatchRenderThread &list, FileXML &file) {
  for (int i = 0; i < list.jobs.total; i++) list.jobs.values[i]->save(&file);
  file.terminate_string();
  return file.buffer;
}

// FILE reads TEXT where it is, as it would read a copy of it.
void read_in_place(FileXML &file, const char *text) {
  file.set_shared_string(const_cast<char *>(text), (long)strlen(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Preferences *preferences = nullptr;
  if (!preferences) {
    Garbage::garbage = new Garbage;
    EDL::id_lock = new Mutex("EDL::id_lock");
    preferences = new Preferences;
    GX_Hash empty;
    preferences->load_defaults(&empty);
  }
  if (size < 1) return 0;
  // The first byte switches the render farm, which decides the strategies.
  preferences->use_renderfarm = data[0] & 1;
  std::string text((const char *)data + 1, size - 1);

  BatchRenderThread list;
  FileXML file;
  read_in_place(file, text.c_str());
  list.read_jobs(&file, preferences);
  for (int i = 0; i < list.jobs.total; i++) {
    BatchRenderJob *job = list.jobs.values[i];
    if (job->strategy < STRATEGY_ONE_FILE || job->strategy > STRATEGY_FARM_LABEL_FILES) abort();
    if (job->enabled != 0 && job->enabled != 1) abort();
    if (!isfinite(job->elapsed) || job->elapsed < 0) abort();
    if (strnlen(job->edl_path, sizeof(job->edl_path)) >= sizeof(job->edl_path)) abort();
  }

  // One save may still settle what the asset derives on reading (the
  // interlace fix of an automatic asset); from then on the text is fixed.
  FileXML first_text, second_text, third_text;
  const char *first = save(list, first_text);
  BatchRenderThread again;
  FileXML reread;
  read_in_place(reread, first);
  if (again.read_jobs(&reread, preferences) != list.jobs.total) abort();
  const char *second = save(again, second_text);
  // A second text equal to the first is fixed already: reading it gives
  // the list just read from the first, which saved to it.
  if (!strcmp(first, second)) return 0;
  BatchRenderThread third;
  FileXML last;
  read_in_place(last, second);
  if (third.read_jobs(&last, preferences) != list.jobs.total) abort();
  if (strcmp(save(third, third_text), second)) abort();
  return 0;
}
