#pragma once

#include <cstdint>

#include "share/Rational.h"

class CStr;

// Edit rates, rationals, 16.16 fixed-point values and timecode texts.
//
// A rate code names a rate: whole rates up to 100 as themselves (24, 25, 30,
// 50, 60, ...), 2397 or 2398 for 23.976, 2997 for 29.97, 5994 for 59.94, and
// any other code above 100 as hundredths (4795 is 47.95). NTSC rates are
// carried exactly as n*1000/1001 in the thousandths form.
//
// A rational with a zero denominator is not a rate: the functions that divide
// by a rate give 0.0 for it instead of an infinity.

Rational rateCodeToRational(int code, bool thousandths);
// The rate of a timebase with the NTSC flag of the host's XML.
Rational ntscTimebaseToRational(bool ntsc, int timebase, bool thousandths);
// The whole rate that timecode of this rate counts in (24, 25, 30, 60, ...);
// 0 for a zero denominator.
int nominalFps(int32_t numerator, int32_t denominator);
// The exact rate: NTSC rates become n*1000/1001, other rates below 1000 their
// whole part over 1, higher ones stay. A zero denominator gives num/0 (0/1
// when num is 0).
Rational canonicalRate(int32_t numerator, int32_t denominator);
bool isNtscRate(int32_t numerator, int32_t denominator);
// Canonical rate 1 / canonical rate 2; 0.0 when either is not a rate or zero.
double rateRatio(int32_t numerator1, int32_t denominator1, int32_t numerator2, int32_t denominator2);
// Canonical rate / speed; 0.0 for no rate or a zero speed.
double rateDividedBySpeed(int32_t numerator, int32_t denominator, double speed);
// frames / canonical rate; 0.0 for no rate.
double framesToSeconds(double frames, int32_t numerator, int32_t denominator);
// a / b; 0.0 when b is 0 (or either is not a number).
double divideDoubles(double a, double b);
// A count held in a double (frames, samples) as a whole number, for logs
// and comparisons with integer counts: its truncation, held to the range
// of a 64-bit integer (0 for not a number).
long long wholeCount(double x);
// The same held to the range of an int, for the log lines that print
// counts with %d.
int wholeInt(double x);

// x as an integer over a power of ten up to 10^5: 0.5 is 5/10, 29.97 is
// 2997/100, 1/3 is 33333/100000. Values beyond the 32-bit range saturate at
// +-2147483647/1; not-a-number gives 0/1.
Rational doubleToRational(double x);
Rational intToRational(int32_t n);
// "%d/%d" in the next of five rotating buffers: five results stay valid.
const char* rationalToString(int32_t numerator, int32_t denominator);

// Signed 16.16 fixed point in 32 bits, two's complement: the value times
// 65536, rounded down (1.5 is 0x00018000, -0.5 is 0xFFFF8000, -1.25 is
// 0xFFFEC000). Values from -32768 up to 32767.99998; beyond, they saturate
// (0x7FFFFFFF above, 0x80000000 below); not-a-number gives 0.
uint32_t doubleToFixed(double x);
// 0 for a zero denominator.
uint32_t rationalToFixed(int32_t numerator, int32_t denominator);
// Reads the value as signed fixed: the integer part/1 without fraction
// bits, else doubleToRational of the value (0xFFFF8000 is -5/10).
Rational fixedToRational(uint32_t fixed);
// The integer part, rounded down (the high 16 bits as a signed number).
int32_t fixedToInt(uint32_t fixed);

// The digits of value in base 10, or 16 (lower case), as printf writes
// them, put just before `end`; returns the first of them (at most 20
// characters). Inline, so that the divisions by a constant stay cheap.
inline char* digitsBefore(char* end, unsigned long long value, unsigned base = 10) {
  char* p = end;
  if (base == 16) {
    do {
      *--p = "0123456789abcdef"[value & 15];
      value >>= 4;
    } while (value);
  } else {
    do {
      *--p = char('0' + value % 10);
      value /= 10;
    } while (value);
  }
  return p;
}
// "%ld" of n; one buffer that the next call overwrites.
const char* formatLong(long n);
// "%1.0lf,%1.0lf"; one buffer that the next call overwrites.
const char* formatPoint(double x, double y);

// Hours, minutes, seconds and frames of a frame count. fps below 1 counts as
// 30. A count of at least one day loses one day (once); a negative count
// gains one (once) and is 0 when still negative. Drop frame skips the first
// 2 frame numbers of every minute not divisible by ten at 30 fps, 4 at 60 fps
// (2 per 30 frames).
void framesToHMSF(long long frames, int fps, bool dropFrame, int* hours, int* minutes, int* seconds, int* frameNumber);

// "HH:MM:SS:FF", or "HH;MM;SS;FF" with drop frame, of a frame count (see
// framesToHMSF); "<bad fps>" for fps 0. Hours above 95 show as 95:59:59 with
// the last frame number of a second. Returns text.
CStr& formatTimecode(long long frames, bool dropFrame, int fps, CStr& text);
