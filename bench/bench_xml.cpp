// The XML layer on the largest real sequence: parsing, the relative
// queries the edit model makes of every clip (with and without a default
// namespace), and the own writer. VANTREL_SAMPLES_DIR in the environment names
// another samples folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>

#include "share/TList.h"
#include "share/TListRef.h"
#include "share/TarnNode.h"
#include "share/TarnXmlDoc.h"
#include "share/TarnXmlScope.h"

namespace {

// Returns the whole file, or an empty string when it cannot be opened, which the callers test for
// to skip the benchmark. A variable that is set but empty counts as unset.
std::string sample(const char* name) {
  const char* env = std::getenv("VANTREL_SAMPLES_DIR");
  std::ifstream in(std::string(env && *env ? env : VANTREL_SAMPLES) + "/xmeml/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const char kLarge[] = "fcp7-v5_helt-program_25.xml";

void BM_ParseLargeSequence(benchmark::State& state) {
  const std::string xml = sample(kLarge);
  if (xml.empty()) {
    state.SkipWithError("no sample");
    return;
  }
  // Declared before the documents so that it outlives them; its own setup is not timed.
  TarnXmlScope scope;
  for (auto _ : state) {
    // Built and destroyed inside the loop, so the figure includes freeing the tree as well as
    // parsing.
    TarnXmlDoc doc;
    benchmark::DoNotOptimize(doc.parse(xml.data(), int(xml.size())));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_ParseLargeSequence);

// What a clip asks of its element: a handful of relative paths each.
void clipQueries(benchmark::State& state, bool withNamespace) {
  std::string xml = sample(kLarge);
  if (xml.empty()) {
    state.SkipWithError("no sample");
    return;
  }
  if (withNamespace) {
    size_t at = xml.find("<xmeml");
    // "<xmeml" is 6 characters, so the attribute lands right after the element name: <xmeml
    // version="5"> becomes <xmeml xmlns="urn:test" version="5">.
    if (at != std::string::npos) xml.insert(at + 6, " xmlns=\"urn:test\"");
  }
  TarnXmlScope scope;
  TarnXmlDoc doc;
  TarnNode* root = doc.parse(xml.data(), int(xml.size()));
  if (!root) {
    state.SkipWithError("parse failed");
    return;
  }
  // The search runs once, outside the timing; only the queries relative to each clip are measured.
  TListRef<TList<TarnNode>> clips(root->findAll("//clipitem"));
  for (auto _ : state) {
    for (int i = 0; i < clips->count(); ++i) {
      TarnNode* c = clips->getAt(i);
      benchmark::DoNotOptimize(c->getValue("name"));
      benchmark::DoNotOptimize(c->getInt("start"));
      benchmark::DoNotOptimize(c->getInt("in"));
      benchmark::DoNotOptimize(c->getBool("enabled"));
      benchmark::DoNotOptimize(c->find("file/pathurl"));
    }
  }
  // The factor 5 is the number of queries in the loop body and must change with them: 100 clips
  // count as 500 items per iteration.
  state.SetItemsProcessed(int64_t(state.iterations()) * clips->count() * 5);
}

void BM_ClipQueries(benchmark::State& state) { clipQueries(state, false); }
void BM_ClipQueriesDefaultNamespace(benchmark::State& state) { clipQueries(state, true); }
BENCHMARK(BM_ClipQueries);
BENCHMARK(BM_ClipQueriesDefaultNamespace);

void BM_OwnWriter(benchmark::State& state) {
  const std::string xml = sample(kLarge);
  if (xml.empty()) {
    state.SkipWithError("no sample");
    return;
  }
  TarnXmlScope scope;
  TarnXmlDoc doc;
  doc.parse(xml.data(), int(xml.size()));
  const char* tmp = std::getenv("TMPDIR");
  // The process id keeps runs at the same time from writing to one file.
  const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel-bench-xml-" +
                           std::to_string(getpid()) + ".xml";
  // Every iteration saves to the same path, so a single removal afterwards is enough.
  for (auto _ : state) benchmark::DoNotOptimize(doc.save(path.c_str(), false));
  std::remove(path.c_str());
  // Throughput is counted in bytes of the sample read, not of the file written.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_OwnWriter);

}  // namespace
