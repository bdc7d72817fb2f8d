#pragma once

#include <cstdint>
#include <cstdio>

#include "media/OpBase.h"
#include "media/OpEnum.h"
#include "share/TList.h"

class FcpBaseExport;
struct MovieSource;
struct OpJob;

// What an operation's maker is given.
struct OpMakeArgs {
  FcpBaseExport* writer;
  int32_t track;
  OpJob* job;
  MovieSource* source;  // the runner's scratch source description
  FILE* log;
};
// Makes the operation of a plan code; null when it cannot.
typedef OpBase* (*OpFactory)(const OpMakeArgs& args);

// Chooses the plan of a job from its source and destination rates: up to
// kOpPlanSize codes (the rest stay 0) and true. A video job (no channels)
// is read and embedded (17, 15); a sound job is read and converted (1, or 2
// when the reader itself is to change the rate), resampled above 48 kHz or
// from above 64 kHz (3), changed in speed (4) and embedded (15). A 48048 Hz
// source for 48000 Hz keeps its samples and is labelled 48048 Hz: the job's
// destRate becomes 48048/1.
bool buildOpPlan(int32_t codes[kOpPlanSize], OpJob* job);

// Plans the job and appends one new operation per code to the list, which
// owns them; the caller deletes this object at once. Codes 0 are skipped;
// codes the table does not know log "** unsupported op[%d]=%d\n"; the
// readers' codes (1, 2, 16, 17) make what their layer registered, and a
// code with nothing registered is counted in missing.
class OpInstantiate : public OpBase {
 public:
  OpInstantiate(FcpBaseExport* writer, int32_t track, OpJob* job, MovieSource* source, TList<OpBase>* operations,
                FILE* log);

  // Registers the maker of a plan code (the readers register theirs; tests
  // register fakes); null takes it back to none. Returns the previous one.
  static OpFactory registerOperation(int32_t code, OpFactory factory);
  static OpFactory registeredOperation(int32_t code);
  // Appends the operations of a plan; returns how many codes had no maker.
  static int32_t appendOperations(const int32_t codes[kOpPlanSize], const OpMakeArgs& args,
                                  TList<OpBase>* operations);

  int32_t plan[kOpPlanSize] = {};
  int32_t missing = 0;
};
