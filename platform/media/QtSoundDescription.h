#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The fields of a sound sample description as a movie stores it (one entry
// of a sound track's sample descriptions, size and format first), in its
// three versions: 0 (the basic fields), 1 (the packet sizes of compressed
// sound added) and 2 (a 64-bit float rate, 32-bit channel count and the
// flags of the sample format).
struct QtSoundDescription {
  uint32_t size = 0;
  uint32_t format = 0;
  int16_t version = 0;
  int16_t revision = 0;
  uint32_t vendor = 0;
  int16_t channels = 0;
  int16_t sampleSize = 0;
  int16_t compressionId = 0;
  int16_t packetSize = 0;
  uint32_t rateFixed = 0;  // unsigned 16.16
  // Version 1.
  uint32_t samplesPerPacket = 0;
  uint32_t bytesPerPacket = 0;  // of one channel
  uint32_t bytesPerFrame = 0;   // of a packet of every channel
  uint32_t bytesPerSample = 0;
  // Version 2.
  uint32_t structSize = 0;
  double rate64 = 0.0;
  uint32_t channels32 = 0;
  uint32_t bitsPerChannel = 0;
  uint32_t formatFlags = 0;
  uint32_t bytesPerAudioPacket = 0;
  uint32_t framesPerAudioPacket = 0;
  // Where the extension atoms start (from the entry's first byte).
  size_t extensionsAt = 0;

  // The rate and channel count of whichever version the description has.
  double sampleRate() const;
  int32_t channelCount() const;
  // Frames in one packet and bytes of a packet of every channel, as far as
  // the description tells them; 0 when it does not.
  int64_t framesPerPacket() const;
  int64_t bytesPerPacketAllChannels() const;
};

// The format flags of version-2 descriptions.
enum QtSoundFormatFlags : uint32_t {
  qtSoundFlagFloat = 0x1,
  qtSoundFlagBigEndian = 0x2,
  qtSoundFlagSignedInteger = 0x4,
  qtSoundFlagPacked = 0x8,
  qtSoundFlagAlignedHigh = 0x10,
};

// Reads the fixed fields of the entry (size bytes); false when the entry is
// too short for its version or names a size beyond the bytes.
bool parseSoundDescription(const uint8_t* entry, size_t size, QtSoundDescription* out);

// The extension atom of the type among the description's extensions: its
// place (from the entry's start) and whole size; false when there is none.
// The walk stops at an atom that does not fit, or one with a size below 8 or
// a type of 0.
bool findSoundExtension(const uint8_t* entry, size_t size, const QtSoundDescription& description, uint32_t type,
                        size_t* at, size_t* atomSize);

// Finds the child atom of the type inside an atom's payload (a 'wave'
// atom's 'enda', 'esds' or 'frma'), by the same rules.
bool findChildAtom(const uint8_t* payload, size_t size, uint32_t type, size_t* at, size_t* atomSize);

// The bits that one coded sample of one channel takes in a format whose
// version-0 description does not say it (its sample size names the decoded
// size): 8 for 'ulaw' and 'alaw', 24 for 'in24', 32 for 'in32' and 'fl32',
// 64 for 'fl64'; the sample size for the integer formats; 0 when the
// format codes packets instead of samples.
int32_t qtCodedBitsPerSample(uint32_t format, int32_t sampleSize);

// What a new sound description is made of (the importers describe the
// sound of WAV and AIFF files with one).
struct QtSoundDescriptionSpec {
  uint32_t format = 0;
  int32_t channels = 0;
  int32_t sampleSize = 0;  // bits of a decoded sample (16 for compressed sound)
  double sampleRate = 0.0;
  int16_t compressionId = 0;
  int64_t framesPerPacket = 1;
  int64_t bytesPerPacket = 0;  // of every channel
  int32_t bytesPerSample = 0;
  uint32_t formatFlags = 0;    // written into version-2 descriptions
  // The children of its 'wave' extension ('frma', 'enda', ...) one after
  // another, or none; a terminator atom is added after them.
  const uint8_t* waveChildren = nullptr;
  size_t waveChildrenSize = 0;
};

// A version-1 description, or version 2 when the rate does not fit 16.16
// (above 65535 Hz), with data reference 1.
void makeSoundDescription(const QtSoundDescriptionSpec& spec, std::vector<uint8_t>* out);
