#include "media/OpTWResample.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numeric>

#include "media/OpStatus.h"
#include "media/ResampleFilter.h"
#include "share/Plog.h"
#include "share/Rates.h"

namespace {

// a . b over n values, four sums at a time.
inline double dot(const double* a, const double* b, int32_t n) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    s0 += a[k] * b[k];
    s1 += a[k + 1] * b[k + 1];
    s2 += a[k + 2] * b[k + 2];
    s3 += a[k + 3] * b[k + 3];
  }
  for (; k < n; ++k) s0 += a[k] * b[k];
  return (s0 + s1) + (s2 + s3);
}

double rateOf(const Rational& r) {
  return r.denominator ? static_cast<double>(r.numerator) / r.denominator : 0.0;
}

}  // namespace

void exactResampleCheck(OpTWResample* op, double in, double out, int32_t L, int32_t* inStep, int32_t* outStep,
                        int32_t* mode) {
  FILE* log = op ? op->log : nullptr;
  *inStep = L;
  *outStep = L;
  if (out < in) {
    double x = out * L / in;
    for (double k = std::floor(x); k <= std::ceil(x); k += 1.0) {
      if (k >= 1.0 && out * L == k * in) {
        *inStep = static_cast<int32_t>(k);
        *mode = 0;
        plog(log, "exactResampleCheck() exact downsampling from %g to %g, instep %d, out %d\n", in, out, *inStep,
             *outStep);
        return;
      }
    }
    *mode = 2;
    plog(log, "exactResampleCheck() found no exact downsampling from %g to %g, at oversample %d\n", in, out, L);
    return;
  }
  double x = in * L / out;
  for (double k = std::floor(x); k <= std::ceil(x); k += 1.0) {
    if (k >= 1.0 && in * L == k * out) {
      *outStep = static_cast<int32_t>(k);
      *mode = 1;
      plog(log, "exactResampleCheck() exact upsampling from %g to %g, instep %d, out %d\n", in, out, *inStep,
           *outStep);
      return;
    }
  }
  *mode = 3;
  plog(log, "exactResampleCheck() - no exact upsampling from %g to %g, at oversample %d\n", in, out, L);
}

OpTWResample::OpTWResample(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count,
                           FILE* logStream)
    : OpBase(rateNumerator, rateDenominator, bits, count, logStream, "TWResample") {}

OpTWResample::~OpTWResample() = default;

bool OpTWResample::open(OpStack* stack) {
  OpBase::open(stack);
  return false;
}

bool OpTWResample::close(OpStack* stack) { return OpBase::close(stack); }

void OpTWResample::setupFilter(double in, double out) {
  N = 605;
  const ResampleTable* table = &resampleTableA();
  gain = table->gain;
  L = table->oversample;
  exactResampleCheck(this, in, out, L, &inStep, &outStep, &mode);
  ResampleTable stretched;
  if (mode == 2 || mode == 3) {
    table = &resampleTableB();
    if (mode == 2) {
      // Downsampling without an exact step: table B cuts at the input's
      // Nyquist frequency, which would let everything between the two
      // Nyquist frequencies fold back into the output. The filter is
      // stretched by out / in so that it cuts at the output's.
      stretched = stretchedTableB(out / in);
      table = &stretched;
    }
    N = table->taps;
    gain = table->gain;
    L = inStep = outStep = table->oversample;
  }
  if (mode == 0) gain = gain * inStep / outStep;
  coefs_.assign(static_cast<size_t>(N), 0.0);
  for (int32_t i = 0; i < N; ++i) coefs_[static_cast<size_t>(i)] = L * table->values[static_cast<size_t>(i)] * gain;
  delay = (N - 1) * 0.5;
  delayTaps = static_cast<int32_t>(delay);
  paddedN = inStep * ((inStep - 1 + N) / inStep);
  plog(log, "interp filter has %d coefs, oversamples by %d, delay is %g\n", N, L, delay);

  H = (N + inStep - 1) / inStep;
  history_.assign(static_cast<size_t>(H), 0.0);
  phases_.assign(static_cast<size_t>(inStep), Phase());
  maxPhaseTaps_ = 0;
  for (int32_t r = 0; r < inStep; ++r) {
    Phase& phase = phases_[static_cast<size_t>(r)];
    phase.taps = r < N ? (N - 1 - r) / inStep + 1 : 0;
    phase.values.resize(static_cast<size_t>(phase.taps));
    for (int32_t k = 0; k < phase.taps; ++k) {
      phase.values[static_cast<size_t>(k)] = coefs_[static_cast<size_t>(r + (phase.taps - 1 - k) * inStep)];
    }
    maxPhaseTaps_ = std::max(maxPhaseTaps_, phase.taps);
  }
  inRate = in;
  outRate = out;
  carry = 0.0;
  outputs_ = 0;
  consumed_ = 0;
  stepNum_ = outStep;
  stepDen_ = 1;
  step = outStep;
  if (mode == 2 || mode == 3) {
    // step = (in / out) x L grid points, from the rates as doubles.
    Rational r = doubleToRational(in / out * L);
    stepNum_ = r.numerator;
    stepDen_ = r.denominator ? r.denominator : 1;
    step = in / out * L;
  }
  ready_ = true;
}

void OpTWResample::setupFilter(const uint32_t in[2], const Rational& out) {
  double inHz = in[1] ? static_cast<double>(in[0]) / in[1] : 0.0;
  setupFilter(inHz, rateOf(out));
  if (mode == 2 || mode == 3) {
    // step = (in / out) x L exactly: in[0] x out.den x L / (in[1] x out.num).
    int64_t num = static_cast<int64_t>(in[0]) * static_cast<uint32_t>(out.denominator) * L;
    int64_t den = static_cast<int64_t>(in[1]) * static_cast<uint32_t>(out.numerator);
    int64_t g = std::gcd(num, den);
    if (g > 0 && den > 0) {
      stepNum_ = num / g;
      stepDen_ = den / g;
    }
  }
}

double OpTWResample::sample(int64_t m) const {
  int64_t at = m + H;
  if (at < 0 || at >= static_cast<int64_t>(work_.size())) return 0.0;
  return work_[static_cast<size_t>(at)];
}

double OpTWResample::firTap(int64_t t) const {
  if (!ready_ || inStep <= 0) return 0.0;
  int64_t shifted = t + delayTaps;
  int64_t r = (shifted + paddedN) % inStep;
  if (r < 0) r += inStep;
  int64_t i = (shifted - r) / inStep;  // the newest input sample under the filter
  const Phase& phase = phases_[static_cast<size_t>(r)];
  int64_t oldest = i - phase.taps + 1;
  int64_t first = oldest + H;
  if (first >= 0 && first + phase.taps <= static_cast<int64_t>(work_.size())) {
    return dot(phase.values.data(), work_.data() + first, phase.taps);
  }
  // The carry and the history keep every tap inside the history, the block
  // and its zero tail; should that ever fail, the taps outside count as 0.
  assert(!"firTap outside the history and the block");
  double y = 0.0;
  for (int32_t k = 0; k < phase.taps; ++k) y += phase.values[static_cast<size_t>(k)] * sample(oldest + k);
  return y;
}

bool OpTWResample::execute(OpStack* stack) {
  OpStackData* in = stack ? stack->pop() : nullptr;
  if (!in) {
    plog(log, "** OpTWResample fatal\n");
    status |= OpStatusNoData;
    return true;
  }
  double target = rateOf(rate());
  double source = in->rateValue();
  if (in->isVideo || source == target) {
    // Already at the output rate (or no sound): nothing to do.
    stack->push(in);
    return true;
  }
  if (!(source > 0.0) || !(target > 0.0)) {
    plog(log, "** OpTWResample fatal\n");
    status |= OpStatusNoData;
    stack->push(in);
    return true;
  }
  in = getData(OpDataDouble, in);
  int32_t n = in->count > 0 ? in->count : 0;
  if (in->bits != 64 || in->data.size() < static_cast<size_t>(n) * 8) {
    plog(log, "** OpTWResample fatal\n");
    status |= OpStatusNoData;
    delete in;
    return true;
  }
  blockCount = n;
  if ((in->flags & OpBlockFirst) || !ready_ || source != inRate || target != outRate) setupFilter(in->rate, rate());
  step = static_cast<double>(stepNum_) / static_cast<double>(stepDen_);

  bool last = (in->flags & OpBlockLast) != 0;
  double limit = static_cast<double>(blockCount - 1) * inStep - (last ? 0 : delayTaps);

  // The history, the block and a tail of zeros, one run of samples.
  work_.resize(static_cast<size_t>(H) + static_cast<size_t>(blockCount) + static_cast<size_t>(maxPhaseTaps_) + 1);
  std::copy(history_.begin(), history_.end(), work_.begin());
  if (blockCount) std::memcpy(work_.data() + H, in->data.bytes(), static_cast<size_t>(blockCount) * 8);
  std::fill(work_.begin() + H + blockCount, work_.end(), 0.0);

  double capacityD = std::ceil((blockCount + carry) * outRate / inRate + 2.0);
  int64_t capacity = capacityD > 0 ? static_cast<int64_t>(capacityD) : 0;
  Handle out = Handle::allocate(static_cast<size_t>(capacity) * 8, false);
  if (!out.valid()) {
    plog(log, "** OpTWResample fatal\n");
    status |= OpStatusNoData;
    delete in;
    return true;
  }
  double* y = reinterpret_cast<double*>(out.bytes());
  int64_t produced = 0;
  // The grid position of the next output in this block: an exact integer
  // part and a fraction of one division.
  __int128 position = static_cast<__int128>(outputs_) * stepNum_;
  __int128 blockStart = static_cast<__int128>(consumed_) * inStep;
  double t = 0.0;
  for (;; position += stepNum_) {
    __int128 whole = position / stepDen_;
    int64_t low = static_cast<int64_t>(whole - blockStart);
    int64_t part = static_cast<int64_t>(position - whole * stepDen_);
    // The weight of the next grid point, taken from the exact fraction, not
    // from t (whose integer part would cost it precision).
    double fraction = static_cast<double>(part) / static_cast<double>(stepDen_);
    t = static_cast<double>(low) + fraction;
    if (t > limit || produced >= capacity) break;
    double a = firTap(low);
    if (mode == 0 || mode == 1 || part == 0) {
      y[produced++] = a;
      continue;
    }
    if (low + 1 > limit) {
      plog(log, "    execute: tHigh %g for outpt %d at tNorm %g, tLow %g\n", static_cast<double>(low + 1),
           static_cast<int>(produced), t, static_cast<double>(low));
    }
    double b = firTap(low + 1);
    y[produced++] = a + fraction * (b - a);
  }
  outputs_ += produced;
  consumed_ += blockCount;
  carry = static_cast<double>(blockCount) * inStep - t;

  Rational r = rate();
  OpStackData* result = new OpStackData(static_cast<uint32_t>(r.numerator), static_cast<uint32_t>(r.denominator), 64,
                                        static_cast<int32_t>(produced), in->flags, out, true);
  result->source = in->source;
  result->job = in->job;
  stack->push(result);

  // The last H samples of history and block are the next block's history.
  std::copy(work_.begin() + blockCount, work_.begin() + blockCount + H, history_.begin());
  delete in;
  return true;
}
