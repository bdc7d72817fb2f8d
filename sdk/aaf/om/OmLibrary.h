#pragma once
// Process-wide state of the library: whether it was started, the clock and
// identifier sources (which tests can make deterministic) and the text of
// the last failure.

#include <cstdint>
#include <string>

#include "sdk/aaf/AAFTypes.h"

class OmLibrary {
 public:
  static OmLibrary& instance();

  bool loaded = false;
  AAFRESULT loadResult = 0;  // test hook: a non-zero value makes AAFLoad fail with it
  AAFRESULT openResult = 0;  // test hook: a non-zero value makes every file creation fail with it
  uint64_t essenceLimit512 = 0;  // test hook: the essence limit of new 512-byte-sector files (0: the real one)

  aafTimeStamp_t now() const;
  aafUID_t newAuid();
  aafMobID_t newMobId();

  void setFixedClock(const aafTimeStamp_t* clock);
  void setIdSeed(uint64_t seed);

  void setError(const std::string& text) { _error = text; }
  const std::string& error() const { return _error; }

 private:
  OmLibrary() = default;
  bool _fixedClock = false;
  aafTimeStamp_t _clock{};
  uint64_t _seed = 0;
  uint64_t _counter = 0;
  std::string _error;
};
