// Project XML: writing a project-sized asset list, and parsing it back tag by
// tag, beside libxml2 parsing the same text into a tree.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <stdio.h>

#include <string>

#include "base/mutex.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"

namespace {

// Times saving an asset list as XML against three ways of reading that XML back. make_assets
// builds the list, and project_text saves it once, before timing starts, so the three readers work
// on identical text for a given count. This function must run before the first Assets is made,
// since it fills the process-wide Garbage::garbage and EDL::id_lock; make_assets calls it, and the
// static flag makes later calls return at once.
void set_up() {
  static bool done = false;
  if (done) return;
  done = true;
  Garbage::garbage = new Garbage;
  EDL::id_lock = new Mutex("EDL::id_lock");
}

// A list of COUNT movies.
Assets *make_assets(int count) {
  set_up();
  Assets *assets = new Assets(nullptr);
  for (int i = 0; i < count; i++) {
    char path[64];
    snprintf(path, sizeof(path), "/media/take %04d.mov", i);
    Asset *a = assets->update(path);
    a->format = FILE_MOV;
    a->audio_data = a->video_data = 1;
    a->channels = 2;
    a->sample_rate = 48000;
    // One more minute per asset: 2,880,000 samples at i = 0. The LL matters, as i = 1999 gives
    // 5,760,000,000, beyond 32 bits.
    a->audio_length = 48000LL * 60 * (i + 1);
    a->frame_rate = 30000.0 / 1001.0;
    a->width = 1920;
    a->height = 1080;
    a->video_length = 1800 * (i + 1);
  }
  return assets;
}

std::string project_text(int count) {
  Assets *assets = make_assets(count);
  FileXML xml;
  assets->save(nullptr, &xml, "/projects/p.xml");
  // Needed before the buffer is appended below as a C string, which is read up to its terminating
  // zero.
  xml.terminate_string();
  std::string text = std::string("<?xml version=\"1.0\"?>\n") + xml.buffer;
  delete assets;
  return text;
}

void BM_WriteAssets(benchmark::State &state) {
  Assets *assets = make_assets(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    FileXML xml;
    assets->save(nullptr, &xml, "/projects/p.xml");
    // Overwritten, not summed: each pass saves the same list, so the last size times the
    // iterations gives the total.
    bytes = xml.position;
    benchmark::DoNotOptimize(xml.buffer);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  delete assets;
}

void BM_ReadTags(benchmark::State &state) {
  std::string text = project_text(state.range(0));
  for (auto _ : state) {
    FileXML xml;
    xml.read_from_string(text.c_str());
    int tags = 0;
    while (!xml.read_tag()) tags++;
    benchmark::DoNotOptimize(tags);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_LoadAssets(benchmark::State &state) {
  std::string text = project_text(state.range(0));
  for (auto _ : state) {
    FileXML xml;
    xml.read_from_string(text.c_str());
    // A new list per pass keeps assets from piling up; its destruction is timed too.
    Assets assets(nullptr);
    while (!xml.read_tag())
      if (xml.tag.title_is("ASSETS")) assets.load(nullptr, &xml, LOAD_ALL);
    benchmark::DoNotOptimize(assets.first);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}

// The outside reference: libxml2 building a tree of the same text.
void BM_Libxml2Parse(benchmark::State &state) {
  std::string text = project_text(state.range(0));
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), (int)text.size(), "p.xml", nullptr, 0);
    benchmark::DoNotOptimize(doc);
    // Freeing the tree is inside the timed loop, as in BM_LoadAssets.
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}

BENCHMARK(BM_WriteAssets)->Arg(100)->Arg(2000);
BENCHMARK(BM_ReadTags)->Arg(100)->Arg(2000);
BENCHMARK(BM_LoadAssets)->Arg(100)->Arg(2000);
BENCHMARK(BM_Libxml2Parse)->Arg(100)->Arg(2000);

}  // namespace
