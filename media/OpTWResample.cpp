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

// The filter's dot products. Each sums the products of row and window in
// eight running sums (element k goes to sum k mod 8) and adds the sums up in
// one fixed order, so that the plain and the AVX2 forms give the same bits
// on every machine (neither contracts a product and a sum into one step).

// Two doubles, one SSE2 register.
typedef double Lanes __attribute__((vector_size(16)));

inline Lanes load(const double* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// sum[j] for j = 0..7 into one value.
inline double total8(const double* sum) {
  return ((sum[0] + sum[2]) + (sum[4] + sum[6])) + ((sum[1] + sum[3]) + (sum[5] + sum[7]));
}

// row . x over n values (a multiple of 8).
double dotPlain(const double* row, const double* x, int32_t n) {
  Lanes s0 = {0, 0}, s1 = s0, s2 = s0, s3 = s0;
  for (int32_t k = 0; k < n; k += 8) {
    s0 += load(row + k) * load(x + k);
    s1 += load(row + k + 2) * load(x + k + 2);
    s2 += load(row + k + 4) * load(x + k + 4);
    s3 += load(row + k + 6) * load(x + k + 6);
  }
  double sum[8] = {s0[0], s0[1], s1[0], s1[1], s2[0], s2[1], s3[0], s3[1]};
  return total8(sum);
}

// Two rows against two windows in one pass (the interpolated modes).
void dot2Plain(const double* rowA, const double* xa, const double* rowB, const double* xb, int32_t n, double* a,
               double* b) {
  Lanes a0 = {0, 0}, a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
  for (int32_t k = 0; k < n; k += 8) {
    a0 += load(rowA + k) * load(xa + k);
    a1 += load(rowA + k + 2) * load(xa + k + 2);
    a2 += load(rowA + k + 4) * load(xa + k + 4);
    a3 += load(rowA + k + 6) * load(xa + k + 6);
    b0 += load(rowB + k) * load(xb + k);
    b1 += load(rowB + k + 2) * load(xb + k + 2);
    b2 += load(rowB + k + 4) * load(xb + k + 4);
    b3 += load(rowB + k + 6) * load(xb + k + 6);
  }
  double sa[8] = {a0[0], a0[1], a1[0], a1[1], a2[0], a2[1], a3[0], a3[1]};
  double sb[8] = {b0[0], b0[1], b1[0], b1[1], b2[0], b2[1], b3[0], b3[1]};
  *a = total8(sa);
  *b = total8(sb);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same sums four at a time, for processors with AVX2.
typedef double Wide4 __attribute__((vector_size(32)));

__attribute__((target("avx2"))) double dotAvx2(const double* row, const double* x, int32_t n) {
  Wide4 s0 = {0, 0, 0, 0}, s1 = s0;
  for (int32_t k = 0; k < n; k += 8) {
    Wide4 r0, r1, x0, x1;
    std::memcpy(&r0, row + k, 32);
    std::memcpy(&r1, row + k + 4, 32);
    std::memcpy(&x0, x + k, 32);
    std::memcpy(&x1, x + k + 4, 32);
    s0 += r0 * x0;
    s1 += r1 * x1;
  }
  double sum[8];
  std::memcpy(sum, &s0, 32);
  std::memcpy(sum + 4, &s1, 32);
  return total8(sum);
}

__attribute__((target("avx2"))) void dot2Avx2(const double* rowA, const double* xa, const double* rowB,
                                              const double* xb, int32_t n, double* a, double* b) {
  Wide4 a0 = {0, 0, 0, 0}, a1 = a0, b0 = a0, b1 = a0;
  for (int32_t k = 0; k < n; k += 8) {
    Wide4 r0, r1, x0, x1, q0, q1, y0, y1;
    std::memcpy(&r0, rowA + k, 32);
    std::memcpy(&r1, rowA + k + 4, 32);
    std::memcpy(&x0, xa + k, 32);
    std::memcpy(&x1, xa + k + 4, 32);
    std::memcpy(&q0, rowB + k, 32);
    std::memcpy(&q1, rowB + k + 4, 32);
    std::memcpy(&y0, xb + k, 32);
    std::memcpy(&y1, xb + k + 4, 32);
    a0 += r0 * x0;
    a1 += r1 * x1;
    b0 += q0 * y0;
    b1 += q1 * y1;
  }
  double sa[8], sb[8];
  std::memcpy(sa, &a0, 32);
  std::memcpy(sa + 4, &a1, 32);
  std::memcpy(sb, &b0, 32);
  std::memcpy(sb + 4, &b1, 32);
  *a = total8(sa);
  *b = total8(sb);
}
#endif

typedef double (*DotFn)(const double*, const double*, int32_t);
typedef void (*Dot2Fn)(const double*, const double*, const double*, const double*, int32_t, double*, double*);

struct Kernels {
  DotFn dot = dotPlain;
  Dot2Fn dot2 = dot2Plain;
  Kernels() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2")) {
      dot = dotAvx2;
      dot2 = dot2Avx2;
    }
#endif
  }
};

const Kernels& kernels() {
  static const Kernels k;
  return k;
}

inline double dot(const double* row, const double* x, int32_t n) { return kernels().dot(row, x, n); }
inline void dot2(const double* rowA, const double* xa, const double* rowB, const double* xb, int32_t n, double* a,
                 double* b) {
  kernels().dot2(rowA, xa, rowB, xb, n, a, b);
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
  int32_t longest = (N + inStep - 1) / inStep;
  width_ = (longest + 7) / 8 * 8;
  phaseTable_.assign(static_cast<size_t>(inStep) * static_cast<size_t>(width_), 0.0);
  for (int32_t r = 0; r < inStep; ++r) {
    int32_t taps = r < N ? (N - 1 - r) / inStep + 1 : 0;
    double* row = phaseTable_.data() + static_cast<size_t>(r) * static_cast<size_t>(width_);
    for (int32_t k = 0; k < taps; ++k) {
      row[width_ - taps + k] = coefs_[static_cast<size_t>(r + (taps - 1 - k) * inStep)];
    }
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
  int64_t at = m + width_;
  if (at < 0 || at >= static_cast<int64_t>(work_.size())) return 0.0;
  return work_[static_cast<size_t>(at)];
}

void OpTWResample::locate(int64_t t, int64_t* row, int64_t* start) const {
  int64_t shifted = t + delayTaps;
  int64_t r = (shifted + paddedN) % inStep;
  if (r < 0) r += inStep;
  int64_t i = (shifted - r) / inStep;  // the newest input sample under the filter
  *row = r;
  *start = i + 1;  // work_ index of the oldest sample of the window
}

double OpTWResample::firTap(int64_t t) const {
  if (!ready_ || inStep <= 0) return 0.0;
  int64_t r, start;
  locate(t, &r, &start);
  const double* row = phaseTable_.data() + r * width_;
  if (start >= 0 && start + width_ <= static_cast<int64_t>(work_.size())) return dot(row, work_.data() + start, width_);
  // The carry and the history keep every tap inside the history, the block
  // and its zero tail; should that ever fail, the taps outside count as 0.
  assert(!"firTap outside the history and the block");
  double y = 0.0;
  for (int32_t k = 0; k < width_; ++k) y += row[k] * sample(start + k - width_);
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
  work_.resize(2 * static_cast<size_t>(width_) + static_cast<size_t>(blockCount) + 2);
  std::fill(work_.begin(), work_.begin() + (width_ - H), 0.0);
  std::copy(history_.begin(), history_.end(), work_.begin() + (width_ - H));
  if (blockCount) std::memcpy(work_.data() + width_, in->data.bytes(), static_cast<size_t>(blockCount) * 8);
  std::fill(work_.begin() + width_ + blockCount, work_.end(), 0.0);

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
    if (mode == 0 || mode == 1 || part == 0) {
      y[produced++] = firTap(low);
      continue;
    }
    if (low + 1 > limit) {
      plog(log, "    execute: tHigh %g for outpt %d at tNorm %g, tLow %g\n", static_cast<double>(low + 1),
           wholeInt(produced), t, static_cast<double>(low));
    }
    int64_t ra, sa, rb, sb;
    locate(low, &ra, &sa);
    locate(low + 1, &rb, &sb);
    double a, b;
    if (sa >= 0 && sb + width_ <= static_cast<int64_t>(work_.size())) {
      dot2(phaseTable_.data() + ra * width_, work_.data() + sa, phaseTable_.data() + rb * width_, work_.data() + sb,
           width_, &a, &b);
    } else {
      a = firTap(low);
      b = firTap(low + 1);
    }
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
  std::copy(work_.begin() + (width_ - H) + blockCount, work_.begin() + (width_ - H) + blockCount + H, history_.begin());
  delete in;
  return true;
}
