// A libFuzzer target: the bytes are an xmeml file, exported whole by the
// command line into a temporary folder (parse, preprocessing, model, export
// phases, AAF writer, compound file), with the options its last byte
// chooses (FuzzExportArgs.h).
//
// bench/fuzz.sh builds and runs it; tests/fixtures/fuzz/ holds the inputs
// it found that broke the export once.

#include <ftw.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/VantrelCli.h"
#include "tests/fuzz/FuzzExportArgs.h"

namespace {

std::string gFolder;

int removeOne(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

void removeFolder() {
  if (!gFolder.empty()) nftw(gFolder.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vantrel-fuzz-XXXXXX";
  char* made = mkdtemp(&tmpl[0]);
  if (!made) std::abort();
  gFolder = made;
  std::atexit(removeFolder);
  // Everything the export reads and writes stays in the folder: settings,
  // preferences, logs, Desktop.
  setenv("VANTREL_HOME", gFolder.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = gFolder + "/in.xml";
  if (!writeFile(input, data, size)) return 0;
  std::vector<std::string> args = fuzzExportArgs(input, gFolder + "/out.aaf", data, size);
  VantrelCliOptions options;
  options.installSignalHandler = false;
  vantrelMain(args, options);
  return 0;
}
