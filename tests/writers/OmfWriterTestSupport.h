#pragma once

// Helpers of the OMF writer tests: a writer on a new file of its own (the
// session, registrations and file as the export run makes them, with the
// toolkit's clock fixed so that files are reproducible), the independent
// readers (tests/tools/omfdump.py, omfcheck.py) run on what was written.

#include <gtest/gtest.h>

#include <string>

#include "model/FcpExportContext.h"
#include "sdk/omf/OMFTestHooks.h"
#include "tests/writers/AafWriterTestSupport.h"
#include "writers/FcpOmfExport.h"

namespace omftest {

using aaftest::count;
using aaftest::linesWith;
using aaftest::quote;
using aaftest::run;
using aaftest::tool;

// The toolkit's clock while tests write files: time stamps and mob ids.
const uint32_t kClock = 1700000000;

// The reader's dump of a file; *status its exit code.
inline std::string dump(const std::string& path, int* status = nullptr, const std::string& options = "") {
  return run(tool("omfdump.py") + " " + options + " " + quote(path) + " 2>&1", status);
}

// What omfcheck.py says of a file.
inline std::string check(const std::string& command, const std::string& path, int* status = nullptr) {
  return run(tool("omfcheck.py") + " " + command + " " + quote(path) + " 2>&1", status);
}

// A dump as golden files keep it: without its size line and the program's
// version, which change with every build.
inline std::string stableDump(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.rfind("file: ", 0) == 0 || line.find("OMFI:IDNT:ProductVersion") != std::string::npos) continue;
    out += line + "\n";
  }
  return out;
}

// A writer on a new file of revision 2 (2.x) or 0 (1.x), ready for its
// operations; close() writes it.
class TestWriter : public FcpOmfExport {
 public:
  TestWriter(const std::string& path, uint32_t options, int32_t fileRevision = 2)
      : FcpOmfExport(&FcpExportContext::instance(), nullptr, options), path_(path) {
    FcpExportContext::instance().options = options;
    OmfTestSetClock(kClock);
    revision = fileRevision;
    EXPECT_EQ(BeginSession(), 0);
    if (fileRevision == 2) {
      RegisterCompositionProperties();
    } else {
      RegisterConversionProperties();
    }
    EXPECT_EQ(OmfFileCreate(path.c_str(), session, fileRevision == 2 ? kOmfRev2x : kOmfRev1x, &file), 0);
    LookupKinds();
  }
  ~TestWriter() override { OmfTestSetClock(0); }

  int32_t close() { return CloseFile(); }
  // Closes the file and returns the reader's dump; fails the test when the
  // file does not read back cleanly.
  std::string closeAndDump(const std::string& options = "") {
    EXPECT_EQ(close(), 0);
    int status = -1;
    std::string text = omftest::dump(path_, &status, options);
    EXPECT_EQ(status, 0) << text;
    return text;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace omftest
