#include "share/Rates.h"

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "share/str/CStr.h"

namespace {

// num div den without the traps of a zero denominator or INT_MIN / -1.
long long wholeRate(int32_t numerator, int32_t denominator) {
  if (denominator == 0) return 0;
  return static_cast<long long>(numerator) / denominator;
}

Rational make(long long numerator, long long denominator) {
  return Rational{static_cast<int32_t>(numerator), static_cast<int32_t>(denominator)};
}

bool fitsInt32(long long v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The canonical rate as a double; 0.0 when it is not a rate.
double rateValue(int32_t numerator, int32_t denominator) {
  Rational r = canonicalRate(numerator, denominator);
  if (r.denominator == 0) return 0.0;
  return static_cast<double>(r.numerator) / r.denominator;
}

}  // namespace

Rational rateCodeToRational(int code, bool thousandths) {
  if (code == 2397 || code == 2398) return thousandths ? make(24000, 1001) : make(23976, 1000);
  if (code == 2997) return thousandths ? make(30000, 1001) : make(2997, 100);
  if (code == 5994) return thousandths ? make(60000, 1001) : make(5994, 100);
  if (code <= 100) {
    long long scaled = static_cast<long long>(code) * 1000;
    if (!thousandths || !fitsInt32(scaled)) return make(code, 1);
    return make(scaled, 1000);
  }
  // Hundredths. Only a code that names n*1000/1001 (to the hundredth, rounded
  // or cut) is an NTSC rate; 48.00 stays 48000/1000.
  if (!thousandths) return make(code, 100);
  long long n = code / 100 + 1;
  double ntscHundredths = static_cast<double>(n) * 100000.0 / 1001.0;
  if (std::fabs(code - ntscHundredths) < 1.0) return make(n * 1000, 1001);
  long long scaled = static_cast<long long>(code) * 10;
  if (!fitsInt32(scaled)) return make(code, 100);
  return make(scaled, 1000);
}

Rational ntscTimebaseToRational(bool ntsc, int timebase, bool thousandths) {
  int code;
  switch (timebase) {
    case 0:
    case 29:
    case 30:
      code = ntsc ? 2997 : 30;
      break;
    case 23:
    case 24:
      code = ntsc ? 2398 : 24;
      break;
    case 25:
      code = 25;
      break;
    case 59:
    case 60:
      code = ntsc ? 5994 : 60;
      break;
    default:
      code = timebase;
      break;
  }
  return rateCodeToRational(code, thousandths);
}

int nominalFps(int32_t numerator, int32_t denominator) {
  switch (wholeRate(numerator, denominator)) {
    case 23:
    case 24:
      return 24;
    case 59:
    case 60:
      return 60;
    // 72000/1001 and 96000/1001 count in 72 and 96 like 72/1 and 96/1.
    case 71:
    case 72:
      return 72;
    case 95:
    case 96:
      return 96;
    case 0:
      return 0;
    case 25:
      return 25;
    case 50:
      return 50;
    case 75:
      return 75;
    case 100:
      return 100;
    default:
      return 30;
  }
}

Rational canonicalRate(int32_t numerator, int32_t denominator) {
  if (denominator == 0) return numerator == 0 ? make(0, 1) : make(numerator, 0);
  long long q = wholeRate(numerator, denominator);
  switch (q) {
    case 23:
      return make(24000, 1001);
    case 29:
      return make(30000, 1001);
    case 59:
      return make(60000, 1001);
    case 71:
      return make(72000, 1001);
    case 95:
      return make(96000, 1001);
    default:
      break;
  }
  if (q >= 1000) return make(numerator, denominator);
  return make(q, 1);
}

bool isNtscRate(int32_t numerator, int32_t denominator) {
  if (denominator == 0) return false;
  long long q = wholeRate(numerator, denominator);
  return q == 23 || q == 29 || q == 59;
}

double rateRatio(int32_t numerator1, int32_t denominator1, int32_t numerator2, int32_t denominator2) {
  return divideDoubles(rateValue(numerator1, denominator1), rateValue(numerator2, denominator2));
}

double rateDividedBySpeed(int32_t numerator, int32_t denominator, double speed) {
  return divideDoubles(rateValue(numerator, denominator), speed);
}

double framesToSeconds(double frames, int32_t numerator, int32_t denominator) {
  return divideDoubles(frames, rateValue(numerator, denominator));
}

double divideDoubles(double a, double b) {
  if (b == 0.0 || std::isnan(a) || std::isnan(b)) return 0.0;
  return a / b;
}

long long wholeCount(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0) return 9223372036854775807LL;
  if (x <= -9223372036854775807.0) return -9223372036854775807LL;
  return static_cast<long long>(x);
}

int wholeInt(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(x);
}

Rational doubleToRational(double x) {
  if (std::isnan(x)) return make(0, 1);
  const double limit = 2147483647.0;
  int k = 0;
  double f = x - std::floor(x);
  while (k < 5 && 0.0001 < f && f < 0.9999) {
    double y = x * 10.0;
    if (std::fabs(y) > limit) break;
    x = y;
    ++k;
    f = x - std::floor(x);
  }
  long long denominator = 1;
  for (int i = 0; i < k; ++i) denominator *= 10;
  if (x > limit) return make(INT32_MAX, denominator);
  if (x < -limit) return make(-INT32_MAX, denominator);
  long long numerator = std::llround(x);
  if (numerator > INT32_MAX) numerator = INT32_MAX;
  if (numerator < -INT32_MAX) numerator = -INT32_MAX;
  return make(numerator, denominator);
}

Rational intToRational(int32_t n) { return make(n, 1); }

const char* rationalToString(int32_t numerator, int32_t denominator) {
  static char buffers[5][96];
  static int next = 0;
  char* buffer = buffers[next];
  next = (next + 1) % 5;
  std::snprintf(buffer, sizeof buffers[0], "%d/%d", numerator, denominator);
  return buffer;
}

uint32_t doubleToFixed(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 32768.0) return 0x7FFFFFFFu;
  if (x < -32768.0) return 0x80000000u;
  // floor(x * 65536) in two's complement, so that the fraction keeps the
  // sign of the value and a value reads back as it was written.
  long long scaled = static_cast<long long>(std::floor(x * 65536.0));
  return static_cast<uint32_t>(static_cast<int32_t>(scaled));
}

uint32_t rationalToFixed(int32_t numerator, int32_t denominator) {
  if (denominator == 0) return 0;
  if (denominator == 1) return doubleToFixed(static_cast<double>(numerator));
  return doubleToFixed(static_cast<double>(numerator) / denominator);
}

Rational fixedToRational(uint32_t fixed) {
  int32_t value = static_cast<int32_t>(fixed);
  if ((fixed & 0xFFFFu) == 0) return make(fixedToInt(fixed), 1);
  return doubleToRational(value / 65536.0);
}

int32_t fixedToInt(uint32_t fixed) {
  // The high 16 bits of the signed value: its integer part rounded down.
  return static_cast<int32_t>(std::floor(static_cast<int32_t>(fixed) / 65536.0));
}

const char* formatLong(long n) {
  // The digits of "%ld", written from the end of the buffer back.
  static char buffer[32];
  char* end = buffer + sizeof buffer - 1;
  *end = '\0';
  unsigned long u = n < 0 ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
  char* p = digitsBefore(end, u);
  if (n < 0) *--p = '-';
  return p;
}

namespace {

// Writes x as "%1.0lf" prints it, for the whole numbers a double holds
// exactly (|x| below 2^53 once rounded); false for any other, which the
// caller prints. The rounding is printf's: to nearest, halves to even, and
// a negative value that rounds to zero keeps its sign ("-0").
bool wholeText(double x, char*& out) {
  if (!(std::fabs(x) < 9007199254740992.0)) return false;  // also NaN
  double r = std::nearbyint(x);
  if (std::fabs(r) >= 9007199254740992.0) return false;
  if (std::signbit(x)) *out++ = '-';
  char digits[20];
  char* end = digits + sizeof digits;
  for (const char* d = digitsBefore(end, uint64_t(std::fabs(r))); d < end; ++d) *out++ = *d;
  return true;
}

}  // namespace

const char* formatPoint(double x, double y) {
  // Room for two of the longest doubles printed without exponent.
  static char buffer[2 * 320 + 2];
  char* out = buffer;
  if (std::fegetround() == FE_TONEAREST && wholeText(x, out)) {
    *out++ = ',';
    if (wholeText(y, out)) {
      *out = '\0';
      return buffer;
    }
  }
  std::snprintf(buffer, sizeof buffer, "%1.0lf,%1.0lf", x, y);
  return buffer;
}

void framesToHMSF(long long frames, int fps, bool dropFrame, int* hours, int* minutes, int* seconds, int* frameNumber) {
  const long long rate = fps < 1 ? 30 : fps;
  const long long perMinute = rate * 60;
  // Frame numbers dropped at the start of a dropped minute: 2 per 30 frames
  // (2 at 29.97, 4 at 59.94), at least 2.
  long long drop = 2 * ((rate + 15) / 30);
  if (drop < 2) drop = 2;
  const long long perTenMinutes = (perMinute - drop) * 10 + drop;
  const long long perDay = dropFrame ? 144 * perTenMinutes : rate * 86400;

  if (frames >= perDay) {
    frames -= perDay;
  } else if (frames < 0) {
    frames += perDay;
    if (frames < 0) frames = 0;
  }

  long long h, m, s, f;
  if (!dropFrame) {
    h = frames / (60 * perMinute);
    long long r = frames % (60 * perMinute);
    m = r / perMinute;
    r %= perMinute;
    s = r / rate;
    f = r % rate;
  } else {
    const long long perHour = 6 * perTenMinutes;
    h = frames / perHour;
    long long r = frames % perHour;
    long long block = r / perTenMinutes;
    long long b = r % perTenMinutes;
    long long minute, offset;
    if (b < perMinute) {
      minute = 0;
      offset = b;
    } else {
      minute = (b - perMinute) / (perMinute - drop) + 1;
      // A dropped minute's frame numbers start at `drop`: the offset counts
      // from frame number 0 of its first second.
      offset = (b - perMinute) % (perMinute - drop) + drop;
    }
    m = block * 10 + minute;
    s = offset / rate;
    f = offset % rate;
  }
  if (hours) *hours = static_cast<int>(h > INT_MAX ? INT_MAX : h);
  if (minutes) *minutes = static_cast<int>(m);
  if (seconds) *seconds = static_cast<int>(s);
  if (frameNumber) *frameNumber = static_cast<int>(f);
}

CStr& formatTimecode(long long frames, bool dropFrame, int fps, CStr& text) {
  if (fps == 0) {
    text = "<bad fps>";
    return text;
  }
  int h, m, s, f;
  framesToHMSF(frames, fps, dropFrame, &h, &m, &s, &f);
  if (h > 95) {
    h = 95;
    m = 59;
    s = 59;
    f = (fps < 1 ? 30 : fps) - 1;
  }
  const char* layout = dropFrame ? "%02d;%02d;%02d;%02d" : "%02d:%02d:%02d:%02d";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, layout, h, m, s, f);
  text = buffer;
  return text;
}
