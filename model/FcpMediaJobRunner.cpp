/*
 * Sends each media job to one runner shared by the whole program. The free functions ask for the
 * runner at every call, so a change made with install takes effect from the next job. With none
 * installed, an instance of the base class answers, and its methods only log and warn.
 */
#include "model/FcpMediaJobRunner.h"

#include "model/FcpBaseExport.h"
#include "model/OpJob.h"
#include "share/Plog.h"

namespace {

FcpMediaJobRunner* g_installed = nullptr;

FcpMediaJobRunner& builtIn() {
  static FcpMediaJobRunner runner;
  return runner;
}

// Gives the log and the warning a printable text even when the job or its path is null.
const char* jobPath(const OpJob* job) { return job && job->path ? job->path : ""; }

}  // namespace

FcpMediaJobRunner::~FcpMediaJobRunner() = default;

int32_t FcpMediaJobRunner::runOpChainByFrames(FcpBaseExport* writer, int32_t, OpJob* job, FILE* log) {
  plog(log, "** media chain not available; no video moved for '%s'\n", jobPath(job));
  if (writer) writer->reportWarning(321, jobPath(job));
  return -43;
}

int32_t FcpMediaJobRunner::runOpChainBySamples(FcpBaseExport* writer, int32_t, OpJob* job, FILE* log) {
  plog(log, "** media chain not available; no audio moved for '%s'\n", jobPath(job));
  if (writer) writer->reportWarning(320, jobPath(job));
  return 0;
}

FcpMediaJobRunner& FcpMediaJobRunner::installed() {
  return g_installed ? *g_installed : builtIn();
}

// Only the pointer is kept, so the runner must stay alive until another call replaces it. Passing
// the returned pointer back restores the earlier state, null included.
FcpMediaJobRunner* FcpMediaJobRunner::install(FcpMediaJobRunner* runner) {
  FcpMediaJobRunner* previous = g_installed;
  g_installed = runner;
  return previous;
}

int32_t runOpChainByFrames(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) {
  return FcpMediaJobRunner::installed().runOpChainByFrames(writer, track, job, log);
}

int32_t runOpChainBySamples(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) {
  return FcpMediaJobRunner::installed().runOpChainBySamples(writer, track, job, log);
}
