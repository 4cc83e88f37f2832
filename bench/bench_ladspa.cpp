// The LADSPA adapter's cost per fragment: Debian's mono amplifier run
// through the adapter on double buffers, beside the same descriptor run
// directly on float buffers, which is the floor the adapter's conversions
// add to.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ladspa.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "bench/benchsupport.h"
#include "editor/model/plugin.h"
#include "editor/plugins/pluginaclientlad.h"
#include "editor/plugins/pluginserver.h"

namespace {

const char *LIBRARY = "/usr/lib/ladspa/amp.so";

// The adapter reads and writes its defaults file under HOME: keep it out
// of the user's settings.
struct ScratchHome {
  ScratchHome() {
    std::string dir = benchsupport::scratch_dir("vz_bench_ladspa");
    if (!dir.empty()) setenv("HOME", dir.c_str(), 1);
  }
} scratch_home;

void BM_AdapterFragment(benchmark::State &state) {
  PluginServer server(LIBRARY);
  KeyFrame keyframe;
  snprintf(keyframe.data, sizeof(keyframe.data), "<MONO_AMPLIFIER GAIN=\"0.5\">");
  server.set_keyframe(&keyframe);
  if (server.open_plugin(0, nullptr, nullptr, nullptr, 0)) {
    state.SkipWithError("no mono amplifier");
    return;
  }
  PluginAClientLAD *adapter = (PluginAClientLAD *)server.client;
  std::vector<double> samples(state.range(0), 0.25);
  for (auto _ : state) {
    adapter->process_realtime(samples.size(), samples.data(), samples.data());
    benchmark::DoNotOptimize(samples.data());
  }
  state.SetItemsProcessed(state.iterations() * samples.size());
}
BENCHMARK(BM_AdapterFragment)->Arg(1024)->Arg(4096);

void BM_DirectRun(benchmark::State &state) {
  void *library = dlopen(LIBRARY, RTLD_NOW);
  LADSPA_Descriptor_Function entry =
      library ? (LADSPA_Descriptor_Function)dlsym(library, "ladspa_descriptor") : nullptr;
  const LADSPA_Descriptor *d = entry ? entry(0) : nullptr;
  if (!d) {
    state.SkipWithError("no mono amplifier");
    return;
  }
  LADSPA_Handle instance = d->instantiate(d, 48000);
  float gain = 0.5;
  std::vector<float> in(state.range(0), 0.25f), out(state.range(0));
  d->connect_port(instance, 0, &gain);
  d->connect_port(instance, 1, in.data());
  d->connect_port(instance, 2, out.data());
  for (auto _ : state) {
    d->run(instance, in.size());
    benchmark::DoNotOptimize(out.data());
  }
  d->cleanup(instance);
  state.SetItemsProcessed(state.iterations() * in.size());
}
BENCHMARK(BM_DirectRun)->Arg(1024)->Arg(4096);

}  // namespace
