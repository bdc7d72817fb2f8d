#pragma once
// Helpers of the OMF toolkit tests: a session with a fixed clock, running the independent
// reader (tests/tools/omfdump.py) on a file, and small file utilities.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "sdk/omf/OMF.h"
#include "sdk/omf/OMFCodec.h"
#include "sdk/omf/OMFTestHooks.h"

#define OMF_OK(expr) ASSERT_EQ(OM_ERR_NONE, (expr)) << #expr
#define OMF_EXPECT_OK(expr) EXPECT_EQ(OM_ERR_NONE, (expr)) << #expr

// A session whose clock is fixed (reproducible files); ended at destruction.
class OmfSession {
 public:
  explicit OmfSession(bool media = true, const char* product = "Toolkit Test") {
    OmfTestSetClock(1700000000);
    omfProductIdentification_t id{};
    id.companyName = "Tarnwick";
    id.productName = product;
    id.productVersionString = "Release 1.2";
    id.productID = 501;
    id.platform = "Linux";
    id.productVersion = omfProductVersion_t{1, 2, 0, kVersionReleased, 0};
    EXPECT_EQ(OM_ERR_NONE, OmfSessionBegin(&id, &session));
    if (media) {
      EXPECT_EQ(OM_ERR_NONE, omfmInit(session));
    }
  }
  ~OmfSession() {
    if (session) OmfSessionEnd(session);
    OmfTestSetClock(0);
  }
  OmfSession(const OmfSession&) = delete;
  OmfSession& operator=(const OmfSession&) = delete;
  omfSessionHdl_t session = nullptr;
};

struct ToolResult {
  int status = -1;
  std::string out;
};

// Runs a command, capturing its standard output (and error).
inline ToolResult runCommand(const std::string& cmd) {
  ToolResult r;
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// The reader's dump of a file (options before the file name).
inline ToolResult omfdump(const std::string& path, const std::string& options = "") {
  return runCommand("/usr/bin/python3 " + shellQuote(std::string(VANTREL_TOOLS) + "/omfdump.py") + " " + options +
                    " " + shellQuote(path));
}
