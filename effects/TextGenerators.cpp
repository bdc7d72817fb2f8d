#include "effects/TextGenerators.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "effects/FcpEffect.h"
#include "effects/FcpEffectCval.h"
#include "effects/FcpEffectHandlers.h"
#include "effects/FcpKeyframe.h"
#include "effects/TitleRecord.h"
#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"
#include "share/TarnNode.h"
#include "share/str/CStr.h"

#define P(id) "parameter[parameterid='" id "']"
#define V(id) "parameter[parameterid='" id "']/value"

const TextGeneratorRow TextGeneratorTable[kTextGeneratorCount] = {
    {"Text", V("str"), P("origin"), V("fontname"), P("fontsize"), V("fontstyle"), V("fontalign"), P("fontcolor")},
    {"Lower 3rd", V("str1"), nullptr, V("font1"), P("size1"), V("style1"), nullptr, P("color1")},
    {"Outline Text", V("str"), nullptr, V("font"), P("size"), V("style"), V("align"), P("textcolor")},
    {"Scrolling Text", V("s"), nullptr, V("font"), P("size"), V("style"), V("align"), P("col")},
    {"Typewriter", V("s"), nullptr, V("font"), P("size"), V("style"), V("justify"), P("col")},
    {"Crawl", V("s"), nullptr, V("font"), P("size"), V("style"), nullptr, P("col")},
    {"DH_Subtitle", V("textent"), P("origin"), V("fontname"), P("fontsize"), V("fontstyle"), V("fontalign"),
     P("fontcolor")},
    {"DH_Subtitle DEMO", V("textent"), P("origin"), V("fontname"), P("fontsize"), V("fontstyle"), V("fontalign"),
     P("fontcolor")},
    {"DH_Subtitle 2.0", V("textent"), P("origin"), V("fontname"), P("fontsize"), V("fontstyle"), V("fontalign"),
     P("fontcolor")},
    {"DH_Subtitle 2.0 Trial", V("textent"), P("origin"), V("fontname"), P("fontsize"), V("fontstyle"),
     V("fontalign"), P("fontcolor")},
};

#undef P
#undef V

const TextGeneratorRow* findTextGeneratorRow(const char* generator) {
  if (!generator) return nullptr;
  for (const TextGeneratorRow& row : TextGeneratorTable) {
    if (std::strcmp(row.generator, generator) == 0) return &row;
  }
  return nullptr;
}

namespace {

// The second line of "Lower 3rd", appended after a carriage return.
const char kSecondLinePath[] = "parameter[parameterid='str2']/value";
// What an OMF export keeps of any text generator.
const char kOmfTextPath[] = "parameter[parameterid='str']/value";
// The string parameters of the named form hold at most this many bytes.
const int kNamedTextBytes = 255;

// The text of the path as the user typed it: the blanks and empty lines
// at its ends are part of the title. False when the path finds nothing.
bool readTitleText(TarnNode* node, const char* path, CStr& text) {
  TarnNode* found = nullptr;
  if (!node || !path || GetXmlValue(node, &found, XmlTypeNode, path) != XmlFound || !found) return false;
  text = found->getText();
  return true;
}

// The generator's text; "Lower 3rd" joins its second line after a carriage
// return when that line is not empty.
CStr generatorText(TarnNode* node, const TextGeneratorRow* row) {
  CStr text;
  readTitleText(node, row->text, text);
  if (std::strcmp(row->text, "parameter[parameterid='str1']/value") == 0) {
    CStr second;
    if (readTitleText(node, kSecondLinePath, second) && second.getLength() > 0) {
      text += "\r";
      text += second.getString();
    }
  }
  return text;
}

TarnNode* elementAt(TarnNode* node, const char* path) {
  TarnNode* found = nullptr;
  if (!node || !path || GetXmlValue(node, &found, XmlTypeNode, path) != XmlFound) return nullptr;
  return found;
}

// The integer part of a number read as a float; false when the path finds
// nothing, or the number is not finite.
bool readInteger(TarnNode* node, const char* path, int32_t* value) {
  float number = 0.0f;
  if (!node || !path || GetXmlValue(node, &number, XmlTypeFloat, path) != XmlFound) return false;
  if (!std::isfinite(number)) return false;
  if (number >= 2147483647.0f) {
    *value = 2147483647;
  } else if (number <= -2147483648.0f) {
    *value = -2147483647 - 1;
  } else {
    *value = static_cast<int32_t>(number);
  }
  return true;
}

// The title record of the generator: its text, font, size, colour,
// alignment and style, packed as the data block with id 5.
int32_t translateTitleRecord(TarnNode* node, FcpEffect* effect, const TextGeneratorRow* row) {
  CStr text = generatorText(node, row);

  CStr font("Geneva");
  CStr named;
  if (readTitleText(node, row->font, named) && named.getLength() > 0) font = named;

  float size = 48.0f;
  if (TarnNode* element = elementAt(node, row->size)) {
    effect->readScalarParmNamed(element, 5, 1.0f, "TitleSize");
    FcpEffectParm* read = effect->keyframes() ? effect->keyframes()->find(5) : nullptr;
    double value = 0.0;
    if (dynamic_cast<FcpEffectCval*>(read) && read->getValue(&value) && std::isfinite(value)) {
      size = static_cast<float>(value);
    } else if (read) {
      plog(effect->log, "** title size of '%s' is keyframed or not a number: size 48 used\n", effect->name());
    }
    effect->removeParameter(5);
  }

  float argb[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (TarnNode* element = elementAt(node, row->colour)) {
    effect->readColorParm(element, 6, -1, -1, -1, -1, "TitleColor");
    effect->getColor(6, argb);
    effect->removeParameter(6);
  }

  int32_t alignment = 1;
  if (row->alignment && readInteger(node, row->alignment, &alignment) && alignment == 0) alignment = 1;
  int32_t style = 1;
  readInteger(node, row->style, &style);

  int32_t whole = size >= 2147483647.0f ? 2147483647 : size <= -2147483648.0f ? -2147483647 - 1
                                                                                : static_cast<int32_t>(size);
  std::vector<uint8_t> record;
  buildTitleRecord(text, font.getString(), whole, style, alignment, argb[0], argb[1], argb[2], argb[3], &record,
                   effect->log);
  effect->putBlob(record.data(), static_cast<uint32_t>(record.size()), 5);
  return 0;
}

// The generator's settings as the named parameters of a video title.
int32_t translateNamedTitle(TarnNode* node, FcpEffect* effect, const TextGeneratorRow* row) {
  CStr text;
  readTitleText(node, row->text, text);
  text.truncateAtCharacter(kNamedTextBytes);
  if (std::strcmp(row->text, "parameter[parameterid='str1']/value") == 0) {
    CStr second;
    if (readTitleText(node, kSecondLinePath, second) && second.getLength() > 0) {
      second.truncateAtCharacter(kNamedTextBytes);
      text += "\r";
      text += second.getString();
      text.truncateAtCharacter(kNamedTextBytes);
    }
  }
  effect->setStringNamed(3, text.getString(), "TitleText");

  if (TarnNode* element = elementAt(node, row->origin)) {
    if (effect->readPointParmSplit(element, 1, 2, -1.0f, -1.0f, "Position XOffset", "Position YOffset") > 0) {
      effect->scaleAndOffset(1, 2.0, 0.0);
      effect->scaleAndOffset(2, 2.0, 0.0);
    }
  }
  CStr font;
  if (readTitleText(node, row->font, font) && font.getLength() > 0) {
    font.truncateAtCharacter(kNamedTextBytes);
    effect->setStringNamed(4, font.getString(), "FontName");
  }
  if (TarnNode* element = elementAt(node, row->size)) effect->readScalarParmNamed(element, 5, 1.0f, "TitleSize");
  if (TarnNode* element = elementAt(node, row->colour)) {
    effect->readColorParm(element, 6, -1, -1, -1, -1, "TitleColor");
  }
  int32_t alignment = 0;
  if (readInteger(node, row->alignment, &alignment) && alignment != 0) {
    effect->putInt32Named(alignment, 7, "TitleAlign");
  }
  int32_t style = 0;
  if (readInteger(node, row->style, &style)) {
    effect->putBoolNamed(style == 2 || style == 4 ? 1 : 0, 8, "TitleBold");
    effect->putBoolNamed(style == 3 || style == 4 ? 1 : 0, 9, "TitleItalic");
  }
  return 0;
}

}  // namespace

// Every text and subtitle generator becomes the static text effect of kind
// 1. The generator's paths are those of the row the effect was made with
// (the kind-1 row after the switch is "Text"'s).
int32_t translateTextGenerator(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  if (!effect || !row) return 2;
  effect->setName(row->name);
  effect->setKind(1);
  if (!(FcpExportContext::instance().options & OptAaf)) {
    char text[256] = "";
    int status = node ? GetXmlString(node, text, kOmfTextPath) : XmlBadArguments;
    if (status == XmlFound) effect->putString(text, 1);
    return status;
  }
  int32_t mode = aafEffectMode();
  if (mode == 0 || mode == 1) return 2;
  if (mode != 2 && mode != 3) return 0;
  const TextGeneratorRow* generator = findTextGeneratorRow(row->name);
  if (!generator) return 2;
  return mode == 3 ? translateTitleRecord(node, effect, generator) : translateNamedTitle(node, effect, generator);
}

int32_t translateSubtitle(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  if (!effect || !row) return 2;
  effect->setName(row->name);
  return translateTextGenerator(node, effect, row);
}

// A text marker: its name, its comment, or "[name]comment", with its in
// and out. Never written (the row's mask), only carried.
int32_t translateTextMarker(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  if (!effect) return 2;
  effect->setName(row ? row->name : "");
  double in = 0.0, out = 0.0;
  char name[256] = "", comment[256] = "";
  if (node) {
    GetXmlValue(node, &in, XmlTypeDouble, "in");
    GetXmlValue(node, &out, XmlTypeDouble, "out");
    GetXmlString(node, name, "name");
    GetXmlString(node, comment, "comment");
  }
  size_t nameLength = std::strlen(name);
  size_t commentLength = std::strlen(comment);
  if (std::strspn(comment, "\t\n\r") == commentLength) comment[0] = '\0';
  CStr text;
  if (commentLength == 0) {
    text = name;
  } else if (nameLength == 0) {
    text = comment;
  } else {
    text.format("[%s]%s", name, comment);
  }
  effect->putString(text.getString(), 1);
  effect->putDouble(in, 2);
  effect->putDouble(out, 3);
  return 0;
}
