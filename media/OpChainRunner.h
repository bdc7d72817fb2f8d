#pragma once

#include <cstdint>
#include <cstdio>

#include "model/FcpMediaJobRunner.h"

// The media chain runner: for one job it builds the chain of media
// operations (OpInstantiate), opens them, runs cycles until an operation
// answers false or the user cancels, closes them, and turns the status bits
// the chain collected into the job's warning (321 video, 320 sound) and one
// event-log entry per bit at frame 0 of the writer's timebase. The second
// bar of the progress window follows the job.
//
// Video (by frames): the first operation that fails to open stops the run
// before any cycle. Results 0, 1001 after a user cancel, -43 for a missing
// file or codec, -128 for a cancelled movie export; a cancel keeps 1001.
//
// Sound (by samples): open results are ignored and at least one cycle runs;
// results 0 or 1001. When the first operation delivers blocks at another
// rate than the target and the plan has no resampler, one is put in after
// it.
class OpChainRunner : public FcpMediaJobRunner {
 public:
  int32_t runOpChainByFrames(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) override;
  int32_t runOpChainBySamples(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) override;
};
