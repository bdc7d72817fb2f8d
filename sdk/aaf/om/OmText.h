#pragma once
// Text conversions of the library: the callers' aafCharacter texts (4-byte
// UTF-32 units) and the stored form (UTF-16LE with a 2-byte terminator).
// Code points that UTF-16 cannot carry become U+FFFD.

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/aaf/AAFTypes.h"
#include "sdk/aaf/om/OmBytes.h"

// A caller's text, up to its terminator or maxUnits units.
std::wstring omWide(const aafCharacter* text, size_t maxUnits = SIZE_MAX);
std::wstring omWideFromAscii(const char* text);
std::u16string omUtf16(const std::wstring& text);
std::u16string omUtf16FromAscii(const char* text);
std::wstring omWideFromUtf16(const char16_t* units, size_t count);
// UTF-16LE bytes of the text followed by the terminator.
std::vector<uint8_t> omStoredString(const std::wstring& text);
// The same of a caller's text up to its terminator, made in one pass into a
// property value's bytes (sized to it).
void omStoreString(const aafCharacter* text, OmBytes& out);
void omAppendStoredString(std::vector<uint8_t>& out, const std::u16string& text);
void omAppendStoredString(OmBytes& out, const std::u16string& text);
// The text of stored bytes, up to the first terminator or the end.
std::wstring omWideFromStored(const uint8_t* bytes, size_t size);
// Copies text and terminator into a caller's buffer of bufSize bytes.
AAFRESULT omCopyWide(const std::wstring& text, aafCharacter* buffer, aafUInt32 bufSize);
// The bytes that omCopyWide needs.
aafUInt32 omWideBufLen(const std::wstring& text);
// UTF-8 of a wide text (for messages).
std::string omUtf8(const std::wstring& text);
