/*
 * Changes the size of sound samples, one block per call. A constant Row describes each conversion,
 * and execute works from the Row its object was built with: it pops a packet, checks its size and
 * lets the row's kernel write either into the packet's own Handle or into a new one. The kernels
 * are plain loops that learn the sample format only through Params, which execute fills afresh
 * from the object's fields. Objects are made by the named constructors or by newSampleConvert,
 * which looks the Row up by its two sizes.
 */
#include "media/OpSampleConvert.h"

#include <cmath>
#include <cstring>

#include "media/MovieSource.h"
#include "media/OpStatus.h"
#include "share/Plog.h"

namespace {

// Only the kernels with 8-bit input read offsetBinary and only those with 32-bit input read
// isFloat; the others ignore both.
struct Params {
  bool offsetBinary;  // 8-bit 'raw '
  bool isFloat;       // 32-bit floats
};

// Converts count samples from in to out; out may be in itself when the
// output sample is not larger (each sample is read whole before it is
// written, front to back).
typedef void (*Kernel)(const uint8_t* in, uint8_t* out, int32_t count, const Params& p);

// Gives -128 to 127 either way: as offset binary 0x80 is 0 and 0xFF is 127, as signed 0xFF is -1.
inline int32_t eightBit(uint8_t b, const Params& p) {
  return p.offsetBinary ? static_cast<int32_t>(b) - 128 : static_cast<int32_t>(static_cast<int8_t>(b));
}

// The loads and stores go through memcpy because a byte pointer need not be aligned for the wider
// type.
inline int16_t load16(const uint8_t* at) {
  int16_t v;
  std::memcpy(&v, at, 2);
  return v;
}
// Shifting up by 8 puts bit 23 into the sign bit, and the signed shift down copies it across the
// top byte: FF FF FF gives -1.
inline int32_t load24(const uint8_t* at) {
  uint32_t u = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
               (static_cast<uint32_t>(at[2]) << 16);
  return static_cast<int32_t>(u << 8) >> 8;
}
inline int32_t load32(const uint8_t* at) {
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
inline float loadFloat(const uint8_t* at) {
  float v;
  std::memcpy(&v, at, 4);
  return v;
}
inline double loadDouble(const uint8_t* at) {
  double v;
  std::memcpy(&v, at, 8);
  return v;
}
// Keeps the low 16 bits only, so the callers pass values that already fit.
inline void store16(uint8_t* at, int32_t v) {
  int16_t s = static_cast<int16_t>(v);
  std::memcpy(at, &s, 2);
}
// Bits 24 to 31 of v are dropped.
inline void store24(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
}
inline void storeDouble(uint8_t* at, double v) { std::memcpy(at, &v, 8); }

// Truncation toward zero into 32 bits; beyond the range the nearest end,
// not-a-number 0 (the plain conversion is undefined there).
inline int32_t truncate32(double v) {
  // Only not-a-number differs from itself. This test has to come first, since the two range tests
  // are false for it and it would reach the cast.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}
// The 16-bit counterpart of truncate32: 40000.0 gives 32767, -0.9 gives 0.
inline int32_t truncate16(double v) {
  if (!(v == v)) return 0;
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  return static_cast<int32_t>(v);
}

// The factor 256 brings 8-bit values to 16-bit units: -128 becomes -32768.0 and 127 becomes
// 32512.0.
void k8ToDouble(const uint8_t* in, uint8_t* out, int32_t n, const Params& p) {
  for (int32_t i = 0; i < n; ++i) storeDouble(out + 8 * i, eightBit(in[i], p) * 256.0);
}
void k8To16(const uint8_t* in, uint8_t* out, int32_t n, const Params& p) {
  for (int32_t i = 0; i < n; ++i) store16(out + 2 * i, eightBit(in[i], p) * 256);
}
void k8To24(const uint8_t* in, uint8_t* out, int32_t n, const Params& p) {
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* o = out + 3 * i;
    o[0] = 0;
    o[1] = 0;
    // The 8-bit value becomes the high byte, which multiplies it by 65536; the cast keeps its
    // two's complement bits.
    o[2] = static_cast<uint8_t>(eightBit(in[i], p));
  }
}
void k16ToDouble(const uint8_t* in, uint8_t* out, int32_t n, const Params&) {
  for (int32_t i = 0; i < n; ++i) storeDouble(out + 8 * i, load16(in + 2 * i));
}
// Moves bytes without forming a number: 0x1234, stored as 34 12, becomes 00 34 12, which is
// 0x123400.
void k16To24(const uint8_t* in, uint8_t* out, int32_t n, const Params&) {
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* o = out + 3 * i;
    o[0] = 0;
    o[1] = in[2 * i];
    o[2] = in[2 * i + 1];
  }
}
// 0.00390625 is 1/256, exact in binary, so no precision is lost: 0x000080 becomes 0.5.
void k24ToDouble(const uint8_t* in, uint8_t* out, int32_t n, const Params&) {
  for (int32_t i = 0; i < n; ++i) storeDouble(out + 8 * i, load24(in + 3 * i) * 0.00390625);
}
// Drops the low byte, which rounds down and not toward zero: -1 stays -1. In place this works
// because the write position 2i never passes the read position 3i.
void k24To16(const uint8_t* in, uint8_t* out, int32_t n, const Params&) {
  for (int32_t i = 0; i < n; ++i) {
    uint8_t lo = in[3 * i + 1], hi = in[3 * i + 2];
    out[2 * i] = lo;
    out[2 * i + 1] = hi;
  }
}
void kDoubleTo16(const uint8_t* in, uint8_t* out, int32_t n, const Params&) {
  for (int32_t i = 0; i < n; ++i) store16(out + 2 * i, truncate16(loadDouble(in + 8 * i)));
}
// Not clipped to 24 bits: a value beyond full scale wraps, as the format
// has always written it (40000.0 becomes 0x9C4000, an audible click).
void kDoubleTo24(const uint8_t* in, uint8_t* out, int32_t n, const Params&) {
  for (int32_t i = 0; i < n; ++i) {
    // The factor 256 turns 16-bit units into 24-bit ones: 0.5 becomes 128.
    int32_t v = truncate32(loadDouble(in + 8 * i) * 256.0);
    store24(out + 3 * i, static_cast<uint32_t>(v));
  }
}
void kFloatTo16(const uint8_t* in, uint8_t* out, int32_t n, const Params& p) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t v;
    if (p.isFloat) {
      // Float full scale is 1.0, which gives 32767, and -1.0 gives -32767; truncate16 holds
      // anything beyond at the ends of the range.
      float scaled = loadFloat(in + 4 * i) * 32767.0f;
      v = truncate16(scaled);
    } else {
      // Integer samples keep their upper 16 bits.
      v = load32(in + 4 * i) >> 16;
    }
    store16(out + 2 * i, v);
  }
}
void kFloatTo24(const uint8_t* in, uint8_t* out, int32_t n, const Params& p) {
  for (int32_t i = 0; i < n; ++i) {
    // The double constant makes the product a double, so a float keeps all its bits. 1.0 becomes
    // 2147483647, which after the shift by 8 is 0x7FFFFF; 2.0 is held at the same value by
    // truncate32.
    int32_t v = p.isFloat ? truncate32(loadFloat(in + 4 * i) * 2147483647.0) : load32(in + 4 * i);
    store24(out + 3 * i, static_cast<uint32_t>(v) >> 8);
  }
}
void kFloatToDouble(const uint8_t* in, uint8_t* out, int32_t n, const Params& p) {
  for (int32_t i = 0; i < n; ++i) {
    // 1.52587890625e-5 is 1/65536, so the integer 65536 becomes 1.0. Floats are not limited here:
    // 2.0 becomes 65534.0.
    double v = p.isFloat ? loadFloat(in + 4 * i) * 32767.0 : load32(in + 4 * i) * 1.52587890625e-5;
    storeDouble(out + 8 * i, v);
  }
}

}  // namespace

// One conversion. inPlace requires an outBits no larger than inBits, because the output then
// overwrites the input from the front. noMem is null in the in-place rows, which allocate nothing.
struct OpSampleConvert::Row {
  const char* name;
  int32_t inBits;
  int32_t outBits;
  bool inPlace;
  Kernel kernel;
  const char* noData;
  const char* noMem;    // or null
  const char* fatal;
  const char* numbits;  // or null
};

namespace {

typedef OpSampleConvert::Row Row;

const Row k8bDouble = {"8bDouble", 8, 64, false, k8ToDouble, "** 8bdouble no data\n", "** 8bdouble no mem\n",
                       "** 8bdouble fatal\n", "** 8bdouble numbits\n"};
const Row k8bTo16b = {"8bto16b", 8, 16, false, k8To16, "** Op8bTo16b no data\n", "** Op8bTo16b no mem\n",
                      "** Op8bTo16b fatal\n", nullptr};
const Row k8bTo24b = {"8bto24b", 8, 24, false, k8To24, "** Op8bTo24b no data\n", "** Op8bTo24b no mem\n",
                      "** Op8bTo24b fatal\n", nullptr};
const Row k16bDouble = {"16bDouble", 16, 64, false, k16ToDouble, "** 16bdouble no data\n", "** 16bdouble no mem\n",
                        "** 16bdouble fatal\n", "** 16bdouble numbits\n"};
// The name "Shorten" is shared with k24bTo16b, so in the log only the messages tell the two apart.
const Row k16bTo24b = {"Shorten", 16, 24, false, k16To24, "** Op16bTo24b no data\n", "** Op16bTo24b no mem\n",
                       "** Op16bTo24b fatal\n", nullptr};
const Row k24bDouble = {"24bDouble", 24, 64, false, k24ToDouble, "** 24bDouble no data\n", "** 24bDouble no mem\n",
                        "** 24bDouble fatal\n", "** 24bDouble numbits\n"};
const Row k24bTo16b = {"Shorten", 24, 16, true, k24To16, "** Op24bTo16b no data\n", nullptr,
                       "** Op24bTo16b fatal\n", nullptr};
const Row kDouble16b = {"Double16b", 64, 16, true, kDoubleTo16, "** double16b no data\n", nullptr,
                        "** double16b fatal\n", nullptr};
const Row kDouble24b = {"Double24b", 64, 24, true, kDoubleTo24, "** double24b no data\n", nullptr,
                        "** double24b fatal\n", nullptr};
const Row kFloat16b = {"Float16b", 32, 16, true, kFloatTo16, "** float16b no data\n", nullptr,
                       "** float16b fatal\n", nullptr};
const Row kFloat24b = {"Float24b", 32, 24, true, kFloatTo24, "** float24b no data\n", nullptr,
                       "** float24b fatal\n", nullptr};
const Row kFloatDouble = {"FloatDouble", 32, 64, false, kFloatToDouble, "** floatDouble no data\n",
                          "** floatDouble no mem\n", "** floatDouble fatal\n", "** floatDouble numbits\n"};

// No pair of sizes occurs twice, so the order does not matter. A row left out of this list cannot
// be found by newSampleConvert.
const Row* const kRows[] = {&k8bDouble,  &k8bTo16b,   &k8bTo24b,  &k16bDouble, &k16bTo24b, &k24bDouble,
                            &k24bTo16b,  &kDouble16b, &kDouble24b, &kFloat16b, &kFloat24b, &kFloatDouble};

// Rounds up to whole bytes: 24 bits take 3, 64 bits take 8.
size_t bytesOf(int32_t bits) { return static_cast<size_t>((bits + 7) / 8); }

}  // namespace

// The row is kept by reference and has to outlive the object, as the constants above do.
OpSampleConvert::OpSampleConvert(const Row& row, uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits,
                                 int32_t count, FILE* logStream)
    : OpBaseFloat(rateNumerator, rateDenominator, bits, count, logStream, row.name), row_(row) {}

int32_t OpSampleConvert::inputBits() const { return row_.inBits; }
int32_t OpSampleConvert::outputBits() const { return row_.outBits; }
bool OpSampleConvert::inPlace() const { return row_.inPlace; }

// Tests the same condition as close, so that the base class's open and close stay paired.
bool OpSampleConvert::open(OpStack* stack) {
  if (row_.inBits == 32) return OpBaseFloat::open(stack);
  return false;
}

bool OpSampleConvert::close(OpStack* stack) {
  if (row_.inBits == 32) return OpBaseFloat::close(stack);
  return false;
}

bool OpSampleConvert::execute(OpStack* stack) {
  OpStackData* in = stack ? stack->pop() : nullptr;
  if (!in) {
    plog(log, "%s", row_.noData);
    status |= OpStatusNoData;
    return true;
  }
  // A negative count is taken as 0; cast to size_t it would become a huge size.
  int32_t n = in->count > 0 ? in->count : 0;
  // A block whose Handle holds fewer bytes than its count needs is no
  // block of this size either.
  bool wrongSize = in->isVideo || in->bits != row_.inBits ||
                   in->data.size() < static_cast<size_t>(n) * bytesOf(row_.inBits);
  Params params{sampleFormat == fourCharCode("raw "), floatFlag != 0};

  if (row_.inPlace) {
    if (wrongSize) {
      plog(log, "%s", row_.numbits ? row_.numbits : row_.fatal);
      status |= OpStatusNoData;
    } else {
      row_.kernel(in->data.bytes(), in->data.bytes(), n, params);
      // Rate, count and flags stay as they were, and the Handle is not shrunk: 100 doubles
      // converted to 16 bits leave 200 bytes of samples in 800.
      in->bits = row_.outBits;
    }
    stack->push(in);
    return true;
  }

  // The wrong-size branch below passes this block on without writing to it, so the silence it
  // delivers comes from this allocation.
  Handle data = Handle::allocate(static_cast<size_t>(n) * bytesOf(row_.outBits), true);
  if (!data.valid()) {
    stack->push(in);
    plog(log, "%s", row_.noMem ? row_.noMem : row_.fatal);
    status |= OpStatusNoData;
    return true;
  }
  // The packet owns the Handle from here on, and the kernel then fills the same bytes through
  // data. The flags go along so that the block keeps its place in the stream.
  OpStackData* out = new OpStackData(in->rate, row_.outBits, n, in->flags, data, true);
  out->source = in->source;
  out->job = in->job;
  if (wrongSize) {
    plog(log, "%s", row_.numbits ? row_.numbits : row_.fatal);
    status |= OpStatusNoData;
  } else {
    row_.kernel(in->data.bytes(), data.bytes(), n, params);
  }
  stack->push(out);
  // Comes after the kernel, which still reads the input's samples; deleting the packet disposes of
  // them if it owns them.
  delete in;
  return true;
}

OpSampleConvert8::OpSampleConvert8(const Row& row, uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits,
                                   int32_t count, FILE* logStream, uint32_t format)
    : OpSampleConvert(row, rateNumerator, rateDenominator, bits, count, logStream) {
  // Set in the body because the field is inherited; execute reads it only when a block arrives.
  sampleFormat = format;
}

// This and the constructors that follow add nothing but their row. The sizes used by execute come
// from the row, not from the bits argument.
Op8bDouble::Op8bDouble(uint32_t rn, uint32_t rd, int32_t b, int32_t c, FILE* l, uint32_t f)
    : OpSampleConvert8(k8bDouble, rn, rd, b, c, l, f) {}
Op8bTo16b::Op8bTo16b(uint32_t rn, uint32_t rd, int32_t b, int32_t c, FILE* l, uint32_t f)
    : OpSampleConvert8(k8bTo16b, rn, rd, b, c, l, f) {}
Op8bTo24b::Op8bTo24b(uint32_t rn, uint32_t rd, int32_t b, int32_t c, FILE* l, uint32_t f)
    : OpSampleConvert8(k8bTo24b, rn, rd, b, c, l, f) {}
Op16bDouble::Op16bDouble(uint32_t rn, uint32_t rd, int32_t b, int32_t c, FILE* l)
    : OpSampleConvert(k16bDouble, rn, rd, b, c, l) {}
Op16bTo24b::Op16bTo24b(uint32_t rn, uint32_t rd, int32_t b, int32_t c, FILE* l)
    : OpSampleConvert(k16bTo24b, rn, rd, b, c, l) {}
Op24bDouble::Op24bDouble(uint32_t rn, uint32_t rd, int32_t b, int32_t c, FILE* l)
    : OpSampleConvert(k24bDouble, rn, rd, b, c, l) {}
Op24bTo16b::Op24bTo16b(uint32_t rn, uint32_t rd, int32_t b, int32_t c, FILE* l)
    : OpSampleConvert(k24bTo16b, rn, rd, b, c, l) {}
OpDouble16b::OpDouble16b(uint32_t rn, uint32_t rd, int32_t b, int32_t c, FILE* l)
    : OpSampleConvert(kDouble16b, rn, rd, b, c, l) {}
OpDouble24b::OpDouble24b(uint32_t rn, uint32_t rd, int32_t b, int32_t c, FILE* l)
    : OpSampleConvert(kDouble24b, rn, rd, b, c, l) {}
OpFloat16b::OpFloat16b(uint32_t rn, uint32_t rd, int32_t b, int32_t c, FILE* l)
    : OpSampleConvert(kFloat16b, rn, rd, b, c, l) {}
OpFloat24b::OpFloat24b(uint32_t rn, uint32_t rd, int32_t b, int32_t c, FILE* l)
    : OpSampleConvert(kFloat24b, rn, rd, b, c, l) {}
OpFloatDouble::OpFloatDouble(uint32_t rn, uint32_t rd, int32_t b, int32_t c, FILE* l)
    : OpSampleConvert(kFloatDouble, rn, rd, b, c, l) {}

// Makes a plain OpSampleConvert, not one of the named classes, and the caller owns it. A pair that
// is not in the table, such as 16 to 16, gives null.
OpSampleConvert* newSampleConvert(int32_t inBits, int32_t outBits, const uint32_t rate[2], int32_t count,
                                  uint32_t format, bool isFloat, FILE* logStream) {
  for (const Row* row : kRows) {
    if (row->inBits != inBits || row->outBits != outBits) continue;
    OpSampleConvert* op = new OpSampleConvert(*row, rate[0], rate[1], outBits, count, logStream);
    // The plain constructor takes no sample format, so it is set here before the first execute.
    if (inBits == 8) op->sampleFormat = format;
    op->floatFlag = isFloat ? 1 : 0;
    return op;
  }
  return nullptr;
}
