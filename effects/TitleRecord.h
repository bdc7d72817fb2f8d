#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

class CStr;

// The title record of Avid-compatible titles: a QuickDraw picture (PICT
// version 2, big-endian throughout) whose long picture comments carry the
// title page and the title text with its font, size, colour, face and
// justification as Avid editing systems read them. A record is built from
// a fixed template holding the one-letter text "A"; the text, and what
// depends on its length, is patched in.
//
// Layout by template offset (L the text's bytes, p = 1 when L is odd):
//   0    picture size (the record's length, low 16 bits)
//   2    picture frame 0, 0, 16, 16; version opcode 0x0011 0x02ff; header
//        opcode 0x0c00 with its 24 bytes
//   40   long comment 101: "AVID", version 1, "1 MAC MC"
//   60   long comment 100 "TitlePage": the page's text rectangle (data at
//        104..111) and the font name, a Pascal string at 150
//   410  long comment 100 "TitleText" of 280 + 2 (L + p) - 4 bytes (its
//        length at 414): text rectangle (454..461), colour (480..485, red,
//        green, blue as u16), style items, the text item at 636 (length at
//        638, L at 640, the text and a pad byte from 642), the style runs
//        and the character item (L, then L + p + 2 zero bytes)
//   end  the end-of-picture opcode 0x00ff

// The template's first 692 bytes; the rest of a record is generated.
const int kTitleRecordTemplateSize = 692;
extern const uint8_t TitleRecordTemplate[kTitleRecordTemplateSize];
// The length of a record of L text bytes: 698 + 2 (L + p) - 4.
uint32_t titleRecordSize(uint32_t textBytes);

// The sizes a title may have; any other size becomes the nearest one below
// it (24 below the smallest).
const int kTitleSizeCount = 8;
extern const int32_t TitleSizeTable[kTitleSizeCount];
int32_t titleSizeFor(int32_t size);

// The most text bytes a record holds: its length must fit the picture's
// 16-bit size word.
const uint32_t kTitleTextMaxBytes = 32420;
// The rectangle's words are signed 16-bit: the bottom (size + 4 * size *
// lines / 3) may not pass this.
const int32_t kTitleCoordinateMax = 32767;

// Builds a new record into *record. The text (UTF-8) is converted in place
// to MacRoman, or to the character set the advanced setting
// "avidtitletextencoding" names (a name the converter does not know falls
// back to MacRoman, logged). A text that would overflow the record's 16-bit
// fields is cut first, at a character boundary, and logged. The style (1
// plain, 2 bold, 3 italic, 4 bold italic) gives the face, the alignment (1
// left, 2 centre, 3 right) the justification; alpha is not used. The whole
// record is hex-dumped to the log. Always true.
bool buildTitleRecord(CStr& text, const char* fontName, int32_t fontSize, int32_t style, int32_t alignment,
                      float alpha, float red, float green, float blue, std::vector<uint8_t>* record,
                      FILE* log);
