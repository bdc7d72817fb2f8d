/*
 * Turns a job into a chain of operations in two steps: buildOpPlan picks codes from the job's
 * rates, and appendOperations looks each code up in a table and appends what its maker returns.
 * The table is one shared object in which a code can be known without having a maker, so such
 * makers must be registered before a chain is built. Planning has to come before making, because
 * it can change the job's destRate, which the makers read.
 */
#include "media/OpInstantiate.h"

#include "media/OpEmbedData.h"
#include "media/OpPlogMsg.h"
#include "media/OpSampleConvert.h"
#include "media/OpSpeedAdj.h"
#include "media/OpTWResample.h"
#include "model/OpJob.h"
#include "share/Plog.h"

namespace {

// A zero denominator gives 0.0, which lies below the limits buildOpPlan tests, so no division by
// zero takes place.
double rateValue(const uint32_t rate[2]) { return rate[1] ? static_cast<double>(rate[0]) / rate[1] : 0.0; }
int32_t samples(const OpJob* job) { return static_cast<int32_t>(job->sampleCount); }

// Built with the destination's rate and bits, whereas the speed change and the sample conversions
// get the source's.
OpBase* makeResample(const OpMakeArgs& a) {
  return new OpTWResample(a.job->destRate[0], a.job->destRate[1], a.job->destBits, samples(a.job), a.log);
}
OpBase* makeSpeedAdj(const OpMakeArgs& a) {
  OpSpeedAdj* op = new OpSpeedAdj(a.job->sourceRate[0], a.job->sourceRate[1], a.job->sourceBits, samples(a.job), a.log);
  op->setSpeed(a.job->speed[0], a.job->speed[1]);
  return op;
}
template <class T>
OpBase* makeConvert(const OpMakeArgs& a) {
  return new T(a.job->sourceRate[0], a.job->sourceRate[1], a.job->sourceBits, samples(a.job), a.log);
}
OpBase* makeEmbed(const OpMakeArgs& a) {
  OpEmbedData* op = new OpEmbedData(a.writer, a.track, a.job->channels, a.job->destRate[0], a.job->destRate[1],
                                    a.job->destBits, samples(a.job), a.log);
  op->setTarget(a.job->masterMob, a.job->trackMob, a.job->sourceMob);
  return op;
}
OpBase* makePlogUntested(const OpMakeArgs& a) { return new OpPlogMsg("UNTESTED", true, a.log); }
OpBase* makePlogStack(const OpMakeArgs& a) { return new OpPlogMsg("Stack:", false, a.log); }

// The plan codes and their operations. The readers' rows start without a
// maker: their layer registers it.
struct CodeRow {
  int32_t code;
  OpFactory make;
};
// Codes index the table's arrays directly, so a new plan code has to stay below this limit.
constexpr int kCodeLimit = 32;

// known separates a code that merely lacks a maker, which appendOperations counts as missing, from
// one that is no plan code, which it only logs.
struct CodeTable {
  bool known[kCodeLimit] = {};
  OpFactory make[kCodeLimit] = {};
  CodeTable() {
    const CodeRow rows[] = {
        {OpCodeQTConvert, nullptr},
        {OpCodeQTConvertForced, nullptr},
        {OpCodeResample, makeResample},
        {OpCodeSpeedAdj, makeSpeedAdj},
        {OpCodeDouble24b, makeConvert<OpDouble24b>},
        {OpCodeDouble16b, makeConvert<OpDouble16b>},
        {OpCode16bDouble, makeConvert<Op16bDouble>},
        {OpCodeFloat24b, makeConvert<OpFloat24b>},
        {OpCodeFloat16b, makeConvert<OpFloat16b>},
        {OpCodeFloatDouble, makeConvert<OpFloatDouble>},
        {OpCodeEmbed, makeEmbed},
        {OpCodeQTVideoRead, nullptr},
        {OpCodeQTVideoConvert, nullptr},
        {OpCodePlogUntested, makePlogUntested},
        {OpCodePlogStack, makePlogStack},
    };
    for (const CodeRow& row : rows) {
      known[row.code] = true;
      make[row.code] = row.make;
    }
  }
};

CodeTable& table() {
  // Built at the first call, so a maker can be registered even while other static objects are
  // still being initialised.
  static CodeTable t;
  return t;
}

}  // namespace

// Writes only the slots it uses, so the array must come in zeroed. The longest plan has four
// codes: read, resample, speed and embed.
bool buildOpPlan(int32_t codes[kOpPlanSize], OpJob* job) {
  int n = 0;
  if (job->channels == 0) {
    codes[n++] = OpCodeQTVideoConvert;
    codes[n++] = OpCodeEmbed;
    return true;
  }
  double s = rateValue(job->sourceRate);
  double d = rateValue(job->destRate);
  // For example, 96000 to 48000 Hz gives 1, 3, 15, and 96000 to 96000 Hz gives 1, 15.
  if (s > 64000.0) {
    codes[n++] = OpCodeQTConvert;
    if (d != s) codes[n++] = OpCodeResample;
  } else if (d > 48000.0) {
    // The converting reader delivers 48 kHz at most, so the resampler covers the rest: 44100 to
    // 96000 Hz gives 2, 3, 15, and 48000 to 96000 Hz gives 1, 3, 15.
    codes[n++] = (s == 48000.0 || s == 48048.0) ? OpCodeQTConvert : OpCodeQTConvertForced;
    codes[n++] = OpCodeResample;
  } else if (s == 48048.0 && d == 48000.0) {
    codes[n++] = OpCodeQTConvert;
    job->destRate[0] = 48048;
    job->destRate[1] = 1;
  } else {
    codes[n++] = d == s ? OpCodeQTConvert : OpCodeQTConvertForced;
  }
  if (job->speedChange) codes[n++] = OpCodeSpeedAdj;
  codes[n++] = OpCodeEmbed;
  return true;
}

OpFactory OpInstantiate::registerOperation(int32_t code, OpFactory factory) {
  if (code <= 0 || code >= kCodeLimit) return nullptr;
  CodeTable& t = table();
  OpFactory previous = t.make[code];
  t.make[code] = factory;
  // Removing a maker leaves the code known, so a plan that uses it reports it as missing and not
  // as unsupported.
  if (factory) t.known[code] = true;
  return previous;
}

OpFactory OpInstantiate::registeredOperation(int32_t code) {
  if (code <= 0 || code >= kCodeLimit) return nullptr;
  return table().make[code];
}

int32_t OpInstantiate::appendOperations(const int32_t codes[kOpPlanSize], const OpMakeArgs& args,
                                        TList<OpBase>* operations) {
  CodeTable& t = table();
  int32_t missing = 0;
  for (int i = 0; i < kOpPlanSize; ++i) {
    int32_t code = codes[i];
    // An empty slot is passed over and does not end the loop, so a plan may have gaps.
    if (code == OpNone) continue;
    // The range is tested first, since the code is then used as an index.
    if (code < 0 || code >= kCodeLimit || !t.known[code]) {
      plog(args.log, "** unsupported op[%d]=%d\n", i, code);
      continue;
    }
    OpBase* op = t.make[code] ? t.make[code](args) : nullptr;
    if (!op) {
      plog(args.log, "** no operation for op[%d]=%d\n", i, code);
      ++missing;
      continue;
    }
    operations->addTail(op);
  }
  return missing;
}

OpInstantiate::OpInstantiate(FcpBaseExport* writer, int32_t track, OpJob* job, MovieSource* source,
                             TList<OpBase>* operations, FILE* logStream)
    : OpBase(logStream, "Instantiate") {
  // Without a job or a list the plan stays all zero and missing stays 0.
  if (!job || !operations) return;
  buildOpPlan(plan, job);
  missing = appendOperations(plan, OpMakeArgs{writer, track, job, source, logStream}, operations);
}
