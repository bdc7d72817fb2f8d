#include "plugin/FcpWriterFactory.h"

#include <map>

#include "writers/FcpAafExport.h"

namespace {

// The writers of this build: the AAF writer for format 0.
std::map<int, FcpWriterRun>& writers() {
  static std::map<int, FcpWriterRun> w = {
      {0, [](FcpExportContext* context, DFile* output, FcpSequence* sequence, uint32_t options) {
         FcpAafExport writer(context, output, sequence, options);
       }}};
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
