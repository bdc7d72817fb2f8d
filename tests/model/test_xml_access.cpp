// Typed access to the host's XML: value types and results, the special
// "type" items, colon paths, children, file names, composite readers.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/FcpExportContext.h"
#include "model/FcpMediaRoots.h"
#include "model/FcpXmlAccess.h"
#include "model/FcpxXmlDoc.h"
#include "share/Settings.h"
#include "share/TarnNode.h"
#include "share/TarnXmlDoc.h"
#include "share/TarnXmlScope.h"
#include "share/str/CStr.h"
#include "tests/support/TempHome.h"

namespace {

// Parses a text and keeps the document alive for as long as tests use nodes from it. Paths are
// given relative to the root element, so "i" means the child of <v>, not "v/i".
class Xml {
 public:
  explicit Xml(const std::string& text) : doc_(new FcpxXmlDoc(text.data(), text.size())) {}
  TarnNode* root() const { return doc_->root(); }
  // Returns null when the path finds nothing, because the node starts as null and the result code
  // is not looked at.
  TarnNode* find(const char* path) const {
    TarnNode* node = nullptr;
    GetXmlValue(root(), &node, XmlTypeNode, path);
    return node;
  }

 private:
  // Declared before the document so that it is built first and destroyed last.
  TarnXmlScope scope_;
  std::unique_ptr<FcpxXmlDoc> doc_;
};

// The samples include odd forms on purpose: padding around values, a decimal comma, text that is
// not a number, an attribute with a trailing blank and two <b> elements under one parent.
const char* const kValues =
    "<v>"
    "<i>42</i><neg>-7</neg><code>abc</code><four>apcn</four><five>abcde</five><zero>0</zero>"
    "<pretty>\n   apcn\n</pretty><lead>12abc</lead><empty></empty>"
    "<f>1,5</f><fnan>NaN</fnan><fexp>2.5e2</fexp><dnan>nan</dnan><dot>.25</dot><junk>x1</junk>"
    "<t>TRUE</t><tl>true</tl><yes>yes</yes><tpad>\n TRUE\n</tpad>"
    "<text>  Harbour at dusk  </text>"
    "<pt><horiz>0.5</horiz><vert>-0,25</vert></pt>"
    "<col><alpha>255</alpha><red>10</red><green>20</green><blue>300</blue></col>"
    "<a id='x1 '><b><c>deep</c></b><b><c>second</c></b></a>"
    "</v>";

// An integer read accepts more than digits. A text of up to four characters that is no number is
// packed as a character code, first character in the highest byte: "abc" gives 0x61, 0x62, 0x63
// and a blank, 0x20. Five letters do not fit and give 0, while "12abc" starts with a number and
// gives 12.
TEST(XmlAccess, IntegerValues) {
  Xml xml(kValues);
  struct Case {
    const char* path;
    int32_t expected;
  } cases[] = {
      {"i", 42},
      {"neg", -7},
      {"code", static_cast<int32_t>(0x61626320)},   // 'abc ' padded with one blank
      {"four", static_cast<int32_t>(0x6170636e)},   // 'apcn'
      {"pretty", static_cast<int32_t>(0x6170636e)}, // trimmed of the line feeds around it
      {"five", 0},
      {"zero", 0},
      {"lead", 12},
      {"empty", 0},
  };
  for (const Case& c : cases) {
    // The start value of -1 makes sure that an expected 0 was really written.
    int32_t value = -1;
    EXPECT_EQ(GetXmlValue(xml.root(), &value, XmlTypeInt, c.path), XmlFound) << c.path;
    EXPECT_EQ(value, c.expected) << c.path;
  }
}

// Out-of-range numbers are not an error for the caller: the read still returns XmlFound with the
// limit, keeping the sign, and the element is noted in the context's report.
TEST(XmlAccess, NumbersPastTheLimitAreReadAsTheLimitAndNoted) {
  // The limit is 268435456, the value of <out>. The others pass it by different routes: too large
  // for 32 or 64 bits, a negative exponent form, a value beyond the range of float, and digits
  // followed by a letter.
  Xml xml("<xmeml><sequence id='s1'><duration>9223372036854775808</duration><rate><timebase>4294967296</timebase>"
          "</rate><in>-1e300</in><out>268435456</out><depth>-18446744073709551616</depth><gain>1e40</gain>"
          "<code>4294967296x</code></sequence></xmeml>");
  FcpExportContext& ctx = FcpExportContext::instance();
  // The report collects entries for the whole process, so leftovers would spoil the count below.
  ctx.report.clear();
  const double limit = kXmlNumberLimit;
  struct Case {
    const char* path;
    int type;
    double expected;
  } cases[] = {
      {"sequence/duration", XmlTypeDouble, limit},
      {"sequence/rate/timebase", XmlTypeInt, limit},
      {"sequence/in", XmlTypeDouble, -limit},
      {"sequence/out", XmlTypeDouble, limit},  // at the limit: as it is
      {"sequence/depth", XmlTypeInt, -limit},
      {"sequence/gain", XmlTypeFloat, limit},
      {"sequence/code", XmlTypeInt, limit},  // a number with text after it
  };
  // Each value is read into its own type and then widened to double. The comparison can be exact
  // because the limit is a power of two, 2 to the 28th, which int32, float and double hold without
  // loss.
  for (const Case& c : cases) {
    double value = 0;
    if (c.type == XmlTypeInt) {
      int32_t v = 0;
      EXPECT_EQ(GetXmlValue(xml.root(), &v, c.type, c.path), XmlFound);
      value = v;
    } else if (c.type == XmlTypeFloat) {
      float v = 0;
      EXPECT_EQ(GetXmlValue(xml.root(), &v, c.type, c.path), XmlFound);
      value = v;
    } else {
      EXPECT_EQ(GetXmlValue(xml.root(), &value, c.type, c.path), XmlFound);
    }
    EXPECT_EQ(value, c.expected) << c.path;
  }
  // Each element once, by its path, with the text it holds.
  double again = 0;
  GetXmlValue(xml.root(), &again, XmlTypeDouble, "sequence/duration");
  // Seven elements were read, one of them twice. <out> lies exactly at the limit and is not noted,
  // and the second read of the duration adds nothing, which leaves six.
  ASSERT_EQ(ctx.report.outOfRange.size(), 6u);
  // The entry gives the path from the document's root and the id of the sequence around the
  // element, so that a user can find it; the text is the original one, not the limit.
  EXPECT_EQ(ctx.report.outOfRange[0].element, "xmeml/sequence/duration (in 's1')");
  EXPECT_EQ(ctx.report.outOfRange[0].text, "9223372036854775808");
  EXPECT_EQ(ctx.report.outOfRange[1].element, "xmeml/sequence/rate/timebase (in 's1')");
  ctx.report.clear();
}

// Puts LC_NUMERIC in a locale whose decimal point is a comma for its life:
// an installed one, else one compiled into a temporary folder (localedef
// comes with the C library; the locale needs only its numeric part, so no
// locale sources are needed). Everything is put back at the end.
class CommaLocale {
 public:
  // Tries installed locales first, then builds one, and falls back to the saved locale if neither
  // works. It reports nothing itself, so the caller has to ask isComma() afterwards.
  CommaLocale() {
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the string that setlocale returns may be overwritten by the next call.
    saved_ = saved ? saved : "C";
    const char* path = std::getenv("LOCPATH");
    // An unset LOCPATH and an empty one must be told apart, or the destructor would restore the
    // wrong state.
    hadPath_ = path != nullptr;
    if (path) savedPath_ = path;
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
      // A locale that can be set is not enough; its decimal point has to be a comma as well.
      if (std::setlocale(LC_NUMERIC, name) && isComma()) return;
    }
    // An absolute output path: localedef puts a bare name into the system's
    // locale archive.
    std::string source = home_.file("comma-numeric");
    TempHome::writeFile(source,
                        "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
    std::string command = "localedef -c -i '" + source + "' '" + home_.file("comma") + "' >/dev/null 2>&1";
    // localedef exits 1 for the warnings about the categories left out.
    int status = std::system(command.c_str());
    (void)status;
    // The C library looks for locale folders below LOCPATH, so the name "comma" in the next step
    // finds the folder just compiled.
    setenv("LOCPATH", home_.path().c_str(), 1);
    if (std::setlocale(LC_NUMERIC, "comma") && isComma()) return;
    std::setlocale(LC_NUMERIC, saved_.c_str());
  }
  // The body runs before the members are destroyed, so the locale is switched away before the
  // temporary folder that may hold it is removed.
  ~CommaLocale() {
    std::setlocale(LC_NUMERIC, saved_.c_str());
    if (hadPath_) setenv("LOCPATH", savedPath_.c_str(), 1);
    else unsetenv("LOCPATH");
  }
  // Asks the locale in force now, so it needs no object and also tells whether the constructor
  // succeeded.
  static bool isComma() { return std::strcmp(std::localeconv()->decimal_point, ",") == 0; }

 private:
  TempHome home_;
  std::string saved_;
  std::string savedPath_;
  bool hadPath_ = false;
};

// The reads run while the locale is switched, so a reader that leaned on the C library's strtod
// would turn "2.5e2" into 2 instead of 250. Both "1,5" and ".25" must read correctly in any case.
TEST(XmlAccess, FloatAndDoubleValuesIndependentOfLocale) {
  // A locale whose decimal point is a comma must not change how numbers read.
  CommaLocale comma;
  if (!CommaLocale::isComma()) {
    // Marks the test as failed but lets it go on, so the reads are still checked without the
    // comma.
    ADD_FAILURE() << "no locale with a decimal comma could be set: the reads are checked in the C locale only";
  } else {
    // The locale bites: the C library's own reader now stops at the point.
    EXPECT_DOUBLE_EQ(std::strtod("2.5e2", nullptr), 2.0);
    EXPECT_DOUBLE_EQ(std::strtod("1,5", nullptr), 1.5);
  }
  Xml xml(kValues);
  struct Case {
    const char* path;
    double expected;
  } cases[] = {{"f", 1.5}, {"fexp", 250.0}, {"dot", 0.25}, {"junk", 0.0}, {"dnan", 0.0}, {"i", 42.0}};
  for (const Case& c : cases) {
    double d = -1;
    EXPECT_EQ(GetXmlValue(xml.root(), &d, XmlTypeDouble, c.path), XmlFound) << c.path;
    EXPECT_DOUBLE_EQ(d, c.expected) << c.path;
    float f = -1;
    EXPECT_EQ(GetXmlValue(xml.root(), &f, XmlTypeFloat, c.path), XmlFound) << c.path;
    // The two types differ for "nan": a double read gives 0, a float read gives NaN. NaN equals
    // nothing, itself included, so it needs its own check.
    if (std::strcmp(c.path, "dnan") == 0) {
      EXPECT_TRUE(std::isnan(f)) << "a float \"nan\" is a quiet NaN";
    } else {
      EXPECT_FLOAT_EQ(f, static_cast<float>(c.expected)) << c.path;
    }
  }
  float point[2] = {9, 9};
  EXPECT_EQ(GetXmlValue(xml.root(), point, XmlTypePoint, "pt"), XmlFound);
  EXPECT_FLOAT_EQ(point[0], 0.5f);
  EXPECT_FLOAT_EQ(point[1], -0.25f);
  float nan = 0;
  ASSERT_EQ(GetXmlValue(xml.root(), &nan, XmlTypeFloat, "fnan"), XmlFound);
  // The exact bit pattern is compared, since a comparison of floats can never succeed for NaN.
  uint32_t bits;
  std::memcpy(&bits, &nan, sizeof bits);
  EXPECT_EQ(bits, 0x7FC00000u);
}

// Only the word true counts, in capitals or small letters and with white space around it; "yes"
// and the number 42 are false. Those still return XmlFound, because the result tells that the
// element exists and not what it says.
TEST(XmlAccess, BooleanTextAndPresence) {
  Xml xml(kValues);
  struct Case {
    const char* path;
    uint8_t expected;
  } cases[] = {{"t", 1}, {"tl", 1}, {"yes", 0}, {"tpad", 1}, {"i", 0}};
  for (const Case& c : cases) {
    // Neither 0 nor 1, so a read that writes nothing cannot pass.
    uint8_t b = 7;
    EXPECT_EQ(GetXmlValue(xml.root(), &b, XmlTypeBool, c.path), XmlFound) << c.path;
    EXPECT_EQ(b, c.expected) << c.path;
  }
  char text[256] = "";
  EXPECT_EQ(GetXmlString(xml.root(), text, "text"), XmlFound);
  EXPECT_STREQ(text, "Harbour at dusk");
  // A presence query accepts a null output, and an element without text counts as present.
  EXPECT_EQ(GetXmlValue(xml.root(), nullptr, XmlTypePresence, "empty"), XmlFound);
  EXPECT_EQ(GetXmlValue(xml.root(), nullptr, XmlTypePresence, "absent"), XmlNotFound);
  CStr s("unchanged");
  EXPECT_EQ(GetXmlText(xml.root(), s, "absent"), XmlNotFound);
  EXPECT_STREQ(s, "unchanged");
  EXPECT_EQ(GetXmlText(xml.root(), s, "a/b/c"), XmlFound);
  EXPECT_STREQ(s, "deep") << "the first match in document order";
  EXPECT_EQ(GetXmlText(xml.root(), s, "a/@id"), XmlFound);
  EXPECT_STREQ(s, "x1 ") << "attribute values are kept as they are";
  EXPECT_EQ(GetXmlTextColonPath(xml.root(), s, "a:b:c"), XmlFound);
  EXPECT_STREQ(s, "deep");
  EXPECT_EQ(GetXmlText(xml.root(), s, "a/b[c = 'second']/c"), XmlFound);
  EXPECT_STREQ(s, "second") << "paths with predicates go through XPath";
}

// Composite types read several children into consecutive slots of the caller's array, so the array
// must have room for them: two floats for a point, four values for a colour.
TEST(XmlAccess, CompositeValues) {
  Xml xml(kValues);
  float point[2] = {9, 9};
  EXPECT_EQ(GetXmlValue(xml.root(), point, XmlTypePoint, "pt"), XmlFound);
  EXPECT_FLOAT_EQ(point[0], 0.5f);
  EXPECT_FLOAT_EQ(point[1], -0.25f);
  // The order is alpha, red, green, blue, as the values 255, 10, 20 and 300 show.
  uint8_t bytes[4] = {};
  EXPECT_EQ(GetXmlValue(xml.root(), bytes, XmlTypeColorBytes, "col"), XmlFound);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 10);
  EXPECT_EQ(bytes[2], 20);
  EXPECT_EQ(bytes[3], 255) << "a component above 255 is kept at 255";
  float floats[4] = {};
  EXPECT_EQ(GetXmlValue(xml.root(), floats, XmlTypeColorFloats, "col"), XmlFound);
  // The float form is not limited: blue stays 300 here, while the byte form above stops at 255.
  EXPECT_FLOAT_EQ(floats[3], 300.0f);
  int32_t zero = 5;
  // This type writes 0 whatever the element holds; the text here is 42.
  EXPECT_EQ(GetXmlValue(xml.root(), &zero, XmlTypeZero, "i"), XmlFound);
  EXPECT_EQ(zero, 0);
  char longText[1024] = "";
  EXPECT_EQ(GetXmlValue(xml.root(), longText, XmlTypeLongText, "text"), XmlFound);
  EXPECT_STREQ(longText, "Harbour at dusk");
}

TEST(XmlAccess, Results) {
  Xml xml(kValues);
  int32_t value = 3;
  // A null node, an empty or null path, or a null output for a type that needs one gives
  // XmlBadArguments. An unknown type number gives XmlUnsupportedType. The path "type" is answered
  // by the reader itself, as the sample document has no such element.
  struct Case {
    TarnNode* node;
    void* out;
    int type;
    const char* path;
    int expected;
  } cases[] = {
      {xml.root(), &value, XmlTypeInt, "i", XmlFound},
      {xml.root(), &value, XmlTypeInt, "missing", XmlNotFound},
      {nullptr, &value, XmlTypeInt, "i", XmlBadArguments},
      {xml.root(), &value, XmlTypeInt, "", XmlBadArguments},
      {xml.root(), &value, XmlTypeInt, nullptr, XmlBadArguments},
      {xml.root(), nullptr, XmlTypeInt, "i", XmlBadArguments},
      {xml.root(), nullptr, XmlTypePresence, "i", XmlFound},
      {xml.root(), &value, 17, "i", XmlUnsupportedType},
      {xml.root(), &value, 1040, "i", XmlUnsupportedType},
      {xml.root(), &value, XmlTypeNothing12, "i", XmlFound},
      // The special item kind: always found, and a presence query needs no output.
      {xml.root(), &value, XmlTypeInt, "type", XmlFound},
      {xml.root(), nullptr, XmlTypePresence, "type", XmlFound},
      {xml.root(), nullptr, XmlTypeInt, "type", XmlBadArguments},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetXmlValue(c.node, c.out, c.type, c.path), c.expected) << (c.path ? c.path : "null") << " " << c.type;
  }
  // Set again because the successful reads in the loop wrote to the same variable.
  value = 99;
  EXPECT_EQ(GetXmlValue(xml.root(), &value, XmlTypeInt, "missing"), XmlNotFound);
  EXPECT_EQ(value, 99) << "a missing path leaves the output alone";
}

// The kind of a timeline item follows from its element name and, for a clip item, from its
// content: one that holds a sequence or a clip is nested, a plain one is a clip.
TEST(XmlAccess, ItemKinds) {
  Xml xml(
      "<track>"
      "<clipitem><name>a</name></clipitem>"
      "<clipitem><sequence id='s'/></clipitem>"
      "<clipitem><clip/></clipitem>"
      "<transitionitem/><generatoritem/><enabled>TRUE</enabled>"
      "</track>");
  // In document order; <enabled> is an element but no timeline item, so it is counted as a child
  // and gets the kind for others.
  const int expected[] = {ItemKindClip, ItemKindNested, ItemKindNested, ItemKindTransition, ItemKindGenerator,
                          ItemKindOther};
  int count = 0;
  ASSERT_EQ(CountNonTextChildren(xml.root(), &count), XmlFound);
  ASSERT_EQ(count, 6);
  // Children are numbered from 1, so the valid numbers here are 1 to 6 and 7 is not found.
  for (int n = 1; n <= count; ++n) {
    TarnNode* child = nullptr;
    ASSERT_EQ(GetNthElementChild(xml.root(), &child, 0, n), XmlFound);
    int32_t kind = -1;
    EXPECT_EQ(GetXmlValue(child, &kind, XmlTypeInt, "type"), XmlFound);
    EXPECT_EQ(kind, expected[n - 1]) << n;
  }
  TarnNode* child = nullptr;
  EXPECT_EQ(GetNthElementChild(xml.root(), &child, 0, 7), XmlNotFound);
  EXPECT_EQ(CountXmlChildren(xml.root(), "clipitem", &count), XmlFound);
  EXPECT_EQ(count, 3);
  // The number counts only children of the given name; there are three clip items, so 2 is found
  // and 4 is not.
  EXPECT_EQ(GetNthXmlChild(xml.root(), "clipitem", &child, 0, 2), XmlFound);
  EXPECT_EQ(XmlNodeNameIs(child, "clipitem"), XmlFound);
  // Element names are compared with regard to case.
  EXPECT_EQ(XmlNodeNameIs(child, "ClipItem"), XmlNotFound);
  EXPECT_EQ(XmlNodeNameIs(nullptr, "clipitem"), XmlBadArguments);
  EXPECT_EQ(GetNthXmlChild(xml.root(), "clipitem", &child, 0, 4), XmlNotFound);
}

// A file's name comes from its path URL when there is one, even if a name is also given, as in
// file 1. Otherwise the name or the media source serves. A URL with an empty path gives a
// placeholder, and a file with none of these is not found.
TEST(XmlAccess, FileNamesAndMediaRoots) {
  TempHome home;
  std::string media = home.file("media");
  std::string project = media + "/Project";
  std::filesystem::create_directories(project);
  TempHome::writeFile(project + "/a b.mov", "x");
  Xml xml(
      "<x>"
      "<file id='1'><name>n1</name><pathurl>file://localhost/Volumes/Media/Project/a%20b.mov</pathurl></file>"
      "<file id='2'><name>named.mov</name></file>"
      "<file id='3'><mediaSource>Slug</mediaSource></file>"
      "<file id='4'><pathurl>file://localhost/</pathurl></file>"
      "<file id='5'/>"
      "</x>");
  char out[1024] = "";
  // The media roots are shared by the process, so roots left by another test would change which
  // path is returned here.
  clearMediaRoots();
  ASSERT_EQ(GetXmlFileName(xml.find("file[@id='1']"), out), XmlFound);
  EXPECT_STREQ(out, "/Volumes/Media/Project/a b.mov") << "without media roots the path stays as given";
  // The URL's folder does not exist on this machine. Its tail "Project/a b.mov" does exist below
  // the root, which is how the file is found again.
  addMediaRoot(media.c_str());
  ASSERT_EQ(GetXmlFileName(xml.find("file[@id='1']"), out), XmlFound);
  EXPECT_EQ(std::string(out), project + "/a b.mov") << "found under the media root by its trailing components";
  ASSERT_EQ(GetXmlFileName(xml.find("file[@id='2']"), out), XmlFound);
  EXPECT_STREQ(out, "named.mov");
  ASSERT_EQ(GetXmlFileName(xml.find("file[@id='3']"), out), XmlFound);
  EXPECT_STREQ(out, "Slug");
  ASSERT_EQ(GetXmlFileName(xml.find("file[@id='4']"), out), XmlFound);
  EXPECT_STREQ(out, "/FileNameUnknown");
  // The sample text shows that a failed lookup leaves the caller's buffer as it was.
  std::strcpy(out, "kept");
  EXPECT_EQ(GetXmlFileName(xml.find("file[@id='5']"), out), XmlNotFound);
  EXPECT_STREQ(out, "kept");
  clearMediaRoots();
}

// The length of the matching tail counts for more than the order of the roots. The first root
// already has "a.mov", yet the second wins for "Project/a.mov" because two components match there.
TEST(XmlAccess, MediaRootsTryLongestTailFirstAndKeepMissingPaths) {
  TempHome home;
  std::string root1 = home.file("r1");
  std::string root2 = home.file("r2");
  std::filesystem::create_directories(root1);
  std::filesystem::create_directories(root2 + "/Project");
  TempHome::writeFile(root1 + "/a.mov", "short tail");
  TempHome::writeFile(root2 + "/Project/a.mov", "long tail");
  clearMediaRoots();
  addMediaRoot(root1.c_str());
  // Added with a trailing slash, which must not show up as a double slash in the result.
  addMediaRoot((root2 + "/").c_str());
  EXPECT_EQ(resolveMediaPath("/Volumes/V/Project/a.mov"), root2 + "/Project/a.mov");
  // Neither root has an "Other" folder, so the search shortens the tail to "a.mov" and finds it in
  // the first root.
  EXPECT_EQ(resolveMediaPath("/Volumes/V/Other/a.mov"), root1 + "/a.mov");
  EXPECT_EQ(resolveMediaPath("/Volumes/V/missing.mov"), "/Volumes/V/missing.mov");
  EXPECT_EQ(resolveMediaPath(root1 + "/a.mov"), root1 + "/a.mov") << "an existing path stays";
  clearMediaRoots();
}

// The setting holds the roots as XML and fills the same list that addMediaRoot fills.
TEST(XmlAccess, MediaRootsFromTheSetting) {
  TempHome home;
  std::string listed = home.file("listed");
  std::filesystem::create_directories(listed + "/Project");
  TempHome::writeFile(listed + "/Project/a.mov", "x");
  clearMediaRoots();
  Xml setting("<mediasearchpaths><path>" + home.file("nothing") + "</path><path>" + listed +
              "/</path></mediasearchpaths>");
  // The result counts the listed paths, including the first one, whose folder does not exist.
  EXPECT_EQ(setSettingMediaSearchPaths(setting.root()), 2);
  EXPECT_EQ(resolveMediaPath("/Volumes/V/Project/a.mov"), listed + "/Project/a.mov");
  // Going back to the defaults drops the roots. The same path is then looked up again and must
  // come back unresolved, although it was resolved a moment ago.
  resetSettingsToDefaults();
  EXPECT_EQ(resolveMediaPath("/Volumes/V/Project/a.mov"), "/Volumes/V/Project/a.mov")
      << "a lookup made under other roots is not kept";
}

// The named aspect decides when it is present, without regard to case. When it is absent the frame
// size decides: 720 by 486 gives kind 2, 720 by 576 kind 4 and 1920 by 1080 kind 1.
TEST(XmlAccess, PixelAspect) {
  Xml xml(
      "<x>"
      "<c id='1'><pixelaspectratio>NTSC-601</pixelaspectratio></c>"
      "<c id='2'><pixelaspectratio>ntsc-601</pixelaspectratio><anamorphic>TRUE</anamorphic></c>"
      "<c id='3'><pixelaspectratio>HD-(1440x1080)</pixelaspectratio></c>"
      "<c id='4'><pixelaspectratio>odd</pixelaspectratio></c>"
      "<c id='5'></c>"
      "</x>");
  // The result tells only whether the element was there. Clip 5 has none and returns XmlNotFound,
  // yet its outputs are filled from the frame size. The unknown name in clip 4 is found and gives
  // kind 0 with square pixels. Anamorphic turns clip 2 into kind 3 with 6/5, but its raw value
  // stays 2 as in clip 1.
  struct Case {
    const char* id;
    int width, height;
    int kind;
    Rational ratio;
    int raw;
    int result;
  } cases[] = {
      {"1", 720, 480, 2, {648, 720}, 2, XmlFound},   {"2", 720, 480, 3, {6, 5}, 2, XmlFound},
      {"3", 1440, 1080, 7, {3, 2}, 5, XmlFound},     {"4", 1920, 1080, 0, {1, 1}, 0, XmlFound},
      {"5", 720, 486, 2, {648, 720}, 2, XmlNotFound}, {"5", 720, 576, 4, {768, 720}, 3, XmlNotFound},
      {"5", 1920, 1080, 1, {1, 1}, 1, XmlNotFound},
  };
  for (const Case& c : cases) {
    std::string path = std::string("c[@id='") + c.id + "']";
    int kind = -1, raw = -1;
    Rational ratio{0, 0};
    uint8_t wide = 9;
    EXPECT_EQ(pixelAspectFromXml(xml.find(path.c_str()), c.width, c.height, &kind, &ratio, &raw, &wide), c.result);
    EXPECT_EQ(kind, c.kind) << c.id << " " << c.height;
    EXPECT_EQ(ratio, c.ratio) << c.id;
    EXPECT_EQ(raw, c.raw) << c.id;
  }
  // Each output may be null, so a caller can ask for just the ones it needs.
  EXPECT_EQ(pixelAspectFromXml(xml.find("c[@id='1']"), 720, 480, nullptr, nullptr, nullptr, nullptr), XmlFound);
}

// Clip 4 gets 6 although its alpha type is "none", which gives 0 in clip 5 where <alpha> and
// <alphareverse> are missing. Clip 6 has no alpha information at all and also gives 0.
TEST(XmlAccess, AlphaTypes) {
  Xml xml(
      "<x>"
      "<c id='1'><alphatype>straight</alphatype></c>"
      "<c id='2'><alphatype>black</alphatype><alphareverse>TRUE</alphareverse></c>"
      "<c id='3'><alphatype>white</alphatype></c>"
      "<c id='4'><alpha>3</alpha><alphareverse>TRUE</alphareverse><alphatype>none</alphatype></c>"
      "<c id='5'><alphatype>none</alphatype></c>"
      "<c id='6'></c>"
      "</x>");
  const int expected[] = {1, 4, 5, 6, 0, 0};
  for (int i = 0; i < 6; ++i) {
    std::string path = "c[@id='" + std::to_string(i + 1) + "']";
    EXPECT_EQ(alphaTypeFromXml(xml.find(path.c_str())), expected[i]) << i + 1;
  }
}

// One clip without timecode, one with three timecodes that differ in rate, drop frame and reel,
// and one whose timecode rate is unusual and names no source.
const char* const kTimecodes =
    "<x>"
    "<clip id='none'><rate><timebase>30</timebase><ntsc>TRUE</ntsc></rate></clip>"
    "<clip id='three'><rate><timebase>25</timebase></rate>"
    "<timecode><rate><timebase>25</timebase></rate><frame>100</frame><displayformat>NDF</displayformat>"
    "<source>source</source><reel><name>R1</name></reel></timecode>"
    "<timecode><rate><timebase>30</timebase><ntsc>TRUE</ntsc></rate><frame>200</frame>"
    "<displayformat>DF</displayformat><source>AUX1</source><reel><name>R2</name></reel></timecode>"
    "<timecode><frame>300</frame><displayformat>NDF</displayformat><source>aux2</source></timecode>"
    "</clip>"
    "<clip id='odd'><rate><timebase>24</timebase><ntsc>TRUE</ntsc></rate>"
    "<timecode><rate><timebase>12</timebase></rate><frame>7</frame><displayformat>NDF</displayformat></timecode>"
    "</clip>"
    "</x>";

// Source numbers 0, 1 and 2 stand for "source", "aux1" and "aux2", matched without regard to case.
// A timecode that names no source, as in the clip "odd", answers for number 0.
TEST(XmlAccess, TimecodeSources) {
  Xml xml(kTimecodes);
  // The rate is a whole number of frames, or hundredths of a frame when the NTSC flag is set: 30
  // with the flag is 2997, 24 with it is 2398. The third row returns XmlNotFound, but its start
  // frame and the clip's rate are still filled in.
  struct Case {
    const char* id;
    int source;
    double start;
    int rate;
    int drop;
    int ntsc;
    const char* reel;
    int result;
  } cases[] = {
      {"three", 0, 100, 25, 0, 0, "R1", XmlFound},
      {"three", 1, 200, 2997, 1, 1, "R2", XmlFound},
      // No rate of its own: the clip's timebase.
      {"three", 2, 300, 25, 0, 0, "", XmlNotFound},
      // A rate other than 24, 25, 30, 50, 60: the clip's own with its flag.
      {"odd", 0, 7, 2398, 0, 1, "", XmlFound},
  };
  for (const Case& c : cases) {
    std::string path = std::string("clip[@id='") + c.id + "']";
    FcpTimecode tc;
    uint8_t ntsc = 9;
    // The preset text shows that the reel is emptied when the timecode has no reel name.
    char reel[256] = "unset";
    EXPECT_EQ(timecodeFromXmlSource(xml.find(path.c_str()), &tc, &ntsc, reel, c.source), c.result) << c.id;
    EXPECT_DOUBLE_EQ(tc.startFrame, c.start) << c.id << " " << c.source;
    EXPECT_EQ(tc.rate, c.rate) << c.id << " " << c.source;
    EXPECT_EQ(tc.dropFrame, c.drop) << c.id << " " << c.source;
    EXPECT_EQ(ntsc, c.ntsc) << c.id << " " << c.source;
    EXPECT_STREQ(reel, c.reel) << c.id << " " << c.source;
  }
  // Without timecode children: start 0 at the node's own rate.
  FcpTimecode tc;
  // A start of 55 from an earlier use must be replaced by 0, not kept.
  tc.startFrame = 55;
  // The flag and reel outputs may be null, and with no timecode child the requested source number
  // makes no difference to success.
  EXPECT_EQ(timecodeFromXmlSource(xml.find("clip[@id='none']"), &tc, nullptr, nullptr, 1), XmlFound);
  EXPECT_DOUBLE_EQ(tc.startFrame, 0.0);
  EXPECT_EQ(tc.rate, 2997);
  EXPECT_EQ(tc.dropFrame, 0) << "nothing asks for drop frames";
  // The setting selects the source.
  int saved = getSettingTimecodeType();
  // Number 1 picks the "aux1" timecode, whose start frame is 200. The setting belongs to the
  // process, so the value saved above is put back at the end.
  setSettingTimecodeType(1);
  EXPECT_EQ(timecodeFromXml(xml.find("clip[@id='three']"), &tc, nullptr, nullptr), XmlFound);
  EXPECT_DOUBLE_EQ(tc.startFrame, 200);
  setSettingTimecodeType(saved);
}

// Drop-frame counting only where it exists, 29.97 and 59.94, and only when
// the display format says "DF"; a missing display format counts without.
TEST(XmlAccess, DropFrameOnlyForDfAtNtscRates) {
  // The rows change one condition at a time: "DF" at 25, at a true 30 and at 2398 does not drop,
  // nor does 2997 without "DF". The last row, a clip with no children, shows that the rate
  // defaults to 30.
  struct Case {
    const char* node;
    int rate;
    int drop;
  } cases[] = {
      {"<rate><timebase>30</timebase><ntsc>TRUE</ntsc></rate><timecode><frame>0</frame>"
       "<displayformat>DF</displayformat></timecode>", 2997, 1},
      {"<rate><timebase>60</timebase><ntsc>TRUE</ntsc></rate><timecode><frame>0</frame>"
       "<displayformat>DF</displayformat></timecode>", 5994, 1},
      {"<rate><timebase>30</timebase><ntsc>TRUE</ntsc></rate><timecode><frame>0</frame>"
       "<displayformat>NDF</displayformat></timecode>", 2997, 0},
      {"<rate><timebase>30</timebase><ntsc>TRUE</ntsc></rate><timecode><frame>0</frame></timecode>", 2997, 0},
      {"<rate><timebase>25</timebase></rate><timecode><frame>0</frame></timecode>", 25, 0},
      {"<rate><timebase>25</timebase></rate><timecode><frame>0</frame><displayformat>DF</displayformat>"
       "</timecode>", 25, 0},
      {"<rate><timebase>30</timebase></rate><timecode><frame>0</frame><displayformat>DF</displayformat>"
       "</timecode>", 30, 0},
      {"<rate><timebase>24</timebase><ntsc>TRUE</ntsc></rate><timecode><frame>0</frame>"
       "<displayformat>DF</displayformat></timecode>", 2398, 0},
      {"<rate><timebase>30</timebase></rate>", 30, 0},
      {"", 30, 0},
  };
  for (const Case& c : cases) {
    Xml xml(std::string("<clip>") + c.node + "</clip>");
    FcpTimecode tc;
    // Neither 0 nor 1, so an expected 0 proves that the flag was written.
    tc.dropFrame = 7;
    timecodeFromXmlSource(xml.root(), &tc, nullptr, nullptr, 0);
    EXPECT_EQ(tc.rate, c.rate) << c.node;
    EXPECT_EQ(tc.dropFrame, c.drop) << c.node;
  }
}

// This differs from a clip without timecodes, where the start is set to 0. Here a timecode exists
// but for another source, so the record keeps 77 and 25, and the result is still XmlFound.
TEST(XmlAccess, TimecodeWithoutMatchingSourceLeavesRecord) {
  Xml xml("<clip><timecode><source>aux1</source><frame>5</frame></timecode></clip>");
  FcpTimecode tc;
  tc.startFrame = 77;
  tc.rate = 25;
  EXPECT_EQ(timecodeFromXmlSource(xml.root(), &tc, nullptr, nullptr, 2), XmlFound);
  EXPECT_DOUBLE_EQ(tc.startFrame, 77);
  EXPECT_EQ(tc.rate, 25);
}

// Texts and numbers read in place: plain ASCII as it stands, trimmed; the
// Mac's decomposed UTF-8 composed when the document asks for it; a decimal
// comma; a value cut at a whole character to the buffer.
TEST(XmlAccess, TextsReadInPlaceOrConverted) {
  // The name holds a plain e followed by a combining accent, two code points for one letter;
  // composed they become the single two-byte letter expected below.
  Xml xml("<v><n>Cafe\xCC\x81</n><p>\n\t 12,5 \n</p><a>  plain  </a><long>" + std::string(300, 'x') +
          "</long></v>");
  char text[256] = "";
  EXPECT_EQ(GetXmlString(xml.root(), text, "n"), XmlFound);
  EXPECT_STREQ(text, "Cafe\xCC\x81");
  // The switch belongs to the document and acts on later reads: the same element now gives the
  // composed text, so no earlier result may be reused.
  TarnXmlDoc::of(xml.root()->getNode()->doc)->setConvertMacText(true);
  EXPECT_EQ(GetXmlString(xml.root(), text, "n"), XmlFound);
  EXPECT_STREQ(text, "Caf\xC3\xA9");
  CStr value;
  EXPECT_EQ(GetXmlText(xml.root(), value, "n"), XmlFound);
  EXPECT_STREQ(value.getString(), "Caf\xC3\xA9");
  EXPECT_EQ(GetXmlText(xml.root(), value, "a"), XmlFound);
  EXPECT_STREQ(value.getString(), "plain");
  double d = 0;
  EXPECT_EQ(GetXmlValue(xml.root(), &d, XmlTypeDouble, "p"), XmlFound);
  EXPECT_DOUBLE_EQ(d, 12.5);
  EXPECT_EQ(GetXmlString(xml.root(), text, "long"), XmlFound);
  // The buffer has 256 bytes, so 255 characters of the 300 fit beside the terminating zero.
  EXPECT_EQ(std::strlen(text), 255u);
  EXPECT_EQ(XmlReadValue(nullptr, text, XmlTypeText), XmlBadArguments);
  EXPECT_EQ(XmlReadValue(xml.find("a")->getNode(), text, 99), XmlUnsupportedType);
}

// Whole numbers take a shorter way than the general conversion: both read
// what strtod reads in the C locale (sign, leading zeros, a fraction or an
// exponent after the digits, digits past what the shorter way reads, text
// after the number).
TEST(XmlAccess, NumbersReadAsStrtodReadsThem) {
  // Two texts have more digits than a quick integer path can hold exactly, "12e" has an exponent
  // without digits, and "3-4" must stop at the second sign and give 3.
  const char* const texts[] = {"8749",  "-7", "+5",     "-0",  "007",   "12abc", "12.",  "12.5",
                               "1e3",   "2E2", "12e",   "12 ", "1234567890123456789", "999999999999999.5",
                               "3-4",   "00000000000000000001"};
  for (const char* text : texts) {
    Xml xml(std::string("<v><n>") + text + "</n></v>");
    double value = -1;
    ASSERT_EQ(GetXmlValue(xml.root(), &value, XmlTypeDouble, "n"), XmlFound) << text;
    double expected = std::strtod(text, nullptr);
    // The two longest values exceed the reader's limit, so the expected value is limited the same
    // way; the negative texts are too small to need it.
    if (expected > kXmlNumberLimit) expected = kXmlNumberLimit;
    EXPECT_EQ(value, expected) << text;
    // Minus zero compares equal to zero, so only the sign bit can tell whether "-0" kept its sign.
    EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
  }
}

// A reader of several children reads what each path reads: the first child
// of a name, a path below it also when only a later child of the name has
// it, a missing child, the results for bad arguments, and in a document
// whose root has a namespace, where only the paths serve.
TEST(XmlAccess, ChildrenReadAsTheirPaths) {
  // In the first document "r/tb" exists only in the second <r>, and <d> occurs twice, so the first
  // must win. The second document lacks <s> and has its children in another order. The third puts
  // the same names in a namespace.
  const char* const documents[] = {
      "<v><r><x>1</x></r><r><tb>25</tb></r><d>7</d><d>8</d><s><tb>30</tb></s><e>TRUE</e></v>",
      "<v><d>9</d><r><tb>24</tb></r><e>false</e></v>",
      "<v xmlns='urn:x'><r><tb>50</tb></r><d>3</d><e>true</e></v>",
  };
  for (const char* text : documents) {
    Xml xml(text);
    // The numbers are positions in the list of names passed next, so the two must stay in the same
    // order.
    enum { kD, kR, kS, kE, kMissing };
    XmlChildren children(xml.root(), {"d", "r", "s", "e", "m"});
    struct Case {
      int index;
      const char* rest;  // null: the child itself
      const char* path;
      int type;
    } cases[] = {{kD, nullptr, "d", XmlTypeInt},          {kR, "tb", "r/tb", XmlTypeInt},
                 {kS, "tb", "s/tb", XmlTypeInt},          {kE, nullptr, "e", XmlTypeBool},
                 {kMissing, nullptr, "m", XmlTypeInt},    {kR, "x", "r/x", XmlTypeInt},
                 {kR, "y", "r/y", XmlTypeInt},            {kD, nullptr, "d", XmlTypePresence},
                 {kD, nullptr, "d", 99}};
    for (const Case& c : cases) {
      // Both start at -1, so a read that finds nothing must leave both untouched to compare equal.
      int32_t fromPath = -1, fromChildren = -1;
      int expected = GetXmlValue(xml.root(), &fromPath, c.type, c.path);
      int result = c.rest ? children.readBelow(c.index, c.rest, c.path, &fromChildren, c.type)
                          : children.read(c.index, &fromChildren, c.type);
      EXPECT_EQ(result, expected) << text << " " << c.path;
      // A boolean read writes a single byte into the integer, so only the low byte is compared.
      if (c.type == XmlTypeBool) {
        EXPECT_EQ(fromChildren & 0xFF, fromPath & 0xFF) << text << " " << c.path;
      } else {
        EXPECT_EQ(fromChildren, fromPath) << text << " " << c.path;
      }
    }
    EXPECT_EQ(children.read(kD, nullptr, XmlTypeInt), XmlBadArguments);
    // Nine lies beyond the five names, which is a bad argument even for a presence query that
    // needs no output.
    EXPECT_EQ(children.read(9, nullptr, XmlTypePresence), XmlBadArguments);
  }
  // A null parent is accepted when the reader is built, and the error shows up with the first
  // read.
  XmlChildren none(nullptr, {"d"});
  int32_t value = 0;
  EXPECT_EQ(none.read(0, &value, XmlTypeInt), XmlBadArguments);
}

}  // namespace
