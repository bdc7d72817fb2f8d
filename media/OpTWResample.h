#pragma once

#include <cstdint>
#include <vector>

#include "media/OpBase.h"

class OpTWResample;

// Whether in (input rate) and out (output rate) stand in an exact integer
// relation at oversampling L: mode 0 exact downsampling (inStep set), 1
// exact upsampling (outStep set), 2 inexact downsampling, 3 inexact
// upsampling. inStep and outStep start as L. Logs the finding.
void exactResampleCheck(OpTWResample* op, double in, double out, int32_t L, int32_t* inStep, int32_t* outStep,
                        int32_t* mode);

// Changes the sample rate of a sound stream block by block with a
// polyphase windowed-sinc filter. Input samples lie inStep grid points
// apart; an output is the filter's value at its grid position, computed only
// there. In the exact modes outputs fall on grid points (table A, L = 12);
// otherwise table B (L = 16) is used, outputs between grid points are
// interpolated linearly, and for downsampling the filter is stretched so
// that it cuts at the output's Nyquist frequency. Consecutive blocks join
// without a gap: carry is where the next output lies relative to the next
// block, history the last H input samples for the filter's tail.
//
// The output rate is the operation's (rate(), which OpSpeedAdj changes);
// the input rate is each block's. A block that already has the output rate
// passes untouched.
class OpTWResample : public OpBase {
 public:
  OpTWResample(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log);
  ~OpTWResample() override;

  // The base's open; false.
  bool open(OpStack* stack) override;
  // One block; true.
  bool execute(OpStack* stack) override;
  bool close(OpStack* stack) override;

  // Chooses the mode and table for the rates and scales the filter.
  void setupFilter(double inRate, double outRate);
  // The same, with the rates as rationals, which fix the output positions
  // exactly.
  void setupFilter(const uint32_t inRate[2], const Rational& outRate);
  // The filter's output at grid position t of the current block.
  double firTap(int64_t t) const;

  int32_t mode = 0;
  double gain = 1.0;
  int32_t N = 0;
  int32_t paddedN = 0;
  int32_t L = 4;
  int32_t inStep = 4;
  int32_t outStep = 4;
  double delay = 0.0;
  int32_t delayTaps = 0;  // delay truncated
  int32_t H = 0;
  double inRate = 0.0;
  double outRate = 0.0;
  double step = 0.0;
  double carry = 0.0;
  int32_t blockCount = 0;

  // The scaled filter, N values.
  const std::vector<double>& coefs() const { return coefs_; }
  // The last H input samples of the previous block.
  const std::vector<double>& history() const { return history_; }

 private:
  // One dot product per output: row r of phaseTable_ holds the taps r,
  // r + inStep, ... of the filter in reverse order, behind leading zeros
  // that bring every row to width_ values (a multiple of 8), so that a row
  // meets the input samples oldest first and every row the same window.
  // work_ holds the window's samples: zeros, the history (H samples), the
  // block, zeros; s(m) of the current block is work_[m + width_].
  double sample(int64_t m) const;
  // The rows and windows of grid position t.
  void locate(int64_t t, int64_t* row, int64_t* start) const;

  std::vector<double> phaseTable_;
  int32_t width_ = 0;
  std::vector<double> work_;
  bool ready_ = false;

  // Output positions are kept exact: output k of the stream lies at grid
  // point k x stepNum_ / stepDen_ counted from the first input sample, and
  // consumed_ input samples came before the current block. (Adding step to
  // a double position, output after output, would let rounding drift the
  // outputs by a good part of a grid point over a long block, and make
  // outputs depend on how the stream was cut into blocks.)
  int64_t outputs_ = 0;
  int64_t consumed_ = 0;
  int64_t stepNum_ = 1;
  int64_t stepDen_ = 1;

  std::vector<double> coefs_;
  std::vector<double> history_;
};
