/*
 * Checks text conversion between UTF-8 and wide characters, and helpers that read and write AAF
 * objects. The text tests need no file: they run tables of inputs through buffers with extra room
 * behind the stated capacity, so a wrong count, a missing terminator or an overrun each shows
 * separately. The other tests share a fixture that gives each of them a new AAF file in a
 * temporary home, and they build values through the file's dictionary before handing them to the
 * helpers. ASSERT guards steps whose results later lines use, EXPECT the rest. The last test also
 * saves the file and checks a dump of it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../sdk_aaf/AafTestSupport.h"
#include "aaf/src/AafUtils.h"
#include "aaf/src/CStrAaf.h"
#include "sdk/aaf/AAFSmartPointer.h"
#include "share/Settings.h"
#include "share/TarnMobID.h"

using namespace aaftest;

namespace {

// A buffer with guard words after its end, to see writes past it.
struct Guarded {
  // The fill is non-zero, so a conversion that forgets its terminator yields a string with 0x7777
  // in it instead of one that happens to end correctly.
  explicit Guarded(size_t n) : n(n), store(n + 4, aafCharacter(0x7777)) {}
  aafCharacter* data() { return store.data(); }
  // Sees changes to the four words from index n on; a write further out leaves the vector
  // altogether and is not detected here.
  bool intact() const {
    for (size_t i = n; i < store.size(); ++i)
      if (store[i] != 0x7777) return false;
    return true;
  }
  size_t n;
  std::vector<aafCharacter> store;
};

// A successful conversion returns the characters stored plus the terminator, a cut one too:
// "abcdef" in 4 gives 3 + 1. Malformed UTF-8 returns 0, but what came before the bad sequence
// stays in the buffer, terminated.
TEST(AafUtilsText, Utf8ToWide) {
  struct Case {
    const char* text;
    int capacity;
    // The film emoji counts as one character because wchar_t has 32 bits here: K, ö, l, n, blank
    // and emoji are 6, and the terminator makes 7.
    int result;
    std::wstring wide;
  } cases[] = {
      {"abc", 8, 4, L"abc"},
      {"abc", 4, 4, L"abc"},                                 // exactly the text and its terminator
      {"abcdef", 4, 4, L"abc"},                              // cut, still terminated in the buffer
      {"K\xC3\xB6ln \xF0\x9F\x8E\xAC", 16, 7, L"K\u00f6ln \U0001F3AC"},
      {"", 1, 1, L""},
      {"x\xC3(", 8, 0, L"x"},                                // bad continuation byte
      {"x\xE2\x82", 8, 0, L"x"},                             // truncated sequence
      {"\xC0\xAF", 8, 0, L""},                               // overlong form
      {"\xED\xA0\x80", 8, 0, L""},                           // surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Guarded buf(size_t(c.capacity));
    EXPECT_EQ(utf8ToWide(buf.data(), c.capacity, c.text), c.result);
    // Reads up to the first zero, so the rows with result 0 must be terminated as well.
    EXPECT_EQ(std::wstring(buf.data()), c.wide);
    EXPECT_TRUE(buf.intact());
  }
}

// Unlike utf8ToWide, the result leaves the terminator out, though the size must still have room
// for it. Two é need 4 bytes plus a terminator, so a size of 4 keeps just one é and returns 2.
TEST(AafUtilsText, WideToUtf8) {
  struct Case {
    std::wstring wide;
    int size;
    int result;
    // In the surrogate row the literal is split before the b, since b is a hex digit and would
    // otherwise join the \xBD escape.
    std::string utf8;
  } cases[] = {
      {L"abc", 8, 3, "abc"},
      {L"abc", 4, 3, "abc"},
      {L"abcdef", 4, 3, "abc"},
      {L"\u00e9\u00e9", 4, 2, "\xC3\xA9"},  // cut at a character boundary
      {L"\U0001F3AC!", 8, 5, "\xF0\x9F\x8E\xAC!"},
      // Characters that are no Unicode scalar value: a replacement character
      // for surrogates and values past U+10FFFF, a blank for negative ones.
      {std::wstring{L'a', wchar_t(0xD800), L'b'}, 8, 5, "a\xEF\xBF\xBD" "b"},
      {std::wstring{L'x', wchar_t(0x110000)}, 8, 4, "x\xEF\xBF\xBD"},
      {std::wstring{wchar_t(-5), L'z'}, 8, 2, " z"},
  };
  for (const Case& c : cases) {
    // The four bytes past the stated size act as guards; they must still hold '#' after the call.
    std::vector<char> buf(size_t(c.size) + 4, '#');
    EXPECT_EQ(wideToUtf8(buf.data(), c.size, c.wide.c_str()), c.result);
    EXPECT_EQ(std::string(buf.data()), c.utf8);
    for (size_t i = size_t(c.size); i < buf.size(); ++i) EXPECT_EQ(buf[i], '#');
  }
}

// Each call breaks a single precondition, so the pattern can tell which check fired. The patterns
// include the position reported in the message, so changing that text in the converter means
// changing it here too. EXPECT_DEATH runs the call in a child process, and the test goes on after
// it.
TEST(AafUtilsTextDeathTest, NullArgumentsAssert) {
  aafCharacter w[4];
  char c[4];
  EXPECT_DEATH(utf8ToWide(w, 4, nullptr),
               "Assertion failed: \\(name\\), function convert, file aaf/src/AafUtils, line 652");
  EXPECT_DEATH(utf8ToWide(nullptr, 4, "a"), "\\(wcName != 0\\).*line 654");
  EXPECT_DEATH(wideToUtf8(c, 4, nullptr), "\\(name\\).*line 637");
  EXPECT_DEATH(wideToUtf8(nullptr, 4, L"a"), "\\(cName != 0\\).*line 640");
  EXPECT_DEATH(wideToUtf8(c, 0, L"a"), "\\(length > 0\\).*line 641");
}

TEST(AafUtilsText, CStrAafWideCopies) {
  CStrAaf s("abc");
  int capacity = s.getCapacity();
  // The next call of wide() replaces this copy, so w is read only before that call.
  aafCharacter* w = s.wide();
  EXPECT_EQ(std::wstring(w), L"abc");
  EXPECT_EQ(w[4 * capacity + 7], 0);  // 4 x capacity + 8 characters, zero-filled
  EXPECT_EQ(std::wstring(s.wide()), L"abc");  // a new copy replaces the old one

  // toWide counts characters, the terminator included.
  CStrAaf longer("a text of twenty-one");
  Guarded buf(8);
  // When the text is cut the result is 7, the characters kept without their terminator; Köln below
  // fits and gives 4 + 1 = 5.
  EXPECT_EQ(longer.toWide(buf.data(), 8), 7);
  EXPECT_EQ(std::wstring(buf.data()), L"a text ");
  EXPECT_TRUE(buf.intact());
  Guarded fits(8);
  EXPECT_EQ(CStrAaf("K\xC3\xB6ln").toWide(fits.data(), 8), 5);
  EXPECT_EQ(std::wstring(fits.data()), L"K\u00f6ln");

  // setWide reads only the characters it is given.
  aafCharacter unterminated[3] = {L'x', L'\u00e9', L'z'};
  CStrAaf t;
  // The result counts UTF-8 bytes without a terminator: x takes 1 and é takes 2, and z lies beyond
  // the count of 2.
  EXPECT_EQ(t.setWide(unterminated, 2), 3);
  EXPECT_STREQ(t, "x\xC3\xA9");
  // A zero inside the given count ends the text early, so 2 of the 5 characters are taken.
  EXPECT_EQ(t.setWide(L"ab\0cd", 5), 2);
}

class AafUtilsFile : public ::testing::Test {
 protected:
  TempHome home;
  // Must stay declared after home: members are built in order, and this initializer uses home. The
  // file object is then also destroyed before the folder. Opening can fail without an exception,
  // so the tests check f.result first.
  NewFile f{home.file("utils.aaf")};
};

TEST_F(AafUtilsFile, IntegerValues) {
  ASSERT_EQ(f.result, 0);
  IAAFSmartPointer<IAAFTypeDef> t;
  IAAFSmartPointer<IAAFPropertyValue> pv;
  aafInt32 i32 = 0;
  aafInt64 i64 = 0;
  aafUInt16 u16 = 0;
  aafUInt32 u32 = 0;

  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_Int64, &t), 0);
  // Needs more than 32 bits, so that the narrower getters have something to drop.
  aafInt64 big = 0x123456789LL;
  ASSERT_EQ(as<IAAFTypeDefInt>(t.get(), IID_IAAFTypeDefInt)
                ->CreateValue(reinterpret_cast<aafMemPtr_t>(&big), 8, &pv),
            0);
  EXPECT_EQ(getInt64Value(pv, &i64), 0);
  EXPECT_EQ(i64, 0x123456789LL);
  // Narrower reads succeed and keep the low bits: 0x123456789 gives 0x23456789 in 32 bits and
  // 0x6789 in 16.
  EXPECT_EQ(getIntValue(pv, &i32), 0);
  EXPECT_EQ(i32, 0x23456789);
  EXPECT_EQ(getUInt16Value(pv, &u16), 0);
  EXPECT_EQ(u16, 0x6789);

  // A set of integers gives its first element, an empty one 0.
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_UInt32Set, &t), 0);
  auto set = as<IAAFTypeDefSet>(t.get(), IID_IAAFTypeDefSet);
  IAAFSmartPointer<IAAFTypeDef> u32Type;
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_UInt32, &u32Type), 0);
  ASSERT_EQ(set->CreateEmptyValue(&pv), 0);
  EXPECT_EQ(getUInt32Value(pv, &u32), 0);
  EXPECT_EQ(u32, 0u);
  aafUInt32 seven = 7;
  IAAFSmartPointer<IAAFPropertyValue> element;
  ASSERT_EQ(as<IAAFTypeDefInt>(u32Type.get(), IID_IAAFTypeDefInt)
                ->CreateValue(reinterpret_cast<aafMemPtr_t>(&seven), 4, &element),
            0);
  ASSERT_EQ(set->AddElement(pv, element), 0);
  EXPECT_EQ(getUInt32Value(pv, &u32), 0);
  EXPECT_EQ(u32, 7u);
  // The 64-bit getter does not look into sets, though getUInt32Value has just read the same value.
  // The cast turns the signed result into the unsigned form of the literal.
  EXPECT_EQ(uint32_t(getInt64Value(pv, &i64)), 0x8012016Du);

  // Usage codes of mobs.
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_UsageType, &t), 0);
  auto usage = as<IAAFTypeDefExtEnum>(t.get(), IID_IAAFTypeDefExtEnum);
  // The last row is a data definition id, not a usage: a value can be created from it, but reading
  // it as an integer is refused.
  struct {
    aafUID_t id;
    AAFRESULT result;
    aafInt32 value;
  } usages[] = {{kAAFUsage_TopLevel, 0, 0},     {kAAFUsage_LowerLevel, 0, 22},
                {kAAFUsage_Template, 0, 20},    {kAAFUsage_SubClip, 0, 2},
                {kAAFUsage_AdjustedClip, 0, 21}, {kAAFDataDef_Picture, AAFRESULT(0x8012016Du), -1}};
  for (const auto& u : usages) {
    ASSERT_EQ(usage->CreateValueFromAUID(u.id, &pv), 0);
    // Preset to a value that no usage maps to, so the failing row also shows that the output is
    // left untouched.
    i32 = -1;
    EXPECT_EQ(getIntValue(pv, &i32), u.result);
    EXPECT_EQ(i32, u.value);
  }

  // Other categories and null values.
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_String, &t), 0);
  // The size is in bytes: two 4-byte characters, the digit and its terminator. A string is refused
  // even when it spells a number.
  ASSERT_EQ(as<IAAFTypeDefString>(t.get(), IID_IAAFTypeDefString)
                ->CreateValueFromCString(reinterpret_cast<aafMemPtr_t>(const_cast<wchar_t*>(L"7")),
                                         8, &pv),
            0);
  EXPECT_EQ(uint32_t(getIntValue(pv, &i32)), 0x8012016Du);
  // A null value has its own code, distinct from the one for a wrong type.
  EXPECT_EQ(uint32_t(getIntValue(nullptr, &i32)), 0x8012016Cu);
  EXPECT_EQ(uint32_t(getInt64Value(nullptr, &i64)), 0x8012016Cu);
}

TEST_F(AafUtilsFile, FindPropertyValueByName) {
  ASSERT_EQ(f.result, 0);
  auto comp = f.create<IAAFCompositionMob>(kAAFClassID_CompositionMob, IID_IAAFCompositionMob);
  ASSERT_EQ(comp->Initialize(L"Sequence \u00e9"), 0);
  IAAFSmartPointer<IAAFClassDef> mobClass;
  ASSERT_EQ(f.dictionary->LookupClassDef(kAAFClassID_Mob, &mobClass), 0);
  IAAFSmartPointer<IAAFTypeDef> int32;
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_Int32, &int32), 0);
  const aafUID_t appCode = {0x96c46992, 0x4f62, 0x11d3, {0xa0, 0x22, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
  IAAFSmartPointer<IAAFPropertyDef> def;
  // Registered on the Mob class, so the composition mob, a subclass, can carry it. This has to
  // come before SetPropertyValue, which needs the definition.
  ASSERT_EQ(mobClass->RegisterOptionalPropertyDef(appCode, L"AppCode", int32, &def), 0);
  auto object = as<IAAFObject>(comp.get(), IID_IAAFObject);
  aafInt32 twentyTwo = 22;
  IAAFSmartPointer<IAAFPropertyValue> pv;
  ASSERT_EQ(as<IAAFTypeDefInt>(int32.get(), IID_IAAFTypeDefInt)
                ->CreateValue(reinterpret_cast<aafMemPtr_t>(&twentyTwo), 4, &pv),
            0);
  ASSERT_EQ(object->SetPropertyValue(def, pv), 0);

  IAAFSmartPointer<IAAFPropertyValue> found;
  ASSERT_EQ(findPropertyValueByName(object, "AppCode", &found), 0);
  aafUInt32 v = 0;
  // The property is an Int32, yet the unsigned getter reads it.
  EXPECT_EQ(getUInt32Value(found, &v), 0);
  EXPECT_EQ(v, 22u);
  EXPECT_EQ(findPropertyValueByName(object, "Name", &found), 0);
  // The whole name must match, a prefix is not enough. A property that this mob was never given,
  // such as UsageCode, ends with the same code.
  EXPECT_EQ(uint32_t(findPropertyValueByName(object, "Nam", &found)), 0x801200CFu);
  EXPECT_EQ(uint32_t(findPropertyValueByName(object, "UsageCode", &found)), 0x801200CFu);
}

// Picture, Sound and Timecode change with the setting, while PictureWithMatte and MetaData give
// the same id either way. A DataDef_ prefix on the name is accepted. Names that are not known
// succeed with the Unknown definition instead of failing.
TEST_F(AafUtilsFile, LookupDataDefInBothSettings) {
  ASSERT_EQ(f.result, 0);
  struct Case {
    const char* name;
    bool legacy;
    aafUID_t id;
  } cases[] = {
      {"PictureWithMatte", false, kAAFDataDef_PictureWithMatte},
      {"PictureWithMatte", true, kAAFDataDef_PictureWithMatte},
      {"Picture", false, kAAFDataDef_Picture},
      {"Picture", true, kAAFDataDef_LegacyPicture},
      {"DataDef_Sound", false, kAAFDataDef_Sound},
      {"Sound", true, kAAFDataDef_LegacySound},
      {"Sound", false, kAAFDataDef_Sound},
      {"Timecode", false, kAAFDataDef_Timecode},
      {"Timecode", true, kAAFDataDef_LegacyTimecode},
      {"Edgecode", true, kAAFDataDef_Edgecode},
      {"MetaData", false, kAAFDataDef_DescriptiveMetadata},
      {"MetaData", true, kAAFDataDef_DescriptiveMetadata},
      {"Audio", false, kAAFDataDef_Unknown},
      {"", true, kAAFDataDef_Unknown},
  };
  // The setting outlives the test, so its value is kept here and put back after the loop.
  bool before = getSettingAafLegacyDataDefs();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.legacy ? " legacy" : ""));
    // lookupDataDef takes no flag for this; it follows the setting, which must be in place before
    // the call.
    setSettingAafLegacyDataDefs(c.legacy);
    IAAFSmartPointer<IAAFDataDef> d;
    ASSERT_EQ(lookupDataDef(f.dictionary, c.name, &d), 0);
    aafUID_t id{};
    ASSERT_EQ(as<IAAFDefObject>(d.get(), IID_IAAFDefObject)->GetAUID(&id), 0);
    EXPECT_TRUE(id == c.id);
  }
  setSettingAafLegacyDataDefs(before);
}

TEST_F(AafUtilsFile, ReferenceCountsAndMobIds) {
  ASSERT_EQ(f.result, 0);
  // A raw pointer, so that no smart pointer adds to or drops from the counts checked below.
  IAAFMasterMob* master = nullptr;
  ASSERT_EQ(f.dictionary->CreateInstance(kAAFClassID_MasterMob, IID_IAAFMasterMob,
                                         reinterpret_cast<IUnknown**>(&master)),
            0);
  IUnknown* handle = master;
  // The new object has one reference, held by master; handle is a plain copy of the pointer until
  // this call gives it a reference of its own, making 2.
  EXPECT_EQ(addRefInterface(handle), 2);
  EXPECT_EQ(addRefInterface(nullptr), 0);
  // Releasing returns the references left and clears the caller's pointer. That is why a second
  // release of handle gives -1 and leaves master's reference alone.
  EXPECT_EQ(releaseInterface(handle), 1);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(releaseInterface(handle), -1);
  EXPECT_EQ(releaseInterface(master), 0);
  EXPECT_EQ(master, nullptr);

  TarnMobID omf;
  omf.setOmfID(42, 1000, 7);
  aafMobID_t id;
  std::memcpy(&id, omf.mobId(), 32);
  // Instance starts at 9 so that the 0 expected below must have been written by the call.
  aafUInt32 prefix = 0, major = 0, minor = 0, instance = 9;
  EXPECT_EQ(mobIdToTriple(id, &prefix, &major, &minor, &instance), 1);
  EXPECT_EQ(prefix, 42u);
  EXPECT_EQ(major, 1000u);
  EXPECT_EQ(minor, 7u);
  EXPECT_EQ(instance, 0u);
}

// User comments: one tagged value per name (a second comment of a name
// replaces the first), readable by another reader after the save; the list
// type is the model's, and no meta class's id becomes a type.
TEST_F(AafUtilsFile, UserCommentsAndTaggedValues) {
  ASSERT_EQ(f.result, 0);
  auto comp = f.create<IAAFCompositionMob>(kAAFClassID_CompositionMob, IID_IAAFCompositionMob);
  ASSERT_EQ(comp->Initialize(L"Sequence"), 0);
  auto mob = as<IAAFMob>(comp.get(), IID_IAAFMob);
  ASSERT_EQ(addUserComment(mob, "Comments", "first"), 0);
  ASSERT_EQ(addUserComment(mob, "Reel", "A001"), 0);
  ASSERT_EQ(addUserComment(mob, "Comments", "second \xC3\xA9"), 0);
  aafUInt32 n = 0;
  ASSERT_EQ(mob->CountComments(&n), 0);
  EXPECT_EQ(n, 2u);

  IAAFSmartPointer<IAAFTypeDef> t;
  // This id names a class in the meta model; looking it up as a type must fail.
  EXPECT_EQ(f.dictionary->LookupTypeDef(kAAFClassID_TypeDefinitionVariableArray, &t),
            AAFRESULT_OBJECT_NOT_FOUND);
  const aafUID_t strongRef = {0xda60bb00, 0xba41, 0x11d4, {0xa8, 0x12, 0x8e, 0x54, 0x1b, 0x97, 0x2e, 0xa3}};
  // This strong reference type, by contrast, is found although the test registers nothing for it.
  EXPECT_EQ(f.dictionary->LookupTypeDef(strongRef, &t), 0);
  IAAFSmartPointer<IAAFTypeDef> list;
  ASSERT_EQ(registerMobAttributeListType(f.dictionary, &list), 0);
  aafUID_t listId{};
  ASSERT_EQ(as<IAAFMetaDefinition>(list.get(), IID_IAAFMetaDefinition)->GetAUID(&listId), 0);
  EXPECT_TRUE(listId == kAAFTypeID_TaggedValueStrongReferenceVector);

  // An attribute list property that the Mob class lacks is registered on it.
  const aafUID_t attributeList = {0x60958183, 0x47b1, 0x11d4, {0xa0, 0x1c, 0x00, 0x04, 0xac, 0x96, 0x9f, 0x50}};
  ASSERT_EQ(setTaggedValue(mob, "_IMPORTSETTING", "1", TaggedValueString, attributeList,
                           "MobAttributeList"),
            0);
  // 99 is not an accepted kind of value. The call must fail without adding an entry, which the
  // dump confirms below with a vector of 1.
  EXPECT_EQ(uint32_t(appendTaggedValue(f.dictionary, mob, "x", 0, 99, attributeList, "MobAttributeList", "y")),
            0x8012016Du);
  // The mob has to be in the header before the save, or the file would not contain it.
  ASSERT_EQ(f.header->AddMob(mob), 0);
  ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  Dump d = dump(home.file("utils.aaf"));
  ASSERT_EQ(d.status, 0) << d.text;
  // The dump writes é as an escape, so the expected text holds a literal backslash.
  EXPECT_TRUE(contains(d.text, "Value: aafString \"second \\u00e9\""));
  EXPECT_TRUE(contains(d.text, "Value: aafString \"A001\""));
  EXPECT_FALSE(contains(d.text, "\"first\""));
  EXPECT_TRUE(contains(d.text, "MobAttributeList: vector of 1"));
  EXPECT_TRUE(contains(d.text, "Value: aafString \"1\""));
}

}  // namespace
