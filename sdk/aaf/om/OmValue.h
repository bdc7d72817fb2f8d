#pragma once
// The value of one property, or of a property value handed to a caller:
// data in its stored form (little-endian, strings as UTF-16LE), the objects
// of strong references, the keys of weak references (in bytes, one after the
// other), or the stream of a data-stream property.

#include <cstdint>
#include <vector>

#include "sdk/aaf/om/OmBytes.h"
#include "sdk/aaf/om/OmRef.h"

class ImplObject;
class OmStream;

struct OmValue {
  OmValue();
  OmValue(const OmValue& other);
  OmValue& operator=(const OmValue& other);
  // Moves, so that an object's growing list of properties moves its values
  // instead of copying them.
  OmValue(OmValue&& other) noexcept;
  OmValue& operator=(OmValue&& other) noexcept;
  ~OmValue();

  OmBytes bytes;
  std::vector<OmRef<ImplObject>> objects;
  OmRef<OmStream> stream;
};
