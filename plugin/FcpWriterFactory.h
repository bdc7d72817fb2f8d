#pragma once

#include <cstdint>
#include <functional>

class DFile;
class FcpExportContext;
class FcpSequence;

// The composition writers the export driver can run, by file format
// (0 AAF, 1 OMF). Running one constructs the writer with the context, the
// output file, the sequence and the option word (its constructor performs
// the whole export and the end-of-export checks) and destroys it.
using FcpWriterRun = std::function<void(FcpExportContext* context, DFile* output, FcpSequence* sequence,
                                        uint32_t options)>;

// Sets the writer of a format in place of the build's own (the AAF writer
// for format 0, the OMF writer for format 1); an empty function puts the
// build's own back.
void setExportWriter(int fileFormat, FcpWriterRun run);
// The writer of a format; empty when this build has none.
FcpWriterRun exportWriter(int fileFormat);
