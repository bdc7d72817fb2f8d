/*
 * Patches and decodes one 32-byte attribute. A setter reads the block, changes its own field and
 * writes all 32 bytes back; a getter decodes a fresh read. Both lean on the read zeroing the
 * buffer first, so a file without the attribute simply yields zeros.
 */
#include "platform/FinderInfo.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

const char* const kFinderInfoAttribute = "user.com.apple.FinderInfo";

namespace {

// The bytes are widened before shifting, since a byte of 0x80 or more shifted by 24 would overflow
// int.
uint32_t readBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void writeBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

bool unsupported(int err) {
  return err == ENOTSUP || err == EOPNOTSUPP;
}

// Reads the attribute for an update: a file without one starts from zeros.
FinderInfoResult readForUpdate(const std::string& path, uint8_t info[32]) {
  FinderInfoResult r = platformReadFinderInfo(path, info);
  // Other failures pass through, so a setter stops before it writes.
  return r == FinderInfoMissing ? FinderInfoDone : r;
}

}  // namespace

FinderInfoResult platformReadFinderInfo(const std::string& path, uint8_t info[32]) {
  std::memset(info, 0, 32);
  // Attributes of 33 to 64 bytes are read and cut to 32; a longer one fails with ERANGE and gives
  // FinderInfoFailed.
  uint8_t buf[64];
  ssize_t n = getxattr(path.c_str(), kFinderInfoAttribute, buf, sizeof buf);
  if (n < 0) {
    if (errno == ENODATA) return FinderInfoMissing;
    if (unsupported(errno)) return FinderInfoUnsupported;
    return FinderInfoFailed;
  }
  // A shorter attribute than a Mac writes counts as the bytes it holds.
  std::memcpy(info, buf, n < 32 ? size_t(n) : 32);
  return FinderInfoDone;
}

FinderInfoResult platformWriteFinderInfo(const std::string& path, const uint8_t info[32]) {
  if (setxattr(path.c_str(), kFinderInfoAttribute, info, 32, 0) == 0) return FinderInfoDone;
  if (unsupported(errno)) return FinderInfoUnsupported;
  return FinderInfoFailed;
}

FinderInfoResult platformSetFinderTypeCreator(const std::string& path, uint32_t type,
                                              uint32_t creator) {
  uint8_t info[32];
  FinderInfoResult r = readForUpdate(path, info);
  if (r != FinderInfoDone) return r;
  writeBE32(info, type);
  writeBE32(info + 4, creator);
  return platformWriteFinderInfo(path, info);
}

FinderInfoResult platformSetFinderLabel(const std::string& path, int colour) {
  uint8_t info[32];
  FinderInfoResult r = readForUpdate(path, info);
  if (r != FinderInfoDone) return r;
  unsigned flags = (unsigned(info[8]) << 8) | info[9];
  // Flags 0x0104 with colour 6: 0x0100 is kept, 6 x 2 gives 0x0C, and the result is 0x010C. The
  // mask wraps larger colours, so 9 is stored as 1.
  flags = (flags & ~0x0Eu) | ((unsigned(colour) * 2u) & 0x0Eu);
  info[8] = uint8_t(flags >> 8);
  info[9] = uint8_t(flags);
  return platformWriteFinderInfo(path, info);
}

FinderInfoResult platformGetFinderTypeCreator(const std::string& path, uint32_t& type,
                                              uint32_t& creator) {
  uint8_t info[32];
  FinderInfoResult r = platformReadFinderInfo(path, info);
  type = readBE32(info);
  creator = readBE32(info + 4);
  return r;
}

int platformGetFinderLabel(const std::string& path) {
  uint8_t info[32];
  platformReadFinderInfo(path, info);
  // A failed read leaves zeros, so its result can be ignored: the answer is then 0.
  return (info[9] & 0x0E) >> 1;
}
