#pragma once

#include <cstdint>

// "Not used" in the direction, theta and aspect columns (and the value a
// wipe's missing direction, theta or aspect is read as).
const int32_t kWipeNotUsed = -9999;

// One row of the SMPTE wipe table: a wipe of the host (its wipe code, name
// and reverse flag, and the one selector column in use) and the SMPTE wipe
// number and reverse flag it is written with.
struct SmpteWipeRow {
  int32_t wipeCode;
  const char* hostWipeName;
  uint8_t reverse;
  int32_t inset;       // 0: not used
  int32_t direction;   // degrees
  int32_t theta;       // degrees
  int32_t aspect;      // class 0, 1 or 2; not used: the wipe has no aspect
  int32_t starPoints;  // 0: the wipe selector is compared instead
  int32_t wipe;        // the wipe selector
  uint8_t outputReverse;
  int32_t smpteWipeNumber;
};

// What a host wipe says of itself: direction and theta already snapped to
// multiples of 45 degrees (or kWipeNotUsed), the aspect as its class (or
// kWipeNotUsed when the wipe has no aspect parameter). Values read as
// floats are compared truncated toward zero.
struct SmpteWipeQuery {
  int32_t wipeCode = 0;
  const char* name = nullptr;
  bool reverse = false;
  float inset = 0.0f;
  float direction = static_cast<float>(kWipeNotUsed);
  float theta = static_cast<float>(kWipeNotUsed);
  int32_t aspect = kWipeNotUsed;
  float starPoints = 0.0f;
  float wipe = 0.0f;
};

// The first row that describes the wipe: same code, name (exactly) and
// reverse flag, then by the first selector column the row uses: the inset,
// the direction, theta, the aspect class; a row that uses none of them
// compares the wipe selector (only when its star points are 0) and the star
// points, and wants a wipe without an aspect. Null when no row does.
const SmpteWipeRow* findSmpteWipeRow(const SmpteWipeQuery& query);
int smpteWipeRowCount();
const SmpteWipeRow* smpteWipeRow(int index);
