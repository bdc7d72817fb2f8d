/*
 * Reads AIFF and AIFF-C headers by walking their chunks in a memory buffer. The two file functions
 * check the extension and load the start of the file; one compares only the form's signature, the
 * other passes the bytes to the chunk walker, which also serves callers with a buffer of their
 * own. Outputs are cleared before any check, so 0 means not found.
 */
#include "media/SoundFileProbes.h"

#include <cmath>
#include <cstring>

#include "platform/media/Extended80.h"
#include "platform/media/QtBytes.h"
#include "share/DFile.h"
#include "share/Plog.h"
#include "share/Rates.h"

namespace {

constexpr size_t kHeaderBytes = 4096;

// The file's first bytes, up to size; the count read, or -1 when it does
// not open.
long readHead(DFile* file, uint8_t* out, size_t size) {
  FILE* f = std::fopen(file->posixPath(), "rb");
  if (!f) return -1;
  size_t got = std::fread(out, 1, size, f);
  std::fclose(f);
  return static_cast<long>(got);
}

// The negated test also turns NaN away. Rates beyond the int32_t range give 0, which the callers
// take as no usable rate; others are rounded, 44099.6 to 44100.
int32_t wholeRate(double rate) {
  if (!(rate > 0.0) || rate > 2147483647.0) return 0;
  return static_cast<int32_t>(std::lround(rate));
}

}  // namespace

// Both flags can be false with a result of 0: a "FORM" file of another type is neither AIFF nor
// without a form.
int32_t probeAiff(DFile* file, bool* isAiff, bool* notIff) {
  if (isAiff) *isAiff = false;
  if (notIff) *notIff = false;
  if (!file || !file->hasExtension(".aif")) return -50;
  uint8_t h[20] = {};
  long got = readHead(file, h, sizeof h);
  if (got < 0) return -50;
  bool form = got >= 4 && std::memcmp(h, "FORM", 4) == 0;
  bool aiff = form && got >= 12 && (std::memcmp(h + 8, "AIFF", 4) == 0 || std::memcmp(h + 8, "AIFC", 4) == 0);
  if (isAiff) *isAiff = aiff;
  if (notIff) *notIff = !form;
  return 0;
}

// A result of 0 does not promise a "COMM" chunk: if none lies in the bytes read, the three outputs
// stay 0.
int32_t readAiffFormat(DFile* file, int32_t* rate, int32_t* bits, int32_t* frames) {
  if (rate) *rate = 0;
  if (bits) *bits = 0;
  if (frames) *frames = 0;
  if (!file || !file->hasExtension(".aif")) return -50;
  uint8_t head[kHeaderBytes];
  long got = readHead(file, head, sizeof head);
  if (got < 12) return -50;
  int32_t channels = 0, blockSize = 0, position = 0;
  return parseAiffChunks(head, static_cast<size_t>(got), rate, frames, &channels, bits, &blockSize, &position,
                         nullptr);
}

int32_t parseAiffChunks(const uint8_t* p, size_t length, int32_t* rate, int32_t* frames, int32_t* channels,
                        int32_t* bits, int32_t* blockSize, int32_t* soundPosition, FILE* log) {
  int32_t dummy = 0;
  int32_t* outs[] = {rate, frames, channels, bits, blockSize, soundPosition};
  // Null outputs are allowed; their zero goes to dummy.
  for (int32_t* out : outs) (out ? *out : dummy) = 0;
  if (!p) return 0;
  uint32_t form = qtFourCC("????");
  size_t pos = 0;
  while (pos < length && length - pos >= 8) {
    const uint8_t* c = p + pos;
    uint32_t id = qtBe32(c);
    uint32_t size = qtBe32(c + 4);
    size_t left = length - pos;
    // Computed in 64 bits so that a huge size cannot wrap. An odd size takes a pad byte: 25 at
    // position 12 leads to 12 + 8 + 25 + 1 = 46.
    uint64_t next = pos + 8 + static_cast<uint64_t>(size) + (size & 1);
    char text[5];
    if (id == qtFourCC("FORM")) {
      if (left < 12) break;
      form = qtBe32(c + 8);
      // Steps over the form's header only, not its size, since the other chunks lie inside it.
      pos += 12;
      continue;
    }
    if (id == qtFourCC("COMM")) {
      if (form == qtFourCC("AIFF") || form == qtFourCC("AIFC")) {
        // 8 header bytes plus 18 for channels, frames, bits and the 10-byte rate.
        if (left < 26) break;
        if (channels) *channels = qtBe16(c + 8);
        if (frames) *frames = static_cast<int32_t>(qtBe32(c + 10) & 0x7FFFFFFF);
        if (bits) *bits = qtBe16(c + 14);
        int32_t found = wholeRate(extended80ToDouble(c + 16));
        if (found == 0 && form == qtFourCC("AIFC")) {
          // Some writers put the rate down in reverse byte order.
          found = wholeRate(extended80LittleEndianToDouble(c + 16));
          if (found == 0) found = 48000;
        }
        if (rate) *rate = found;
      } else {
        plog(log, "** unsupported AIFF/C type '%s'\n", qtFourCCText(form, text));
      }
    } else if (id == qtFourCC("SSND")) {
      if (left < 16) break;
      if (blockSize) *blockSize = static_cast<int32_t>(qtBe32(c + 12));
      // The data starts after the 16 bytes of header and fields plus the chunk's own offset. With
      // "SSND" at 38 and offset 0 that is 54, counted from the buffer's start. A "COMM" behind
      // this chunk is not reached.
      uint64_t at = pos + static_cast<uint64_t>(qtBe32(c + 8)) + 16;
      if (soundPosition) *soundPosition = at > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(at);
      break;
    } else if (id != qtFourCC("minf") && id != qtFourCC("umid") && id != qtFourCC("bext")) {
      plog(log, "** unsupported AIFF chunk '%s' (%d)\n", qtFourCCText(id, text), wholeInt(size));
    }
    // A chunk running past the buffer ends the walk, but its fields were already taken if they
    // fitted. The check also keeps pos within length.
    if (next > length) break;
    pos = static_cast<size_t>(next);
  }
  return 0;
}
