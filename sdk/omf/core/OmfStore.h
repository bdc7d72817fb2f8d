#pragma once
// Values of objects: the property check, stored bytes in memory or in the file, typed
// encodings, references and arrays, and the helpers the calls share.

#include <string>

#include "sdk/omf/core/OmfInternal.h"

namespace omfk {

// Values longer than this go to the file when they are written.
constexpr uint64_t kLargeValue = 64 * 1024;
// Elements a reference array or mob index can hold (its count is 16 bits).
constexpr int32_t kMaxElements = 65535;

// The common start of a call on a file and an object.
struct Target {
  File* f = nullptr;
  uint32_t index = 0;
  Obj* o = nullptr;
};
omfErr_t targetOf(omfHdl_t file, omfObject_t obj, Target* t);
omfErr_t fileTarget(omfHdl_t file, File** f);

bool isA(const Session* s, uint32_t cls, uint32_t ancestor, int rev);
inline bool isA(const File* f, uint32_t index, uint32_t ancestor) {
  return isA(f->session, f->objs[index].cls, ancestor, f->rev);
}

// 119 unknown property, 120 type unknown in the revision, 193 not valid on the class,
// in the revision or with the type.
omfErr_t checkProp(const File* f, uint32_t index, int prop, int type, const PropDef** def = nullptr);
const TypeDef* typeOf(const File* f, int type);

// The stored value, or null.
Prop* findProp(File* f, uint32_t index, int prop);
// The value of (prop, type) to write: found or appended. A value stored with the other
// type of its Length or Position family takes the new type.
Prop& propFor(File* f, uint32_t index, int prop, int type);

// Bytes of a value.
omfErr_t writeBytes(File* f, Prop& p, uint64_t offset, const void* data, uint64_t size);
omfErr_t setBytes(File* f, Prop& p, const void* data, uint64_t size);  // the whole value
omfErr_t readBytes(File* f, const Prop& p, uint64_t offset, void* data, uint64_t size);
omfErr_t valueBytes(File* f, const Prop& p, std::string* out);  // the whole value

// Checked whole-value access used by the calls.
omfErr_t putValue(File* f, uint32_t index, int prop, int type, const void* data, uint64_t size);
omfErr_t getValue(File* f, uint32_t index, int prop, int type, std::string* out);

// Integers.
omfErr_t putInt(File* f, uint32_t index, int prop, int type, int64_t value);
omfErr_t getInt(File* f, uint32_t index, int prop, int type, int64_t* value);
// A length or position with the 32-bit type when it fits (the 1.x property's own type
// in 1.x files).
omfErr_t putLength(File* f, uint32_t index, int prop, int64_t value, bool position);
omfErr_t getIntAny(File* f, uint32_t index, int prop, int64_t* value);  // any stored integer
omfErr_t putRational(File* f, uint32_t index, int prop, int type, omfRational_t r);
omfErr_t getRational(File* f, uint32_t index, int prop, omfRational_t* r);  // either type
omfErr_t putString(File* f, uint32_t index, int prop, int type, const char* text);
omfErr_t getString(File* f, uint32_t index, int prop, std::string* text);
omfErr_t putUID(File* f, uint32_t index, int prop, omfUID_t id);
omfErr_t getUID(File* f, uint32_t index, int prop, omfUID_t* id);
omfErr_t putClassCode(File* f, uint32_t index, int prop, int type, uint32_t code);
omfErr_t putTimeStamp(File* f, uint32_t index, int prop, uint32_t seconds);
omfErr_t putVersion(File* f, uint32_t index, int prop, uint8_t major, uint8_t minor);

// References: keys are the targets' container ids.
omfErr_t putRef(File* f, uint32_t index, int prop, uint32_t target);
omfErr_t getRef(File* f, uint32_t index, int prop, uint32_t* target);
omfErr_t appendRef(File* f, uint32_t index, int prop, uint32_t target);
omfErr_t countElements(File* f, uint32_t index, int prop, int32_t* count);
omfErr_t getRefAt(File* f, uint32_t index, int prop, int32_t i, uint32_t* target);  // from 0
// Inserts before element i (from 0); i = count appends.
omfErr_t insertRef(File* f, uint32_t index, int prop, int32_t i, uint32_t target);
omfErr_t appendMobIndex(File* f, uint32_t index, int prop, omfUID_t id, uint32_t target);
// An empty reference array (a required list that may stay empty).
omfErr_t putEmptyArray(File* f, uint32_t index, int prop);

// The class property of the revision (155 in 2.x, 1 in 1.x) and its type.
int classProp(const File* f);
int classType(const File* f);

// A new object of a class (the class must be known): its index.
omfErr_t newObject(File* f, uint32_t cls, uint32_t* index);

// Little-endian encodings.
void put16(uint8_t* p, uint16_t v);
void put32(uint8_t* p, uint32_t v);
void put64(uint8_t* p, uint64_t v);
uint16_t get16(const uint8_t* p);
uint32_t get32(const uint8_t* p);
uint64_t get64(const uint8_t* p);

}  // namespace omfk
