/*
 * Provides the common base for dumping, the phase walk and error reporting. Phase 0 stores the
 * writer, which reportUnexpectedError later asks for the text of a code. Both report methods write
 * into the one record of the shared export context, so their results accumulate across objects.
 * They return the code unchanged, which lets a caller report and pass it on in one expression.
 */
#include "model/FcpRoot.h"

#include <cstring>

#include "model/FcpBaseExport.h"
#include "model/FcpExportContext.h"
#include "model/FcpReportTables.h"
#include "share/Plog.h"

FcpRoot::FcpRoot() = default;

// Only the pointer is kept, so the text must outlive this object and its copies.
FcpRoot::FcpRoot(const char* typeName) : log(FcpExportContext::instance().log), typeName_(typeName) {}

FcpRoot::~FcpRoot() = default;

FcpRoot* FcpRoot::copyTo(FcpRoot* other) {
  if (!other) return nullptr;
  other->typeName_ = typeName_;
  other->writer = writer;
  other->log = log;
  return other;
}

int FcpRoot::indent(FILE* file, int levels) {
  if (file) {
    int n = levels < 0 ? 0 : (levels > 19 ? 19 : levels);
    for (int i = 0; i < n; ++i) std::fputs("  ", file);
  }
  return levels;
}

int FcpRoot::dump(FILE* file, int depth, int level) {
  if (!file) return 0;
  int written = 0;
  // Repeats the clamp of indent, which returns the level as given and not the characters written:
  // level 25 counts as 38 blanks.
  int lv = level < 0 ? 0 : (level > 19 ? 19 : level);
  indent(file, level);
  written += 2 * lv;
  if (depth > 0) {
    for (int i = 0; i < depth; ++i) std::fputc('*', file);
    std::fputc(' ', file);
    written += depth + 1;
  }
  written += std::fprintf(file, "%s ", typeName());
  return written;
}

int FcpRoot::exportPhase(FcpBaseExport* w, int phase, void*, double) {
  if (phase == 0) writer = w;
  return 0;
}

int32_t FcpRoot::reportWarning(int32_t code, const char* text) const {
  if (code == 0) return 0;
  FcpExportContext& ctx = FcpExportContext::instance();
  FcpErrorRecord& record = ctx.record;
  // Codes outside this range count as errors: 112 goes to firstError unless an earlier error is
  // there, while 302 sets bit 0x1 in warnings.
  if (code < 301 || code > 368) {
    plog(ctx.log, "** %s: '%s' %d %s\n", typeName(), fcpErrorText(code), code, text ? text : "");
    if (record.firstError == 0) record.firstError = code;
    return code;
  }
  uint32_t bit = fcpWarningBit(code);
  if (bit == 0) {
    // 310, 323, 325 and 332 to 368: known to the event log, not to the mask.
    plog(ctx.log, "** undefined fcp warning: %d\n", code);
    return code;
  }
  // Tested before the bit is set, so a repeated warning is logged only once while its bit stays in
  // the mask.
  if ((record.warnings & bit) == 0) plog(ctx.log, "++ warn: %d\n", code);
  record.warnings |= bit;
  return code;
}

int32_t FcpRoot::reportUnexpectedError(int32_t code, const char* text) const {
  if (code == 0) return 0;
  FcpExportContext& ctx = FcpExportContext::instance();
  if (writer) {
    char message[81];
    // Zeroed so that the log shows an empty text if GetErrorText writes nothing.
    std::memset(message, 0, sizeof message);
    writer->GetErrorText(code, message, 79);
    if (writer->IsOmf()) {
      plog(ctx.log, "** %s unexpected err: %d", typeName(), code);
    } else {
      // A code of -36 appears here as 0xffffffdc.
      plog(ctx.log, "** %s unexpected err: 0x%08x", typeName(), static_cast<unsigned>(code));
    }
    plog(ctx.log, " '%s' %s\n", message, text ? text : "");
  } else {
    plog(ctx.log, "** %s unexpected err: %d\n", typeName(), code);
  }
  // Later errors are logged but do not replace the first one.
  if (ctx.record.firstOsError == 0) ctx.record.firstOsError = code;
  return code;
}
