#pragma once

#include <cstdint>

#include "model/FcpFrameTime.h"

// Conversions between the host's nominal timebases (24, 30, 60, ...) with an
// NTSC flag and the rate codes that name NTSC rates (2398, 2997, 5994).

// 0 and 30 become 2997 when ntsc, else 30; 24 becomes 2398 and 60 becomes
// 5994 when ntsc; 25 and 50 stay; any other rate, when ntsc, becomes its
// 1000/1001 share in hundredths (48 gives 4795). True when the value changed.
bool nominalRateToNtsc(int* rate, bool ntsc);

// 2398 to 24, 2997 to 30, 5994 to 60, 0 to 30; 24, 25, 30, 50 and 60 stay;
// any other code of 1001 or more counts hundredths, rounded up to the whole
// rate: (code + 99) / 100 (2500 gives 25, 4795 gives 48).
// True when the value changed.
bool ntscRateToNominal(uint16_t* rate);

// Brings two frame records to the whole rate of an edit rate: the new rate
// is numerator / denominator with 29, 59 and 23 raised to 30, 60 and 24 and
// any other fraction rounded up. The second record, when its rate differs,
// takes the new rate with its frames scaled and rounded up; the first takes
// the new rate, its frames scaled and rounded down when its old rate, taken
// as nominal (0 counts as 30), differs. A second record whose old rate is 0
// cannot be scaled: it only takes the new rate. An edit rate that gives no whole rate (a zero or
// negative denominator or numerator) changes nothing and gives false.
bool jamFrameRate(int32_t numerator, int32_t denominator, FcpFrameTime* first, FcpFrameTime* second);
