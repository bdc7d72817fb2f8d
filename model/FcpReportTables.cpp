/*
 * Maps warning codes to mask bits and error codes to texts by linear search, where the first
 * matching row wins. Both lookups have a fallback for a code without a row, so callers need no
 * range check.
 */
#include "model/FcpReportTables.h"

// 310, 323 and 325 have no bit: they are logged as undefined warnings.
const FcpWarningBitRow FcpWarningBitTable[] = {
    {301, 0x400},      {302, 0x1},        {303, 0x2},        {304, 0x10},       {305, 0x4},
    {306, 0x8},        {307, 0x100},      {308, 0x200},      {309, 0x800},      {311, 0x1000},
    {312, 0x2000},     {313, 0x8000},     {314, 0x10000},    {315, 0x20000},    {316, 0x40000},
    {317, 0x80000},    {318, 0x100000},   {319, 0x200000},   {320, 0x400000},   {321, 0x800000},
    {322, 0x1000000},  {324, 0x2000000},  {326, 0x8000000},  {327, 0x10000000}, {328, 0x20000000},
    {329, 0x40000000}, {330, 0x40000000}, {331, 0x40000000},
};
// Taken from the array itself, so an added row is searched without adjusting a count.
const int FcpWarningBitTableSize = sizeof FcpWarningBitTable / sizeof FcpWarningBitTable[0];

const FcpErrorTextRow FcpErrorTextTable[] = {
    {0, ""},
    {1, "FCP_ERR: dict entry wrong type"},
    {2, "FCP_ERR: dict entry type not revealed"},
    {3, "FCP_ERR: dict entry not found"},
    {4, "FCP_ERR: bad arguments"},
    {5, "FCP_ERR: unknown"},
    {6, "FCP_ERR: unrevealed"},
    {112, "FCP_EXPORT: nested sequence cannot have speed effect (ACM)"},
    {124, "FCP_EXPORT: ES server unavailable"},
    {125, "FCP_EXPORT: ES dylib failure"},
    {126, "FCP_EXPORT: ES unexpected error"},
};
const int FcpErrorTextTableSize = sizeof FcpErrorTextTable / sizeof FcpErrorTextTable[0];

// Codes 329, 330 and 331 share 0x40000000, so the mask cannot tell them apart, and once one is
// recorded reportWarning logs no line for the others.
uint32_t fcpWarningBit(int32_t code) {
  for (int i = 0; i < FcpWarningBitTableSize; ++i) {
    if (FcpWarningBitTable[i].code == code) return FcpWarningBitTable[i].bit;
  }
  return 0;
}

// Code 0 has a row and gives an empty text, whereas 7 has none and gives "<unknown>".
const char* fcpErrorText(int32_t code) {
  for (int i = 0; i < FcpErrorTextTableSize; ++i) {
    if (FcpErrorTextTable[i].code == code) return FcpErrorTextTable[i].text;
  }
  return "<unknown>";
}
