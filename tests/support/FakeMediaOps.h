#pragma once

// Fake first operations of media chains, for tests: a sound reader and a
// video reader that deliver made-up media the way the real readers do (one
// read buffer that the packets do not own, flags first / middle / last, the
// source description filled at open), registered for the readers' plan
// codes while a Scoped* object lives.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "media/OpBase.h"
#include "media/OpInstantiate.h"

struct FakeSoundSpec {
  uint32_t rate[2] = {48000, 1};
  int32_t bits = 16;  // 8, 16, 24, 32 or 64 (doubles)
  // The samples in 16-bit units (full scale 32768).
  std::vector<double> samples;
  // Block sizes, used in turn (the last one repeats); empty: one block.
  std::vector<int32_t> blocks;
  bool openResult = true;
  uint32_t openStatus = 0;  // status bits set at open
  uint32_t format = 0x736F7774;  // 'sowt'
  uint32_t formatFlags = 0;
  bool floatSamples = false;  // 32-bit samples as floats
};

class FakeSoundReader : public OpBase {
 public:
  FakeSoundReader(const FakeSoundSpec& spec, OpJob* job, FILE* log);
  bool open(OpStack* stack) override;
  bool execute(OpStack* stack) override;

  int cycles = 0;

 private:
  FakeSoundSpec spec_;
  Handle buffer_;
  size_t next_ = 0;
};

// Codes 1 and 2 make a FakeSoundReader of the spec.
class ScopedSoundReader {
 public:
  explicit ScopedSoundReader(const FakeSoundSpec& spec);
  ~ScopedSoundReader();
  ScopedSoundReader(const ScopedSoundReader&) = delete;
  ScopedSoundReader& operator=(const ScopedSoundReader&) = delete;

 private:
  FakeSoundSpec spec_;
  OpFactory previous_[2];
};

struct FakeVideoSpec {
  uint32_t rate[2] = {25, 1};
  int32_t frames = 0;
  size_t frameBytes = 16;
  uint32_t codec = 0x64766370;  // 'dvcp'
  int32_t width = 720, height = 576;
  bool openResult = true;
  uint32_t openStatus = 0;
};

class FakeVideoReader : public OpBase {
 public:
  FakeVideoReader(const FakeVideoSpec& spec, MovieSource* source, FILE* log);
  bool open(OpStack* stack) override;
  bool execute(OpStack* stack) override;

  int cycles = 0;

 private:
  FakeVideoSpec spec_;
  MovieSource* source_;
  int32_t delivered_ = 0;
};

// Codes 16 and 17 make a FakeVideoReader of the spec.
class ScopedVideoReader {
 public:
  explicit ScopedVideoReader(const FakeVideoSpec& spec);
  ~ScopedVideoReader();
  ScopedVideoReader(const ScopedVideoReader&) = delete;
  ScopedVideoReader& operator=(const ScopedVideoReader&) = delete;

 private:
  FakeVideoSpec spec_;
  OpFactory previous_[2];
};
