#pragma once

// The tests' media-space query libraries (tests/support/editshare/): a
// resources folder gets a copy of one under the library's product name, and
// a test reaches the counters of the copy it loaded. Header-only, so that
// every test folder can use it.

#include <dlfcn.h>

#include <fstream>
#include <string>

#include "ProductSettings.h"
#include "model/EditShareQuery.h"

namespace editshare {

// The library answering from its table, and the one without a set-up.
inline const char* tableLibrary() { return VANTREL_TEST_EDITSHARE_TABLE; }
inline const char* libraryWithoutSetup() { return VANTREL_TEST_EDITSHARE_NO_SETUP; }

// Copies the library into the folder under the name the program loads;
// answers the copy's path. A copy (not a link) is a library of its own for
// the loader, with counters of its own.
inline std::string install(const char* library, const std::string& folder) {
  std::string path = folder + "/" + VANTREL_EDITSHARE_LIBRARY;
  std::ifstream in(library, std::ios::binary);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  return path;
}

// Whether the library file at the path is loaded in this process.
inline bool isLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);  // only the reference taken here
  return true;
}

struct Counts {
  int setups = -1;
  int queries = -1;
};

// The calls the loaded copy at the path has seen (-1 when it is not loaded).
inline Counts counts(const std::string& path) {
  Counts c;
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return c;
  using CountsProc = void (*)(int*, int*);
  if (CountsProc f = reinterpret_cast<CountsProc>(dlsym(handle, "EditShareTestCounts"))) f(&c.setups, &c.queries);
  dlclose(handle);
  return c;
}

// The last record the loaded copy at the path was sent.
inline EditShareRequest lastRequest(const std::string& path) {
  EditShareRequest r = {};
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return r;
  using LastProc = void (*)(EditShareRequest*);
  if (LastProc f = reinterpret_cast<LastProc>(dlsym(handle, "EditShareTestLastRequest"))) f(&r);
  dlclose(handle);
  return r;
}

}  // namespace editshare
