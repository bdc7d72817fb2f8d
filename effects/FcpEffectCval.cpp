/*
 * Keeps one constant parameter as a type number and sixteen raw bytes that each method
 * reinterprets by that number. Text and data blocks live in a heap buffer owned by the object, and
 * the bytes then hold only its address. The constructors fill this state, and the scaling, lookup
 * and set methods branch on the type and work on the bytes in place. In export phase 11 the bytes
 * are copied into a record that goes to the writer.
 */
#include "effects/FcpEffectCval.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/FcpBaseExport.h"
#include "effects/FcpKeyframe.h"
#include "share/Plog.h"

namespace {

// Copying through memcpy keeps this valid for a byte array that need not be aligned for T. The
// index counts elements, not bytes: read<float>(value, 1) starts at byte 4.
template <class T>
T read(const uint8_t* bytes, int index = 0) {
  T v;
  std::memcpy(&v, bytes + index * sizeof(T), sizeof(T));
  return v;
}

template <class T>
void write(uint8_t* bytes, T v, int index = 0) {
  std::memcpy(bytes + index * sizeof(T), &v, sizeof(T));
}

}  // namespace

FcpEffectCval::FcpEffectCval(int32_t id, int32_t type, const void* v, FcpKeyframe* parent)
    : FcpEffectParm(id, parent, "CVAL"), valueType(type) {
  // Indexed by type. Slot 0 only pads the table, and type 4 has 0 because own() sets the size from
  // the text's length.
  static const uint32_t kSizes[] = {0, 0, 2, 4, 0, 8, 4, 1, 8, 4, 16};
  // Must come before kSizes is indexed. A refused type stays in valueType, with size 0 and zeroed
  // bytes.
  if (type < 1 || type > 10) {
    plog(log, "** Cval() undefined type (%d)\n", type);
    return;
  }
  if (type == 4) {
    const char* text = v ? static_cast<const char*>(v) : "";
    own(text, std::strlen(text), true);
    return;
  }
  valueSize = kSizes[type];
  // A null v still sets the size, so a type 3 constant made from null is a four-byte 0.
  if (v && valueSize) std::memcpy(value, v, valueSize);
}

FcpEffectCval::FcpEffectCval(int32_t id, int32_t type, const void* data, uint32_t size, FcpKeyframe* parent)
    : FcpEffectParm(id, parent, "CVAL"), valueType(type) {
  own(data, data ? size : 0, false);
}

FcpEffectCval::~FcpEffectCval() { delete[] ownedBuffer_; }

// Allocates one zeroed byte more than needed, so even an empty block has a valid address. The text
// "abc" takes 5 bytes while valueSize is 3, without the terminator. An earlier buffer is not freed
// here, so only the constructors may call it.
void FcpEffectCval::own(const void* data, size_t size, bool terminate) {
  ownedBuffer_ = new char[size + (terminate ? 1 : 0) + 1]();
  if (data && size) std::memcpy(ownedBuffer_, data, size);
  write<const char*>(value, ownedBuffer_);
  valueSize = static_cast<uint32_t>(size);
}

// For text and blocks the record carries the address of this object's buffer, so it must not
// outlive the object. Only the record gets the writableValue() result; the stored number stays as
// it was.
FcpValueRecord FcpEffectCval::record() {
  FcpValueRecord r;
  r.valueType = valueType;
  std::memcpy(r.value, value, sizeof value);
  r.valueSize = static_cast<int32_t>(valueSize);
  if (valueType == 5) write<double>(r.value, writableValue(read<double>(value)));
  if (valueType == 6) write<float>(r.value, static_cast<float>(writableValue(read<float>(value))));
  return r;
}

bool FcpEffectCval::scalePoints(float sx, float sy) {
  if (valueType != 8) return false;
  write<float>(value, read<float>(value, 0) * sx, 0);
  write<float>(value, read<float>(value, 1) * sy, 1);
  return true;
}

bool FcpEffectCval::scaleAndOffset(double a, double b) {
  switch (valueType) {
    case 5: write<double>(value, a * read<double>(value) + b); return true;
    case 6: {
      // Both factors are narrowed first so that the whole sum runs in single precision, unlike the
      // points and colour floats below, which are computed in double and narrowed at the end.
      float fa = static_cast<float>(a), fb = static_cast<float>(b);
      write<float>(value, fa * read<float>(value) + fb);
      return true;
    }
    case 8:
      for (int i = 0; i < 2; ++i) write<float>(value, static_cast<float>(a * read<float>(value, i) + b), i);
      return true;
    case 9:
      for (int i = 0; i < 4; ++i) {
        // The integer part, kept in eight bits.
        double v = std::trunc(value[i] * a + b);
        // Wraps instead of clamping, since converting an out-of-range double to uint8_t is
        // undefined: 200 * 2 + 0 gives 400 and stores 144, and 10 * 1 - 20 gives -10 and stores
        // 246. Infinity and NaN store 0.
        double low = std::isfinite(v) ? std::fmod(v, 256.0) : 0.0;
        value[i] = static_cast<uint8_t>(low < 0 ? low + 256.0 : low);
      }
      // The bytes have been changed although the answer is false, so false does not mean
      // untouched.
      return false;
    case 10:
      for (int i = 0; i < 4; ++i) write<float>(value, static_cast<float>(a * read<float>(value, i) + b), i);
      return false;
    default: return false;
  }
}

bool FcpEffectCval::getColor(float* argb) {
  if (valueType != 10 || !argb) return false;
  for (int i = 0; i < 4; ++i) argb[i] = read<float>(value, i);
  return true;
}

// Writes 0.0 to v even when the type is not a number, so a default preset by the caller does not
// survive a false answer.
bool FcpEffectCval::getValue(double* v) {
  double d = 0.0;
  bool ok = true;
  switch (valueType) {
    case 2: d = read<uint16_t>(value); break;
    case 3: d = read<int32_t>(value); break;
    case 5: d = read<double>(value); break;
    case 6: d = read<float>(value); break;
    default: ok = false;
  }
  if (v) *v = d;
  return ok;
}

bool FcpEffectCval::getValueAt(int32_t index, double* time, double* v) {
  // A constant acts as a single point, index 0 at time 0.
  if (index != 0) return false;
  if (time) *time = 0.0;
  return getValue(v);
}

bool FcpEffectCval::setValue(double v) {
  switch (valueType) {
    // Going through int64_t makes a negative value wrap in 16 bits: -1 becomes 65535.
    case 2: write<uint16_t>(value, static_cast<uint16_t>(static_cast<int64_t>(v))); break;
    case 3: write<int32_t>(value, static_cast<int32_t>(v)); break;
    case 5: write<double>(value, v); break;
    case 6: write<float>(value, static_cast<float>(v)); break;
    default:
      // Any other constant becomes a double holding the value.
      delete[] ownedBuffer_;
      // Cleared so that the destructor does not delete the buffer again.
      ownedBuffer_ = nullptr;
      std::memset(value, 0, sizeof value);
      valueType = 5;
      valueSize = 8;
      write<double>(value, v);
  }
  return true;
}

bool FcpEffectCval::setValueAt(int32_t index, double, double v) {
  // Refuses the types that setValue() would turn into a double, so a text or point keeps its type
  // here.
  if (index != 0 || (valueType != 2 && valueType != 3 && valueType != 5 && valueType != 6)) return false;
  return setValue(v);
}

const char* FcpEffectCval::valueText(char* buffer, int size) const {
  if (!buffer || size <= 0) return buffer;
  switch (valueType) {
    case 1: std::snprintf(buffer, size, "nil"); break;
    case 2: std::snprintf(buffer, size, "%u", static_cast<unsigned>(read<uint16_t>(value))); break;
    case 3: std::snprintf(buffer, size, "%d", read<int32_t>(value)); break;
    case 4: std::snprintf(buffer, size, "'%s'", read<const char*>(value) ? read<const char*>(value) : ""); break;
    case 5: std::snprintf(buffer, size, "%4.2f", read<double>(value)); break;
    case 6: std::snprintf(buffer, size, "%4.2f", static_cast<double>(read<float>(value))); break;
    case 7: std::snprintf(buffer, size, "%s", value[0] ? "TRUE" : "FALSE"); break;
    case 8:
      std::snprintf(buffer, size, "[xy:%2.2f,%2.2f]", static_cast<double>(read<float>(value, 0)),
                    static_cast<double>(read<float>(value, 1)));
      break;
    // Stored alpha first but printed alpha last, hence index 0 at the end.
    case 9: std::snprintf(buffer, size, "[rgba:%d,%d,%d,%d]", value[1], value[2], value[3], value[0]); break;
    case 10:
      std::snprintf(buffer, size, "[rgba:%2.2f,%2.2f,%2.2f,%2.2f]", static_cast<double>(read<float>(value, 1)),
                    static_cast<double>(read<float>(value, 2)), static_cast<double>(read<float>(value, 3)),
                    static_cast<double>(read<float>(value, 0)));
      break;
    case 11:
    case 12:
    case 13: std::snprintf(buffer, size, "[%d] (...)", static_cast<int>(valueSize)); break;
    default: std::snprintf(buffer, size, "?");
  }
  return buffer;
}

const char* FcpEffectCval::typeName(char* buffer, int size) const {
  static const char* const kNames[] = {"<\?\?\?\?>",  "<NULL>", "<short>", "<int>",   "<string>", "<double>", "<float>",
                                       "<bool>",  "<point>", "<color>", "<color>", "<ARB>",    "<ARB>",    "<ARB>"};
  const char* text = valueType >= 1 && valueType <= 13 ? kNames[valueType] : kNames[0];
  if (buffer && size > 0) std::snprintf(buffer, size, "%s", text);
  return buffer;
}

int FcpEffectCval::dump(FILE* file, int depth, int level) {
  int written = FcpEffectParm::dump(file, depth, level);
  if (!file) return written;
  char type[16], text[512];
  written += std::fprintf(file, "id [%d] %s %s\n", parameterId, typeName(type, sizeof type),
                          valueText(text, sizeof text));
  return written;
}

// The base class runs in every phase, but in phase 11 the writer's status replaces its result. A
// null argument means group 0.
int FcpEffectCval::exportPhase(FcpBaseExport* w, int phase, void* argument, double length) {
  int result = FcpEffectParm::exportPhase(w, phase, argument, length);
  if (phase != 11 || !w) return result;
  uintptr_t group = argument ? *static_cast<uintptr_t*>(argument) : 0;
  FcpValueRecord r = record();
  int32_t status = w->CreateConstantValue(group, &r, kind, parameterId, length);
  reportUnexpectedError(status, nullptr);
  return status;
}
