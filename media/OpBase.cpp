/*
 * Gives chain operations their common state and default steps. Opening notes the source's sample
 * format and float flag, getData uses both to convert packets during execution, and closing hands
 * the collected status bits to the packet on the stack.
 */
#include "media/OpBase.h"

#include "media/MovieSource.h"
#include "media/OpSampleConvert.h"
#include "media/OpStatus.h"
#include "share/Plog.h"

namespace {

const uint32_t kUnknownFormat = fourCharCode("????");

// 0 marks a target without a known size, which getData answers by returning the packet unchanged.
int32_t targetBits(int32_t target) {
  switch (target) {
    case OpData16:
      return 16;
    case OpData24:
      return 24;
    case OpDataDouble:
      return 64;
    default:
      return 0;
  }
}

}  // namespace

// Only 0/0 is changed, to 0/1; a non-zero numerator keeps a zero denominator.
OpBase::OpBase(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* logStream,
               const char* opName)
    : log(logStream),
      name(opName ? opName : ""),
      sampleFormat(kUnknownFormat),
      opRate{rateNumerator, rateNumerator == 0 && rateDenominator == 0 ? 1u : rateDenominator},
      opBits(bits),
      opCount(count) {}

OpBase::OpBase(FILE* logStream, const char* opName)
    : log(logStream), name(opName ? opName : ""), sampleFormat(kUnknownFormat) {}

OpBase::~OpBase() = default;

// Without a packet or source, or with a format of 0, sampleFormat keeps its earlier value.
bool OpBase::open(OpStack* stack) {
  OpStackData* top = stack ? stack->top() : nullptr;
  if (top && top->source) {
    const MovieSource& source = *top->source;
    uint32_t format = top->isVideo ? source.imageDescription.codec() : source.soundFormat.format;
    if (format) sampleFormat = format;
    sourceIsFloat = !top->isVideo && soundFormatIsFloat(source.soundFormat) ? 1 : 0;
  }
  return false;
}

bool OpBase::execute(OpStack*) { return false; }

bool OpBase::close(OpStack* stack) {
  if (!stack) return true;
  OpStackData* top = stack->pop();
  if (!top) return true;
  // The same packet goes back on the stack, so the bits of successive operations add up in it.
  top->status |= status;
  stack->push(top);
  return true;
}

Rational OpBase::rate() {
  return Rational{static_cast<int32_t>(opRate[0]), static_cast<int32_t>(opRate[1])};
}

int32_t OpBase::bits() { return opBits; }

int32_t OpBase::count() { return opCount; }

OpStackData* OpBase::getData(int32_t target, OpStackData* packet) {
  if (!packet || packet->isVideo) return packet;
  int32_t want = targetBits(target);
  if (want == 0 || packet->bits == want) return packet;
  OpSampleConvert* convert =
      newSampleConvert(packet->bits, want, packet->rate, packet->count, sampleFormat, sourceIsFloat != 0, log);
  if (!convert) {
    plog(log, "** getData: no conversion %d -> %d\n", packet->bits, want);
    status |= OpStatusNoData;
    return packet;
  }
  plog(log, "++ %s %d [%d -> %d] %s\n", "getData:", packet->count, packet->bits, want,
       packet->bits == 32 ? (sourceIsFloat ? "FLOAT" : "LONG") : "");
  // A private stack keeps the conversion away from the chain's packets. The converter is never
  // opened, so its format and float flag come in through newSampleConvert. Its status must be
  // taken before it is deleted.
  OpStack own;
  own.push(packet);
  convert->execute(&own);
  OpStackData* result = own.pop();
  status |= convert->status;
  delete convert;
  return result;
}
