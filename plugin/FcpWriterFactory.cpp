#include "plugin/FcpWriterFactory.h"

#include <map>

namespace {

std::map<int, FcpWriterRun>& writers() {
  static std::map<int, FcpWriterRun> w;
  return w;
}

}  // namespace

void setExportWriter(int fileFormat, FcpWriterRun run) {
  if (run) {
    writers()[fileFormat] = std::move(run);
  } else {
    writers().erase(fileFormat);
  }
}

FcpWriterRun exportWriter(int fileFormat) {
  auto it = writers().find(fileFormat);
  return it == writers().end() ? FcpWriterRun() : it->second;
}
