/*
 * Keeps one process-wide probe for sound-file headers and swaps it on request, with a fallback
 * that fails every call while none is installed.
 */
#include "model/FcpSoundFileProbe.h"

namespace {

FcpSoundFileProbe* g_installed = nullptr;

FcpSoundFileProbe& builtIn() {
  static FcpSoundFileProbe probe;
  return probe;
}

}  // namespace

FcpSoundFileProbe::~FcpSoundFileProbe() = default;

int32_t FcpSoundFileProbe::probeAiff(DFile*, bool*, bool*) { return -50; }

int32_t FcpSoundFileProbe::readAiffFormat(DFile*, int32_t*, int32_t*, int32_t*) { return -50; }

int32_t FcpSoundFileProbe::isWave(DFile*, bool*, bool*) { return -50; }

int32_t FcpSoundFileProbe::readWaveInfo(DFile*, int32_t*, int32_t*, int32_t*, FILE*) { return -50; }

FcpSoundFileProbe& FcpSoundFileProbe::installed() { return g_installed ? *g_installed : builtIn(); }

FcpSoundFileProbe* FcpSoundFileProbe::install(FcpSoundFileProbe* probe) {
  FcpSoundFileProbe* previous = g_installed;
  // Only the address is kept, so a probe must be uninstalled before it is destroyed.
  g_installed = probe;
  return previous;
}
