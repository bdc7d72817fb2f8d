#include "sdk/aaf/om/OmLibrary.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sys/random.h>
#include <uuid/uuid.h>

OmLibrary& OmLibrary::instance() {
  static OmLibrary library;
  return library;
}

aafTimeStamp_t OmLibrary::now() const {
  if (_fixedClock) return _clock;
  std::time_t t = std::time(nullptr);
  // Objects made within one second share its stamp, broken down once.
  thread_local std::time_t lastSecond = -1;
  thread_local aafTimeStamp_t lastStamp{};
  if (t == lastSecond) return lastStamp;
  std::tm tm{};
  gmtime_r(&t, &tm);
  aafTimeStamp_t s{};
  s.date.year = aafInt16(tm.tm_year + 1900);
  s.date.month = aafUInt8(tm.tm_mon + 1);
  s.date.day = aafUInt8(tm.tm_mday);
  s.time.hour = aafUInt8(tm.tm_hour);
  s.time.minute = aafUInt8(tm.tm_min);
  s.time.second = aafUInt8(tm.tm_sec);
  s.time.fraction = 0;
  lastSecond = t;
  lastStamp = s;
  return s;
}

void OmLibrary::setFixedClock(const aafTimeStamp_t* clock) {
  _fixedClock = clock != nullptr;
  if (clock) _clock = *clock;
}

void OmLibrary::setIdSeed(uint64_t seed) {
  _seed = seed;
  _counter = 0;
}

namespace {

uint64_t splitmix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Random bytes for new identifiers, taken from the system's source a few
// kilobytes at a time instead of one call per identifier. Each thread has
// its own; a forked child forgets what its parent had left, so that the two
// never hand out the same identifier.
struct RandomPool {
  uint8_t bytes[2048];
  size_t used = sizeof bytes;
};

thread_local RandomPool randomPool;

void forgetRandomPool() { randomPool.used = sizeof randomPool.bytes; }

bool takeRandom16(uint8_t out[16]) {
  static const bool forkHandled = pthread_atfork(nullptr, nullptr, forgetRandomPool) == 0;
  if (!forkHandled) return false;
  RandomPool& pool = randomPool;
  if (pool.used + 16 > sizeof pool.bytes) {
    size_t got = 0;
    while (got < sizeof pool.bytes) {
      ssize_t n = getrandom(pool.bytes + got, sizeof pool.bytes - got, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += size_t(n);
    }
    pool.used = 0;
  }
  std::memcpy(out, pool.bytes + pool.used, 16);
  pool.used += 16;
  return true;
}

}  // namespace

aafUID_t OmLibrary::newAuid() {
  uint8_t b[16];
  if (_seed) {
    uint64_t h = splitmix(_seed + 2 * _counter), l = splitmix(_seed + 2 * _counter + 1);
    ++_counter;
    for (int i = 0; i < 8; ++i) {
      b[i] = uint8_t(h >> (56 - 8 * i));
      b[8 + i] = uint8_t(l >> (56 - 8 * i));
    }
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);
  } else if (takeRandom16(b)) {
    // A random (version 4) UUID, as the system's generator makes them.
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);
  } else {
    uuid_generate_random(b);
  }
  aafUID_t id{};
  id.Data1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  id.Data2 = uint16_t(b[4] << 8 | b[5]);
  id.Data3 = uint16_t(b[6] << 8 | b[7]);
  for (int i = 0; i < 8; ++i) id.Data4[i] = b[8 + i];
  return id;
}

aafMobID_t OmLibrary::newMobId() {
  // A SMPTE UMID with a UUID material number and no instance number.
  static const uint8_t label[12] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01,
                                    0x01, 0x05, 0x01, 0x01, 0x0f, 0x20};
  aafMobID_t m{};
  for (int i = 0; i < 12; ++i) m.SMPTELabel[i] = label[i];
  m.length = 0x13;
  m.material = newAuid();
  return m;
}
