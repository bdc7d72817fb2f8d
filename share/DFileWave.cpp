/*
 * Reads WAV headers through stdio, each call opening and closing a stream of its own, so the
 * DFile's m_file is left alone. isWave looks only at the first bytes, while readWaveInfo walks the
 * chunks from offset 12 until a data chunk, the end or a failed read. The frame count needs the
 * channels, bits and format tag of an earlier fmt chunk, so it stays 0 when data comes first.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "share/DFile.h"
#include "share/Plog.h"

namespace {

// Bytes are widened before the shift: 0x80 or more moved up by 24 would overflow a signed int.
uint32_t le32(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A chunk or form id for a log line, its non-printing bytes as '.'.
void idText(const uint8_t* p, char out[5]) {
  for (int i = 0; i < 4; ++i) out[i] = p[i] >= 0x20 && p[i] < 0x7F ? static_cast<char>(p[i]) : '.';
  out[4] = 0;
}

// WAVE format tags whose samples a frame count can be made of from the data
// chunk's size: integers, floats and the companded formats.
bool uncompressed(uint32_t tag) { return tag == 1 || tag == 3 || tag == 6 || tag == 7; }

}  // namespace

int DFile::isWave(DFile* file, bool* isWave, bool* notRiff) {
  if (isWave) *isWave = false;
  if (notRiff) *notRiff = false;
  if (!file || !file->hasExtension(".wav")) return -50;
  FILE* f = std::fopen(file->posixPath(), "rb");
  if (!f) return -43;
  // A file of 10 bytes that starts with "RIFF" opens fine but gives false for both outputs, since
  // the form id needs 12.
  uint8_t h[20] = {};
  size_t got = std::fread(h, 1, sizeof h, f);
  std::fclose(f);
  bool riff = got >= 4 && std::memcmp(h, "RIFF", 4) == 0;
  if (isWave) *isWave = riff && got >= 12 && std::memcmp(h + 8, "WAVE", 4) == 0;
  if (notRiff) *notRiff = !riff;
  return 0;
}

int DFile::readWaveInfo(DFile* file, int32_t* rate, int32_t* bits, int32_t* frames, FILE* log) {
  int32_t r = 44100, b = 16, n = 0;
  // Runs once before the first return, so that failures leave the defaults, and again after the
  // walk.
  auto set = [&]() {
    if (rate) *rate = r;
    if (bits) *bits = b;
    if (frames) *frames = n;
  };
  set();
  if (!file || !file->hasExtension(".wav")) return -50;
  FILE* f = std::fopen(file->posixPath(), "rb");
  if (!f) return -50;
  uint8_t h[12];
  if (std::fread(h, 1, 12, f) != 12) {
    std::fclose(f);
    return -50;
  }
  if (std::memcmp(h, "RIFF", 4) != 0) {
    char id[5], form[5];
    idText(h, id);
    idText(h + 8, form);
    plog(log, "** invalid RIFF header '%s'['%s']\n", id, form);
    std::fclose(f);
    return 0;
  }
  std::fseek(f, 0, SEEK_END);
  long fileEnd = std::ftell(f);
  // The RIFF size leaves out the first 8 bytes: 36 puts the end at 44. The sum is 64-bit so that a
  // size near 4 GB does not wrap, and it is then cut to the real file length.
  uint64_t end = 8 + static_cast<uint64_t>(le32(h + 4));
  if (fileEnd > 0 && end > static_cast<uint64_t>(fileEnd)) end = static_cast<uint64_t>(fileEnd);
  uint64_t pos = 12;
  int32_t channels = 0;
  uint32_t tag = 0;
  while (pos + 8 <= end) {
    uint8_t c[8];
    if (std::fseek(f, static_cast<long>(pos), SEEK_SET) != 0 || std::fread(c, 1, 8, f) != 8) break;
    uint32_t size = le32(c + 4);
    if (std::memcmp(c, "fmt ", 4) == 0) {
      uint8_t fmt[40] = {};
      size_t want = size < sizeof fmt ? size : sizeof fmt;
      size_t got = std::fread(fmt, 1, want, f);
      // The fields used end at byte 16; a shorter chunk changes nothing.
      if (got >= 16) {
        tag = le16(fmt);
        channels = le16(fmt + 2);
        r = static_cast<int32_t>(le32(fmt + 4));
        b = le16(fmt + 14);
        // An extensible format names its samples in its sub-format.
        if (tag == 0xFFFE && got >= 26) tag = le16(fmt + 24);
      }
    } else if (std::memcmp(c, "data", 4) == 0) {
      uint64_t data = size;
      if (pos + 8 + data > static_cast<uint64_t>(fileEnd)) data = static_cast<uint64_t>(fileEnd) - (pos + 8);
      // Bits round up to whole bytes, so 12 bits take 2. With 1764 data bytes, 16 bits and 2
      // channels, 1764 / 2 / 2 gives 441 frames.
      int32_t width = (b + 7) / 8;
      if (channels > 0 && width > 0 && uncompressed(tag)) {
        uint64_t count = data / static_cast<uint64_t>(width) / static_cast<uint64_t>(channels);
        n = count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(count);
      }
      break;
    } else if (std::memcmp(c, "bext", 4) != 0 && std::memcmp(c, "fill", 4) != 0) {
      char id[5];
      idText(c, id);
      plog(log, "** unsupported RIFF chunk '%s' (%d)\n", id, static_cast<int>(size));
    }
    // Every chunk is its size and, when that is odd, a pad byte.
    pos += 8 + static_cast<uint64_t>(size) + (size & 1);
  }
  std::fclose(f);
  set();
  return 0;
}
