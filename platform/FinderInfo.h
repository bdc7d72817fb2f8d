#pragma once

#include <cstdint>
#include <string>

// The Finder's 32 bytes of information about a file (type, creator, flags
// with the colour label), kept in the extended attribute
// "user.com.apple.FinderInfo" in the layout a Mac uses: big-endian, type at
// byte 0, creator at 4, the Finder flags (16 bits) at 8; the label colour
// 0..7 is held in the flag bits 0x0E (colour x 2).
extern const char* const kFinderInfoAttribute;

enum FinderInfoResult {
  FinderInfoDone = 0,         // read or written
  FinderInfoUnsupported = 1,  // the file system keeps no extended attributes
  FinderInfoMissing = 2,      // the file has no Finder information (read)
  FinderInfoFailed = -1,      // the file does not exist or cannot be changed
};

// Reads the 32 bytes; zeros when the result is not FinderInfoDone.
FinderInfoResult platformReadFinderInfo(const std::string& path, uint8_t info[32]);
FinderInfoResult platformWriteFinderInfo(const std::string& path, const uint8_t info[32]);

// Sets type and creator, keeping the other bytes.
FinderInfoResult platformSetFinderTypeCreator(const std::string& path, uint32_t type,
                                              uint32_t creator);
// Sets the label colour (0..7) in place of the one before, keeping the
// other flag bits.
FinderInfoResult platformSetFinderLabel(const std::string& path, int colour);

// The stored type and creator (0 when none); the label colour (0 when none).
FinderInfoResult platformGetFinderTypeCreator(const std::string& path, uint32_t& type,
                                              uint32_t& creator);
int platformGetFinderLabel(const std::string& path);
