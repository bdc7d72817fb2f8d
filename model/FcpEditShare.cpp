/*
 * Passes requests to a query library that is loaded at run time, and turns its answers into client
 * results and then into message codes. A query first makes sure of the library: Load finds it in
 * the folder, takes its two entry points, sets up the connection and asks for the version through
 * Query itself. FindMediaPath builds on QueryWithString, and the message forms wrap these calls in
 * mapResult. The state they share is the query entry point and the ready flag, which is set only
 * after the set-up has succeeded.
 */
#include "model/FcpEditShare.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

#include "ProductSettings.h"
#include "share/DFile.h"
#include "share/Plog.h"
#include "share/Settings.h"

// The record's layout is what libraries built against EditShareQuery.h
// expect: the original fields in their order, texts pointer-sized.
static_assert(offsetof(EditShareRequest, command) == 8, "request layout");
static_assert(offsetof(EditShareRequest, versionAnswer) == 16, "request layout");
static_assert(sizeof(void*) != 8 || sizeof(EditShareRequest) == 56, "the request is 56 bytes on 64-bit Linux");

namespace {

FcpEditShare::Request newRequest(int32_t command) {
  // The braces initialise the whole record, so a text field that a command leaves alone carries no
  // stray pointer.
  FcpEditShare::Request request = {};
  request.size = sizeof(FcpEditShare::Request);
  request.version = EDIT_SHARE_REQUEST_VERSION;
  request.command = static_cast<uint32_t>(command);
  return request;
}

const char* loaderError() {
  const char* e = dlerror();
  // dlerror gives null when no error is pending, and a null must not reach the log's "%s".
  return e ? e : "no error text";
}

// The current folder, for a relative resources folder.
std::string currentFolder() {
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    // ERANGE means the buffer was too small, so it doubles from 4096 bytes; the last size tried is
    // 2 MiB. Other errors give up at once with an empty text.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

FcpEditShare::FcpEditShare(FILE* log) : log_(log) {}

FcpEditShare::~FcpEditShare() = default;

int32_t FcpEditShare::Query(int32_t command, const char* argument, const char** answer) {
  if (answer) *answer = nullptr;
  // This is the virtual Load, so the derived class picks the folder.
  if (!ready_) Load();
  if (!query_) return ResultLoadFailed;
  Request request = newRequest(command);
  if (command == CommandMediaPath || command == CommandMasterMobId || command == CommandTapeMobId) {
    request.argument = argument;
  }
  int result = query_(EDIT_SHARE_QUERY_KIND, &request);
  // The version comes back in a field of its own; the other commands share the general answer
  // field.
  if (result == 0 && answer) *answer = command == CommandVersion ? request.versionAnswer : request.answer;
  return result;
}

int32_t FcpEditShare::QueryWithString(int32_t command, const char* argument, const char* text, const char** answer) {
  if (answer) *answer = nullptr;
  if (!ready_) {
    int32_t loaded = Load();
    // Load's own code goes back to the caller, so a refused set-up shows here as -11. A Load that
    // became ready but failed its version query does not stop the request.
    if (!ready_) return loaded;
  }
  if (!query_) return ResultLoadFailed;
  Request request = newRequest(command);
  if (command == CommandMediaPath || command == CommandFileMobId) {
    request.argument = argument;
    request.text = text ? text : "";
  }
  int result = query_(EDIT_SHARE_QUERY_KIND, &request);
  if (result == 0 && answer && (command == CommandMediaPath || command == CommandFileMobId)) {
    *answer = request.answer;
  }
  return result;
}

std::string FcpEditShare::libraryPath(const std::string& folder) {
  if (folder.empty()) return std::string();
  std::string path = folder;
  if (path[0] != '/') {
    std::string here = currentFolder();
    if (here.empty()) return std::string();
    // With the current folder "/work", the folder "res" becomes "/work/res/" followed by the
    // library's name.
    path = here + "/" + path;
  }
  if (path.back() != '/') path += '/';
  return path + VANTREL_EDITSHARE_LIBRARY;
}

int32_t FcpEditShare::Load(const std::string& folder) {
  // 1. The library of the resources folder, by its absolute path: a path
  // with a "/" is never looked up on the loader's search path.
  std::string path = libraryPath(folder);
  if (path.empty()) {
    plog(log_, "** Unable to load library: %s\n", "there is no resources folder");
    return ResultLoadFailed;
  }
  // Clears an older error text, so that loaderError reports on the call that follows.
  dlerror();
  // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded later. A
  // retry after a failed set-up opens the same path again and gets the copy already in memory.
  void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    plog(log_, "** Unable to load library: %s\n", loaderError());
    return ResultLoadFailed;
  }
  // 2. The entry points; the query entry point stays when the set-up's is
  // missing.
  dlerror();
  void* query = dlsym(library, "EditShareQuery");
  if (!query) {
    plog(log_, "** Unable to load sym: %s (%s)\n", "EditShareQuery", loaderError());
    return ResultLoadFailed;
  }
  query_ = reinterpret_cast<QueryEntry>(query);
  dlerror();
  void* setupSymbol = dlsym(library, "EditShareQuerySetup");
  if (!setupSymbol) {
    plog(log_, "** Unable to load sym: %s (%s)\n", "EditShareQuerySetup", loaderError());
    return ResultLoadFailed;
  }
  SetupEntry setup = reinterpret_cast<SetupEntry>(setupSymbol);
  // 3. The connection. The password goes to the library only.
  const char* server = getSettingEditShareServerHost();
  const char* user = getSettingEditShareServerUser();
  int answer = setup(server, user, getSettingEditShareServerPasswd());
  if (answer != 0) {
    plog(log_, "** ES setup failed %d [%s] [%s]\n", answer, server, user);
    return ResultSetupFailed;
  }
  // 4. Ready: the library's version.
  ready_ = true;
  // ready_ has to be true before this query: Query calls Load while it is false, and the two would
  // call each other without end. A failed version query is logged and returned, but the client
  // stays ready.
  const char* version = nullptr;
  int32_t result = Query(CommandVersion, nullptr, &version);
  plog(log_, "%s %s opened (%d) %s\n", result == 0 ? "++" : "**", "EditShare", result, version ? version : "");
  plog(log_, "   server [%s] user [%s]\n", server, user);
  return result;
}

int32_t FcpEditShare::FindMediaPath(DFile* file, const char* trackLabel, DFile* out) {
  // The extension is checked before any query, so other files neither load the library nor send a
  // request.
  if (!file || !file->hasExtensionIn(".mov|.mxf")) return ResultNotMedia;
  const char* answer = nullptr;
  int32_t result = QueryWithString(CommandMediaPath, file->leafName(), trackLabel, &answer);
  if (result == 0) {
    // A success without a text sets an empty path rather than passing null on.
    if (out) out->set(answer ? answer : "", PathKindPosix);
    return 0;
  }
  // The library's -2 becomes -12 here, which mapResult turns into warning 328; left as it was, it
  // would end as error 126.
  return result == -2 ? ResultNotFound : result;
}

int32_t FcpEditShare::QueryMessage(int32_t command, const char* argument, const char** answer) {
  return mapResult(Query(command, argument, answer));
}

int32_t FcpEditShare::QueryStringMessage(int32_t command, const char* argument, const char* text,
                                         const char** answer) {
  return mapResult(QueryWithString(command, argument, text, answer));
}

int32_t FcpEditShare::FindMediaMessage(DFile* file, const char* trackLabel, DFile* out) {
  return mapResult(FindMediaPath(file, trackLabel, out));
}

int32_t FcpEditShare::mapResult(int32_t result) {
  switch (result) {
    case 0:
      return 0;
    case ResultNotMedia:
    case ResultNotFound:
      return 328;
    case ResultSetupFailed:
      return 124;
    case ResultLoadFailed:
      return 125;
    default:
      // Library codes that no case names end here, among them a -2 that comes straight from Query.
      return 126;
  }
}

FcpxEditShare::FcpxEditShare(const std::string& bundle, FILE* log) : FcpEditShare(log), bundle_(bundle) {}

std::string FcpxEditShare::GetLibraryFolder() { return bundle_; }

// The call with a folder reaches the base class's overload; the class needs its using declaration
// for that, since this override would otherwise hide it.
int32_t FcpxEditShare::Load() { return Load(bundle_); }
