// The resampler's filter tables are made when first used, not stored.
//
// Each is a sinc whose zero crossings lie every L taps from the centre tap,
// sinc((n - c) / L), times a Kaiser window over the table's length,
// I0(beta * sqrt(1 - ((n - c) / c)^2)) / I0(beta), with c = (taps - 1) / 2.
// Each of the L phases (every L-th tap from tap p) is then scaled to sum to
// exactly 1 / (L x gain), so that with the taps scaled by L x gain every
// phase passes a constant signal unchanged; a plain windowed sinc misses that
// by a few parts in a million, and unequal phases would put a faint tone at
// the oversampled rate on every signal with a DC part.
//
// The published form of the two tables fixes everything but the window's
// beta (about 7.3): their length and L, their gain constant, the centre tap
// (table A 0.08332842, table B 0.062491238) and the three taps at each end
// (A -2.3497628e-06, -1.3283324e-06, 4.4426685e-09; B -1.9591157e-06,
// -1.4437987e-06, -7.8580155e-07). beta was fitted once, by a golden-section
// search minimising the squared error of those end taps of the normalised
// table; the result reproduces every stated tap within 1e-6 (the unit tests
// check them) and the phase sums exactly:
//   table A  605 taps, L 12, beta 7.30816946153
//   table B  807 taps, L 16, beta 7.30625013703

#include "media/ResampleFilter.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBetaA = 7.30816946153;
constexpr double kBetaB = 7.30625013703;
constexpr double kGainA = 1.0000490024011177;
constexpr double kGainB = 1.0001400196027443;

// The modified Bessel function of order 0, by its power series (converges
// fast for the arguments of a window: below 10).
double besselI0(double x) {
  double sum = 1.0, term = 1.0, q = x * x / 4.0;
  for (int k = 1; k < 200; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
    if (term < 1e-17 * sum) break;
  }
  return sum;
}

// taps values of sinc((n - c) / spacing) x Kaiser(beta), each phase of L
// taps scaled to sum to 1 / (L x gain).
ResampleTable makeTable(int32_t taps, int32_t L, double spacing, double beta, double gain) {
  ResampleTable table{taps, L, gain, std::vector<double>(static_cast<size_t>(taps))};
  double c = (taps - 1) / 2.0;
  double norm = besselI0(beta);
  for (int32_t n = 0; n < taps; ++n) {
    double x = (n - c) / spacing;
    double sinc = x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
    double r = (n - c) / c;
    double w = besselI0(beta * std::sqrt(std::fmax(0.0, 1.0 - r * r))) / norm;
    table.values[static_cast<size_t>(n)] = sinc * w;
  }
  double target = 1.0 / (L * gain);
  for (int32_t p = 0; p < L && p < taps; ++p) {
    double sum = 0.0;
    for (int32_t n = p; n < taps; n += L) sum += table.values[static_cast<size_t>(n)];
    if (sum == 0.0) continue;
    double scale = target / sum;
    for (int32_t n = p; n < taps; n += L) table.values[static_cast<size_t>(n)] *= scale;
  }
  // Mirrored phases get the same scale up to rounding; the table is made
  // exactly symmetric again.
  for (int32_t n = 0; n < taps / 2; ++n) {
    double& a = table.values[static_cast<size_t>(n)];
    double& b = table.values[static_cast<size_t>(taps - 1 - n)];
    a = b = (a + b) / 2.0;
  }
  return table;
}

}  // namespace

const ResampleTable& resampleTableA() {
  static const ResampleTable table = makeTable(605, 12, 12.0, kBetaA, kGainA);
  return table;
}

const ResampleTable& resampleTableB() {
  static const ResampleTable table = makeTable(807, 16, 16.0, kBetaB, kGainB);
  return table;
}

ResampleTable stretchedTableB(double factor) {
  if (!(factor > 0.0) || factor >= 1.0) return resampleTableB();
  int32_t half = static_cast<int32_t>(std::floor(403.0 / factor));
  return makeTable(2 * half + 1, 16, 16.0 / factor, kBetaB, kGainB);
}
