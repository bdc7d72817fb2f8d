#pragma once
// Indirect values (TaggedValue::Value, ConstantValue::Value, ControlPoint::
// Value): byte order 'L', the 16-byte identifier of the value's type, then
// the value stored as that type.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/aaf/om/OmBytes.h"

class ImplTypeDef;
class OmSession;

// From a value in the type's native layout; false when it does not fit the type.
bool omMakeIndirect(const ImplTypeDef* type, const uint8_t* native, size_t size,
                    OmBytes& indirect);
// The type named by an indirect value (null when unknown or malformed).
ImplTypeDef* omIndirectType(const OmSession* session, const OmBytes& indirect);
// The value in its type's native layout.
bool omIndirectNative(const OmSession* session, const OmBytes& indirect,
                      std::vector<uint8_t>& native);
