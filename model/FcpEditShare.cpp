#include "model/FcpEditShare.h"

#include "share/DFile.h"
#include "share/Plog.h"

FcpEditShare::FcpEditShare(FILE* log) : log_(log) {}

FcpEditShare::~FcpEditShare() = default;

int32_t FcpEditShare::Query(int32_t command, const char* argument, const char** answer) {
  if (answer) *answer = nullptr;
  if (!ready_) Load();
  if (!query_) return ResultLoadFailed;
  Request request;
  request.size = sizeof(Request);
  request.command = static_cast<uint32_t>(command);
  if (command == CommandMediaPath || command == CommandMasterMobId || command == CommandTapeMobId) {
    request.argument = argument;
  }
  int result = query_(32, &request);
  if (result == 0 && answer) *answer = command == CommandVersion ? request.versionAnswer : request.answer;
  return result;
}

int32_t FcpEditShare::QueryWithString(int32_t command, const char* argument, const char* text, const char** answer) {
  if (answer) *answer = nullptr;
  if (!ready_) {
    int32_t loaded = Load();
    if (!ready_) return loaded;
  }
  if (!query_) return ResultLoadFailed;
  Request request;
  request.size = sizeof(Request);
  request.command = static_cast<uint32_t>(command);
  if (command == CommandMediaPath || command == CommandFileMobId) {
    request.argument = argument;
    request.text = text ? text : "";
  }
  int result = query_(32, &request);
  if (result == 0 && answer && (command == CommandMediaPath || command == CommandFileMobId)) {
    *answer = request.answer;
  }
  return result;
}

int32_t FcpEditShare::FindMediaPath(DFile* file, const char* trackLabel, DFile* out) {
  if (!file || !file->hasExtensionIn(".mov|.mxf")) return ResultNotMedia;
  const char* answer = nullptr;
  int32_t result = QueryWithString(CommandMediaPath, file->leafName(), trackLabel, &answer);
  if (result == 0) {
    if (out) out->set(answer ? answer : "", PathKindPosix);
    return 0;
  }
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
      return 126;
  }
}

FcpxEditShare::FcpxEditShare(const std::string& bundle, FILE* log) : FcpEditShare(log), bundle_(bundle) {}

std::string FcpxEditShare::GetLibraryFolder() { return bundle_; }

int32_t FcpxEditShare::Load() {
  plog(log_, "** Unable to load library: %s\n", "the media-space query library is not part of this build");
  return ResultLoadFailed;
}
