#pragma once

#include <cstdint>

// The host's text generators and the subtitle generators of an outside
// maker: where each keeps its text, origin, font, size, style, alignment
// and colour, as paths relative to the generator's "effect" element (null
// where the generator has none). Their handlers (translateTextGenerator,
// translateSubtitle, translateTextMarker) are declared with the other
// handlers in FcpEffectHandlers.h.
struct TextGeneratorRow {
  const char* generator;
  const char* text;
  const char* origin;
  const char* font;
  const char* size;
  const char* style;
  const char* alignment;
  const char* colour;
};

const int kTextGeneratorCount = 10;
extern const TextGeneratorRow TextGeneratorTable[kTextGeneratorCount];
// The row of the generator of that name; null when none has it.
const TextGeneratorRow* findTextGeneratorRow(const char* generator);
