// Compound-file writer benchmarks.
//
// BM_CfbLargeStream/<MiB>: one stream of that many MiB from a generator into a 4 KiB-sector
// file, then read back by cfbcheck.py (own parser + python3-olefile) with the stream's SHA-256
// compared. Counters: the resident-memory growth while writing (sampled through the progress
// callback; it must not grow with the stream's size) and the write rate. The 5 GiB case
// (5120 MiB) needs about 5 GiB of free space in the temporary folder (TMPDIR).
//
// BM_CfbManyObjects/<n>: n element storages with a small "properties" stream each, like the
// mobs and components of a large composition (mini stream, long directory, balanced trees).
//
//   cmake -DVANTREL_BENCH=ON ... && ninja bench_cfb && ./bench/bench_cfb

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchScratch.h"
#include "sdk/aaf/cfb/CfbWriter.h"

namespace {

using benchscratch::residentBytes;

// The generated stream: a fixed 1 MiB block repeated, every 4 KiB page starting with its own
// 64-bit page number, so that no two sectors hold the same bytes and a misplaced sector shows
// in the checksum; cheap to make here and in the Python that computes the expected digest.
const std::vector<uint8_t>& baseBlock() {
  static const std::vector<uint8_t> block = [] {
    std::vector<uint8_t> b(1 << 20);
    for (size_t j = 0; j < b.size(); ++j) b[j] = uint8_t(j * 131 + (j >> 9));
    return b;
  }();
  return block;
}

void generate(uint64_t offset, uint8_t* p, size_t len) {
  const std::vector<uint8_t>& base = baseBlock();
  size_t done = 0;
  while (done < len) {
    uint64_t at = offset + done;
    size_t inBlock = size_t(at & (base.size() - 1));
    size_t n = std::min(len - done, base.size() - inBlock);
    std::memcpy(p + done, base.data() + inBlock, n);
    done += n;
  }
  if (len == 0) return;
  for (uint64_t page = offset / 4096; page <= (offset + len - 1) / 4096; ++page) {
    for (uint64_t i = 0; i < 8; ++i) {
      uint64_t at = page * 4096 + i;
      if (at >= offset && at < offset + len) p[at - offset] = uint8_t(page >> (8 * i));
    }
  }
}

std::string tempDir() {
  std::string tmpl = std::filesystem::temp_directory_path().string() + "/vantrel-bench-cfb-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) return "";
  ::setenv("VANTREL_HOME", buf.data(), 1);
  return buf.data();
}

std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// SHA-256 of the generated stream, computed by Python's hashlib from the same definition (so
// the read-back compares with a value the writer never saw).
std::string expectedDigest(uint64_t size) {
  std::string script =
      "import hashlib, struct\n"
      "size = " + std::to_string(size) + "\n"
      "base = bytes((j * 131 + (j >> 9)) & 0xFF for j in range(1 << 20))\n"
      "h = hashlib.sha256()\n"
      "at = 0\n"
      "while at < size:\n"
      "    b = bytearray(base)\n"
      "    for page in range(256):\n"
      "        struct.pack_into('<Q', b, page * 4096, at // 4096 + page)\n"
      "    n = min(len(b), size - at)\n"
      "    h.update(bytes(b[:n]))\n"
      "    at += n\n"
      "print(h.hexdigest())\n";
  std::string path = std::filesystem::temp_directory_path().string() + "/vantrel-bench-digest.py";
  std::ofstream(path) << script;
  std::string out = run("/usr/bin/python3 " + path);
  std::remove(path.c_str());
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

void BM_CfbLargeStream(benchmark::State& state) {
  const uint64_t size = uint64_t(state.range(0)) << 20;
  std::string dir = tempDir();
  std::string file = dir + "/large.aaf";
  uint64_t growth = 0;
  for (auto _ : state) {
    CfbWriter w(4096);
    w.setHeaderClsid(CfbWriter::kAafSignature4k);
    w.setClsid(w.root(), CfbWriter::kAafRootClsid);
    CfbWriter::NodeId s = w.addStorage(w.root(), u"EssenceData-1902{0}");
    w.addStream(s, u"properties", std::vector<uint8_t>(69, 1));
    w.addStreamFromSource(s, u"Data-2702", size, [](uint64_t off, uint8_t* p, size_t n) {
      generate(off, p, n);
      return 0;
    });
    const uint64_t before = residentBytes();
    uint64_t peak = before;
    w.setProgress([&](uint64_t, uint64_t) {
      peak = std::max(peak, residentBytes());
      return true;
    });
    int rc = w.write(file);
    if (rc != 0) {
      state.SkipWithError(("write failed: " + w.errorText()).c_str());
      break;
    }
    growth = std::max(growth, peak - before);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
  state.counters["rss_growth_MiB"] = double(growth) / (1 << 20);

  // Read back: every structure checked, the stream's bytes hashed in pieces.
  std::string report = run("/usr/bin/python3 " VANTREL_FIXTURES "/../tools/cfbcheck.py --digest " + file);
  std::string want = expectedDigest(size);
  bool clean = report.size() >= 3 && report.compare(report.size() - 3, 3, "ok\n") == 0;
  bool intact = !want.empty() && report.find("size=" + std::to_string(size) + " sha256=" + want) != std::string::npos;
  state.counters["readback_ok"] = clean && intact ? 1 : 0;
  if (!clean || !intact) state.SkipWithError(("read-back failed:\n" + report).c_str());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CfbLargeStream)->Arg(64)->Arg(1024)->Arg(5120)->Unit(benchmark::kSecond)->Iterations(1);

void BM_CfbManyObjects(benchmark::State& state) {
  const int n = int(state.range(0));
  std::string dir = tempDir();
  for (auto _ : state) {
    CfbWriter w(4096);
    w.setHeaderClsid(CfbWriter::kAafSignature4k);
    CfbWriter::NodeId set = w.addStorage(w.root(), u"Components-1001");
    for (int i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Components-1001{%x}", i);
      CfbWriter::NodeId e = w.addStorage(set, std::u16string(name, name + std::strlen(name)));
      w.addStream(e, u"properties", std::vector<uint8_t>(120 + i % 50, uint8_t(i)));
    }
    if (w.write(dir + "/many.aaf") != 0) state.SkipWithError(w.errorText().c_str());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CfbManyObjects)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
