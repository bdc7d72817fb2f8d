/*
 * Converts text to UTF-16 in a fixed buffer, zeroed before it is filled.
 */
#include "share/str/UStr.h"

#include <cstring>

UStr::UStr() : m_length(0) { std::memset(m_units, 0, sizeof m_units); }

UStr::UStr(const CStr& text) : UStr() { m_length = text.getUniChars(m_units, MaxUnits); }

UStr::~UStr() = default;
