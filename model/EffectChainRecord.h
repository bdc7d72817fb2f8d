#pragma once

#include <cstdint>

class FcpBaseEffect;
template <class T>
class TList;

// What a clip or transition hands its effects in phase 11: the effects are
// written from the one at `index` back to the first, each putting its
// operation into the results.
struct EffectChainRecord {
  TList<FcpBaseEffect>* effects = nullptr;
  int32_t index = 0;
  uint32_t dataKind = 0;
  uintptr_t segment = 0;
  uintptr_t second = 0;
  uintptr_t sequence = 0;
  uintptr_t result1 = 0;
  uintptr_t result2 = 0;
};
