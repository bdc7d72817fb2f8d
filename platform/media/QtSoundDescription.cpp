/*
 * Reads and writes the big-endian entry that describes a track's sound. parseSoundDescription has
 * to run first: it sets the entry's size and the place where its extension atoms start, and
 * findSoundExtension bounds its walk by both. The member queries then pick fields by version and,
 * where those are empty, fall back on what the format code implies. A parsed description holds
 * offsets and no pointers, so looking up an extension needs the entry's bytes again.
 * makeSoundDescription goes the other way and lays out a new entry from a spec.
 */
#include "platform/media/QtSoundDescription.h"

#include <cstring>

#include "platform/media/QtBytes.h"

double QtSoundDescription::sampleRate() const {
  if (version == 2) return rate64;
  // The upper 16 bits are whole Hz: 0xAC440000 / 65536 gives 44100.
  return rateFixed / 65536.0;
}

int32_t QtSoundDescription::channelCount() const {
  // A count beyond the int32_t range becomes 0 instead of turning negative in the cast.
  if (version == 2) return channels32 > 0x7FFFFFFF ? 0 : static_cast<int32_t>(channels32);
  return channels;
}

int64_t QtSoundDescription::framesPerPacket() const {
  if (version == 2) return framesPerAudioPacket;
  // A version-1 entry with 0 here falls through to the answer its format code gives.
  if (version == 1 && samplesPerPacket) return samplesPerPacket;
  if (format == qtFourCC("ima4")) return 64;
  if (format == qtFourCC("MAC3") || format == qtFourCC("MAC6")) return 6;
  return qtCodedBitsPerSample(format, sampleSize) ? 1 : 0;
}

int64_t QtSoundDescription::bytesPerPacketAllChannels() const {
  int64_t ch = channelCount();
  if (version == 2) return bytesPerAudioPacket;
  // bytesPerFrame already covers every channel, so it is taken as it is; bytesPerPacket below
  // covers one channel and is multiplied. Stereo 'ima4' gives 68 by either path: 68, or 34 * 2.
  if (version == 1 && bytesPerFrame) return bytesPerFrame;
  if (version == 1 && bytesPerPacket) return static_cast<int64_t>(bytesPerPacket) * ch;
  if (format == qtFourCC("ima4")) return 34 * ch;
  if (format == qtFourCC("MAC3")) return 2 * ch;
  if (format == qtFourCC("MAC6")) return 1 * ch;
  int32_t bits = qtCodedBitsPerSample(format, sampleSize);
  return bits ? (bits + 7) / 8 * ch : 0;
}

bool parseSoundDescription(const uint8_t* d, size_t size, QtSoundDescription* out) {
  *out = QtSoundDescription();
  if (!d || size < 36) return false;
  uint32_t stored = qtBe32(d);
  // From here on size is the entry's own length, so the version checks below measure the entry and
  // not whatever bytes follow it.
  if (stored < 36 || stored > size) return false;
  size = stored;
  out->size = stored;
  out->format = qtBe32(d + 4);
  out->version = static_cast<int16_t>(qtBe16(d + 16));
  out->revision = static_cast<int16_t>(qtBe16(d + 18));
  out->vendor = qtBe32(d + 20);
  out->channels = static_cast<int16_t>(qtBe16(d + 24));
  out->sampleSize = static_cast<int16_t>(qtBe16(d + 26));
  out->compressionId = static_cast<int16_t>(qtBe16(d + 28));
  out->packetSize = static_cast<int16_t>(qtBe16(d + 30));
  out->rateFixed = qtBe32(d + 32);
  out->extensionsAt = 36;
  if (out->version == 1) {
    if (size < 52) return false;
    out->samplesPerPacket = qtBe32(d + 36);
    out->bytesPerPacket = qtBe32(d + 40);
    out->bytesPerFrame = qtBe32(d + 44);
    out->bytesPerSample = qtBe32(d + 48);
    out->extensionsAt = 52;
  } else if (out->version == 2) {
    if (size < 72) return false;
    out->structSize = qtBe32(d + 36);
    uint64_t bits = qtBe64(d + 40);
    std::memcpy(&out->rate64, &bits, 8);
    // Written as a negated range because every comparison with not-a-number is false, which makes
    // the whole test true and sets the rate to 0.
    if (!(out->rate64 >= 0.0 && out->rate64 < 1e9)) out->rate64 = 0.0;  // also not-a-number
    out->channels32 = qtBe32(d + 48);
    out->bitsPerChannel = qtBe32(d + 56);
    out->formatFlags = qtBe32(d + 60);
    out->bytesPerAudioPacket = qtBe32(d + 64);
    out->framesPerAudioPacket = qtBe32(d + 68);
    // A structure size that is below 72 or runs past the entry is ignored, and the extensions are
    // taken to start right after the fixed fields.
    size_t at = out->structSize >= 72 && out->structSize <= size ? out->structSize : 72;
    out->extensionsAt = at;
  }
  return true;
}

bool findChildAtom(const uint8_t* p, size_t size, uint32_t type, size_t* at, size_t* atomSize) {
  size_t pos = 0;
  // Testing pos < size first keeps size - pos from wrapping around.
  while (p && pos < size && size - pos >= 8) {
    uint32_t length = qtBe32(p + pos);
    uint32_t kind = qtBe32(p + pos + 4);
    // A length below 8 would stall the walk or land inside the header just read. The terminator
    // atom (size 8, type 0) ends the search here too.
    if (length < 8 || kind == 0 || length > size - pos) return false;
    if (kind == type) {
      *at = pos;
      *atomSize = length;
      return true;
    }
    pos += length;
  }
  return false;
}

bool findSoundExtension(const uint8_t* entry, size_t size, const QtSoundDescription& description, uint32_t type,
                        size_t* at, size_t* atomSize) {
  size_t end = description.size < size ? description.size : size;
  size_t from = description.extensionsAt;
  // An offset of 0 is what a description has before it is parsed.
  if (from == 0 || from >= end) return false;
  size_t found = 0;
  if (!findChildAtom(entry + from, end - from, type, &found, atomSize)) return false;
  *at = from + found;
  return true;
}

int32_t qtCodedBitsPerSample(uint32_t format, int32_t sampleSize) {
  switch (format) {
    case qtFourCC("ulaw"):
    case qtFourCC("alaw"):
    case qtFourCC("raw "):
      return 8;
    case qtFourCC("in24"):
      return 24;
    case qtFourCC("in32"):
    case qtFourCC("fl32"):
      return 32;
    case qtFourCC("fl64"):
      return 64;
    case qtFourCC("twos"):
    case qtFourCC("sowt"):
    case qtFourCC("NONE"):
    case qtFourCC("lpcm"):
      // Other sizes give 0, which makes both packet queries above answer 0 as well.
      return sampleSize == 8 || sampleSize == 16 || sampleSize == 24 || sampleSize == 32 ? sampleSize : 0;
    default:
      return 0;
  }
}

void makeSoundDescription(const QtSoundDescriptionSpec& spec, std::vector<uint8_t>* out) {
  bool v2 = spec.sampleRate >= 65536.0;
  size_t fixed = v2 ? 72 : 52;
  // The atom's header, the children and the terminator: 22 bytes of children make 38.
  size_t wave = spec.waveChildrenSize ? 8 + spec.waveChildrenSize + 8 : 0;
  // The zero fill matters: revision, vendor and the other fields skipped below stay 0.
  out->assign(fixed + wave, 0);
  uint8_t* d = out->data();
  qtPutBe32(d, static_cast<uint32_t>(out->size()));
  qtPutBe32(d + 4, spec.format);
  qtPutBe16(d + 14, 1);  // data reference index
  qtPutBe16(d + 16, v2 ? 2 : 1);
  if (v2) {
    // In version 2 the basic fields hold fixed values, not this sound's; the real rate and channel
    // count go to offsets 40 and 48, where parseSoundDescription reads them.
    qtPutBe16(d + 24, 3);
    qtPutBe16(d + 26, 16);
    qtPutBe16(d + 28, 0xFFFE);
    qtPutBe32(d + 32, 0x00010000);
    qtPutBe32(d + 36, 72);
    uint64_t bits = 0;
    std::memcpy(&bits, &spec.sampleRate, 8);
    qtPutBe64(d + 40, bits);
    qtPutBe32(d + 48, static_cast<uint32_t>(spec.channels));
    qtPutBe32(d + 52, 0x7F000000);
    qtPutBe32(d + 56, static_cast<uint32_t>(spec.sampleSize));
    qtPutBe32(d + 60, spec.formatFlags);
    qtPutBe32(d + 64, static_cast<uint32_t>(spec.bytesPerPacket));
    qtPutBe32(d + 68, static_cast<uint32_t>(spec.framesPerPacket));
  } else {
    qtPutBe16(d + 24, static_cast<uint32_t>(spec.channels));
    qtPutBe16(d + 26, static_cast<uint32_t>(spec.sampleSize));
    qtPutBe16(d + 28, static_cast<uint16_t>(spec.compressionId));
    // The half rounds to the nearest 1/65536 Hz, since the cast drops the fraction.
    double fixedRate = spec.sampleRate * 65536.0 + 0.5;
    qtPutBe32(d + 32, fixedRate > 0 ? static_cast<uint32_t>(fixedRate) : 0);
    // At least 1, as the per-channel packet size below divides by it.
    int64_t channels = spec.channels > 0 ? spec.channels : 1;
    qtPutBe32(d + 36, static_cast<uint32_t>(spec.framesPerPacket));
    qtPutBe32(d + 40, static_cast<uint32_t>(spec.bytesPerPacket / channels));
    qtPutBe32(d + 44, static_cast<uint32_t>(spec.bytesPerPacket));
    qtPutBe32(d + 48, static_cast<uint32_t>(spec.bytesPerSample));
  }
  if (wave) {
    uint8_t* w = d + fixed;
    qtPutBe32(w, static_cast<uint32_t>(wave));
    qtPutBe32(w + 4, qtFourCC("wave"));
    std::memcpy(w + 8, spec.waveChildren, spec.waveChildrenSize);
    // The terminator: an atom of size 8 and type 0.
    qtPutBe32(w + 8 + spec.waveChildrenSize, 8);
  }
}
