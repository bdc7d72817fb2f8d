// Operation definitions, operation groups and parameter values of the AAF
// writer, read back by the independent reader.

#include <gtest/gtest.h>

#include <cstring>

#include "effects/FcpEffect.h"
#include "model/FcpValueRecord.h"
#include "tests/support/Golden.h"
#include "tests/writers/AafWriterTestSupport.h"
#include "writers/AafPtr.h"

using aaftest::TestWriter;

namespace {

// These tests cover how the writer turns effects into AAF operations and their parameters into
// typed bytes. An effect name is looked up for an operation definition, a group is made from it
// with a filler as input and hung on a composition slot, and constant or varying values are then
// added through the group's handle. Which effects can be found depends on the option bits the
// writer was made with. Most results are read from the reader's dump after saving, partly against
// golden files, while byte encodings, lookups and effect scaling are checked directly on the
// calls.
class AafEffects : public aaftest::WriterTest {};

const uint32_t kAafEffects = OptAaf | OptVideo | OptAudio | OptAafEffects | OptFcpEffects | OptFcpText;
const uint32_t kAvidEffects = OptAaf | OptVideo | OptAudio | OptAafEffects | OptAvidEffects;
// Every effect mode at once: every row of the effect map can be reached.
const uint32_t kEveryMode = kAafEffects | OptAvidEffects;

// Copies the raw bytes of the value into the record, so T has to be the type that the number
// stands for and has to fit. For text and blocks T is a pointer: just the address is stored, the
// data must outlive the record, and size gives its length, 3 for "Hi!" without the terminator.
template <class T>
FcpValueRecord record(int32_t type, const T& value, int32_t size = 0) {
  FcpValueRecord r;
  r.valueType = type;
  std::memcpy(r.value, &value, sizeof value);
  r.valueSize = size;
  return r;
}

// A composition slot holding an operation group of the effect, so that what
// the group carries is written.
struct Group {
  // Stays open so that values can be added to the group; the test releases it.
  uintptr_t handle = 0;
  int32_t lookup = 0;
  int32_t inputs = 0;
};

// Looks up the definition, makes a group of 30 frames, gives it a filler of the same kind and
// length as input 0, and puts it in a slot. The checks are EXPECT because a function that returns
// a value cannot use ASSERT.
Group makeGroup(TestWriter& w, const char* effect, uint32_t kind, uintptr_t comp, uint32_t slotId) {
  Group g;
  uintptr_t def = 0, fill = 0, slot = 0;
  g.lookup = w.LookupOperationDef(effect, 0, "", false, kind, &g.inputs, &def);
  EXPECT_EQ(g.lookup, 0) << effect;
  EXPECT_EQ(w.CreateOperationGroup(30, effect, kind, def, &g.handle), 0) << effect;
  EXPECT_EQ(w.CreateFiller(kind, 30, &fill), 0);
  EXPECT_EQ(w.AddOperationInput(g.handle, fill, 0), 0);
  EXPECT_EQ(w.AppendCompositionSlot(comp, {25, 1}, g.handle, 0, slotId, &slot), 0);
  // The composition holds both by now, so the local handles are no longer needed.
  w.ReleaseObject(&fill);
  w.ReleaseObject(&slot);
  return g;
}

}  // namespace

TEST_F(AafEffects, ConstantValueEncodings) {
  TestWriter w(file("constants.aaf"), kEveryMode);
  uintptr_t comp = 0;
  ASSERT_EQ(w.CreateCompositionMob("constants", &comp, true, 0, 0), 0);

  // Each constant on a group of its own: a group holds one value per parameter.
  struct Colour {
    // Alpha comes first in memory but last in the file: the bytes 255, 10, 20, 30 are written as
    // 10/1, 20/1, 30/1, 255/1.
    uint8_t a, r, g, b;
  };
  struct Argb {
    float a, r, g, b;
  };
  const char* title = "Hi!";
  const uint8_t block[5] = {1, 2, 3, 4, 5};
  struct Case {
    const char* effect;
    uint32_t kind;
    int32_t effectId, parameter;
    FcpValueRecord value;
    const char* expected;  // the ConstantValue's value as the reader prints it
  };
  // Rationals have powers of ten below the line and are not reduced: 0.5 becomes 5/10 and 0.25
  // becomes 25/100, while whole numbers stay over 1. A flag is brought to 0 or 1, so 9 reads back
  // as True (1).
  const Case cases[] = {
      // u16 (AvidParameterByteOrder), i32 (SMPTE wipe number), a double as a rational.
      {"Picture-In-Picture_v2", 1, 47, 156, record<uint16_t>(2, 0x4949), "Value: aafUInt16 18761"},
      {"SMPTEVideoWipe", 1, 40, 1, record<int32_t>(3, 7), "Value: aafInt32 7"},
      {"VideoDissolve", 1, 31, -3, record<double>(5, 0.25), "Value: Rational 25/100"},
      // A flag is one byte, the size of the Boolean type.
      {"SMPTEVideoWipe", 1, 40, 2, record<uint8_t>(7, 9), "Value: Boolean True (1)"},
      // Colour bytes A, R, G, B as R/1, G/1, B/1, A/1.
      {"Text", 1, 1, 6, record<Colour>(9, Colour{255, 10, 20, 30}), "Value: Color [10/1, 20/1, 30/1, 255/1]"},
      {"Text", 1, 1, 6, record<Argb>(10, Argb{1.0f, 0.5f, 0.25f, 0.0f}),
       "Value: Color [5/10, 25/100, 0/1, 1/1]"},
      // A title text as wide characters with the terminator: 4 x (3 + 1) bytes.
      {"Text", 1, 1, 3, record<const char*>(4, title, 3), "Value: aafString \"Hi!\""},
      {"Picture-In-Picture_v2", 1, 47, 157, record<const uint8_t*>(14, block, 5), "Value: AvidBagOfBits bytes(5) 0102030405"},
  };
  // Slot ids start at 1 and go up by one for every group, the refused case included.
  uint32_t slot = 1;
  for (const Case& c : cases) {
    Group g = makeGroup(w, c.effect, c.kind, comp, slot++);
    EXPECT_EQ(w.CreateConstantValue(g.handle, &c.value, c.effectId, c.parameter, 30.0), 0) << c.effect;
    w.ReleaseObject(&g.handle);
  }
  // Types without a value (6, 11 to 13, 15 and up) add nothing and are refused.
  Group g = makeGroup(w, "VideoDissolve", 1, comp, slot++);
  FcpValueRecord none = record<int32_t>(12, 1);
  EXPECT_EQ(w.CreateConstantValue(g.handle, &none, 31, -3, 30.0), int32_t(0x80000008));
  w.ReleaseObject(&g.handle);
  w.ReleaseObject(&comp);
  std::string text = aaftest::contentOf(w.saveAndDump());
  // Each text has to occur exactly once in the whole dump, so a new case needs an expected value
  // that no other case prints. It also changes the golden file below.
  for (const Case& c : cases) EXPECT_EQ(aaftest::count(text, c.expected), 1) << c.expected << "\n" << text;
  EXPECT_TRUE(matchesGolden(text, "writers/aaf-constants.txt"));
}

// The bytes of each value type, as the library is handed them.
TEST_F(AafEffects, ValueBytesByType) {
  struct Point {
    float x, y;
  };
  struct Colour {
    uint8_t a, r, g, b;
  };
  // Lays out 32-bit numbers lowest byte first. The cast to unsigned keeps the shifts well defined
  // for negative parts: -25 becomes e7 ff ff ff.
  auto rationals = [](std::initializer_list<int32_t> parts) {
    std::vector<uint8_t> out;
    for (int32_t p : parts)
      for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(p) >> (8 * i)));
    return out;
  };
  const char* title = "Hi!";
  const char* text = "abc";
  const uint8_t block[3] = {7, 8, 9};
  struct Case {
    FcpValueRecord value;
    // Wide text takes four bytes a character. With its terminator "Hi!" fills 16 bytes, while the
    // narrow "abc" fills 4.
    bool wide;
    // The width a flag is written with: 1 gives a single byte, 4 gives a little-endian 32-bit
    // number.
    uint32_t flagSize;
    std::vector<uint8_t> bytes;
  };
  // A point is written as three rationals though the record holds two numbers: 0.5 and -0.25
  // become 5/10 and -25/100, followed by 0/1.
  const Case cases[] = {
      {record<uint16_t>(2, 0x1234), false, 4, {0x34, 0x12}},
      {record<int32_t>(3, -2), false, 4, {0xfe, 0xff, 0xff, 0xff}},
      {record<double>(5, 0.5), false, 4, rationals({5, 10})},
      {record<uint8_t>(7, 3), false, 1, {1}},
      {record<uint8_t>(7, 0), false, 1, {0}},
      {record<uint8_t>(7, 1), false, 4, {1, 0, 0, 0}},
      {record<Point>(8, Point{0.5f, -0.25f}), false, 4, rationals({5, 10, -25, 100, 0, 1})},
      {record<Colour>(9, Colour{255, 10, 20, 30}), false, 4, rationals({10, 1, 20, 1, 30, 1, 255, 1})},
      {record<const char*>(4, text, 3), false, 4, {'a', 'b', 'c', 0}},
      {record<const char*>(4, title, 3), true, 4, {'H', 0, 0, 0, 'i', 0, 0, 0, '!', 0, 0, 0, 0, 0, 0, 0}},
      {record<const uint8_t*>(14, block, 3), false, 4, {7, 8, 9}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(FcpAafExport::ValueBytes(c.value, c.wide, c.flagSize, &bytes, nullptr)) << c.value.valueType;
    EXPECT_EQ(bytes, c.bytes) << c.value.valueType;
  }
  // Types without an encoding are refused with false, including 0 and a number far past the last
  // type.
  for (int32_t type : {0, 1, 6, 11, 12, 13, 15, 99}) {
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(FcpAafExport::ValueBytes(record<int32_t>(type, 1), false, 4, &bytes, nullptr)) << type;
  }
}

TEST_F(AafEffects, OperationLookupByNameAndMode) {
  struct Case {
    const char* effect;
    uint32_t options;
    const char* id;  // nullptr: none
    int32_t inputs;
  };
  // The same name can resolve in one mode and not in another, as "Superimpose_2" does. "Submaster"
  // is found and has 0 inputs, so a count of 0 does not mean a failed lookup; the result has to be
  // checked.
  const Case cases[] = {
      {"VideoFlipFlop", kAvidEffects, "f1db0f33-8d64-11d3-80df-006008143e6f", 1},
      {"MonoAudioGain", kAvidEffects, "9d2ea894-0968-11d3-8a38-0050040ef7d2", 1},
      {"MonoAudioGain", OptAaf | OptFcpEffects, "9d2ea894-0968-11d3-8a38-0050040ef7d2", 1},
      {"Superimpose_2", kAvidEffects, "f9ff09d2-cc85-3d29-a982-a8776842dac0", 2},
      {"Superimpose_2", kAafEffects, nullptr, 0},
      {"Submaster", OptAaf | OptAafEffects, "f1db0f3d-8d64-11d3-80df-006008143e6f", 0},
      {"NoSuchEffect", kAafEffects, nullptr, 0},
  };
  for (const Case& c : cases) {
    // The options are given when the writer is made, so every case needs its own.
    TestWriter w(file("lookup.aaf"), c.options);
    // Starting at -1 keeps a count that was not written from passing as the 0 inputs of
    // "Submaster".
    int32_t inputs = -1;
    uintptr_t def = 0;
    int32_t r = w.LookupOperationDef(c.effect, 0, "", false, 1, &inputs, &def);
    if (!c.id) {
      EXPECT_NE(r, 0) << c.effect;
      // A failed lookup leaves the handle at 0, so there is nothing to release before the next
      // case.
      EXPECT_EQ(def, 0u);
      EXPECT_GE(log.count(std::string("** '") + c.effect + "' failed effe uid defn"), 1);
      continue;
    }
    ASSERT_EQ(r, 0) << c.effect;
    EXPECT_EQ(inputs, c.inputs) << c.effect;
    AafPtr<IAAFDefObject> op;
    ASSERT_EQ(op.query(FcpAafExport::fromHandle(def), IID_IAAFDefObject), 0);
    // Zeroed first because the result of GetAUID is not checked: a failure would show as a wrong
    // id. The text has 36 characters and its terminator, which fit the 40 bytes.
    aafUID_t id{};
    op->GetAUID(&id);
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", id.Data1, id.Data2,
                  id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5],
                  id.Data4[6], id.Data4[7]);
    EXPECT_EQ(std::string(text), c.id) << c.effect;
    w.ReleaseObject(&def);
    std::remove(file("lookup.aaf").c_str());
  }
}

TEST_F(AafEffects, ParameterLookupFailuresAreLogged) {
  // The lookup needs neither an open file nor any option bits.
  FcpAafExport w(&FcpExportContext::instance(), nullptr, 0);
  aafUID_t known = w.LookupParameterAuid(42, 1, "speed");
  EXPECT_EQ(known.Data1, 0x72559a80u);
  aafUID_t missing = w.LookupParameterAuid(42, 3, "phase");
  // A missing parameter is reported by an id of zeros and a log line, not by an error code. The
  // second count below shows that the known parameter logged nothing.
  EXPECT_EQ(missing.Data1, 0u);
  EXPECT_EQ(log.count("** 'phase' failed parm uid defn [42,3]"), 1);
  EXPECT_EQ(log.count("failed parm uid defn"), 1);
}

TEST_F(AafEffects, VaryingValuesWithAvidProperties) {
  TestWriter w(file("varying.aaf"), kAvidEffects);
  uintptr_t comp = 0;
  ASSERT_EQ(w.CreateCompositionMob("varying", &comp, true, 0, 0), 0);
  Group dissolve = makeGroup(w, "VideoDissolve", 1, comp, 1);
  // "Level" is listed by the dissolve's operation already: the second value
  // does not list it again.
  uintptr_t value = 0, again = 0;
  ASSERT_EQ(w.CreateVaryingValue(dissolve.handle, 0, 31, -3, 30, 2, 0, &value), 0);
  // Control points take raw bytes and their size, here of one whole rational.
  aafRational_t zero = {0, 1}, one = {1, 1};
  ASSERT_EQ(w.AddControlPoint(value, 0, 1, sizeof zero, &zero, 0), 0);
  ASSERT_EQ(w.AddControlPoint(value, 1, 1, sizeof one, &one, 0), 0);
  // A varying value is added with the same call as the filler, but with its parameter number, -3,
  // where the filler had 0.
  ASSERT_EQ(w.AddOperationInput(dissolve.handle, value, -3), 0);
  // This value is made but not added to the group, so it does not appear in the file. It is there
  // to show that making it leaves the definition's parameter list alone.
  ASSERT_EQ(w.CreateVaryingValue(dissolve.handle, 0, 31, -3, 30, 2, 0, &again), 0);
  // A speed effect gets the motion-control adjustment under Avid effects.
  Group speed = makeGroup(w, "VideoSpeedControl", 1, comp, 2);
  // Sound operations' values get no field count.
  Group gain = makeGroup(w, "MonoAudioGain", 2, comp, 3);
  uintptr_t gainValue = 0;
  ASSERT_EQ(w.CreateVaryingValue(gain.handle, 0, 29, 1, 30, 2, 0, &gainValue), 0);
  ASSERT_EQ(w.AddControlPoint(gainValue, 1, 2, sizeof one, &one, 0), 0);
  ASSERT_EQ(w.AddOperationInput(gain.handle, gainValue, 1), 0);
  for (uintptr_t* h : {&comp, &dissolve.handle, &value, &again, &speed.handle, &gain.handle, &gainValue})
    w.ReleaseObject(h);
  std::string whole = w.saveAndDump();
  std::string text = aaftest::contentOf(whole);
  // The one field count belongs to the dissolve's value. The two interpolations counted below are
  // those of the dissolve and the gain, the two values that were added.
  EXPECT_EQ(aaftest::count(text, "VVal_FieldCount: 2"), 1) << text;
  EXPECT_EQ(aaftest::count(text, "VVal_Extrapolation: 0e24dd54-66cd-4f1a-b0a0-670ac3a7a0b3"), 1) << text;
  EXPECT_EQ(aaftest::count(text, "OpGroupMotionCtlOffsetMapAdjust: 0/1"), 1) << text;
  EXPECT_EQ(aaftest::count(text, "Interpolation: -> 5b6c85a4-0ede-11d3-80a9-006008143e6f"), 2) << text;
  EXPECT_TRUE(matchesGolden(text, "writers/aaf-varying.txt"));
  // The dissolve's operation still lists "Level" once.
  size_t at = whole.find("Name: \"Video Dissolve\"");
  ASSERT_NE(at, std::string::npos);
  std::string dissolveDef = whole.substr(at, whole.find("\n", whole.find("ParametersDefined", at)) - at);
  EXPECT_EQ(aaftest::count(dissolveDef, "(Level)"), 1) << dissolveDef;
  // The linear interpolation is there once (the library knows it already).
  EXPECT_EQ(aaftest::count(whole, "InterpolationDefinitions: set of 1"), 1);
}

TEST_F(AafEffects, MappedParametersWithoutATableRowAreRegistered) {
  // The promoted title's position and scale (kind 50, parameters 102, 103,
  // 26) name Avid parameters that no table registers.
  TestWriter w(file("title.aaf"), kAvidEffects);
  uintptr_t comp = 0;
  ASSERT_EQ(w.CreateCompositionMob("title", &comp, true, 0, 0), 0);
  Group g = makeGroup(w, "Title", 1, comp, 1);
  FcpValueRecord x = record<double>(5, 0.5), y = record<double>(5, -0.5), scale = record<double>(5, 2.0);
  // One group can take all three values because their parameters differ.
  EXPECT_EQ(w.CreateConstantValue(g.handle, &x, 50, 102, 30.0), 0);
  EXPECT_EQ(w.CreateConstantValue(g.handle, &y, 50, 103, 30.0), 0);
  EXPECT_EQ(w.CreateConstantValue(g.handle, &scale, 50, 26, 30.0), 0);
  w.ReleaseObject(&g.handle);
  w.ReleaseObject(&comp);
  std::string whole = w.saveAndDump();
  // Finding each name once shows that using the parameter was enough to register its definition,
  // and that it was not registered twice.
  for (const char* name : {"Name: \"AvidXPos\"", "Name: \"AvidYPos\"", "Name: \"AvidScale\""})
    EXPECT_EQ(aaftest::count(whole, name), 1) << name;
  std::string text = aaftest::contentOf(whole);
  EXPECT_EQ(aaftest::count(text, "Value: Rational 5/10"), 1) << text;
  EXPECT_EQ(aaftest::count(text, "Value: Rational -5/10"), 1) << text;
  EXPECT_EQ(aaftest::count(text, "Value: Rational 2/1"), 1) << text;
}

TEST_F(AafEffects, AdjustEffectScaleOfATwoByTwoFrameDoesNothing) {
  // The scaling looks at the options of the shared context. Without the AAF bit it would return
  // before it came to the frame size, and the test would prove nothing.
  FcpExportContext::instance().options = OptAaf;
  FcpAafExport w(&FcpExportContext::instance(), nullptr, OptAaf);
  FcpEffect effect(16, "Scale", nullptr);  // no frame of its own: 2 by 2
  // The factors are 2 / width and 2 / height, so a frame of 2 by 2 gives 1 and there is nothing to
  // rescale.
  EXPECT_EQ(w.AdjustEffectScale(&effect), 0);
  // A null effect is accepted and also answers 0.
  EXPECT_EQ(w.AdjustEffectScale(nullptr), 0);
}
