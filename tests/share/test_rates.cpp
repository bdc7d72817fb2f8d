/*
 * Pins the exact results of the rate, rational, fixed-point, number-text and timecode functions.
 * Each test walks a table of inputs and expected values, and small helpers turn results into text
 * so that a failure prints something readable. Rationals are compared as written, without
 * reduction, so 25/1 and 25000/1000 count as different answers. Drop-frame timecode is checked
 * twice, once against hand-picked frames and once against a clock that counts frame by frame. The
 * tests need no order among themselves; what outlives a call is the ring of text buffers behind
 * rationalToString.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "share/Rates.h"
#include "share/str/CStr.h"

namespace {

// Keeps the fraction exactly as returned: no reduction, no moving of signs and no division, so odd
// results such as 30/0 or -2147483648/-1 can be compared as well.
std::string text(Rational r) { return std::to_string(r.numerator) + "/" + std::to_string(r.denominator); }

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// A code is either a whole rate or a rate in hundredths, and the flag picks the form of the
// answer. Code 25 gives 25/1 or 25000/1000, while 2997 gives 2997/100 or the exact NTSC fraction
// 30000/1001. Both roundings of an NTSC rate are accepted, 2397 like 2398 and 4795 like 4796. The
// switch to hundredths lies just above 100: 100 is 100 frames a second, but 101 is 1.01, hence
// 1010/1000.
TEST(Rates, RateCodes) {
  struct Case {
    int code;
    bool thousandths;
    const char* rate;
  };
  const Case cases[] = {
      {2997, false, "2997/100"},   {2997, true, "30000/1001"}, {25, true, "25000/1000"},   {25, false, "25/1"},
      {2398, false, "23976/1000"}, {2397, false, "23976/1000"}, {2398, true, "24000/1001"}, {2397, true, "24000/1001"},
      {5994, false, "5994/100"},   {5994, true, "60000/1001"}, {4795, true, "48000/1001"},  {4796, true, "48000/1001"},
      {11988, true, "120000/1001"}, {12, false, "12/1"},       {12, true, "12000/1000"},   {100, true, "100000/1000"},
      {-1, false, "-1/1"},         {-1, true, "-1000/1000"},   {0, true, "0/1000"},
      // Hundredths that are not NTSC rates keep their value.
      {4800, true, "48000/1000"},  {4800, false, "4800/100"},  {2500, true, "25000/1000"},  {12000, true, "120000/1000"},
      {101, true, "1010/1000"},
      // Beyond what the thousandths form can hold, the plain form.
      {INT_MAX, true, "2147483647/100"}, {INT_MIN, true, "-2147483648/1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(rateCodeToRational(c.code, c.thousandths)), c.rate) << c.code << (c.thousandths ? " thousandths" : "");
  }
}

// The flag moves a timebase to its NTSC rate where one exists: 29 and 30 both give 29.97, 59 and
// 60 both give 59.94. Timebases 25 and 50 have no NTSC form, so the flag leaves them alone. A
// timebase of 0 counts as 30, with or without the flag.
TEST(Rates, NtscTimebases) {
  struct Case {
    bool ntsc;
    int timebase;
    bool thousandths;
    const char* rate;
  };
  const Case cases[] = {
      {true, 0, true, "30000/1001"},  {false, 0, true, "30000/1000"}, {true, 29, false, "2997/100"},
      {true, 30, true, "30000/1001"}, {false, 30, false, "30/1"},     {true, 23, true, "24000/1001"},
      {true, 24, false, "23976/1000"}, {false, 24, false, "24/1"},    {true, 25, true, "25000/1000"},
      {true, 59, true, "60000/1001"}, {true, 60, false, "5994/100"},  {false, 60, true, "60000/1000"},
      {true, 50, false, "50/1"},      {false, 12, true, "12000/1000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(ntscTimebaseToRational(c.ntsc, c.timebase, c.thousandths)), c.rate)
        << c.ntsc << " " << c.timebase << " " << c.thousandths;
  }
}

// Three views of the same rate. The nominal rate is the whole number used for counting, so
// 30000/1001 becomes 30, and a rate outside the known ones, such as 12/1 or 48000/1, falls back to
// 30. A zero numerator or denominator gives 0 instead. A denominator of 1001 is not enough to be
// NTSC: 72000/1001 has nominal 72 but is not in that family. INT_MIN over -1 is listed because its
// quotient does not fit an int.
TEST(Rates, NominalCanonicalAndNtsc) {
  struct Case {
    int32_t num, den;
    int nominal;
    const char* canonical;
    bool ntsc;
  };
  const Case cases[] = {
      {30000, 1001, 30, "30000/1001", true}, {24000, 1001, 24, "24000/1001", true}, {2997, 100, 30, "30000/1001", true},
      {23976, 1000, 24, "24000/1001", true}, {60000, 1001, 60, "60000/1001", true}, {25, 1, 25, "25/1", false},
      {48000, 1, 30, "48000/1", false},      {24, 1, 24, "24/1", false},           {50, 1, 50, "50/1", false},
      {72000, 1001, 72, "72000/1001", false}, {72, 1, 72, "72/1", false},          {96000, 1001, 96, "96000/1001", false},
      {75, 1, 75, "75/1", false},            {100, 1, 100, "100/1", false},        {12, 1, 30, "12/1", false},
      {999, 1, 30, "999/1", false},          {1000, 1, 30, "1000/1", false},       {30, 0, 0, "30/0", false},
      {0, 0, 0, "0/1", false},               {0, 1, 0, "0/1", false},              {INT_MIN, -1, 30, "-2147483648/-1", false},
  };
  for (const Case& c : cases) {
    // Three expectations share one row and none of them prints the input, so the trace adds the
    // rate to each failure.
    SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
    EXPECT_EQ(nominalFps(c.num, c.den), c.nominal);
    EXPECT_EQ(text(canonicalRate(c.num, c.den)), c.canonical);
    EXPECT_EQ(isNtscRate(c.num, c.den), c.ntsc);
  }
}

TEST(Rates, DivisionsByRatesAndZeros) {
  // The rates are made canonical before dividing: 2997/100 is taken as 30000/1001, so the ratio to
  // 30 is 1000/1001, about 0.999001, and not the plain 0.999.
  EXPECT_DOUBLE_EQ(rateRatio(2997, 100, 30, 1), 1000.0 / 1001.0);
  EXPECT_DOUBLE_EQ(rateRatio(48000, 1, 24000, 1001), 48000.0 * 1001 / 24000);
  EXPECT_DOUBLE_EQ(rateDividedBySpeed(25, 1, 2.0), 12.5);
  EXPECT_DOUBLE_EQ(framesToSeconds(3000, 25, 1), 120.0);
  // Frames times denominator over numerator: 30000 * 1001 / 30000 is 1001 seconds.
  EXPECT_DOUBLE_EQ(framesToSeconds(30000, 30000, 1001), 1001.0);
  EXPECT_DOUBLE_EQ(divideDoubles(1.0, 4.0), 0.25);
  // No rate, a zero rate or a zero speed: 0.0, never an infinity.
  const double zeros[] = {
      rateRatio(25, 0, 25, 1), rateRatio(25, 1, 25, 0), rateRatio(25, 1, 0, 1), rateDividedBySpeed(25, 1, 0.0),
      rateDividedBySpeed(25, 0, 1.0), framesToSeconds(100, 0, 0), framesToSeconds(100, 30, 0), divideDoubles(1.0, 0.0),
      divideDoubles(kNaN, 1.0), divideDoubles(1.0, kNaN),
  };
  // This also catches a NaN, since a NaN compares unequal to 0.0.
  for (double z : zeros) EXPECT_EQ(z, 0.0);
}

// Fractions are cut towards zero, so -3.7 gives -3, and a NaN gives 0. The limits are symmetric:
// -1e30 stops at -9223372036854775807, one above the lowest long long. The limit has to be applied
// before the cast, because converting a double outside the target range is undefined in C++.
TEST(Rates, WholeCountsTruncateAndHoldToTheRange) {
  struct Case {
    double x;
    long long whole;
  } cases[] = {
      {1.07374e12, 1073740000000LL}, {1000.9, 1000}, {-3.7, -3}, {0.0, 0},
      {1e30, 9223372036854775807LL}, {-1e30, -9223372036854775807LL}, {kNaN, 0},
      {std::numeric_limits<double>::infinity(), 9223372036854775807LL},
  };
  for (const Case& c : cases) EXPECT_EQ(wholeCount(c.x), c.whole) << c.x;
}

// Same truncation as wholeCount, but here the lower limit is the true minimum of an int. It is
// spelled -2147483647 - 1 because the literal 2147483648 does not fit an int.
TEST(Rates, WholeIntsTruncateAndHoldToTheRangeOfAnInt) {
  struct Case {
    double x;
    int whole;
  } cases[] = {
      {2.8461e10, 2147483647}, {-2.8461e10, -2147483647 - 1}, {2147483646.9, 2147483646}, {-3.7, -3},
      {kNaN, 0}, {-std::numeric_limits<double>::infinity(), -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(wholeInt(c.x), c.whole) << c.x;
}

// The denominator is a power of ten, as small as the fraction allows and at most 100000, so 1/3
// becomes 33333/100000. The numerator carries the sign and stays within plus or minus 2147483647.
// That limit can cost digits: 300000.123456 stops at 300000123/1000, since one more digit would
// need 3000001234.
TEST(Rates, DoubleToRational) {
  struct Case {
    double x;
    const char* rational;
  };
  const Case cases[] = {
      {0.5, "5/10"},
      {29.97, "2997/100"},
      {1.0 / 3, "33333/100000"},
      {2.0, "2/1"},
      {0.0, "0/1"},
      {-0.5, "-5/10"},
      {-29.97, "-2997/100"},
      {-1.0 / 3, "-33333/100000"},
      {-2.0, "-2/1"},
      {0.00005, "0/1"},       // below the fraction threshold
      {1.99995, "2/1"},       // above it
      {300000.123456, "300000123/1000"},  // a fourth digit would pass 2^31
      {2147483647.0, "2147483647/1"},
      {2147483647.6, "2147483647/1"},
      {3e9, "2147483647/1"},
      {3e9 + 0.5, "2147483647/1"},
      {-3e9, "-2147483647/1"},
      {-300000.123456, "-300000123/1000"},
      {kInf, "2147483647/1"},
      {-kInf, "-2147483647/1"},
      {kNaN, "0/1"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(doubleToRational(c.x)), c.rational) << c.x;
  EXPECT_EQ(text(intToRational(-7)), "-7/1");
}

// A returned text stays valid for four further calls; the fifth further call writes over it.
// Callers may therefore use up to five texts in one expression, but must copy what they keep
// longer.
TEST(Rates, RationalTextsRotateThroughFiveBuffers) {
  const char* texts[5];
  for (int i = 0; i < 5; ++i) texts[i] = rationalToString(i, 1001);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(std::string(texts[i]), std::to_string(i) + "/1001");
  const char* sixth = rationalToString(INT_MIN, -1);
  // EXPECT_EQ on two char pointers compares the addresses, which is what proves the reuse. The
  // EXPECT_STREQ lines below compare the characters.
  EXPECT_EQ(sixth, texts[0]) << "the sixth call reuses the first buffer";
  EXPECT_STREQ(texts[0], "-2147483648/-1");
  EXPECT_STREQ(texts[1], "1/1001");
}

TEST(Rates, FixedPoint) {
  struct Case {
    double x;
    uint32_t fixed;
  };
  const Case cases[] = {
      {1.5, 0x00018000u},      {0.0, 0u},
      {0.25, 0x00004000u},     {32767.5, 0x7FFF8000u},
      {32768.0, 0x7FFFFFFFu},  {48000.0, 0x7FFFFFFFu},  // saturates instead of turning negative
      {1e12, 0x7FFFFFFFu},     {-0.5, 0xFFFF8000u},      // signed two's complement, not +0.5
      {-1.0, 0xFFFF0000u},     {-1.25, 0xFFFEC000u},
      {-32768.0, 0x80000000u}, {-40000.0, 0x80000000u},
      {kNaN, 0u},              {kInf, 0x7FFFFFFFu},
  };
  for (const Case& c : cases) EXPECT_EQ(doubleToFixed(c.x), c.fixed) << c.x;

  uint32_t oneAndHalf = doubleToFixed(1.5);
  EXPECT_EQ(fixedToInt(oneAndHalf), 1);
  // The low half is the fraction: 32768 / 65536 is 0.5.
  EXPECT_EQ(oneAndHalf & 0xFFFFu, 32768u);
  EXPECT_EQ(text(fixedToRational(oneAndHalf)), "15/10");
  EXPECT_EQ(text(fixedToRational(0x00190000u)), "25/1");
  EXPECT_EQ(text(fixedToRational(0x00004000u)), "25/100");

  // Written and read as the same signed value: -0.5 reads back as -0.5, not
  // as 65535.5.
  struct RoundTrip {
    double x;
    const char* rational;
    int32_t whole;
  } trips[] = {
      {-0.5, "-5/10", -1},  {-1.25, "-125/100", -2}, {-1.0, "-1/1", -1}, {-32768.0, "-32768/1", -32768},
      {0.25, "25/100", 0},  {1.5, "15/10", 1},       {32767.5, "327675/10", 32767}, {0.0, "0/1", 0},
  };
  // The two readers treat negatives differently. fixedToRational gives the exact value, while
  // fixedToInt rounds down: -0.5 reads as -5/10 but as whole number -1, and -1.25 as -2.
  for (const RoundTrip& r : trips) {
    uint32_t fixed = doubleToFixed(r.x);
    EXPECT_EQ(text(fixedToRational(fixed)), r.rational) << r.x;
    EXPECT_EQ(fixedToInt(fixed), r.whole) << r.x;
  }

  struct RationalCase {
    int32_t num, den;
    uint32_t fixed;
  };
  const RationalCase rationals[] = {
      {3, 1, 0x00030000u}, {-1, 1, 0xFFFF0000u}, {70000, 1, 0x7FFFFFFFu},
      {1, 2, 0x00008000u}, {-1, 2, 0xFFFF8000u}, {1, 0, 0u}, {0, 0, 0u},
  };
  // The quotient is scaled like a double: 1/2 gives 0x8000 and 70000/1 stops at the upper limit. A
  // zero denominator gives 0, even below a nonzero numerator.
  for (const RationalCase& r : rationals) EXPECT_EQ(rationalToFixed(r.num, r.den), r.fixed) << r.num << "/" << r.den;
}

TEST(Rates, NumberTexts) {
  EXPECT_STREQ(formatLong(-42), "-42");
  EXPECT_STREQ(formatLong(LONG_MAX), std::to_string(LONG_MAX).c_str());
  // LONG_MIN needs its own check, because its positive counterpart does not fit a long and a plain
  // negation would overflow.
  EXPECT_STREQ(formatLong(LONG_MIN), std::to_string(LONG_MIN).c_str());
  EXPECT_STREQ(formatLong(0), "0");
  EXPECT_STREQ(formatLong(7), "7");
  EXPECT_STREQ(formatPoint(12.4, -3.6), "12,-4");
  EXPECT_STREQ(formatPoint(-1.0, -1.0), "-1,-1");
  // The longest doubles fit the buffer.
  std::string big = formatPoint(-1.7e308, 1.7e308);
  // Each number has 309 digits; the minus sign and the comma add two, for 620 characters.
  EXPECT_EQ(big.size(), 2 * 309 + 2);
  // Every value reads as printf's "%1.0lf" has it: halves to even, a
  // negative value that rounds to zero with its sign, the edge of the whole
  // numbers a double holds, beyond it, and what is not a number.
  const double values[] = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, -0.4, -0.5, 0.49999999999999994,
                           1e15 + 0.5, 4503599627370495.5, 9007199254740991.0, 9007199254740992.0,
                           -9007199254740993.0, 1e300, 123456.789, -98765.4321, HUGE_VAL, -HUGE_VAL,
                           std::nan("")};
  // The inner loop puts each value in second place too, by way of y = x. 0.49999999999999994 is in
  // the table because adding 0.5 and cutting off would give 1, where printf gives 0. The 700 bytes
  // of expected hold the longest pair here, two numbers of 301 digits.
  for (double x : values) {
    for (double y : {0.0, -7.5, x}) {
      char expected[700];
      std::snprintf(expected, sizeof expected, "%1.0lf,%1.0lf", x, y);
      EXPECT_STREQ(formatPoint(x, y), expected) << x << ", " << y;
    }
  }
}

namespace {

// Gathers the four outputs of framesToHMSF so that a table row can state them and the counting
// clock can compare them in one step.
struct Hmsf {
  int h, m, s, f;
  bool operator==(const Hmsf& o) const { return h == o.h && m == o.m && s == o.s && f == o.f; }
};

// Two digits is a minimum width, so frame 119 at 120 fps prints in full.
std::string show(const Hmsf& t) {
  char b[64];
  std::snprintf(b, sizeof b, "%02d:%02d:%02d:%02d", t.h, t.m, t.s, t.f);
  return b;
}

Hmsf hmsf(long long frames, int fps, bool drop) {
  // No valid field is negative, so a field that framesToHMSF leaves unwritten shows up as -1.
  Hmsf t{-1, -1, -1, -1};
  framesToHMSF(frames, fps, drop, &t.h, &t.m, &t.s, &t.f);
  return t;
}

}  // namespace

// At 30 drop, a minute that skips two numbers has 1798 frames, and ten minutes have 10 * 1800 - 9
// * 2 = 17982. A count of a day or more loses one day, not every whole day: two days at 25 read
// 24:00:00:00. Negative counts are raised by whole days, so -1 is the last frame of the day and
// minus three days is zero.
TEST(Timecode, FramesToHoursMinutesSecondsFrames) {
  struct Case {
    long long frames;
    int fps;
    bool drop;
    Hmsf t;
  };
  const long long day25 = 25LL * 86400;
  // A day is 144 blocks of ten minutes.
  const long long day30df = 144LL * 17982;
  const Case cases[] = {
      {0, 30, true, {0, 0, 0, 0}},
      {1799, 30, true, {0, 0, 59, 29}},
      {1800, 30, true, {0, 1, 0, 2}},
      {1827, 30, true, {0, 1, 0, 29}},
      {1828, 30, true, {0, 1, 1, 0}},  // the second after a dropped start has all 30 numbers
      {3597, 30, true, {0, 1, 59, 29}},
      {3598, 30, true, {0, 2, 0, 2}},
      {17981, 30, true, {0, 9, 59, 29}},
      {17982, 30, true, {0, 10, 0, 0}},
      {17982 + 1800, 30, true, {0, 11, 0, 2}},
      {107892, 30, true, {1, 0, 0, 0}},
      {1800, 30, false, {0, 1, 0, 0}},
      {107999, 30, false, {0, 59, 59, 29}},
      // 59.94 drops four frame numbers a minute.
      {3599, 60, true, {0, 0, 59, 59}},
      {3600, 60, true, {0, 1, 0, 4}},
      {3655, 60, true, {0, 1, 0, 59}},
      {3656, 60, true, {0, 1, 1, 0}},
      {35964, 60, true, {0, 10, 0, 0}},
      {215784, 60, true, {1, 0, 0, 0}},
      {3600, 60, false, {0, 1, 0, 0}},
      {90000, 25, false, {1, 0, 0, 0}},
      {day25 + 1, 25, false, {0, 0, 0, 1}},
      {2 * day25, 25, false, {24, 0, 0, 0}},
      {day30df, 30, true, {0, 0, 0, 0}},
      {-1, 25, false, {23, 59, 59, 24}},
      {-1, 30, true, {23, 59, 59, 29}},
      {-3 * day25, 25, false, {0, 0, 0, 0}},
      {45, 0, false, {0, 0, 1, 15}},   // fps below 1 counts as 30
      {45, -5, false, {0, 0, 1, 15}},
      {239, 120, false, {0, 0, 1, 119}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(hmsf(c.frames, c.fps, c.drop)), show(c.t)) << c.frames << " at " << c.fps << (c.drop ? " drop" : "");
  }
}

TEST(Timecode, DropFrameMatchesACountingClock) {
  // A clock that counts every frame and skips the dropped frame numbers at
  // the start of each minute not divisible by ten.
  struct Rate {
    int fps, dropped;
  };
  for (Rate rate : {Rate{30, 2}, Rate{60, 4}}) {
    SCOPED_TRACE(rate.fps);
    Hmsf clock{0, 0, 0, 0};
    // The count is two hours of undropped numbers, 216000 at 30. Two drop-frame hours take 215784
    // frames, so the clock runs about seven seconds past the second hour.
    const long long frames = 2LL * 6 * 10 * 60 * rate.fps;  // two hours and then some
    for (long long n = 0; n < frames; ++n) {
      Hmsf got = hmsf(n, rate.fps, true);
      if (!(got == clock)) {
        ADD_FAILURE() << n << ": " << show(got) << " expected " << show(clock);
        // Stops at the first mismatch; otherwise one slip could report every later frame.
        break;
      }
      if (++clock.f == rate.fps) {
        clock.f = 0;
        if (++clock.s == 60) {
          clock.s = 0;
          if (++clock.m == 60) {
            clock.m = 0;
            ++clock.h;
          }
          // Reached on a minute turn only: 00:00:59:29 is followed by 00:01:00:02, while minutes
          // 0, 10, 20 and so on start at frame 0.
          if (clock.m % 10 != 0) clock.f = rate.dropped;
        }
      }
    }
  }
}

// Semicolons mark drop-frame texts, colons the others. Times over 95 hours are held at 95:59:59
// and the last frame: five days less one is 96 hours, which is already too long. An fps of 0 gives
// an error text, whereas -1 counts as 30, so 45 frames read 00:00:01:15.
TEST(Timecode, Texts) {
  struct Case {
    long long frames;
    bool drop;
    int fps;
    const char* text;
  };
  const long long day25 = 25LL * 86400;
  const Case cases[] = {
      {0, false, 30, "00:00:00:00"},
      {0, true, 30, "00;00;00;00"},
      {1800, true, 30, "00;01;00;02"},
      {1800, false, 30, "00:01:00:00"},
      {17982, true, 30, "00;10;00;00"},
      {3600, true, 60, "00;01;00;04"},
      {day25 + 1, false, 25, "00:00:00:01"},
      {2 * day25, false, 25, "24:00:00:00"},
      {5 * day25, false, 25, "95:59:59:24"},   // hours above 95
      {100 * day25, false, 25, "95:59:59:24"},
      {12, false, 0, "<bad fps>"},
      {45, false, -1, "00:00:01:15"},
      {239, false, 120, "00:00:01:119"},
      {-1, false, 24, "23:59:59:23"},
  };
  for (const Case& c : cases) {
    // Starts with other text, so that a call which leaves the buffer untouched fails. The result
    // is checked both as return value and in the buffer.
    CStr text("old");
    EXPECT_STREQ(formatTimecode(c.frames, c.drop, c.fps, text), c.text) << c.frames << " at " << c.fps;
    EXPECT_STREQ(text, c.text);
  }
}
