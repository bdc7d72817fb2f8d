/*
 * Copies the source's float flag into floatFlag on opening; the base's open must run first,
 * because it sets sourceIsFloat.
 */
#include "media/OpBaseFloat.h"

OpBaseFloat::OpBaseFloat(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count,
                         FILE* logStream, const char* opName)
    : OpBase(rateNumerator, rateDenominator, bits, count, logStream, opName) {}

bool OpBaseFloat::open(OpStack* stack) {
  bool answer = OpBase::open(stack);
  floatFlag = sourceIsFloat;
  return answer;
}

bool OpBaseFloat::execute(OpStack*) { return true; }
