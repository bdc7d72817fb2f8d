#pragma once

#include <cstdint>
#include <vector>

// The prototype low-pass filters of the resampler: symmetric windowed sincs
// whose zero crossings fall every L taps from the centre (L, the table's
// oversampling), with a gain constant that brings every phase (every L-th
// tap) to unity once the taps are scaled by L x gain.
struct ResampleTable {
  int32_t taps;
  int32_t oversample;  // L
  double gain;
  std::vector<double> values;
};

// Table A: 605 taps for L = 12 (the exact modes).
const ResampleTable& resampleTableA();
// Table B: 807 taps for L = 16 (the inexact modes).
const ResampleTable& resampleTableB();

// Table B stretched by factor (below 1) for downsampling: the zero
// crossings lie L / factor taps apart, so that the cutoff falls at the
// output's Nyquist frequency instead of the input's; the length grows by
// 1 / factor (kept odd) and every phase of L taps is brought to the same
// sum as in table B.
ResampleTable stretchedTableB(double factor);
