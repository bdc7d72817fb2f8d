/*
 * Checks the sample rate converter and the speed change built on the same kind of filtering. The
 * tests start with the coefficient tables and the choice of steps, then run whole signals through
 * an operation and measure frequency, level and length. runBlocks cuts a signal into packets and
 * feeds them in order to one operation, which carries its filter history from block to block; an
 * operation therefore serves one signal, and each case builds a new one. measure then reads pitch
 * and amplitude from the collected output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "media/OpSpeedAdj.h"
#include "media/OpStatus.h"
#include "media/OpTWResample.h"
#include "media/ResampleFilter.h"
#include "tests/support/TestLog.h"

namespace {

typedef std::vector<double> Signal;

Signal sine(double hz, double rate, size_t n, double amplitude) {
  Signal s(n);
  for (size_t i = 0; i < n; ++i) s[i] = amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate);
  return s;
}

// Feeds the signal through op in blocks of the given sizes (used in turn,
// the last repeating) at the input rate; the output samples.
Signal runBlocks(OpTWResample& op, const Signal& in, uint32_t inRate, const std::vector<size_t>& sizes,
                 uint32_t* outRate = nullptr) {
  Signal out;
  // at is the position in the input, k the number of the block.
  size_t at = 0, k = 0;
  while (at < in.size()) {
    // The last block is cut to what is left. The size list must not be empty, and a size of 0
    // would keep at from moving and the loop from ending.
    size_t n = std::min(in.size() - at, sizes[std::min(k, sizes.size() - 1)]);
    Handle h = Handle::allocate(n * 8, false);
    std::memcpy(h.bytes(), in.data() + at, n * 8);
    // Bit 1 marks the first block and bit 4 the last, so a signal sent in one piece gets both, 5.
    // A block that is neither needs OpBlockMiddle in their place.
    uint32_t flags = (at == 0 ? 1u : 0u) | (at + n == in.size() ? 4u : 0u);
    if (!flags) flags = OpBlockMiddle;
    OpStack stack;
    stack.push(new OpStackData(inRate, 1, 64, static_cast<int32_t>(n), flags, h, true));
    EXPECT_TRUE(op.execute(&stack));
    EXPECT_EQ(stack.count(), 1);
    OpStackData* p = stack.top();
    EXPECT_EQ(p->bits, 64);
    EXPECT_EQ(p->flags, flags);
    if (outRate) *outRate = p->rate[0];
    // y points into the packet's own block, so the samples are copied out while the packet is
    // still on this round's stack.
    const double* y = reinterpret_cast<const double*>(p->data.bytes());
    out.insert(out.end(), y, y + p->count);
    at += n;
    ++k;
  }
  return out;
}

// Frequency from the upward zero crossings (interpolated) and the RMS level
// over the whole periods between the first and the last, of the samples
// from skip on to the end less skip.
struct Measure {
  double hz = 0;
  double amplitude = 0;
};
Measure measure(const Signal& y, double rate, size_t skip) {
  std::vector<double> ups;
  std::vector<size_t> upIndex;
  // Skipping both ends keeps the filter's run-in and run-out from the result. Writing i + skip <
  // size avoids the unsigned wrap that size - skip would give for a short signal.
  for (size_t i = skip + 1; i + skip < y.size(); ++i) {
    if (y[i - 1] < 0 && y[i] >= 0) {
      // A straight line between the two samples finds the crossing: -1 followed by 3 crosses a
      // quarter of the way. The divisor cannot be zero, as the first sample is below zero and the
      // second is not.
      ups.push_back(static_cast<double>(i - 1) + y[i - 1] / (y[i - 1] - y[i]));
      upIndex.push_back(i);
    }
  }
  Measure m;
  // Fewer than three crossings leave both results at 0, which fails the callers' checks.
  if (ups.size() < 3) return m;
  // n crossings enclose n - 1 periods.
  m.hz = (ups.size() - 1) / (ups.back() - ups.front()) * rate;
  double sum = 0;
  size_t count = 0;
  for (size_t i = upIndex.front(); i < upIndex.back(); ++i, ++count) sum += y[i] * y[i];
  // For a sine the peak is the RMS times the square root of 2, so the result compares directly
  // with the amplitude given to sine().
  m.amplitude = std::sqrt(2.0 * sum / count);
  return m;
}

double dB(double ratio) { return 20.0 * std::log10(ratio); }

TEST(ResampleTables, StatedTapsPhasesAndZeroCrossings) {
  struct Case {
    const ResampleTable& table;
    int taps, L;
    double centre;
    double ends[3];
    double gain;
  } cases[] = {
      {resampleTableA(), 605, 12, 0.08332842, {-2.3497628e-06, -1.3283324e-06, 4.4426685e-09}, 1.0000490024011177},
      {resampleTableB(), 807, 16, 0.062491238, {-1.9591157e-06, -1.4437987e-06, -7.8580155e-07}, 1.0001400196027443},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taps);
    const std::vector<double>& v = c.table.values;
    ASSERT_EQ(c.table.taps, c.taps);
    ASSERT_EQ(v.size(), static_cast<size_t>(c.taps));
    EXPECT_EQ(c.table.oversample, c.L);
    EXPECT_EQ(c.table.gain, c.gain);
    // An odd number of taps has one middle tap: 302 of 605, 403 of 807.
    int centre = (c.taps - 1) / 2;
    EXPECT_NEAR(v[static_cast<size_t>(centre)], c.centre, 1e-6);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(v[static_cast<size_t>(i)], c.ends[i], 1e-6 * 1e-2) << i;  // well inside 1e-6
      EXPECT_NEAR(v[static_cast<size_t>(c.taps - 1 - i)], c.ends[i], 1e-8) << i;
    }
    for (int i = 0; i < c.taps; ++i) EXPECT_EQ(v[static_cast<size_t>(i)], v[static_cast<size_t>(c.taps - 1 - i)]);
    // Each L-th tap from the centre is zero, so at positions that fall on an input sample the
    // neighbours add nothing.
    for (int k = c.L; centre - k >= 0; k += c.L) EXPECT_NEAR(v[static_cast<size_t>(centre - k)], 0.0, 1e-15) << k;
    // An output uses the taps of one phase, every L-th from p. Each phase must sum to the same
    // 1/L, and to 1 after L and gain, or a constant input would come out with a ripple.
    for (int p = 0; p < c.L; ++p) {
      double sum = 0;
      for (int i = p; i < c.taps; i += c.L) sum += v[static_cast<size_t>(i)];
      EXPECT_NEAR(sum, 1.0 / c.L, 1e-5) << p;
      EXPECT_NEAR(sum * c.L * c.gain, 1.0, 1e-12) << p;
    }
  }
}

TEST(Resample, ExactCheckModes) {
  // A ratio is exact when 12 x lower rate / higher rate is whole. 48000 to 32000 gives 8, which
  // becomes the input step when going down and the output step when going up. 44100 against 96000
  // gives 5.5125, so both steps stay at 12 and the mode is 2 or 3 instead of 0 or 1.
  struct Case {
    double in, out;
    int inStep, outStep, mode;
    const char* line;
  } cases[] = {
      {48000, 32000, 8, 12, 0, "exactResampleCheck() exact downsampling from 48000 to 32000, instep 8, out 12\n"},
      {32000, 48000, 12, 8, 1, "exactResampleCheck() exact upsampling from 32000 to 48000, instep 12, out 8\n"},
      {96000, 48000, 6, 12, 0, "exactResampleCheck() exact downsampling from 96000 to 48000, instep 6, out 12\n"},
      {48000, 96000, 12, 6, 1, "exactResampleCheck() exact upsampling from 48000 to 96000, instep 12, out 6\n"},
      {44100, 96000, 12, 12, 3, "exactResampleCheck() - no exact upsampling from 44100 to 96000, at oversample 12\n"},
      {96000, 44100, 12, 12, 2,
       "exactResampleCheck() found no exact downsampling from 96000 to 44100, at oversample 12\n"},
  };
  for (const Case& c : cases) {
    TestLog log;
    OpTWResample op(48000, 1, 24, 0, log.file());
    // Starts from values no case expects, so a result left unset fails.
    int inStep = 0, outStep = 0, mode = -1;
    exactResampleCheck(&op, c.in, c.out, 12, &inStep, &outStep, &mode);
    EXPECT_EQ(inStep, c.inStep) << c.line;
    EXPECT_EQ(outStep, c.outStep) << c.line;
    EXPECT_EQ(mode, c.mode) << c.line;
    EXPECT_EQ(log.count(c.line), 1) << log.text();
  }
}

TEST(Resample, FilterSetUp) {
  TestLog log;
  OpTWResample down(32000, 1, 16, 0, log.file());
  // Values from the constructor, before setupFilter has chosen a table.
  EXPECT_EQ(down.gain, 1.0);
  EXPECT_EQ(down.L, 4);
  down.setupFilter(48000, 32000);
  EXPECT_EQ(down.mode, 0);
  EXPECT_EQ(down.N, 605);
  EXPECT_EQ(down.inStep, 8);
  EXPECT_EQ(down.outStep, 12);
  // The 605 taps are padded to the next multiple of the input step 8, giving 608, or 76 steps of
  // 8. The upsampling case below does the same with 807 and 16: 816 / 16 is 51.
  EXPECT_EQ(down.paddedN, 608);
  EXPECT_EQ(down.H, 76);
  EXPECT_EQ(down.delay, 302.0);
  const ResampleTable& a = resampleTableA();
  // An output takes each eighth tap, so the table is scaled by 8 as well as by its gain to keep
  // the level.
  for (size_t i : {0u, 100u, 302u, 604u}) EXPECT_DOUBLE_EQ(down.coefs()[i], 8.0 * a.values[i] * a.gain) << i;
  EXPECT_EQ(log.count("interp filter has 605 coefs, oversamples by 12, delay is 302\n"), 1);

  OpTWResample up(96000, 1, 16, 0, log.file());
  up.setupFilter(44100, 96000);
  EXPECT_EQ(up.mode, 3);
  EXPECT_EQ(up.N, 807);
  EXPECT_EQ(up.L, 16);
  EXPECT_EQ(up.inStep, 16);
  EXPECT_EQ(up.H, 51);
  const ResampleTable& b = resampleTableB();
  EXPECT_DOUBLE_EQ(up.coefs()[403], 16.0 * b.values[403] * b.gain);

  // Downsampling without an exact step: the filter is stretched by out/in.
  OpTWResample stretched(44100, 1, 16, 0, log.file());
  stretched.setupFilter(96000, 44100);
  EXPECT_EQ(stretched.mode, 2);
  // 403 x 96000 / 44100 is 877.28, cut to 877 taps on each side of the centre: 1755 in all, odd so
  // that a middle tap remains.
  EXPECT_EQ(stretched.N, 2 * static_cast<int>(403 * 96000.0 / 44100) + 1);
  EXPECT_EQ(stretched.N % 2, 1);
}

struct RateCase {
  uint32_t in, out;
  int mode;
};
// Together these reach all four modes, with two different steps for the exact downsampling.
const RateCase kRates[] = {{48000, 32000, 0}, {32000, 48000, 1}, {44100, 96000, 3}, {96000, 44100, 2},
                           {96000, 48000, 0}};

TEST(Resample, SinesKeepFrequencyLevelAndLength) {
  for (const RateCase& c : kRates) {
    SCOPED_TRACE(std::to_string(c.in) + " -> " + std::to_string(c.out));
    size_t n = c.in;  // one second
    Signal in = sine(1000.0, c.in, n, 10000.0);
    OpTWResample op(c.out, 1, 24, 0, nullptr);
    uint32_t rate = 0;
    Signal out = runBlocks(op, in, c.in, {4096}, &rate);
    EXPECT_EQ(op.mode, c.mode);
    EXPECT_EQ(rate, c.out);
    double expected = static_cast<double>(n) * c.out / c.in;
    EXPECT_NEAR(static_cast<double>(out.size()), expected, 2.0);
    Measure m = measure(out, c.out, 200);
    EXPECT_NEAR(m.hz, 1000.0, 0.01);
    // 0.01 dB is about 0.12 percent, or some 12 units of the 10000.
    EXPECT_NEAR(dB(m.amplitude / 10000.0), 0.0, 0.01);
  }
}

TEST(Resample, BlocksJoinAsOneBlock) {
  // The fixed seed repeats the same noise and sizes on each run. Noise shows a wrong sample at a
  // block join that a smooth tone might hide.
  std::mt19937 random(7);
  for (const RateCase& c : kRates) {
    SCOPED_TRACE(std::to_string(c.in) + " -> " + std::to_string(c.out));
    Signal in(30000);
    std::uniform_real_distribution<double> value(-20000.0, 20000.0);
    for (double& v : in) v = value(random);
    OpTWResample whole(c.out, 1, 24, 0, nullptr);
    Signal one = runBlocks(whole, in, c.in, {in.size()});
    // Random sizes, many of them shorter than the history.
    std::uniform_int_distribution<size_t> size(1, 400);
    std::vector<size_t> sizes;
    // Every third block is kept to at most 51 samples. The + 1 matters: a draw below 8 divides to
    // 0, and a block of no samples would leave runBlocks looping.
    for (int i = 0; i < 2000; ++i) sizes.push_back(i % 3 ? size(random) : size(random) / 8 + 1);
    OpTWResample parts(c.out, 1, 24, 0, nullptr);
    Signal split = runBlocks(parts, in, c.in, sizes);
    // Must stop here on a difference, since the loop below indexes both signals by one length.
    ASSERT_EQ(split.size(), one.size());
    double worst = 0;
    for (size_t i = 0; i < one.size(); ++i) worst = std::max(worst, std::fabs(split[i] - one[i]));
    EXPECT_LT(worst, 1e-9);
  }
}

TEST(Resample, OnlyBlockIsFilteredToItsEnd) {
  // A block flagged first and last is filtered up to its last sample, with
  // zeros beyond it: its outputs are those of the same block followed by
  // silence.
  for (const RateCase& c : kRates) {
    SCOPED_TRACE(std::to_string(c.in) + " -> " + std::to_string(c.out));
    Signal in = sine(3000.0, c.in, 1000, 9000.0);
    // The offset holds the signal well away from zero at its end, so that a lost tail would show
    // in the last output.
    for (double& v : in) v += 5000.0;
    OpTWResample alone(c.out, 1, 24, 0, nullptr);
    Signal out = runBlocks(alone, in, c.in, {in.size()});
    Signal padded = in;
    // 400 zeros outlast the filter: 605 taps in steps of 8, for example, reach over 76 input
    // samples.
    padded.resize(in.size() + 400, 0.0);
    OpTWResample longer(c.out, 1, 24, 0, nullptr);
    Signal reference = runBlocks(longer, padded, c.in, {padded.size()});
    // Outputs up to the last input sample: (n - 1) x out / in + 1.
    EXPECT_EQ(out.size(), static_cast<size_t>(std::floor(999.0 * c.out / c.in + 1e-9)) + 1);
    ASSERT_LE(out.size(), reference.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], reference[i], 1e-9) << i;
    EXPECT_GT(std::fabs(out.back()), 100.0);
  }
}

TEST(Resample, ToneAboveTheOutputNyquistIsRemoved) {
  // 30 kHz at 96 kHz to 44.1 kHz would fold back to 14.1 kHz.
  Signal in = sine(30000.0, 96000, 96000, 10000.0);
  OpTWResample op(44100, 1, 24, 0, nullptr);
  Signal out = runBlocks(op, in, 96000, {8192});
  double sum = 0;
  // Plain RMS instead of measure(), since hardly any tone should remain to find crossings in. The
  // bounds drop 500 samples at each end, which is why the divisor is the size less 1000.
  for (size_t i = 500; i + 500 < out.size(); ++i) sum += out[i] * out[i];
  double rms = std::sqrt(sum / static_cast<double>(out.size() - 1000));
  // -60 dB is a thousandth: what remains must stay below an amplitude of 10.
  EXPECT_LT(dB(rms * std::sqrt(2.0) / 10000.0), -60.0);
}

TEST(Resample, OwnRateAndBadInput) {
  TestLog log;
  OpTWResample op(48000, 1, 24, 0, log.file());
  OpStack stack;
  Handle h = Handle::allocate(32);
  OpStackData* same = new OpStackData(48000, 1, 16, 16, OpBlockOnly, h, true);
  stack.push(same);
  EXPECT_TRUE(op.execute(&stack));
  // At the operation's own rate the packet is not even converted to 64 bits; the same pointer
  // stays on the stack.
  EXPECT_EQ(stack.top(), same);
  EXPECT_EQ(same->bits, 16);
  stack.removeAll();

  // With an empty stack execute still answers true, so a caller learns of the missing data from
  // the status.
  EXPECT_TRUE(op.execute(&stack));
  EXPECT_EQ(op.status, OpStatusNoData);
  EXPECT_EQ(log.count("** OpTWResample fatal\n"), 1);
}

TEST(SpeedAdj, SpeedChangesTheLengthNotTheRate) {
  // The fraction multiplies the length: 2/1 turns 48000 samples into 96000 and the tone into 500
  // Hz. 5/10 shows that the fraction need not be in lowest terms.
  struct Case {
    int32_t n, d;
    double factor;
  } cases[] = {{2, 1, 2.0}, {1, 2, 0.5}, {5, 1, 5.0}, {5, 10, 0.5}, {3, 4, 0.75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.d));
    TestLog log;
    OpSpeedAdj op(48000, 1, 16, 0, log.file());
    op.setSpeed(c.n, c.d);
    Signal in = sine(1000.0, 48000, 48000, 10000.0);
    uint32_t rate = 0;
    Signal out = runBlocks(op, in, 48000, {6000}, &rate);
    EXPECT_EQ(rate, 48000u) << "the blocks keep the incoming rate";
    // The outputs end at the last input sample: up to factor - 1 short.
    EXPECT_NEAR(static_cast<double>(out.size()), 48000 * c.factor, std::max(2.0, c.factor));
    // Played at 48 kHz the tone sounds 1000 / factor Hz.
    Measure m = measure(out, 48000, 200);
    EXPECT_NEAR(m.hz, 1000.0 / c.factor, 0.01);
    EXPECT_NEAR(dB(m.amplitude / 10000.0), 0.0, 0.01);
  }
}

TEST(SpeedAdj, UnitSpeedPassesBlocksUntouched) {
  OpSpeedAdj op(48000, 1, 16, 0, nullptr);
  op.setSpeed(1, 1);
  OpStack stack;
  // Rate and width differ from the operation's 48000 and 16 on purpose: at unit speed neither may
  // be converted.
  OpStackData* p = new OpStackData(44100, 1, 24, 10, OpBlockMiddle, Handle::allocate(30), true);
  stack.push(p);
  EXPECT_TRUE(op.execute(&stack));
  ASSERT_EQ(stack.count(), 1);
  EXPECT_EQ(stack.top(), p);
  EXPECT_EQ(p->rate[0], 44100u);
  EXPECT_EQ(p->bits, 24);
  EXPECT_EQ(p->count, 10);
}

TEST(SpeedAdj, SpeedThatIsNotPositiveGivesSilence) {
  for (auto speed : {std::make_pair(0, 1), std::make_pair(-2, 1), std::make_pair(1, 0)}) {
    TestLog log;
    OpSpeedAdj op(48000, 1, 16, 0, log.file());
    op.setSpeed(speed.first, speed.second);
    // setSpeed itself sets the status, before a block has been seen.
    EXPECT_EQ(op.status, OpStatusNoData);
    OpStack stack;
    stack.push(new OpStackData(48000, 1, 16, 10, OpBlockOnly, Handle::allocate(20), true));
    // The packet is taken off the stack although execute answers true, so a caller must check the
    // count before using top(). For that reason runBlocks, which expects one packet back, does not
    // fit here.
    EXPECT_TRUE(op.execute(&stack));
    EXPECT_EQ(stack.count(), 0) << "nothing is delivered";
  }
}

}  // namespace
