#include "media/OpChainRunner.h"

#include <algorithm>
#include <string>
#include <vector>

#include "media/MovieSource.h"
#include "media/OpBase.h"
#include "media/OpInstantiate.h"
#include "media/OpStatus.h"
#include "media/OpTWResample.h"
#include "model/FcpBaseExport.h"
#include "model/FcpExportContext.h"
#include "model/OpJob.h"
#include "platform/progress/Progress2Bars.h"
#include "share/FcpxEventLog.h"
#include "share/Plog.h"

namespace {

// What each status bit becomes: its event for video and for sound (0:
// none), the video result it sets, and the text put before the path of a
// video event.
struct StatusRow {
  uint32_t bit;
  int32_t videoEvent;
  int32_t soundEvent;
  int32_t videoResult;
  const char* videoPrefix;
};

const StatusRow kStatusRows[] = {
    {OpStatusPadded, 340, 339, 0, ""},
    {OpStatusNotFound, 335, 335, -43, "File not found, "},
    {OpStatusAccessDenied, 336, 336, 0, ""},
    {OpStatusNotOpened, 337, 337, 0, ""},
    {OpStatusCodec, 338, 338, -43, "Codec missing/failure, "},
    {OpStatusNoMedia, 341, 341, 0, ""},
    {OpStatusExportCancelled, 0, 0, -128, ""},
    {OpStatusNoData, 342, 342, 0, ""},
};

double rateValue(const uint32_t rate[2]) { return rate[1] ? static_cast<double>(rate[0]) / rate[1] : 0.0; }

// The second bar: 0 to 100, never moving back.
class Bar {
 public:
  Bar() : progress_(FcpExportContext::instance().progress) { set(0); }
  void set(int64_t percent) {
    percent = std::max<int64_t>(0, std::min<int64_t>(100, percent));
    if (percent < shown_) return;
    shown_ = percent;
    if (progress_) progress_->setSecondValue(static_cast<uint32_t>(percent));
  }

 private:
  Progress2Bars* progress_;
  int64_t shown_ = 0;
};

// One job's chain: the operations in order and their stack.
struct Chain {
  TList<OpBase> owned;
  std::vector<OpBase*> ops;
  OpStack stack;
  MovieSource scratch;
  int32_t plan[kOpPlanSize] = {};
  int32_t missing = 0;

  Chain(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) {
    OpInstantiate* instantiate = new OpInstantiate(writer, track, job, &scratch, &owned, log);
    std::copy(instantiate->plan, instantiate->plan + kOpPlanSize, plan);
    missing = instantiate->missing;
    delete instantiate;
    for (OpBase* op = owned.getFirst(); op; op = owned.getNext()) ops.push_back(op);
  }
  bool planHas(int32_t code) const { return std::find(plan, plan + kOpPlanSize, code) != plan + kOpPlanSize; }
  void pushEmpty(bool video, OpJob* job) {
    OpStackData* packet = new OpStackData(video);
    packet->source = &scratch;
    packet->job = job;
    stack.push(packet);
  }
  // Closes every operation on a closing packet; the status it collected.
  uint32_t close(bool video, OpJob* job) {
    pushEmpty(video, job);
    for (OpBase* op : ops) op->close(&stack);
    OpStackData* last = stack.pop();
    uint32_t status = last ? last->status : 0;
    delete last;
    return status;
  }
};

bool userAborted(const OpJob* job, FILE* log) {
  if (!job->userAborted || !job->userAborted()) return false;
  plog(log, "** user abort\n");
  return true;
}

// The warning and the events of the status bits, lowest first; the video
// result they set (a cancel's 1001 stays).
int32_t report(FcpBaseExport* writer, const OpJob* job, uint32_t status, bool video, int32_t result) {
  if (status == 0) return result;
  const char* path = job->path ? job->path : "";
  static const FcpRoot orphan;
  const FcpRoot& reporter = writer ? static_cast<const FcpRoot&>(*writer) : orphan;
  reporter.reportWarning(video ? 321 : 320, path);
  FcpxEventLog* events = FcpExportContext::instance().eventLog;
  int timebase = writer ? writer->sequenceTimebase : 0;
  for (const StatusRow& row : kStatusRows) {
    if (!(status & row.bit)) continue;
    int32_t code = video ? row.videoEvent : row.soundEvent;
    if (code && events) {
      std::string text = std::string(video ? row.videoPrefix : "") + path;
      postLogMessage(events, 0.0, timebase, false, code, text.c_str());
    }
    if (video && row.videoResult && result != 1001) result = row.videoResult;
  }
  return result;
}

// The samples the embedding is to write: the job's frames at the target
// rate, else its sample count.
int64_t expectedSamples(const OpJob* job) {
  double edit = rateValue(job->editRate);
  double rate = rateValue(job->destRate);
  if (job->frameCount > 0 && edit > 0 && rate > 0) return static_cast<int64_t>(job->frameCount * rate / edit + 0.5);
  return job->sampleCount;
}

// A chain whose plan names an operation nobody registered (a reader whose
// layer is not there) is not run at all: no media is opened or written, and
// the job reports a missing codec.
int32_t notRunnable(FcpBaseExport* writer, OpJob* job, FILE* log, bool video) {
  plog(log, "** media chain incomplete; nothing moved for '%s'\n", job->path ? job->path : "");
  Bar bar;
  bar.set(100);
  return report(writer, job, OpStatusCodec, video, 0);
}

}  // namespace

int32_t OpChainRunner::runOpChainByFrames(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) {
  if (!job) return 0;
  Chain chain(writer, track, job, log);
  if (chain.missing || chain.ops.empty()) return notRunnable(writer, job, log, true);
  bool opened = true;

  chain.pushEmpty(true, job);
  if (opened) {
    for (OpBase* op : chain.ops) {
      if (!op->open(&chain.stack)) {
        opened = false;
        break;
      }
    }
  }
  chain.stack.removeAll();

  Bar bar;
  int32_t result = 0;
  int64_t counter = 0;
  while (opened) {
    bool more = true;
    for (OpBase* op : chain.ops) {
      if (!op->execute(&chain.stack)) {
        more = false;
        break;
      }
    }
    chain.stack.removeAll();
    if (userAborted(job, log)) {
      result = 1001;
      break;
    }
    if (job->frameCount > 0) bar.set(counter / job->frameCount);
    counter += 100;
    if (!more) break;
  }

  uint32_t status = chain.close(true, job);
  bar.set(100);
  return report(writer, job, status, true, result);
}

int32_t OpChainRunner::runOpChainBySamples(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) {
  if (!job) return 0;
  Chain chain(writer, track, job, log);
  if (chain.missing || chain.ops.empty()) return notRunnable(writer, job, log, false);

  chain.pushEmpty(false, job);
  for (OpBase* op : chain.ops) op->open(&chain.stack);
  chain.stack.removeAll();

  Bar bar;
  int32_t result = 0;
  int64_t total = 0;
  int64_t expected = expectedSamples(job);
  bool resampled = chain.planHas(OpCodeResample);
  double target = rateValue(job->destRate);
  while (true) {
    bool more = true;
    for (size_t i = 0; i < chain.ops.size(); ++i) {
      OpStackData* top = chain.stack.top();
      // Each sample counts once: as it reaches the last operation.
      if (i + 1 == chain.ops.size() && top) total += std::max(0, top->count);
      if (!chain.ops[i]->execute(&chain.stack)) {
        more = false;
        break;
      }
      top = chain.stack.top();
      if (i == 0 && !resampled && top && !top->isVideo && top->count > 0 && target > 0 && top->rateValue() > 0 &&
          top->rateValue() != target && chain.ops.size() > 1) {
        // The reader delivers another rate than planned (a converter that
        // cannot reach the target): a resampler brings it there.
        plog(log, "++ adding resampler %gHz -> %gHz\n", top->rateValue(), target);
        OpTWResample* resample = new OpTWResample(job->destRate[0], job->destRate[1], job->destBits,
                                                  static_cast<int32_t>(job->sampleCount), log);
        chain.pushEmpty(false, job);
        resample->open(&chain.stack);
        delete chain.stack.pop();
        chain.owned.insertAt(1, resample);
        chain.ops.insert(chain.ops.begin() + 1, resample);
        resampled = true;
      }
    }
    chain.stack.removeAll();
    if (userAborted(job, log)) {
      result = 1001;
      break;
    }
    if (expected > 0) bar.set(total * 100 / expected);
    if (!more) break;
  }

  uint32_t status = chain.close(false, job);
  bar.set(100);
  return report(writer, job, status, false, result);
}
