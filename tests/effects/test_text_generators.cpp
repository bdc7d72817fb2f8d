// Text generators, subtitles and text markers: what each AAF effect mode
// and an OMF export make of them (nothing, named parameters of a video
// title, a title record), each generator read from its own parameters,
// and the settings bad input leaves.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/FcpEffect.h"
#include "effects/FcpEffectCval.h"
#include "effects/FcpKeyframe.h"
#include "effects/TextGenerators.h"
#include "model/ExportOptionWord.h"
#include "model/FcpPreferences.h"
#include "share/Settings.h"
#include "tests/effects/effect_test_support.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLog.h"

using namespace effecttest;

namespace {

const uint32_t kOmf = OptOmf | OptOmfEffects;
const uint32_t kAaf = OptAaf | OptAafEffects;

// The export's option word and the AAF effect mode of its preferences for
// the life of the object.
class EffectMode {
 public:
  EffectMode(uint32_t options, int mode) : options_(options) {
    FcpExportContext& ctx = FcpExportContext::instance();
    saved_ = ctx.preferences;
    preferences_.reset(new FcpPreferences(""));
    preferences_->setEffectMode(0, mode);
    ctx.preferences = preferences_.get();
  }
  ~EffectMode() { FcpExportContext::instance().preferences = saved_; }

 private:
  TempHome home_;
  Options options_;
  std::unique_ptr<FcpPreferences> preferences_;
  FcpPreferences* saved_ = nullptr;
};

std::string parameter(const std::string& id, const std::string& value) {
  return "<parameter><parameterid>" + id + "</parameterid><value>" + value + "</value></parameter>";
}

std::string colour(const std::string& id, int a, int r, int g, int b) {
  return parameter(id, "<alpha>" + std::to_string(a) + "</alpha><red>" + std::to_string(r) + "</red><green>" +
                           std::to_string(g) + "</green><blue>" + std::to_string(b) + "</blue>");
}

std::string generator(const std::string& name, const std::string& category, const std::string& parameters) {
  return "<effect><name>" + name + "</name><effectid>" + name + "</effectid><effectcategory>" + category +
         "</effectcategory><effecttype>generator</effecttype><mediatype>video</mediatype>" + parameters +
         "</effect>";
}

// "Text" with every setting.
std::string fullText() {
  return generator("Text", "Text",
                   parameter("str", "OPHELIA") + parameter("fontname", "Lucida Grande") +
                       parameter("fontsize", "36") + parameter("fontstyle", "4") + parameter("fontalign", "3") +
                       colour("fontcolor", 255, 255, 0, 51) +
                       parameter("origin", "<horiz>0.25</horiz><vert>-0.5</vert>"));
}

std::vector<uint8_t> blobOf(FcpEffect* effect, int32_t id) {
  FcpEffectCval* c = dynamic_cast<FcpEffectCval*>(effect->keyframes()->find(id));
  if (!c || c->valueType != 14) return {};
  const char* data = nullptr;
  std::memcpy(&data, c->value, sizeof data);
  return std::vector<uint8_t>(data, data + c->valueSize);
}

std::string stringOf(FcpEffect* effect, int32_t id) {
  FcpEffectCval* c = dynamic_cast<FcpEffectCval*>(effect->keyframes()->find(id));
  if (!c || c->valueType != 4) return "<none>";
  const char* text = nullptr;
  std::memcpy(&text, c->value, sizeof text);
  return text ? text : "";
}

uint32_t word(const std::vector<uint8_t>& r, size_t at) { return (uint32_t(r.at(at)) << 8) | r.at(at + 1); }

bool translated(const FcpEffect& effect) { return (effect.flags & FcpEffect::kTranslated) != 0; }

class TextGenerators : public ::testing::Test {
 protected:
  void SetUp() override { resetSettingsToDefaults(); }
  TestLog log;
};

// Effect modes 0 and 1 translate no text: the effect is dropped without a
// word. The name and kind still become the static text's.
TEST_F(TextGenerators, ModesZeroAndOneTranslateNothing) {
  XmlText xml(fullText());
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    EffectMode m(kAaf | (mode == 1 ? OptFcpEffects | OptFcpText : 0), mode);
    FcpEffect effect(xml.root(), true, false, nullptr);
    EXPECT_FALSE(translated(effect));
    EXPECT_EQ(effect.getKind(), 1);
    EXPECT_EQ(parameters(&effect), "");
    EXPECT_FALSE(effect.checkExportable());
  }
  EXPECT_EQ(log.text(), "");
}

// An OMF export keeps the text of "str" (never written: no OMF bit in the
// rows' masks); a generator without one is not translated.
TEST_F(TextGenerators, OmfKeepsThePlainText) {
  Options options(kOmf);
  XmlText text(fullText());
  FcpEffect title(text.root(), true, false, nullptr);
  EXPECT_TRUE(translated(title));
  EXPECT_EQ(parameters(&title), "id=1 <string> 'OPHELIA'");
  EXPECT_FALSE(title.isExportable());
  XmlText scrolling(generator("Scrolling Text", "Text", parameter("s", "credits")));
  FcpEffect credits(scrolling.root(), true, false, nullptr);
  EXPECT_FALSE(translated(credits));
  EXPECT_EQ(parameters(&credits), "");
}

// Mode 2: the named parameters of a video title, ids 1 to 9.
TEST_F(TextGenerators, NamedParametersInModeTwo) {
  EffectMode m(kAaf | OptFcpEffects | OptFcpText, 2);
  XmlText xml(fullText());
  FcpEffect effect(xml.root(), true, false, nullptr);
  EXPECT_TRUE(translated(effect));
  EXPECT_TRUE(effect.isExportable());
  EXPECT_STREQ(effect.name(), "Text");
  EXPECT_EQ(parameters(&effect),
            "id=3 <string> 'OPHELIA'; id=1 <double> 0.50; id=2 <double> -1.00; id=4 <string> 'Lucida Grande'; "
            "id=5 <double> 36.00; id=6 <color> [rgba:1.00,0.00,0.20,1.00]; id=7 <int> 3; id=8 <bool> TRUE; "
            "id=9 <bool> TRUE");
  // A plain style, alignment 0, no origin, no font: the text alone and
  // the style's two Booleans.
  XmlText plain(generator("Outline Text", "Text",
                          parameter("str", "x") + parameter("style", "1") + parameter("align", "0")));
  FcpEffect outline(plain.root(), true, false, nullptr);
  EXPECT_EQ(parameters(&outline), "id=3 <string> 'x'; id=8 <bool> FALSE; id=9 <bool> FALSE");
  // No text at all still writes an empty TitleText.
  XmlText empty(generator("Crawl", "Text", ""));
  FcpEffect crawl(empty.root(), true, false, nullptr);
  EXPECT_EQ(parameters(&crawl), "id=3 <string> ''");
  // The named text is cut to the string read's 255 bytes, never inside a
  // character.
  std::string longText(253, 'a');
  longText += "\xC3\xA5\xC3\xA5";
  XmlText cut(generator("Text", "Text", parameter("str", longText)));
  FcpEffect longOne(cut.root(), true, false, nullptr);
  EXPECT_EQ(stringOf(&longOne, 3), std::string(253, 'a') + "\xC3\xA5");
}

struct RecordCase {
  const char* what;
  std::string xml;
  const char* name;
  std::string text;
  uint32_t size;
  uint8_t face;
  uint16_t justification;
  uint32_t red, green, blue;
  std::string font;
};

// Mode 3: one title record (id 5), each generator read from the paths of
// the generator it is, also after its switch to the static text's kind.
TEST_F(TextGenerators, TitleRecordsOfEveryGenerator) {
  EffectMode m(kAaf | OptAvidEffects, 3);
  const RecordCase cases[] = {
      {"Text", fullText(), "Text", "OPHELIA", 36, 3, 0xffff, 65535, 0, 13107, "Lucida Grande"},
      {"Lower 3rd",
       generator("Lower 3rd", "Text",
                 parameter("str1", "Name") + parameter("str2", "Role") + parameter("font1", "Arial") +
                     parameter("size1", "72") + parameter("style1", "2") + colour("color1", 255, 0, 255, 0)),
       "Lower 3rd", "Name\rRole", 72, 1, 0xfffe, 0, 65535, 0, "Arial"},
      {"Lower 3rd, empty second line",
       generator("Lower 3rd", "Text", parameter("str1", "Name") + "<parameter><parameterid>str2</parameterid>"
                                                                 "<value></value></parameter>"),
       "Lower 3rd", "Name", 48, 0, 0xfffe, 65535, 65535, 65535, "Geneva"},
      {"Outline Text",
       generator("Outline Text", "Text",
                 parameter("str", "Out") + parameter("font", "Futura") + parameter("size", "96") +
                     parameter("style", "3") + parameter("align", "2") + colour("textcolor", 255, 0, 0, 255)),
       "Outline Text", "Out", 96, 2, 1, 0, 0, 65535, "Futura"},
      {"Scrolling Text",
       generator("Scrolling Text", "Text",
                 parameter("s", "Credits&#13;&#13;More ") + parameter("font", "Neo Sans Pro") + parameter("size", "18") +
                     parameter("style", "1") + parameter("align", "2") + colour("col", 255, 255, 150, 0)),
       "Scrolling Text", "Credits\r\rMore ", 24, 0, 1, 65535, 38550, 0, "Neo Sans Pro"},
      {"Typewriter",
       generator("Typewriter", "Text",
                 parameter("s", "Typed") + parameter("size", "150") + parameter("justify", "3") +
                     colour("col", 255, 255, 255, 255)),
       "Typewriter", "Typed", 150, 0, 0xffff, 65535, 65535, 65535, "Geneva"},
      {"Crawl", generator("Crawl", "Text", parameter("s", "Crawling") + parameter("size", "200")), "Crawl",
       "Crawling", 200, 0, 0xfffe, 65535, 65535, 65535, "Geneva"},
      {"DH_Subtitle",
       generator("DH_Subtitle", "Digital Heaven",
                 parameter("textent", "Sub") + parameter("fontname", "Helvetica") + parameter("fontsize", "48") +
                     parameter("fontalign", "2")),
       "DH_Subtitle", "Sub", 48, 0, 1, 65535, 65535, 65535, "Helvetica"},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    XmlText xml(c.xml);
    FcpEffect effect(xml.root(), true, false, nullptr);
    EXPECT_TRUE(translated(effect));
    EXPECT_TRUE(effect.isExportable());
    EXPECT_EQ(effect.getKind(), 1);
    EXPECT_STREQ(effect.name(), c.name);
    ASSERT_EQ(effect.keyframes()->parameters().count(), 1) << parameters(&effect);
    std::vector<uint8_t> r = blobOf(&effect, 5);
    size_t L = c.text.size(), p = L & 1;
    ASSERT_EQ(r.size(), 694 + 2 * (L + p));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[642]), L), c.text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[151]), r[150]), c.font);
    EXPECT_EQ(word(r, 104), c.size);
    EXPECT_EQ(word(r, 480), c.red);
    EXPECT_EQ(word(r, 482), c.green);
    EXPECT_EQ(word(r, 484), c.blue);
    size_t runs = 642 + L + p;
    EXPECT_EQ(r[runs + 14], c.face);
    EXPECT_EQ(word(r, runs + 16), c.size);
    EXPECT_EQ(word(r, runs + 28), c.justification);
  }
}

// What bad or missing settings leave in mode 3: a keyed size is not a size
// (48, logged); a generator without a style is still translated with a
// plain face; a keyed colour takes its first key; an alignment of 0 is left.
TEST_F(TextGenerators, TitleRecordsOfIncompleteSettings) {
  EffectMode m(kAaf | OptAvidEffects, 3);
  XmlText xml(generator("Text", "Text",
                        parameter("str", "AB") +
                            "<parameter><parameterid>fontsize</parameterid><keyframe><when>0</when><value>96</value>"
                            "</keyframe><keyframe><when>10</when><value>72</value></keyframe></parameter>"
                            "<parameter><parameterid>fontcolor</parameterid><keyframe><when>0</when><value><alpha>"
                            "255</alpha><red>0</red><green>255</green><blue>0</blue></value></keyframe><keyframe>"
                            "<when>5</when><value><alpha>255</alpha><red>255</red><green>0</green><blue>0</blue>"
                            "</value></keyframe></parameter>" +
                            parameter("fontalign", "0")));
  FcpEffect effect(xml.root(), true, false, nullptr);
  EXPECT_TRUE(translated(effect));
  EXPECT_EQ(effect.keyframes()->parameters().count(), 1) << parameters(&effect);
  std::vector<uint8_t> r = blobOf(&effect, 5);
  ASSERT_EQ(r.size(), 698u);
  EXPECT_EQ(word(r, 104), 48u);
  EXPECT_EQ(word(r, 660), 48u);
  EXPECT_EQ(word(r, 480), 0u);
  EXPECT_EQ(word(r, 482), 65535u);
  EXPECT_EQ(r[658], 0);
  EXPECT_EQ(word(r, 672), 0xfffeu) << "alignment 0 reads as left";
  EXPECT_EQ(log.count("** title size of 'Text' is keyframed or not a number: size 48 used\n"), 1) << log.text();
  // A size equal to the reader's default 1.0 writes nothing: 48.
  XmlText one(generator("Text", "Text", parameter("str", "AB") + parameter("fontsize", "1")));
  FcpEffect small(one.root(), true, false, nullptr);
  EXPECT_EQ(word(blobOf(&small, 5), 104), 48u);
  EXPECT_EQ(log.count("keyframed or not a number"), 1);
}

// A subtitle is named by its row and becomes the static text like the
// host's generators.
TEST_F(TextGenerators, SubtitlesInEveryMode) {
  XmlText xml(generator("DH_Subtitle 2.0 Trial", "Digital Heaven", parameter("textent", "Hej")));
  {
    EffectMode m(kAaf | OptAvidEffects, 3);
    FcpEffect effect(xml.root(), true, false, nullptr);
    EXPECT_TRUE(translated(effect));
    EXPECT_STREQ(effect.name(), "DH_Subtitle 2.0 Trial");
    EXPECT_EQ(effect.getKind(), 1);
    EXPECT_EQ(blobOf(&effect, 5).size(), 702u);
  }
  {
    EffectMode m(kAaf | OptFcpEffects | OptFcpText, 2);
    FcpEffect effect(xml.root(), true, false, nullptr);
    EXPECT_EQ(parameters(&effect), "id=3 <string> 'Hej'");
  }
}

// A text marker: the name, the comment or both as "[name]comment", with
// its in and out; never written.
TEST_F(TextGenerators, TextMarkers) {
  struct Case {
    std::string xml;
    const char* parameters;
  } cases[] = {
      {"<marker><name>N</name><comment>C</comment><in>10</in><out>20</out></marker>",
       "id=1 <string> '[N]C'; id=2 <double> 10.00; id=3 <double> 20.00"},
      {"<marker><name>N</name><in>10</in></marker>", "id=1 <string> 'N'; id=2 <double> 10.00; id=3 <double> 0.00"},
      {"<marker><comment>C</comment></marker>", "id=1 <string> 'C'; id=2 <double> 0.00; id=3 <double> 0.00"},
      {"<marker><name>N</name><comment>&#9;&#13;&#10;</comment></marker>",
       "id=1 <string> 'N'; id=2 <double> 0.00; id=3 <double> 0.00"},
      {"<marker/>", "id=1 <string> ''; id=2 <double> 0.00; id=3 <double> 0.00"},
  };
  EffectMode m(kAaf | OptAvidEffects, 3);
  for (const Case& c : cases) {
    XmlText xml(c.xml);
    FcpEffect marker(xml.root(), 7, nullptr, nullptr);
    EXPECT_TRUE(translated(marker)) << c.xml;
    EXPECT_STREQ(marker.name(), "") << c.xml;
    EXPECT_EQ(parameters(&marker), c.parameters) << c.xml;
    EXPECT_FALSE(marker.checkExportable());
  }
  EXPECT_EQ(log.count("dropped effect"), 0);
}

TEST(TextGeneratorTable, RowsByName) {
  EXPECT_EQ(kTextGeneratorCount, 10);
  const TextGeneratorRow* lower = findTextGeneratorRow("Lower 3rd");
  ASSERT_NE(lower, nullptr);
  EXPECT_STREQ(lower->text, "parameter[parameterid='str1']/value");
  EXPECT_EQ(lower->alignment, nullptr);
  EXPECT_EQ(lower->origin, nullptr);
  EXPECT_STREQ(findTextGeneratorRow("Typewriter")->alignment, "parameter[parameterid='justify']/value");
  EXPECT_STREQ(findTextGeneratorRow("DH_Subtitle 2.0")->colour, "parameter[parameterid='fontcolor']");
  EXPECT_EQ(findTextGeneratorRow("text"), nullptr);
  EXPECT_EQ(findTextGeneratorRow(nullptr), nullptr);
}

}  // namespace
