#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Progress2Bars;

// Texts of the Broadcast WAV and AIFC writers.

// Fills a fixed-size text field: as much of text as fits, cut at a whole
// character, then zero bytes to the field's end (none when the text fills
// it).
void copyTextField(uint8_t* field, size_t size, const char* text);
// The progress window's detail line while a media file is written
// ("Writing %s media..." with the format's name).
void setProgressDetail(Progress2Bars* progress, const char* formatName);
