// Handles: a kind in the top byte, a serial in the next three, an object's index in the
// low four bytes. Every handle is looked up in the table of its kind before use, so a
// handle of something gone, of another kind or of nothing at all is refused by its code.
#include <time.h>

#include <unordered_map>

#include "sdk/omf/OMFTestHooks.h"
#include "sdk/omf/core/OmfInternal.h"

namespace omfk {

namespace {

static_assert(sizeof(uintptr_t) == 8, "handles need 64-bit pointers");

uint32_t gSerial = 0;

template <typename T>
std::unordered_map<uint32_t, T*>& table() {
  static std::unordered_map<uint32_t, T*> t;
  return t;
}

template <typename T>
T* lookup(uintptr_t h, HandleKind kind) {
  if ((h >> 56) != kind) return nullptr;
  uint32_t serial = uint32_t(h >> 32) & 0xFFFFFF;
  auto& t = table<T>();
  auto it = t.find(serial);
  return it == t.end() ? nullptr : it->second;
}

uint32_t gTestClock = 0;
uint32_t gTick = 0;

}  // namespace

uint32_t newSerial() {
  gSerial = (gSerial + 1) & 0xFFFFFF;
  if (gSerial == 0) gSerial = 1;
  return gSerial;
}

uintptr_t makeHandle(HandleKind kind, uint32_t serial, uint32_t index) {
  return (uintptr_t(kind) << 56) | (uintptr_t(serial & 0xFFFFFF) << 32) | index;
}

void registerSession(Session* s) { table<Session>()[s->serial] = s; }
void forgetSession(Session* s) { table<Session>().erase(s->serial); }
void registerFile(File* f) { table<File>()[f->serial] = f; }
void forgetFile(File* f) { table<File>().erase(f->serial); }
void registerMedia(Media* m) { table<Media>()[m->serial] = m; }
void forgetMedia(Media* m) { table<Media>().erase(m->serial); }
void registerIter(Iter* i) { table<Iter>()[i->serial] = i; }
void forgetIter(Iter* i) { table<Iter>().erase(i->serial); }
void registerStream(Stream* s) { table<Stream>()[s->serial] = s; }
void forgetStream(Stream* s) { table<Stream>().erase(s->serial); }

Session* sessionOf(omfSessionHdl_t h) {
  return lookup<Session>(reinterpret_cast<uintptr_t>(h), kHSession);
}
File* fileOf(omfHdl_t h) { return lookup<File>(reinterpret_cast<uintptr_t>(h), kHFile); }
Media* mediaOf(omfMediaHdl_t h) { return lookup<Media>(reinterpret_cast<uintptr_t>(h), kHMedia); }
Iter* iterOf(omfIterHdl_t h) { return lookup<Iter>(reinterpret_cast<uintptr_t>(h), kHIter); }
Stream* streamOf(omfStream_t h) {
  return lookup<Stream>(reinterpret_cast<uintptr_t>(h), kHStream);
}

bool objectOf(File* f, omfObject_t h, uint32_t* index) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (!f || (v >> 56) != kHObject || (uint32_t(v >> 32) & 0xFFFFFF) != f->serial) return false;
  uint32_t i = uint32_t(v);
  if (!f->obj(i)) return false;
  *index = i;
  return true;
}

omfObject_t objectHandle(File* f, uint32_t index) {
  return reinterpret_cast<omfObject_t>(makeHandle(kHObject, f->serial, index));
}

uint32_t clockSeconds() {
  if (gTestClock) return gTestClock;
  return static_cast<uint32_t>(::time(nullptr));
}

// A mob id's minor number: a tick that grows by at least one per id, from the time in
// milliseconds, so that ids made in the same second by two runs rarely meet.
uint32_t nextMobTick() {
  uint32_t now;
  if (gTestClock) {
    now = gTick + 1;
  } else {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    now = static_cast<uint32_t>(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
  }
  gTick = now > gTick ? now : gTick + 1;
  return gTick;
}

}  // namespace omfk

void OmfTestSetClock(uint32_t seconds) {
  omfk::gTestClock = seconds;
  omfk::gTick = 0;
}

void OmfTestFailWritesAfter(int64_t bytes) { bentoTestFailWritesAfter(bytes); }
