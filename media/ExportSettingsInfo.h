#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "media/Handle.h"
#include "share/TList.h"

// One built-in preset of the movie export: the project type and
// compression it serves (the names of the project-types file), the codec
// revision and colour space it stands for (0 RGB: an RGB source is taken
// at full range; otherwise Y'CbCr: an RGB source already holds video
// levels), and the settings the movie exporter is given, as an atom
// container (platform/media/QtMovieExporter.h describes its atoms).
struct ExportSettingsInfo {
  const char* format;
  const char* resolution;
  int32_t revision;
  int32_t colourSpace;
  int32_t size;
  uint8_t settings[1000];
};

// Every preset, in the table's order.
int32_t exportSettingsCount();
ExportSettingsInfo* exportSettingsAt(int32_t index);

// Adds to the list (which does not own them) the presets of the project
// and compression names whose colour space is RGB when rgb is set, Y'CbCr
// when not; the number added.
int32_t collectExportSettings(const char* projectName, const char* compressionName, bool rgb,
                              TList<ExportSettingsInfo>* list);

// The settings for a project and compression: the candidates of the
// colour space wished (RGB forced when no Y'CbCr preset exists), the one of
// the highest revision, or the highest at or below the setting
// "avidcodecrevision" when it is set and one qualifies. A new Handle of the
// settings, or a null Handle when nothing fits. The codec is the
// compression's four-char code (for the log).
Handle chooseExportSettings(const char* projectName, const char* compressionName, uint32_t codec, bool rgb,
                            FILE* log);

// The codec type of the settings' 'vide'/'sptl' atom (big-endian at byte
// 2 of its data) and, when asked, its name: 0, or -50 when the atoms are
// missing or short.
int32_t getSettingsCodec(const Handle& settings, uint32_t* codec, std::string* name);

// Puts width and height into the settings' 'isiz' atom ('iwdt', 'ihgt',
// big-endian 32-bit): 0, or -50 for a missing atom or a zero size.
int32_t setSettingsSize(Handle* settings, int32_t width, int32_t height);
