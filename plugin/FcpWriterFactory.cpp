/*
 * Keeps the table of composition writers by file format, with a second table of replacements that
 * is asked first.
 */
#include "plugin/FcpWriterFactory.h"

#include <map>

#include "writers/FcpAafExport.h"
#include "writers/FcpOmfExport.h"

namespace {

// The writers of this build: the AAF writer for format 0, the OMF writer
// for format 1.
const std::map<int, FcpWriterRun>& builtIn() {
  static const std::map<int, FcpWriterRun> w = {
      {0, [](FcpExportContext* context, DFile* output, FcpSequence* sequence, uint32_t options) {
         FcpAafExport writer(context, output, sequence, options);
       }},
      {1, [](FcpExportContext* context, DFile* output, FcpSequence* sequence, uint32_t options) {
         FcpOmfExport writer(context, output, sequence, options);
       }}};
  return w;
}

// Writers set in their place.
std::map<int, FcpWriterRun>& replaced() {
  static std::map<int, FcpWriterRun> w;
  return w;
}

}  // namespace

void setExportWriter(int fileFormat, FcpWriterRun run) {
  if (run) {
    // Setting a format twice keeps the later writer.
    replaced()[fileFormat] = std::move(run);
  } else {
    replaced().erase(fileFormat);
  }
}

FcpWriterRun exportWriter(int fileFormat) {
  // A replacement hides the built-in writer of its format. Format 2 has no built-in entry, so
  // unless one was set the answer is empty; a caller must test it, since calling an empty
  // std::function throws.
  auto it = replaced().find(fileFormat);
  if (it != replaced().end()) return it->second;
  auto own = builtIn().find(fileFormat);
  return own == builtIn().end() ? FcpWriterRun() : own->second;
}
