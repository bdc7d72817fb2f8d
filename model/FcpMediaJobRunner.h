#pragma once

#include <cstdint>
#include <cstdio>

class FcpBaseExport;
struct OpJob;

// Runs one media job: builds the chain of media operations for the job,
// runs it into the writer's media operations and turns the status bits the
// chain collected into warnings and event-log entries. The media-file
// records call it through runOpChainByFrames and runOpChainBySamples; the
// chain runner of the media layer installs itself here, and tests install
// fakes that record each job.
//
// Results: 0, 1001 after a user cancel, and for video -43 (file or codec
// missing) or -128 (movie export cancelled).
class FcpMediaJobRunner {
 public:
  virtual ~FcpMediaJobRunner();

  virtual int32_t runOpChainByFrames(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log);
  virtual int32_t runOpChainBySamples(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log);

  // The runner in use: the installed one, else a runner that moves no
  // media: it logs the job, reports the media warning (321 video, 320
  // audio) and answers as a chain whose codec is missing (-43 for video, 0
  // for sound).
  static FcpMediaJobRunner& installed();
  // Installs a runner (null: back to the one that moves no media); returns
  // the previous one. The runner is not owned.
  static FcpMediaJobRunner* install(FcpMediaJobRunner* runner);
};

int32_t runOpChainByFrames(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log);
int32_t runOpChainBySamples(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log);
