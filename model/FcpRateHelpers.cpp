/*
 * Converts rates in place between whole timebases and hundredths codes such as 2997, and rescales
 * frame counts to a new whole rate. Both converters count 0 as 30 and tell whether the value
 * changed. jamFrameRate uses the second one to judge a record's old rate before scaling.
 */
#include "model/FcpRateHelpers.h"

#include <cmath>

bool nominalRateToNtsc(int* rate, bool ntsc) {
  if (!rate) return false;
  int old = *rate;
  int value = old;
  switch (old) {
    case 0:
    case 30:
      value = ntsc ? 2997 : 30;
      break;
    case 24:
      if (ntsc) value = 2398;
      break;
    case 60:
      if (ntsc) value = 5994;
      break;
    case 25:
    case 50:
      break;
    default:
      // Expects a whole rate, since a code would be scaled again: 2997 would become 299401. Adding
      // 0.5 rounds to the nearest: 120 gives 11988.
      if (ntsc) value = static_cast<int>(std::floor(old * 100.0 * 1000.0 / 1001.0 + 0.5));
      break;
  }
  *rate = value;
  return value != old;
}

bool ntscRateToNominal(uint16_t* rate) {
  if (!rate) return false;
  uint16_t old = *rate;
  uint16_t value = old;
  switch (old) {
    case 2398:
      value = 24;
      break;
    case 2997:
    case 0:
      value = 30;
      break;
    case 5994:
      value = 60;
      break;
    case 24:
    case 25:
    case 30:
    case 50:
    case 60:
      break;
    default:
      if (old >= 1001) value = static_cast<uint16_t>((old + 99) / 100);
      break;
  }
  *rate = value;
  return value != old;
}

bool jamFrameRate(int32_t numerator, int32_t denominator, FcpFrameTime* first, FcpFrameTime* second) {
  if (numerator <= 0 || denominator <= 0) return false;
  double exact = static_cast<double>(numerator) / denominator;
  int rate = static_cast<int>(exact);
  // 30000/1001 truncates to 29 and becomes 30, while 12.5 takes the ceiling, 13.
  if (rate == 29 || rate == 59 || rate == 23) {
    rate += 1;
  } else {
    rate = static_cast<int>(std::ceil(exact));
  }
  if (rate <= 0) return false;

  if (second && second->timebase != rate) {
    if (second->timebase != 0) second->frames = std::ceil(second->frames * rate / second->timebase);
    second->timebase = rate;
  }
  if (first) {
    int old = first->timebase;
    // Clamped because a bare cast would wrap: 65566 would pass for 30.
    uint16_t nominal = static_cast<uint16_t>(old < 0 ? 0 : old > 0xFFFF ? 0xFFFF : old);
    ntscRateToNominal(&nominal);
    // A record at 2997 compares as 30, so moving it to 30 changes its timebase but not its frames.
    if (nominal != rate) first->frames = std::floor(first->frames * rate / nominal);
    first->timebase = rate;
  }
  return true;
}
