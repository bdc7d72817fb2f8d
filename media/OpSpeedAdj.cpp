/*
 * Changes the speed of sound by resampling each block to a made-up rate and labelling the result
 * with the block's true rate. setSpeed stores the factor, execute derives adjustedRate from it,
 * and the inherited execute picks that target up through the overridden rate(). Until setSpeed is
 * called the factor is 1.0 and blocks stay on the stack untouched.
 */
#include "media/OpSpeedAdj.h"

#include <new>

#include "media/OpStatus.h"
#include "share/Plog.h"
#include "share/Rates.h"

OpSpeedAdj::OpSpeedAdj(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count,
                       FILE* logStream)
    : OpTWResample(rateNumerator, rateDenominator, bits, count, logStream), adjustedRate{opRate[0], opRate[1]} {}

void OpSpeedAdj::setSpeed(int32_t numerator, int32_t denominator) {
  if (numerator <= 0 || denominator <= 0) {
    plog(log, "** speedAdj bad speed %d/%d\n", numerator, denominator);
    badSpeed_ = true;
    status |= OpStatusNoData;
    speed = 0.0;
    return;
  }
  badSpeed_ = false;
  speed = static_cast<double>(denominator) / numerator;
}

Rational OpSpeedAdj::rate() {
  return Rational{static_cast<int32_t>(adjustedRate[0]), static_cast<int32_t>(adjustedRate[1])};
}

bool OpSpeedAdj::execute(OpStack* stack) {
  if (!badSpeed_ && speed == 1.0) return true;
  OpStackData* p = stack ? stack->pop() : nullptr;
  if (!p) {
    plog(log, "** speedAdj no data\n");
    status |= OpStatusNoData;
    return true;
  }
  if (p->isVideo) {
    stack->push(p);
    return true;
  }
  if (badSpeed_) {
    // No rate can be made of the speed: the block is dropped and the
    // embedding pads the media with silence to its planned length.
    delete p;
    return true;
  }
  // Has to be set before the inherited execute asks for rate(). At speed 0.5 a 48000 Hz block aims
  // at 96000 Hz and gets about twice the samples.
  Rational adjusted = doubleToRational(p->rateValue() / speed);
  adjustedRate[0] = static_cast<uint32_t>(adjusted.numerator);
  adjustedRate[1] = static_cast<uint32_t>(adjusted.denominator ? adjusted.denominator : 1);

  // The inherited execute may delete the packet it pops, while p is still needed for its rate.
  OpStackData* copy = new (std::nothrow) OpStackData(*p);
  if (!copy) {
    stack->push(p);
    plog(log, "** speedAdj fatal\n");
    status |= OpStatusNoData;
    return true;
  }
  // The copy takes the samples over.
  p->ownsData = 0;
  // The resampler pushes nothing when it fails; the count shows this, so that no other packet is
  // popped and relabelled.
  int before = stack->count();
  stack->push(copy);
  OpTWResample::execute(stack);
  if (stack->count() > before) {
    OpStackData* out = stack->pop();
    out->rate[0] = p->rate[0];
    out->rate[1] = p->rate[1];
    stack->push(out);
    double adjustedHz = adjustedRate[1] ? static_cast<double>(adjustedRate[0]) / adjustedRate[1] : 0.0;
    plog(log, "++ speedAdj complete %1.2lf %dHz [%d]\n", speed, wholeInt(adjustedHz), out->count);
  }
  delete p;
  return true;
}
