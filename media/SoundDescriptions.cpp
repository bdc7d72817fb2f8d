/*
 * Turns the first sample description of a media into a SoundFormat, or hands out its leading bytes
 * raw. Parsed fields are copied over first. Version 2 then replaces rate, channels and sample size
 * from its wider fields and is finished, while other versions go through adjustments by packet
 * size, format code and 'wave' extension, where a later step overrides an earlier one.
 */
#include "media/SoundDescriptions.h"

#include <cstring>
#include <vector>

#include "platform/media/QtBytes.h"
#include "platform/media/QtErrors.h"
#include "platform/media/QtMedia.h"
#include "platform/media/QtSoundDescription.h"
#include "share/Rates.h"

namespace {

// An unsigned 16.16 rate as a rational: whole rates over 1, others as
// decimals.
void fixedRate(uint32_t fixed, uint32_t rate[2]) {
  // With no fraction bits the upper half is the rate itself: 0xBB800000 gives 48000 / 1.
  if ((fixed & 0xFFFF) == 0) {
    rate[0] = fixed >> 16;
    rate[1] = 1;
    return;
  }
  Rational r = doubleToRational(fixed / 65536.0);
  rate[0] = static_cast<uint32_t>(r.numerator);
  rate[1] = static_cast<uint32_t>(r.denominator);
}

// A zero or negative rate becomes 0 / 1, so no negative numerator reaches the unsigned cast.
void doubleRate(double value, uint32_t rate[2]) {
  Rational r = doubleToRational(value);
  rate[0] = r.numerator > 0 ? static_cast<uint32_t>(r.numerator) : 0;
  rate[1] = r.numerator > 0 ? static_cast<uint32_t>(r.denominator) : 1;
}

bool littleEndianByCode(uint32_t format) {
  return format == fourCharCode("sowt") || format == 0x6D730011u || format == 0x6D730002u || format == 0x6D730003u;
}

}  // namespace

// waveAtom is cleared before anything can fail, so no stale handle survives an error. The format
// is reset only after parsing succeeds: on qtParamErr it keeps its former contents, on
// qtMemFullErr it holds defaults.
int32_t readSoundFormat(const QtMedia* media, Handle* waveAtom, SoundFormat* format) {
  if (waveAtom) *waveAtom = Handle();
  const std::vector<uint8_t>* entry = media ? media->description(1) : nullptr;
  QtSoundDescription d;
  if (!entry || !parseSoundDescription(entry->data(), entry->size(), &d)) return qtParamErr;
  *format = SoundFormat();

  std::vector<uint8_t> wave;
  bool hasWave = media->soundDescriptionExtension(1, qtFourCC("wave"), &wave);
  if (hasWave && waveAtom) {
    *waveAtom = Handle::allocate(wave.size(), false);
    if (!waveAtom->valid()) return qtMemFullErr;
    std::memcpy(waveAtom->bytes(), wave.data(), wave.size());
  }

  format->descriptionSize = d.size;
  format->format = d.format;
  format->version = d.version;
  format->channels = d.channels;
  format->sampleSize = d.sampleSize;
  format->bitsInUse = d.sampleSize;
  format->compressionId = d.compressionId;

  if (d.version == 2) {
    doubleRate(d.rate64, format->sampleRate);
    // The description's 32-bit counts must fit 16-bit fields: too many channels are capped at
    // 32767, an oversized bit count becomes 0.
    format->channels = static_cast<int16_t>(d.channels32 > 0x7FFF ? 0x7FFF : d.channels32);
    format->sampleSize = static_cast<int16_t>(d.bitsPerChannel > 0x7FFF ? 0 : d.bitsPerChannel);
    format->bitsInUse = format->sampleSize;
    format->formatFlags = d.formatFlags;
    format->needsSwap = (d.formatFlags & qtSoundFlagBigEndian) ? 1 : 0;
    // A 32-bit container may carry fewer significant bits: packed samples use all 32, samples
    // aligned high count as 24.
    if (d.format == fourCharCode("lpcm") && d.bitsPerChannel == 32) {
      if (d.formatFlags & qtSoundFlagPacked) format->bitsInUse = 32;
      else if (d.formatFlags & qtSoundFlagAlignedHigh) format->bitsInUse = 24;
    }
    return 0;
  }

  fixedRate(d.rateFixed, format->sampleRate);
  format->needsSwap = littleEndianByCode(d.format) ? 0 : 1;
  // Both counts must be nonzero, the second because it divides. The division truncates: 34 bytes
  // for 64 samples give 272 / 64 = 4 bits.
  if (d.version == 1 && d.bytesPerPacket && d.samplesPerPacket) {
    format->sampleSize = static_cast<int16_t>(d.bytesPerPacket * 8 / d.samplesPerPacket);
  }
  // These codes fix the sample size whatever the packet fields gave, so they come after that
  // calculation.
  if (d.format == fourCharCode("MAC3") || d.format == fourCharCode("MAC6")) format->sampleSize = 8;
  if (d.format == fourCharCode("in24")) format->sampleSize = 24;

  // The 'wave' extension's atoms: an 'enda' atom says whether the samples
  // are little-endian; without one the format's own order stands.
  if (hasWave && wave.size() > 8) {
    size_t at = 0, size = 0;
    // The search starts behind the extension's own 8-byte header, and the offset found is relative
    // to that point. The atom's size includes its header, so 9 means a single flag byte and 10 or
    // more a 16-bit flag.
    if (findChildAtom(wave.data() + 8, wave.size() - 8, qtFourCC("enda"), &at, &size) && size >= 9) {
      const uint8_t* enda = wave.data() + 8 + at + 8;
      bool little = size >= 10 ? qtBe16(enda) != 0 : enda[0] != 0;
      format->needsSwap = little ? 0 : 1;
    }
  }
  return 0;
}

// The buffer is zeroed before the checks, so it holds zeros on failure too.
int32_t copySampleDescription(const QtMedia* media, uint8_t description[86]) {
  std::memset(description, 0, 86);
  const std::vector<uint8_t>* entry = media ? media->description(1) : nullptr;
  if (!entry || entry->empty()) return qtParamErr;
  std::memcpy(description, entry->data(), entry->size() < 86 ? entry->size() : 86);
  return 0;
}
