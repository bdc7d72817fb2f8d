#include "media/MediaReaders.h"

#include "media/MediaSoundFileProbe.h"
#include "media/OpInstantiate.h"
#include "media/OpQTConvert.h"

namespace {

OpBase* makeReader(const OpMakeArgs& a) { return new OpQTConvert(a.job, false, a.log); }
OpBase* makeForcedReader(const OpMakeArgs& a) { return new OpQTConvert(a.job, true, a.log); }

MediaSoundFileProbe gProbe;

void installOperation(int32_t code, OpFactory make) {
  OpFactory previous = OpInstantiate::registerOperation(code, make);
  if (previous && previous != make) OpInstantiate::registerOperation(code, previous);
}

}  // namespace

void installMediaReaders() {
  installOperation(OpCodeQTConvert, makeReader);
  installOperation(OpCodeQTConvertForced, makeForcedReader);
  FcpSoundFileProbe* previous = FcpSoundFileProbe::install(&gProbe);
  if (previous && previous != &gProbe) FcpSoundFileProbe::install(previous);
}
