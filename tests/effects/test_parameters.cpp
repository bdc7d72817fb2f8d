// Parameter values and sets: the constants of every value type, keyframed
// values and their control points, the set's rules, the readers of the
// host's parameters (on fragments of the samples), the normalisation of key
// times and the clipping of audio keys, and values that are not finite.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/ExportOptionWord.h"
#include "model/FcpPreferences.h"
#include "model/FcpProjectInfo.h"
#include "model/FcpXmlAccess.h"
#include "share/Rates.h"
#include "share/Settings.h"
#include "tests/effects/effect_test_support.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLog.h"

using namespace effecttest;

namespace {

// An owner of effects on a picture or a sound track.
class Track : public FcpPlugin {
 public:
  // The tests pass 1 for a picture track and 2 for a sound track.
  explicit Track(int type) : FcpPlugin("track", nullptr, "TRACK"), type_(type) {}
  bool hasMediaType(int type) override { return type == type_; }

 private:
  int type_;
};

// The points of a keyframed value as "n/d value" texts.
std::vector<std::string> points(FcpEffectParm* parameter) {
  std::vector<std::string> out;
  // A constant, or no parameter at all, gives an empty list, so a test that expected keys fails on
  // the comparison instead of following a null pointer.
  FcpEffectVval* value = dynamic_cast<FcpEffectVval*>(parameter);
  if (!value) return out;
  for (TListIterator<VvalValue> it(value->points); VvalValue* p = it.getCurrent(); it.getNext()) {
    char text[64];
    // The buffer is used again for the next point, so its text is copied into the result at once.
    out.push_back(std::to_string(p->timeNumerator) + "/" + std::to_string(p->timeDenominator) + " " +
                  FcpEffectVval::valueText(p, text, sizeof text));
  }
  return out;
}

// A sample's document, whole.
class Sample {
 public:
  // A missing folder or file leaves the document unset and raises no failure; find() then answers
  // null and the tests skip themselves on that.
  explicit Sample(const std::string& name) {
    std::string folder = ModelHarness::samplesFolder();
    if (folder.empty()) return;
    FILE* in = std::fopen((folder + "/" + name).c_str(), "rb");
    if (!in) return;
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) data.append(buf, n);
    std::fclose(in);
    doc_.reset(new FcpxXmlDoc(data.data(), data.size()));
  }
  // The first match of an XPath below the root; null when none.
  TarnNode* find(const char* path) const {
    // Starting from null makes a missing document and a path without a match look the same to the
    // caller.
    TarnNode* node = nullptr;
    if (doc_ && doc_->root()) GetXmlValue(doc_->root(), &node, XmlTypeNode, path);
    return node;
  }

 private:
  // Declared before the document so that it is constructed first and destroyed last, which keeps
  // the XML scope open for the document's whole life.
  TarnXmlScope scope_;
  std::unique_ptr<FcpxXmlDoc> doc_;
};

// --- constants -----------------------------------------------------------------------

TEST(ParameterValues, ConstantsOfEveryType) {
  TestLog log;
  FcpEffect effect(42, "fx", nullptr);  // a kind whose handler writes nothing
  FcpKeyframe* set = effect.keyframes();
  // Alpha comes first in the bytes, while the text prints it last: 255, 10, 20, 30 is expected as
  // rgba 10,20,30,255.
  const uint8_t argb[4] = {255, 10, 20, 30};
  const uint8_t block[5] = {1, 2, 3, 4, 5};
  float single = 0.25f;
  set->addFloatKey(90, 0, 1);  // a keyframed value the constants do not disturb
  // These two setters of the set answer 0 when they succeed, unlike the put and set methods of the
  // effect, which answer true.
  EXPECT_EQ(set->setUInt16Named(2, 513, "u16"), 0);
  EXPECT_EQ(set->setInt32(3, -7), 0);
  set->setString(4, "abc");
  set->setDouble(5, 1.5);
  set->setBoolNamed(7, 1, "flag");
  set->setPoint(8, 0.5f, -0.25f);
  set->setColor(9, argb);
  // The float form takes alpha first as well, so 1.0, 0.5, 0.25, 0.0 is printed as rgba
  // 0.50,0.25,0.00,1.00.
  set->setColorFloatNamed(10, 1.0f, 0.5f, 0.25f, 0.0f, "colour");
  set->setBlob(11, block, 5);
  // The same five bytes are stored under ids 11, 128, 131 and 157 and the table expects value
  // types 11, 12, 13 and 14: the id decides the type of a block.
  set->setBlob(128, block, 5);
  set->setBlob(131, block, 5);
  set->setBlob(157, block, 5);
  // Id 5 already holds a double. This adds a second parameter under the same id, to show which of
  // the two a lookup answers.
  set->setBlob(5, block, 3);
  // None of the setters called above produces types 1 and 6, so these two constants are built
  // directly, the first one without any data.
  FcpEffectCval none(1, 1, nullptr, set);
  FcpEffectCval asFloat(6, 6, &single, set);
  struct Case {
    FcpEffectParm* parameter;
    int32_t type;
    uint32_t size;
    const char* typeName;
    const char* text;
  } cases[] = {
      {&none, 1, 0, "<NULL>", "nil"},
      {set->find(2), 2, 2, "<short>", "513"},
      {set->find(3), 3, 4, "<int>", "-7"},
      {set->find(4), 4, 3, "<string>", "'abc'"},
      {set->find(5), 5, 8, "<double>", "1.50"},
      {&asFloat, 6, 4, "<float>", "0.25"},
      {set->find(7), 7, 1, "<bool>", "TRUE"},
      {set->find(8), 8, 8, "<point>", "[xy:0.50,-0.25]"},
      {set->find(9), 9, 4, "<color>", "[rgba:10,20,30,255]"},
      {set->find(10), 10, 16, "<color>", "[rgba:0.50,0.25,0.00,1.00]"},
      {set->find(11), 11, 5, "<ARB>", "[5] (...)"},
      {set->find(128), 12, 5, "<ARB>", "[5] (...)"},
      {set->find(131), 13, 5, "<ARB>", "[5] (...)"},
      {set->find(157), 14, 5, "<\?\?\?\?>", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    FcpEffectCval* constant = dynamic_cast<FcpEffectCval*>(c.parameter);
    // Stops the test at a parameter that is missing or keyframed, since the lines below use the
    // pointer.
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->valueType, c.type);
    // The size of a text leaves out its terminator: abc has size 3.
    EXPECT_EQ(constant->valueSize, c.size);
    char type[32], text[64];
    EXPECT_STREQ(constant->typeName(type, sizeof type), c.typeName);
    EXPECT_STREQ(constant->valueText(text, sizeof text), c.text);
    FcpValueRecord record = constant->record();
    EXPECT_EQ(record.valueType, c.type);
    EXPECT_EQ(record.valueSize, static_cast<int32_t>(c.size));
    // For a text the value bytes hold a pointer, so equal bytes mean that the record refers to the
    // constant's text and has no copy of its own.
    EXPECT_EQ(std::memcmp(record.value, constant->value, sizeof record.value), 0);
    EXPECT_EQ(constant->pointCount(), 1);
    EXPECT_EQ(constant->kind, 42);
  }
  // Texts and blocks are the constant's own copies.
  FcpEffectCval* text = dynamic_cast<FcpEffectCval*>(set->find(4));
  const char* copy = nullptr;
  // The pointer is taken out of the raw value bytes with memcpy, which needs neither alignment nor
  // a cast.
  std::memcpy(&copy, text->value, sizeof copy);
  EXPECT_STREQ(copy, "abc");
  FcpEffectCval* data = dynamic_cast<FcpEffectCval*>(set->find(5));
  EXPECT_EQ(data->valueType, 5) << "the first parameter with id 5 is the double";
  // A type the constructors do not know is logged and left empty.
  FcpEffectCval odd(30, 15, &single, set);
  EXPECT_EQ(odd.valueSize, 0u);
  EXPECT_EQ(log.count("** Cval() undefined type (15)\n"), 1);
}

// The lambda below looks the parameter up again on each call, and the checks build on one another:
// a scaling starts from what the setter or scaling before it left behind.
TEST(ParameterValues, ConstantOperations) {
  TestLog log;
  FcpEffect effect(42, "fx", nullptr);
  FcpKeyframe* set = effect.keyframes();
  uint8_t argb[4] = {200, 100, 50, 10};
  set->setUInt16Named(2, 7, "u16");
  set->setPoint(8, 2.0f, 4.0f);
  set->setColor(9, argb);
  set->setColorFloatNamed(10, 1.0f, 0.5f, 0.25f, 0.0f, "colour");
  set->setDouble(5, 3.0);
  set->setBoolNamed(7, 1, "flag");
  auto constant = [&](int32_t id) { return dynamic_cast<FcpEffectCval*>(set->find(id)); };

  // Numbers as doubles; others answer false with 0.0.
  double value = -1, time = -1;
  EXPECT_TRUE(constant(2)->getValue(&value));
  EXPECT_EQ(value, 7.0);
  EXPECT_FALSE(constant(8)->getValue(&value));
  EXPECT_EQ(value, 0.0);
  EXPECT_TRUE(constant(5)->getValueAt(0, &time, &value));
  EXPECT_EQ(time, 0.0);
  EXPECT_FALSE(constant(5)->getValueAt(1, &time, &value));
  // setValue keeps the number types, truncating; any other type becomes a
  // double. setValueAt answers only at index 0 and for numbers.
  EXPECT_TRUE(constant(2)->setValue(70000.9));
  EXPECT_TRUE(constant(2)->getValue(&value));
  // 70000.9 is cut to 70000, and sixteen bits keep 70000 - 65536 = 4464.
  EXPECT_EQ(value, 70000 % 65536);
  // Has to come before the setValue below: the flag is not a number yet and refuses, but setValue
  // turns it into a double.
  EXPECT_FALSE(constant(7)->setValueAt(0, 0.0, 1.0));
  EXPECT_FALSE(constant(5)->setValueAt(1, 0.0, 1.0));
  EXPECT_TRUE(constant(7)->setValue(0.5));
  EXPECT_EQ(constant(7)->valueType, 5);
  // Scaling: points only; scale and offset by type.
  EXPECT_TRUE(constant(8)->scalePoints(0.5f, 0.25f));
  EXPECT_FALSE(constant(5)->scalePoints(0.5f, 0.25f));
  char text[64];
  EXPECT_STREQ(constant(8)->valueText(text, sizeof text), "[xy:1.00,1.00]");
  // 3 x 2 + 1 = 7, read back through the effect to show that the stored parameter itself changed.
  EXPECT_TRUE(constant(5)->scaleAndOffset(2.0, 1.0));
  EXPECT_TRUE(effect.getValue(5, &value));
  EXPECT_EQ(value, 7.0);
  // Each axis goes from 1 to 1 x 2 - 1 = 1, which is why the expected text is the same as the one
  // before.
  EXPECT_TRUE(constant(8)->scaleAndOffset(2.0, -1.0));
  EXPECT_STREQ(constant(8)->valueText(text, sizeof text), "[xy:1.00,1.00]");
  // Colour bytes keep the integer part in eight bits.
  EXPECT_FALSE(constant(9)->scaleAndOffset(2.0, 0.5));
  EXPECT_STREQ(constant(9)->valueText(text, sizeof text), "[rgba:200,100,20,144]");
  // Float colours are scaled without a limit at 1: alpha goes from 1.0 to 2.0. The answer is false
  // here too.
  EXPECT_FALSE(constant(10)->scaleAndOffset(2.0, 0.0));
  EXPECT_STREQ(constant(10)->valueText(text, sizeof text), "[rgba:1.00,0.50,0.00,2.00]");
  // A colour of floats answers its four floats; a colour of bytes has no
  // float form and answers false, leaving the output as it was.
  float out[4] = {-1, -1, -1, -1};
  // The output has alpha first, so index 0 is the scaled alpha 2.0 and index 1 the scaled red 1.0.
  EXPECT_TRUE(constant(10)->getColor(out));
  EXPECT_EQ(out[0], 2.0f);
  EXPECT_EQ(out[1], 1.0f);
  float untouched[4] = {-1, -1, -1, -1};
  EXPECT_FALSE(constant(9)->getColor(untouched));
  EXPECT_EQ(untouched[0], -1.0f);
  // The set's lookup answers that the parameter exists.
  EXPECT_TRUE(effect.getColor(9, untouched));
  EXPECT_FALSE(effect.getColor(99, untouched));
  // A constant has no key times to bring into a range.
  EXPECT_FALSE(constant(5)->normaliseKeys(0, 10));
}

// One keyframed value is followed through adding, reading, changing, scaling and discarding keys;
// the expected texts depend on that order.
TEST(ParameterValues, KeyframedValues) {
  TestLog log;
  Options options(OptAaf);
  FcpEffect effect(42, "fx", nullptr);
  FcpKeyframe* set = effect.keyframes();
  // Key times: without processed audio a fraction of a frame is dropped.
  EXPECT_TRUE(set->addFloatKey(1, 12.7, 0.5f));
  EXPECT_TRUE(set->addFloatKey(1, 20.0, 1.5f));
  EXPECT_EQ(points(set->find(1)), (std::vector<std::string>{"12/1 0.50", "20/1 1.50"}));
  {
    // With processed audio the fraction is kept, so 12.7 is stored as 127/10. These options last
    // until the end of the block: the block key at 3.9 further down is cut to 3 again.
    Options audio(OptAaf | OptAudioMedia);
    set->addFloatKey(2, 12.7, 0.5f);
    EXPECT_EQ(points(set->find(2)), (std::vector<std::string>{"127/10 0.50"}));
  }
  // Point, colour and block keys; a first key of one type takes keys of
  // another as its own.
  set->addPointKey(3, 0, 2.0f, 4.0f);
  set->addColorKey(4, 0, 1.0f, 0.5f, 0.25f, 0.0f, "colour");
  const char bytes[3] = {'a', 'b', 'c'};
  set->addBlobKey(5, 3.9, bytes, 3);
  EXPECT_EQ(points(set->find(3)), (std::vector<std::string>{"0/1 [xy:2.00,4.00]"}));
  EXPECT_EQ(points(set->find(4)), (std::vector<std::string>{"0/1 [rgba:0.50,0.25,0.00,1.00]"}));
  FcpEffectVval* blob = dynamic_cast<FcpEffectVval*>(set->find(5));
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(blob->points.getAt(0)->timeNumerator, 3);
  EXPECT_EQ(blob->points.getAt(0)->pointSize, 3u);
  EXPECT_EQ(std::memcmp(blob->points.getAt(0)->blob(), bytes, 3), 0);
  EXPECT_EQ(blob->interpolation, 2);

  // Values: no single value; by index the float and double keys.
  double time = -1, value = -1;
  FcpEffectVval* scalar = dynamic_cast<FcpEffectVval*>(set->find(1));
  EXPECT_FALSE(scalar->getValue(&value));
  EXPECT_TRUE(scalar->getValueAt(1, &time, &value));
  EXPECT_EQ(time, 20.0);
  EXPECT_EQ(value, 1.5);
  // Past the last key there is none (the list would answer its last).
  EXPECT_FALSE(scalar->getValueAt(2, &time, &value));
  EXPECT_FALSE(scalar->setValueAt(2, 0.0, 9.0));
  // The time given here keeps its fraction, 0.5 as 5/10, although these options make the add-key
  // methods drop it.
  EXPECT_TRUE(scalar->setValueAt(0, 0.5, 3.0));
  // Sets every key of the parameter, so the 3.0 written just before is replaced and both keys read
  // 2.00.
  EXPECT_TRUE(scalar->setValue(2.0));
  EXPECT_EQ(points(scalar), (std::vector<std::string>{"5/10 2.00", "20/1 2.00"}));
  // Scaling and offsets by point type.
  EXPECT_TRUE(set->find(3)->scalePoints(0.5f, 0.25f));
  EXPECT_FALSE(scalar->scalePoints(0.5f, 0.25f));
  EXPECT_EQ(points(set->find(3)), (std::vector<std::string>{"0/1 [xy:1.00,1.00]"}));
  // Each key goes from 2 to 2 x 2 + 1 = 5. The set's method answers 0 for success, while the
  // parameter's own method answers true.
  EXPECT_EQ(set->scaleAndOffset(1, 2.0, 1.0), 0);
  EXPECT_EQ(points(scalar), (std::vector<std::string>{"5/10 5.00", "20/1 5.00"}));
  // The add-key calls above make no point of integers, so one is built by hand and appended to the
  // float points; both scalings then have to choose by the type of each point.
  VvalValue* integerPoint = new VvalValue();
  integerPoint->pointType = 10;
  int32_t xy[2] = {10, -10};
  std::memcpy(integerPoint->value, xy, sizeof xy);
  dynamic_cast<FcpEffectVval*>(set->find(3))->points.addTail(integerPoint);
  // The expected result fits adding a half and cutting toward zero at each step: 10 becomes 2.5,
  // kept as 3, then 9; -10 becomes -2.5, kept as -2, then -6, kept as -5.
  EXPECT_TRUE(set->find(3)->scalePoints(0.25f, 0.25f));
  EXPECT_TRUE(set->find(3)->scaleAndOffset(3.0, 0.0));
  char text[64];
  EXPECT_STREQ(FcpEffectVval::valueText(integerPoint, text, sizeof text), "[xy:9,-5]");
  // The colour of the first key.
  float argb[4] = {};
  EXPECT_TRUE(set->find(4)->getColor(argb));
  EXPECT_EQ(argb[1], 0.5f);
  EXPECT_FALSE(scalar->getColor(argb));
  // A discarded key is logged and gone.
  scalar->discardPoint(scalar->points.getAt(0));
  EXPECT_EQ(scalar->pointCount(), 1);
  EXPECT_EQ(log.count("++ discard kf @  0.5\n"), 1);
}

// The checks share one effect, and the closing list shows everything they stored, in order.
TEST(ParameterSet, SetKeyAndLookupRules) {
  TestLog log;
  FcpEffect effect(42, "fx", nullptr);
  // Set rule: a new constant each time, the first answers.
  EXPECT_TRUE(effect.setDouble(1, 1.0));
  EXPECT_TRUE(effect.putDouble(2.0, 1));
  double value = 0;
  EXPECT_TRUE(effect.getValue(1, &value));
  EXPECT_EQ(value, 1.0);
  // Add-key rule: a constant refuses keys; a new id starts a keyframed value.
  EXPECT_FALSE(effect.addFloatKey(1, 0, 1.0f));
  // Flags become number keys, 1.00 for on and 0.00 for off.
  EXPECT_TRUE(effect.addBoolKeyNamed(3, 0, 1, "on"));
  EXPECT_TRUE(effect.addBoolKeyNamed(3, 10, 0, "on"));
  EXPECT_EQ(effect.parameterPointCount(3), 2);
  EXPECT_EQ(points(effect.keyframes()->find(3)), (std::vector<std::string>{"0/1 1.00", "10/1 0.00"}));
  EXPECT_TRUE(effect.putBlobKey(0, "xy", 2, 4));
  EXPECT_EQ(effect.parameterPointCount(4), 1);
  // Lookup rule: true whenever the id exists.
  EXPECT_TRUE(effect.putString("words", 5));
  EXPECT_TRUE(effect.getValue(5, &value)) << "a text has no number, but it exists";
  EXPECT_TRUE(effect.setValueAt(5, 1, 0.0, 1.0));
  // Id 6 does not exist yet; putInt32 below creates it, so this check has to stay above that call.
  EXPECT_FALSE(effect.getValueAt(6, 0, &value, &value));
  // The put forms take the value first.
  const uint8_t argb[4] = {1, 2, 3, 4};
  EXPECT_TRUE(effect.putInt32(9, 6));
  // With false as its last argument the number is stored as a double, as the list below shows for
  // id 7.
  EXPECT_TRUE(effect.putIntOrFloatNamed(3, 7, "n", false));
  // Stored as a double as well: no float constant appears in the list.
  EXPECT_TRUE(effect.putFloat(0.5f, 8));
  EXPECT_TRUE(effect.putColor(argb, 9));
  EXPECT_TRUE(effect.putColorFloatNamed(1, 0, 0, 1, 10, "c"));
  EXPECT_TRUE(effect.putBlob("abc", 3, 11));
  EXPECT_TRUE(effect.putStringNamed("t", 12, "Text"));
  EXPECT_EQ(parameters(&effect),
            "id=1 <double> 1.00; id=1 <double> 2.00; id=3 [0/1 1.00, 10/1 0.00]; id=4 [0/1 ?]; id=5 <string> 'words'; "
            "id=6 <int> 9; id=7 <double> 3.00; id=8 <double> 0.50; id=9 <color> [rgba:2,3,4,1]; "
            "id=10 <color> [rgba:0.00,0.00,1.00,1.00]; id=11 <ARB> [3] (...); id=12 <string> 't'");
  // removeParameter takes every parameter of the id.
  EXPECT_TRUE(effect.removeParameter(1));
  EXPECT_FALSE(effect.getValue(1, &value));
  // The first call removed both constants of id 1, so a second one finds nothing and answers
  // false.
  EXPECT_FALSE(effect.removeParameter(1));
}

// --- readers -------------------------------------------------------------------------

TEST(ParameterReaders, FragmentsOfTheSamples) {
  Sample elsker("fcp7-v1_elsker_25.xml");
  // The keyframe counts in the paths choose elements by shape, one centre with exactly two keys
  // and one with a single key, since the expected texts list each key.
  TarnNode* keyedCentre = elsker.find("descendant::parameter[parameterid='center'][count(keyframe) = 2]");
  TarnNode* oneKey = elsker.find("descendant::parameter[parameterid='center'][count(keyframe) = 1]");
  TarnNode* fontColor = elsker.find("descendant::parameter[parameterid='fontcolor']");
  // Any one of the three missing is enough to skip, since the checks below use them all.
  if (!keyedCentre || !oneKey || !fontColor) GTEST_SKIP() << "the shared samples are not beside this work tree";
  TestLog log;
  {
    FcpEffect effect(42, "fx", nullptr);
    EXPECT_EQ(effect.readPointParm(keyedCentre, 18, 0.0f, 0.0f), 2);
    // The split form writes each axis under its own id, and the answer counts keys over both: two
    // keys on two axes make 4.
    EXPECT_EQ(effect.readPointParmSplit(keyedCentre, 20, 21, 0.0f, 0.0f, "X", "Y"), 4);
    EXPECT_EQ(effect.readPointParmNamed(oneKey, 19, 0.0f, 0.0f, "Centre"), 1);
    // Parameters are listed in the order they were read, which is why id 19 comes last.
    EXPECT_EQ(parameters(&effect),
              "id=18 [1414/1 [xy:0.00,0.00], 1589/1 [xy:0.00,0.00]]; id=20 [1414/1 0.00, 1589/1 0.00]; "
              "id=21 [1414/1 0.00, 1589/1 0.00]; id=19 [1400/1 [xy:0.01,-0.26]]");
    EXPECT_FALSE(effect.flags & FcpEffect::kAtDefault);
  }
  {
    // White in bytes: a constant of floats unless the defaults are white.
    FcpEffect effect(42, "fx", nullptr);
    // Defaults of -1 match no colour component, so the constant is written, with the bytes of 255
    // turned into 1.00.
    EXPECT_EQ(effect.readColorParm(fontColor, 30, -1, -1, -1, -1, "Color"), 1);
    EXPECT_EQ(parameters(&effect), "id=30 <color> [rgba:1.00,1.00,1.00,1.00]");
    // The same white now equals the defaults: nothing is written, the count is 0 and the flag is
    // raised, even though the effect already holds id 30.
    EXPECT_EQ(effect.readColorParm(fontColor, 31, 255, 255, 255, 255, "Color"), 0);
    EXPECT_TRUE(effect.flags & FcpEffect::kAtDefault);
  }
}

TEST(ParameterReaders, KeysConstantsAndDefaults) {
  TestLog log;
  // Two keys and a value in one element, with the second key marked as a speed graph's end: one
  // reader is expected to answer two keys, the other just the first, and neither the value 0.9.
  XmlText both("<parameter><keyframe><when>10</when><value>0.5</value></keyframe><keyframe><when>20</when>"
               "<value>0.75</value><speedkfend>TRUE</speedkfend></keyframe><value>0.9</value></parameter>");
  // In the remapped rows this 1 is negated to -1, the low end of -1 to 1, and so lands on 0.00.
  // With a default of 1 the same element counts as unchanged, since the comparison uses the 1 as
  // read.
  XmlText constant("<parameter><value>1</value></parameter>");
  XmlText origin("<parameter><value><horiz>0</horiz><vert>0</vert></value></parameter>");
  XmlText unreadable("<parameter><name>nothing</name></parameter>");
  struct Case {
    const char* what;
    std::function<int32_t(FcpEffect&)> read;
    int32_t count;
    const char* parameters;
  } cases[] = {
      {"keys win over the value", [&](FcpEffect& e) { return e.readScalarParm(both.root(), 1, 0.0f); }, 2,
       "id=1 [10/1 0.50, 20/1 0.75]"},
      {"keys of a speed graph's ends are skipped",
       [&](FcpEffect& e) { return e.readScalarParmNoSpeedKeys(both.root(), 1, 0.0f); }, 1, "id=1 [10/1 0.50]"},
      {"a constant at its default", [&](FcpEffect& e) { return e.readScalarParmNamed(constant.root(), 1, 1.0f, "a"); },
       0, ""},
      {"a constant", [&](FcpEffect& e) { return e.readScalarParmNamed(constant.root(), 1, 0.0f, "a"); }, 1,
       "id=1 <double> 1.00"},
      {"always the value", [&](FcpEffect& e) { return e.readScalarParmAlways(constant.root(), 1, "a"); }, 1,
       "id=1 <double> 1.00"},
      // Negated, then mapped from -1..1 to 0..1; the default is the value
      // before both.
      {"remapped", [&](FcpEffect& e) { return e.readRemappedScalarParm(constant.root(), 1, -1.0f, "pan", -1, 1, 0, 1, true); },
       1, "id=1 <double> 0.00"},
      {"remapped at its default",
       [&](FcpEffect& e) { return e.readRemappedScalarParm(constant.root(), 1, 1.0f, "pan", -1, 1, 0, 1, true); }, 0,
       ""},
      {"a split point at its defaults",
       [&](FcpEffect& e) { return e.readPointParmSplit(origin.root(), 1, 2, 0.0f, 0.0f, "x", "y"); }, 0, ""},
      {"a split point", [&](FcpEffect& e) { return e.readPointParmSplit(origin.root(), 1, 2, 1.0f, 0.0f, "x", "y"); },
       2, "id=1 <double> 0.00; id=2 <double> 0.00"},
      {"a value that cannot be read", [&](FcpEffect& e) { return e.readScalarParm(unreadable.root(), 1, 0.0f); }, 0,
       ""},
      {"no element", [&](FcpEffect& e) { return e.readColorParm(nullptr, 1, -1, -1, -1, -1, "c"); }, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new effect for each row, so that neither parameters nor the default flag carry over from
    // the row before.
    FcpEffect effect(42, "fx", nullptr);
    EXPECT_EQ(c.read(effect), c.count);
    EXPECT_EQ(parameters(&effect), c.parameters);
    // The flag goes with a count of 0 whatever the reason: a value at its default, one that cannot
    // be read, or no element at all.
    EXPECT_EQ((effect.flags & FcpEffect::kAtDefault) != 0, c.count == 0);
  }
}

// --- key times -----------------------------------------------------------------------

class KeyTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings are shared by the whole process, so each test starts from the defaults whatever ran
    // before it.
    resetSettingsToDefaults();
    prefs.reset(new FcpPreferences(VANTREL_RESOURCE_DIR));
    // The export context is shared and holds a plain pointer, so the old one is kept for TearDown
    // and the fixture stays the owner of its own preferences.
    saved_ = FcpExportContext::instance().preferences;
    FcpExportContext::instance().preferences = prefs.get();
  }
  void TearDown() override {
    // Must come before the reset below, or the context would point at destroyed preferences for a
    // moment.
    FcpExportContext::instance().preferences = saved_;
    prefs.reset();
    // Puts back the audio keyframe setting that some of these tests switch on.
    resetSettingsToDefaults();
  }
  void useFields(int fields) {
    // Makes a project with this number of fields the current one. Call it before normaliseKeys,
    // whose result for an Avid picture depends on it.
    FcpProjectInfo project;
    project.name = fields == 2 ? "interlaced" : "progressive";
    project.enabled = 1;
    project.fields = fields;
    prefs->setCurrentProjectInfo(project);
  }
  // A keyframed value of the effect with keys at the frames.
  static FcpEffectParm* keyed(FcpEffect& effect, std::initializer_list<double> frames, double value = 1.0) {
    // All keys go under id 1, which is also the id looked up in the next line.
    for (double frame : frames) effect.addDoubleKey(1, frame, value);
    return effect.keyframes()->find(1);
  }

  // Home and log are declared before the preferences, so they exist when SetUp creates those and
  // outlast them.
  TempHome home;
  TestLog log;
  std::unique_ptr<FcpPreferences> prefs;

 private:
  FcpPreferences* saved_ = nullptr;
};

// Over the 60 frames from 100 to 160 the key at 130 becomes 30/60. An Avid picture divides by one
// unit less, 30/59; with two fields both parts count fields, 60 over 2 x 60 - 1 = 119. Avid sound
// keeps the plain form. The last key of an Avid picture therefore lies just above 1, at 60/59 or
// 120/119.
TEST_F(KeyTimes, NormalisedToTheRangeInThreeForms) {
  struct Case {
    const char* what;
    uint32_t options;
    int trackType;
    int fields;
    std::vector<std::string> times;
  } cases[] = {
      {"frames", OptAaf | OptAafEffects, 1, 1, {"0/60 1.00", "30/60 1.00", "60/60 1.00"}},
      {"Avid picture, one field", OptAaf | OptAafEffects | OptAvidEffects, 1, 1,
       {"0/59 1.00", "30/59 1.00", "60/59 1.00"}},
      {"Avid picture, two fields", OptAaf | OptAafEffects | OptAvidEffects, 1, 2,
       {"0/119 1.00", "60/119 1.00", "120/119 1.00"}},
      {"Avid sound", OptAaf | OptAafEffects | OptAvidEffects, 2, 2, {"0/60 1.00", "30/60 1.00", "60/60 1.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options(c.options);
    useFields(c.fields);
    Track track(c.trackType);
    FcpEffect effect(42, "fx", &track);
    FcpEffectParm* value = keyed(effect, {100, 130, 160});
    EXPECT_TRUE(value->normaliseKeys(100, 160));
    EXPECT_EQ(points(value), c.times);
  }
}

// One frame is still a usable range in the plain form, with a divisor of 1. For an Avid picture
// one unit less leaves 0, so the keys stay as they were and the log says so, as it does for empty
// and backward ranges.
TEST_F(KeyTimes, RangesTooShortLeaveTheKeys) {
  struct Case {
    const char* what;
    uint32_t options;
    double end;  // from 100
    std::vector<std::string> times;
    bool logged;
  } cases[] = {
      {"one frame", OptAaf, 101, {"0/1 1.00", "1/1 1.00"}, false},
      {"one frame, Avid picture", OptAaf | OptAvidEffects, 101, {"100/1 1.00", "101/1 1.00"}, true},
      {"no frame", OptAaf, 100, {"100/1 1.00", "101/1 1.00"}, true},
      {"backwards", OptAaf, 90, {"100/1 1.00", "101/1 1.00"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A log of its own for each row, so that the count of 0 or 1 belongs to that row alone.
    TestLog caseLog;
    Options options(c.options);
    useFields(1);
    Track track(1);
    FcpEffect effect(42, "fx", &track);
    FcpEffectParm* value = keyed(effect, {100, 101});
    value->normaliseKeys(100, c.end);
    EXPECT_EQ(points(value), c.times);
    EXPECT_EQ(caseLog.count("** kf times of parm 1 not normalised"), c.logged ? 1 : 0);
  }
  // Fractional times of processed audio over a range of no length.
  TestLog caseLog;
  Options options(OptAaf | OptAudioMedia);
  Track track(2);
  FcpEffect effect(42, "fx", &track);
  // Processed audio keeps the half frame, so the key is stored as 1005/10 and has to come through
  // unchanged.
  FcpEffectParm* value = keyed(effect, {100.5});
  value->normaliseKeys(100, 100);
  EXPECT_EQ(points(value), (std::vector<std::string>{"1005/10 1.00"}));
  EXPECT_EQ(caseLog.count("not normalised"), 1);
}

TEST_F(KeyTimes, AudioKeysClippedToTheEffect) {
  // Clipping is tested with this setting on and processed audio in the options; SetUp has just
  // reset the setting, so it is switched on here.
  setSettingValidateAudioKeyframes(true);
  Options options(OptAaf | OptAudioMedia);
  Track track(2);
  struct Key {
    double time;
    double value;
  };
  // A key outside the range is replaced by one on its edge with the level interpolated there: from
  // 0.0 at -0.5 to 1.0 at 0.5, the level at 0 is 0.50. When all keys lie outside, the level is
  // held over the whole range by two keys: past the end the first key's level counts, before the
  // start that of the last key added, 0.75.
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::vector<std::string> after;
  } cases[] = {
      {"a key before the start", {{-0.5, 0.0}, {0.5, 1.0}}, {"0/1 0.50", "5/10 1.00"}},
      {"a key after the end", {{0.5, 1.0}, {1.5, 0.0}}, {"5/10 1.00", "1/1 0.50"}},
      {"keys after the end only", {{1.5, 0.25}, {2.0, 0.75}}, {"0/1 0.25", "1/1 0.25"}},
      {"keys before the start only", {{-1.0, 0.25}, {-2.0, 0.75}}, {"0/1 0.75", "1/1 0.75"}},
      {"keys at both ends", {{0.0, 0.25}, {1.0, 0.75}}, {"0/1 0.25", "1/1 0.75"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FcpEffect effect(42, "fx", &track);
    for (const Key& k : c.keys) effect.addDoubleKey(1, k.time, k.value);
    FcpEffectParm* value = effect.keyframes()->find(1);
    // A range of one frame from 0: the times are already fractions.
    value->normaliseKeys(0, 1);
    EXPECT_EQ(points(value), c.after);
  }
  // This log belongs to the fixture, so the counts run over all five rows together.
  EXPECT_EQ(log.count("++ change  kf @  1.5 to 1.0\n"), 1);
  EXPECT_GE(log.count("++ discard kf @"), 5);
}

// The first clip of the sample: source 0 to 1335, level keys at 65.29, 155
// and 1689. With processed audio and "validateaudiokeyframes" the last key
// ends at 1/1 with the level interpolated there.
TEST_F(KeyTimes, LevelKeysOfASampleClip) {
  Sample sample("fcp7-v5_bare-musikk_25.xml");
  TarnNode* level = sample.find("descendant::clipitem[1]/filter/effect[effectid='audiolevels']/parameter");
  if (!level) GTEST_SKIP() << "the shared samples are not beside this work tree";
  setSettingValidateAudioKeyframes(true);
  Options options(OptAaf | OptAudioMedia);
  Track track(2);
  FcpEffect effect(42, "Level", &track);
  EXPECT_EQ(effect.readScalarParmNamed(level, 1, 1.0f, "Level"), 3);
  FcpEffectVval* value = dynamic_cast<FcpEffectVval*>(effect.keyframes()->find(1));
  ASSERT_NE(value, nullptr);
  value->normaliseKeys(0, 1335);
  // Asserted before the keys are fetched: an index past the end answers the list's last key, so a
  // missing key would be mistaken for another one.
  ASSERT_EQ(value->pointCount(), 3);
  VvalValue* first = value->points.getAt(0);
  // The first key has a fractional time, so its expected fraction comes from the same conversion.
  // The second lies on a whole frame and keeps 155/1335 as it is, not reduced.
  Rational fraction = doubleToRational(65.2857 / 1335);
  EXPECT_EQ(first->timeNumerator, fraction.numerator);
  EXPECT_EQ(first->timeDenominator, fraction.denominator);
  VvalValue* second = value->points.getAt(1);
  EXPECT_EQ(second->timeNumerator, 155);
  EXPECT_EQ(second->timeDenominator, 1335);
  VvalValue* last = value->points.getAt(2);
  EXPECT_EQ(last->timeNumerator, 1);
  EXPECT_EQ(last->timeDenominator, 1);
  // Times as fractions of the clip: the second key at t, about 0.116, and the last at u, about
  // 1.265. The clip's end lies 1180/1534, about 0.769, of the way between them, which makes the
  // expected level about 0.0945.
  double t = 155.0 / 1335, u = 1689.0 / 1335;
  double expected = 0.112202 + (0.0891251 - 0.112202) * (1 - t) / (u - t);
  // The level is read back as a float, hence a tolerance in place of an exact comparison.
  EXPECT_NEAR(last->floatAt(0), expected, 1e-6);
  EXPECT_EQ(log.count("++ change  kf @"), 1);
}

// --- values the writers take ------------------------------------------------------------

TEST(ParameterValues, ValuesThatAreNotFiniteReachTheWriterFinite) {
  TestLog log;
  const double minusInfinity = -std::numeric_limits<double>::infinity();
  // Kind 29 and kind 42 get the same treatment from the test, a constant under id 1 and a key
  // under id 2, so the differences in the output come from the kind and the values.
  FcpEffect gain(29, "gain", nullptr);
  gain.setDouble(1, minusInfinity);
  gain.addDoubleKey(2, 0, minusInfinity);
  FcpEffect other(42, "speed", nullptr);
  other.setDouble(1, std::numeric_limits<double>::infinity());
  other.addDoubleKey(2, 0, std::nan(""));
  RecordingExport w(RecordingExport::Format::Aaf);
  for (FcpEffect* effect : {&gain, &other}) {
    uintptr_t definition = 0, group = 0;
    // The writer's calls build on each other: the definition found here is needed to create the
    // group, and the group to export the parameters into it.
    w.LookupOperationDef(effect->getEffectId(), "", "", false, 2, nullptr, &definition);
    w.CreateOperationGroup(10, effect->getEffectId(), 2, definition, &group);
    effect->keyframes()->exportPhase(&w, 11, &group, 10.0);
    // Without this release the group would still be listed as outstanding in the check further
    // down.
    w.ReleaseObject(&group);
  }
  std::string text = w.text();
  // The mute's minus infinity is silence: 0.0 as a constant, 0/1 as a key.
  EXPECT_NE(text.find("value=(type=5 size=8 bytes=0000000000000000) effect=29 parameter=1"), std::string::npos)
      << text;
  // A key's level is written as a fraction of two four-byte integers, low byte first: 0 and then
  // 1, which is 0/1.
  EXPECT_NE(text.find("AddControlPoint value=value#4 time=0/1 size=8 bytes=0000000001000000"), std::string::npos)
      << text;
  // Others are clamped to the largest rational (NaN to 0), and logged.
  EXPECT_NE(text.find("value=(type=5 size=8 bytes=0000c0ffffffdf41) effect=42 parameter=1"), std::string::npos)
      << text;
  EXPECT_NE(text.find("time=0/1 size=8 bytes=0000000001000000 def=def#"), std::string::npos) << text;
  // The constant checked above holds this same number as a double, low byte first.
  EXPECT_EQ(log.count("** parm 1 of effect 42: value inf written as 2147483647\n"), 1);
  EXPECT_EQ(log.count("** parm 2 of effect 42: value nan written as 0\n"), 1);
  // Minus infinity is an expected level for the gain, so writing it as silence leaves no message.
  EXPECT_EQ(log.count("of effect 29"), 0);
  EXPECT_TRUE(w.outstanding().empty()) << w.balance();
  // The parameters themselves keep what they were given.
  double value = 0;
  EXPECT_TRUE(gain.getValue(1, &value));
  EXPECT_EQ(value, minusInfinity);
}

}  // namespace
