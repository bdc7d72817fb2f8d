/*
 * Checks a test's output against a stored file byte for byte and answers with a gtest assertion
 * result; the line-by-line pass runs after a mismatch, just to word the failure.
 */
#pragma once

// Compares a whole output with a golden file under tests/fixtures, showing
// the first line that differs. With VANTREL_UPDATE_GOLDEN=1 in the
// environment the golden file is (re)written instead.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline ::testing::AssertionResult matchesGolden(const std::string& actual, const std::string& relPath) {
  const std::string path = std::string(VANTREL_FIXTURES) + "/" + relPath;
  const char* update = std::getenv("VANTREL_UPDATE_GOLDEN");
  // Only the exact value 1 rewrites the file, and then nothing is compared.
  if (update && std::string(update) == "1") {
    std::ofstream o(path, std::ios::binary);
    o << actual;
    return ::testing::AssertionSuccess() << "golden file written: " << path;
  }
  std::ifstream i(path, std::ios::binary);
  if (!i) return ::testing::AssertionFailure() << "no golden file " << path;
  std::stringstream s;
  s << i.rdbuf();
  const std::string expected = s.str();
  if (expected == actual) return ::testing::AssertionSuccess();
  std::istringstream a(actual), e(expected);
  std::string la, le;
  int line = 0;
  for (;;) {
    ++line;
    // Both sides are read before either is tested, so the shorter one is reported as ended at the
    // line where the other goes on.
    bool ga = static_cast<bool>(std::getline(a, la));
    bool ge = static_cast<bool>(std::getline(e, le));
    if (!ga && !ge) break;
    if (!ga || !ge || la != le) {
      return ::testing::AssertionFailure()
             << relPath << " differs at line " << line << "\n  expected: " << (ge ? le : "<end>")
             << "\n  actual:   " << (ga ? la : "<end>");
    }
  }
  // Reached when the lines agree but the bytes do not, as with "a" against "a" plus a line feed.
  return ::testing::AssertionFailure() << relPath << " differs (line endings or final line feed)";
}
