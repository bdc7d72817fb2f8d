#pragma once

#include <cstdint>

// An exact rate or fraction: numerator over denominator.
struct Rational {
  int32_t numerator;
  int32_t denominator;
};

inline bool operator==(const Rational& a, const Rational& b) {
  return a.numerator == b.numerator && a.denominator == b.denominator;
}
inline bool operator!=(const Rational& a, const Rational& b) { return !(a == b); }
