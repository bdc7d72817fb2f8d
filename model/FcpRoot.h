#pragma once

#include <cstdint>
#include <cstdio>

#include "share/RootObject.h"

class FcpBaseExport;

// The root of the model nodes and of the writers: a class-type name
// ("SEQUENCE", "FILECLIP", "BASE_EXPORT" ...), the diagnostic log, the
// current writer; it dumps itself, takes part in the phase walk and reports
// warnings and errors into the export context's error record.
class FcpRoot : public RootObject {
 public:
  // Log and writer null, no class-type name.
  FcpRoot();
  // The log taken from the export context, writer null.
  explicit FcpRoot(const char* typeName);
  FcpRoot(const FcpRoot&) = default;
  FcpRoot& operator=(const FcpRoot&) = default;
  ~FcpRoot() override;

  // Copies the class-type name, writer and log into other; returns other.
  virtual FcpRoot* copyTo(FcpRoot* other);
  // The indentation, one "*" per depth and a blank (nothing at depth 0),
  // then the class-type name and a blank; returns the characters written.
  virtual int dump(FILE* file, int depth, int level);
  // Two blanks per level, at most 19 levels; returns levels.
  virtual int indent(FILE* file, int levels);
  // One step of the phase walk: the base keeps the writer in phase 0.
  virtual int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset);

  const char* typeName() const { return typeName_ ? typeName_ : ""; }

  // Records a warning or an error in the export context's error record and
  // logs it; returns code unchanged. text may be null.
  int32_t reportWarning(int32_t code, const char* text) const;
  // Records an unexpected error of a library or the system; returns code.
  int32_t reportUnexpectedError(int32_t code, const char* text) const;

  FILE* log = nullptr;
  FcpBaseExport* writer = nullptr;

 private:
  const char* typeName_ = nullptr;
};
