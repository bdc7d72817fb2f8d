/*
 * Registers the factories of four media operations and one sound file probe, giving way to
 * whatever was installed before. Each install puts ours in first, looks at what it replaced and
 * puts a different one back, so calling installMediaReaders twice changes nothing.
 */
#include "media/MediaReaders.h"

#include "media/MediaSoundFileProbe.h"
#include "media/OpInstantiate.h"
#include "media/OpQTConvert.h"
#include "media/OpQTVideoConvert.h"
#include "media/OpQTVideoRead.h"

namespace {

OpBase* makeReader(const OpMakeArgs& a) { return new OpQTConvert(a.job, false, a.log); }
OpBase* makeForcedReader(const OpMakeArgs& a) { return new OpQTConvert(a.job, true, a.log); }
OpBase* makeVideoReader(const OpMakeArgs& a) { return new OpQTVideoRead(a.job, a.source, a.log); }
OpBase* makeVideoConverter(const OpMakeArgs& a) { return new OpQTVideoConvert(a.job, a.source, a.log); }

MediaSoundFileProbe gProbe;

void installOperation(int32_t code, OpFactory make) {
  OpFactory previous = OpInstantiate::registerOperation(code, make);
  // An earlier factory wins; ours is in force only between the two calls.
  if (previous && previous != make) OpInstantiate::registerOperation(code, previous);
}

}  // namespace

void installMediaReaders() {
  installOperation(OpCodeQTConvert, makeReader);
  installOperation(OpCodeQTConvertForced, makeForcedReader);
  installOperation(OpCodeQTVideoRead, makeVideoReader);
  installOperation(OpCodeQTVideoConvert, makeVideoConverter);
  FcpSoundFileProbe* previous = FcpSoundFileProbe::install(&gProbe);
  // Comparing addresses tells our own probe from another's.
  if (previous && previous != &gProbe) FcpSoundFileProbe::install(previous);
}
