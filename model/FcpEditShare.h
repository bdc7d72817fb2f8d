#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/EditShareQuery.h"
#include "share/RootObject.h"

class DFile;

// The client of the EditShare media space: it asks the vendor's query
// library for the media file of a clip and for the mob identities stored
// with it. Requests go to the library as one record each; the library is
// loaded on the first query (and tried again on every query until a load
// succeeds).
//
// Client results: 0 success, -10 the library or an entry point could not
// be loaded, -11 the set-up failed, -12 the media file was not found, -13
// the file is neither ".mov" nor ".mxf"; any other value is the library's.
// The *Message forms map them to the program's codes (mapResult).
class FcpEditShare : public RootObject {
 public:
  enum Result : int32_t {
    ResultOk = 0,
    ResultLoadFailed = -10,
    ResultSetupFailed = -11,
    ResultNotFound = -12,
    ResultNotMedia = -13,
  };
  enum Command : int32_t {
    CommandVersion = 1,
    CommandMediaPath = 2,    // argument: leaf name, text: track label
    CommandMasterMobId = 3,  // argument: leaf name
    CommandFileMobId = 4,    // argument: leaf name, text: track label
    CommandTapeMobId = 5,    // argument: leaf name
  };

  // The request the library receives (model/EditShareQuery.h): texts in
  // pointer-sized fields, its size and version 2 in its first two words.
  using Request = EditShareRequest;
  using QueryEntry = EditShareQueryProc;
  using SetupEntry = EditShareQuerySetupProc;

  explicit FcpEditShare(FILE* log);
  ~FcpEditShare() override;

  // The folder the library is loaded from.
  virtual std::string GetLibraryFolder() = 0;
  // Loads the library and sets up the connection; a client result.
  virtual int32_t Load() = 0;

  // Loads the query library from the folder (made absolute against the
  // current folder when relative) and sets up the connection with the
  // advanced settings' server, user and password: 0 or the library's
  // version answer, -10 when the folder is empty or the library or an entry
  // point cannot be loaded, -11 when the set-up is refused. The library is
  // taken from that folder only, never from the loader's search path, and
  // never closed.
  int32_t Load(const std::string& folder);
  // The library's path in the folder (empty for an empty folder).
  static std::string libraryPath(const std::string& folder);

  // Commands 1, 2, 3 and 5; answer: a text owned by the library, or null.
  int32_t Query(int32_t command, const char* argument, const char** answer);
  // Commands 2 and 4.
  int32_t QueryWithString(int32_t command, const char* argument, const char* text, const char** answer);
  // The media file of a ".mov" or ".mxf" file for a track label ("V1",
  // "A%d"): out takes its POSIX path.
  int32_t FindMediaPath(DFile* file, const char* trackLabel, DFile* out);

  int32_t QueryMessage(int32_t command, const char* argument, const char** answer);
  int32_t QueryStringMessage(int32_t command, const char* argument, const char* text, const char** answer);
  int32_t FindMediaMessage(DFile* file, const char* trackLabel, DFile* out);

  // -13 and -12 give warning 328, -11 error 124, -10 error 125, 0 stays,
  // anything else error 126.
  static int32_t mapResult(int32_t result);

  bool isReady() const { return ready_; }

 protected:
  QueryEntry query_ = nullptr;
  bool ready_ = false;
  FILE* log_ = nullptr;
};

// The program's client, loading the library from the bundle's resources
// folder.
class FcpxEditShare : public FcpEditShare {
 public:
  FcpxEditShare(const std::string& bundle, FILE* log);

  std::string GetLibraryFolder() override;
  int32_t Load() override;
  using FcpEditShare::Load;

 private:
  std::string bundle_;
};
