#pragma once

// The conversions of CStr::convert. The value is an int: any value outside
// 0 to 14 leaves the string unchanged (ConvertNone names one of them).
enum ConvertKind : int {
  ConvertNone = -1,
  ConvertUtf8ToMacRoman = 0,
  ConvertMacUtf8ToUtf8 = 1,
  ConvertMacRomanToUtf8 = 2,
  ConvertUtf8ToLocale = 3,
  ConvertLocaleToUtf8 = 4,
  ConvertXmlEscape = 5,
  ConvertXmlUnescape = 6,
  ConvertUrlEscape = 7,
  ConvertUrlUnescape = 8,
  ConvertUtf8ToWinAnsi = 9,
  ConvertWinAnsiToUtf8 = 10,
  ConvertUtf16ToUtf8 = 11,
  ConvertUtf32ToUtf8 = 12,
  ConvertCUnescape = 13,
  ConvertCEscape = 14,
};
