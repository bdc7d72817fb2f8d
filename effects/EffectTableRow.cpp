/*
 * Resolves a host effect's name and category, or a numeric kind, to a constant row that holds the
 * handler, the target effect id and the option masks. Both lookups scan from the top and stop at
 * the first hit, so row order is part of the behaviour: wildcard rows and repeated kinds depend on
 * what stands above them. The returned pointers refer to static storage, so callers may keep them
 * and must not delete them. The row of kind 0 closes the table as the fallback that is asked for
 * by kind.
 */
#include "effects/EffectTableRow.h"

#include <cstring>

#include "effects/FcpEffectHandlers.h"

namespace {

// Target mask bits: 0x200 OMF, 0x1000 every AAF export, 0x2000 Avid-compatible
// AAF, 0x4000 and 0x8000 the AAF edit-protocol modes; 0x100 is never set in an
// option word, so a row with 0x100 alone is translated only to be reported.
const EffectTableRow kEffectTable[] = {
    {"Text", "Text", 1, translateTextGenerator, "omfi:effect:FCPStaticText", "FCP Text overlay", nullptr, 0x20, 0xa100},
    {"Text", "Crawl", 2, translateTextGenerator, "omfi:effect:FCPStaticText", "FCP Text overlay", nullptr, 0x20, 0xa100},
    {"Text", "Lower 3rd", 3, translateTextGenerator, "omfi:effect:FCPStaticText", "FCP Text overlay", nullptr, 0x20,
     0xa100},
    {"Text", "Outline Text", 4, translateTextGenerator, "omfi:effect:FCPStaticText", "FCP Text overlay", nullptr, 0x20,
     0xa100},
    {"Text", "Scrolling Text", 5, translateTextGenerator, "omfi:effect:FCPStaticText", "FCP Text overlay", nullptr,
     0x20, 0xa100},
    {"Text", "Typewriter", 6, translateTextGenerator, "omfi:effect:FCPStaticText", "FCP Text overlay", nullptr, 0x20,
     0xa100},
    {"", "", 7, translateTextMarker, "omfi:effect:FCPTextMarker", "FCP Text Marker", nullptr, 0, 0x100},
    {"Matte", "Color", 9, translateNothing, "omfi:effect:empty", "empty effect", nullptr, 0, 0x100},
    {"Bars and Tone", "More Bars and Signals", 15, translateNothing, "omfi:effect:empty", "empty effect", nullptr, 0,
     0x100},
    {"Digital Heaven", "DH_Subtitle DEMO", 8, translateSubtitle, "omfi:effect:FCPStaticText", "FCP Text overlay",
     nullptr, 0x20, 0x2000},
    {"Digital Heaven", "DH_Subtitle", 8, translateSubtitle, "omfi:effect:FCPStaticText", "FCP Text overlay", nullptr,
     0x20, 0x2000},
    {"Digital Heaven", "DH_Subtitle 2.0 Trial", 8, translateSubtitle, "omfi:effect:FCPStaticText", "FCP Text overlay",
     nullptr, 0x20, 0x2000},
    {"Digital Heaven", "DH_Subtitle 2.0", 8, translateSubtitle, "omfi:effect:FCPStaticText", "FCP Text overlay",
     nullptr, 0x20, 0x2000},
    {"Render", "Custom Gradient", 10, translateNothing, "omfi:effect:empty", "empty effect", nullptr, 0, 0x100},
    {"Render", "Gradient", 11, translateNothing, "omfi:effect:empty", "empty effect", nullptr, 0, 0x100},
    {"Render", "Highlight", 12, translateNothing, "omfi:effect:empty", "empty effect", nullptr, 0, 0x100},
    {"Render", "Noise", 13, translateNothing, "omfi:effect:empty", "empty effect", nullptr, 0, 0x100},
    {"Render", "Particle Noise", 14, translateNothing, "omfi:effect:empty", "empty effect", nullptr, 0, 0x100},
    {"", "Scale", 16, translateScale, "omfi:effect:FCPScale", "FCP Scale", nullptr, 0x1, 0x6100},
    {"", "Rotation", 17, translateRotation, "omfi:effect:FCPRotation", "FCP Rotation", nullptr, 0x10, 0x6100},
    {"", "Position", 18, translatePosition, "omfi:effect:FCPPosition", "FCP Position", nullptr, 0x2, 0x6100},
    {"", "Anchor", 19, translateAnchor, "omfi:effect:FCPAnchor", "FCP Anchor", nullptr, 0, 0x100},
    {"", "Opacity", 20, translateOpacity, "omfi:effect:FCPOpacity", "FCP Opacity", nullptr, 0x8, 0xa100},
    {"", "Dropshadow", 21, translateDropShadow, "omfi:effect:FCPUnsupported", "Unsupported effect", nullptr, 0, 0x100},
    {"", "Motionblur", 22, translateMotionBlur, "omfi:effect:FCPUnsupported", "Unsupported effect", nullptr, 0, 0x100},
    {"", "Crop", 23, translateCrop, "omfi:effect:FCPCrop", "FCP Crop", nullptr, 0x4, 0x6100},
    {"", "Deformation", 24, translateDistort, "omfi:effect:FCPDistort", "FCP distort", nullptr, 0, 0x4100},
    {"Perspective", "Flop", 25, translateFlop, "omfi:effect:FCPFlop", "FCP Horiz/Vert Flop", nullptr, 0, 0x6100},
    {"", "Volume", 29, translateVolume, "omfi:effect:MonoAudioGain", "Mono Audio Gain", nullptr, 0, 0x1200},
    {"", "Pan", 30, translatePan, "omfi:effect:MonoAudioPan", "Mono Audio Pan", nullptr, 0, 0x1200},
    {"Dissolve", "*", 31, translateDissolve, "omfi:effect:SimpleVideoDissolve", "Simple Video Dissolve",
     "BLEND_DISSOLVE", 0, 0x1200},
    {"Dissolve", "*", 32, translateForcedDissolve, "omfi:effect:SimpleVideoDissolve", "Simple Video Dissolve",
     "BLEND_DISSOLVE", 0, 0x1200},
    {"Wipe", "*", 40, translateWipe, "omfi:effect:SMPTEVideoWipe", "SMPTE Wipe", nullptr, 0, 0x1200},
    {"*", "Cross Dissolve", 31, translateDissolve, "omfi:effect:SimpleVideoDissolve", "Simple Video Dissolve",
     "BLEND_DISSOLVE", 0, 0x1200},
    {"", "Cross Fade ( 0dB)", 39, translateAudioCrossFade, "omfi:effect:SimpleMonoAudioDissolve",
     "Simple Mono Audio Dissolve", nullptr, 0, 0x1200},
    {"", "Cross Fade (+3dB)", 39, translateAudioCrossFade, "omfi:effect:SimpleMonoAudioDissolve",
     "Simple Mono Audio Dissolve", nullptr, 0, 0x1200},
    {"", "Speed", 41, translateTimeRemap, "omfi:effect:VideoSpeedControl", "Video Speed Control", "", 0, 0x1200},
    {"", "Speed", 42, translateNothing, "omfi:effect:VideoSpeedControl", "Video Speed Control", "", 0, 0x1200},
    {"", "Freeze", 44, translateFreeze, "omfi:effect:VideoRepeat", "Video Repeat", "", 0, 0x1200},
    {"", "Transfer", 45, translateTransferMode, "omfi:effect:FCPTransfer", "Transfer Mode", "", 0, 0x100},
    {"", "", 47, translateNothing, "omfi:effect:Picture-In-Picture_v2", "Picture-In-Picture Promoted", "", 0, 0x2000},
    {"", "", 48, translateNothing, "omfi:effect:SBlend_v2", "3D Warp Promoted", "", 0, 0x2000},
    {"", "", 49, translateNothing, "omfi:effect:Superimpose_2", "Superimpose Promoted", "", 0, 0x2000},
    {"", "", 50, translateNothing, "omfi:effect:Title", "Title", "", 0, 0x2000},
    {"", "", 0, translateUnsupported, "omfi:effect:FCPUnsupported", "Unsupported effect", nullptr, 0, 0x100},
};

// Taken from the array itself, so adding or removing a row moves the bound used by the index
// functions with no second number to maintain.
const int kEffectTableRows = sizeof kEffectTable / sizeof kEffectTable[0];

}  // namespace

// A row gets both tests before the next row is looked at, so an earlier wildcard row beats a later
// exact name. "Cross Dissolve" in category "Wipe" stops at the Wipe "*" row and gives kind 40,
// while in an empty category it runs on to its own row and gives kind 31.
const EffectTableRow* findEffectRowByName(const char* name, const char* category) {
  // Null becomes an empty string because strcmp needs valid pointers. An empty name is still a
  // search key: it equals the empty name of the kind 7 row, the first of its sort, so that row is
  // the answer and not null.
  const char* n = name ? name : "";
  const char* c = category ? category : "";
  for (const EffectTableRow& row : kEffectTable) {
    // Rows that share a name cannot be told apart here: "Speed" gives kind 41, and the kind 42 row
    // below it is reached through findEffectRowByKind.
    if (std::strcmp(row.name, n) == 0) return &row;
    // A row with "*" in both columns would catch every name left over and hide the rows below it;
    // the table has none.
    if ((std::strcmp(row.category, "*") == 0 || std::strcmp(row.category, c) == 0) && std::strcmp(row.name, "*") == 0) {
      return &row;
    }
  }
  return nullptr;
}

// Kinds are neither sorted nor unique, so they cannot serve as an index. Kind 39 stands in two
// rows and gives the upper one, "Cross Fade ( 0dB)"; the two differ in nothing but the name.
const EffectTableRow* findEffectRowByKind(int32_t kind) {
  for (const EffectTableRow& row : kEffectTable) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

int effectTableRowCount() { return kEffectTableRows; }

// The index is a position in the table, not a kind: index 0 is the row of kind 1. A negative
// index, or one at or above the row count, gives null.
const EffectTableRow* effectTableRow(int index) {
  return index >= 0 && index < kEffectTableRows ? &kEffectTable[index] : nullptr;
}
