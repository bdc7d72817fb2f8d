// Objects and the dictionary through the interfaces: the result codes that
// callers branch on, interfaces of one object, reference counts, optional
// properties registered at run time, property reflection.

#include "AafTestSupport.h"

#include <cstring>

using namespace aaftest;

namespace {

// Members are built in the order they are declared, and f needs home for its path, so home must
// stay above it. A constructor cannot use ASSERT_ macros, which is why each test begins by
// checking f.result.
class AafObjects : public ::testing::Test {
 protected:
  TempHome home;
  Deterministic deterministic;
  NewFile f{home.file("objects.aaf")};
};

// Most of the codes are written as numbers, so the test pins the values themselves and would
// notice a constant being redefined. The casts make the comparison with the unsigned literals one
// between equal types.
TEST_F(AafObjects, ResultCodesCallersBranchOn) {
  ASSERT_EQ(f.result, 0);
  auto master = f.create<IAAFMasterMob>(kAAFClassID_MasterMob, IID_IAAFMasterMob);
  auto mob = as<IAAFMob>(master.get(), IID_IAAFMob);
  IAAFSmartPointer<IAAFMobSlot> slot;
  // The mob has no slots yet, so any slot number serves.
  EXPECT_EQ(uint32_t(mob->LookupSlot(7, &slot)), 0x80120102u);  // slot not found

  aafMobID_t id;
  ASSERT_EQ(mob->GetMobID(&id), 0);
  IAAFSmartPointer<IAAFMob> found;
  // A mob has an id from its creation, but the header finds it only after AddMob.
  EXPECT_EQ(uint32_t(f.header->LookupMob(id, &found)), 0x80120106u);  // mob not found

  // Duplicate mob ids: adding a second mob with the id; setting an id that
  // the file holds (the mob's own included).
  auto other = f.create<IAAFMasterMob>(kAAFClassID_MasterMob, IID_IAAFMasterMob);
  auto otherMob = as<IAAFMob>(other.get(), IID_IAAFMob);
  ASSERT_EQ(otherMob->SetMobID(id), 0);  // no mob of the file has it yet
  ASSERT_EQ(f.header->AddMob(mob), 0);
  EXPECT_EQ(f.header->LookupMob(id, &found), 0);
  // Lookup returns the object that was added, at the same address, and not a copy.
  EXPECT_EQ(found.get(), mob.get());
  EXPECT_EQ(uint32_t(f.header->AddMob(otherMob)), 0x80120108u);
  EXPECT_EQ(uint32_t(mob->SetMobID(id)), 0x80120108u);
  aafMobID_t fresh = id;
  // Flipping bits of the old id gives an id that is certain to differ from it.
  fresh.material.Data1 ^= 0xFFFF;
  ASSERT_EQ(otherMob->SetMobID(fresh), 0);
  EXPECT_EQ(f.header->AddMob(otherMob), 0);
  // The refusal applies equally to a mob that is already in the file and tries to take another
  // mob's id.
  EXPECT_EQ(uint32_t(otherMob->SetMobID(id)), 0x80120108u);
  EXPECT_EQ(f.header->LookupMob(fresh, &found), 0);
  EXPECT_EQ(found.get(), otherMob.get());
  // A new id moves the mob in the file's index.
  aafMobID_t moved = fresh;
  moved.material.Data2 ^= 0xFF;
  ASSERT_EQ(otherMob->SetMobID(moved), 0);
  // The old id must stop working at once. A lookup that still found the mob under it would let two
  // ids lead to one mob.
  EXPECT_EQ(uint32_t(f.header->LookupMob(fresh, &found)), 0x80120106u);
  EXPECT_EQ(f.header->LookupMob(moved, &found), 0);

  // A source clip without fades; an optional property that is present.
  auto clip = f.create<IAAFSourceClip>(kAAFClassID_SourceClip, IID_IAAFSourceClip);
  aafLength_t fi, fo;
  aafFadeType_t ti, to;
  aafBoolean_t pi, po;
  EXPECT_EQ(uint32_t(clip->GetFade(&fi, &ti, &pi, &fo, &to, &po)), 0x801200CFu);
  // Sets a fade-in of length 12 and a fade-out of length 0 and type none. GetFade then succeeds,
  // and the two flags tell the sides apart: the fade-in is present, the fade-out is not.
  ASSERT_EQ(clip->SetFade(12, kAAFFadeLinearAmp, 0, kAAFFadeNone), 0);
  EXPECT_EQ(clip->GetFade(&fi, &ti, &pi, &fo, &to, &po), 0);
  EXPECT_EQ(fi, 12);
  EXPECT_EQ(pi, kAAFTrue);
  EXPECT_EQ(po, kAAFFalse);

  auto object = as<IAAFObject>(mob.get(), IID_IAAFObject);
  IAAFSmartPointer<IAAFClassDef> mobClass;
  ASSERT_EQ(f.dictionary->LookupClassDef(kAAFClassID_Mob, &mobClass), 0);
  IAAFSmartPointer<IAAFPropertyDef> name;
  ASSERT_EQ(mobClass->LookupPropertyDef(kAAFPropID_Mob_Name, &name), 0);
  // The name is set first, because CreateOptionalPropertyValue is refused only for a property that
  // the object already has.
  ASSERT_EQ(mob->SetName(L"Clip"), 0);
  IAAFSmartPointer<IAAFPropertyValue> value;
  EXPECT_EQ(uint32_t(object->CreateOptionalPropertyValue(name, &value)), 0x801200DEu);

  // Null arguments and a class that cannot be instantiated.
  EXPECT_EQ(uint32_t(mob->GetMobID(nullptr)), 0x8012016Cu);
  IUnknown* none = nullptr;
  // Mob is an abstract class, so only its subclasses can be made. The out pointer stays null on
  // this failure.
  EXPECT_EQ(f.dictionary->CreateInstance(kAAFClassID_Mob, IID_IAAFMob, &none), AAFRESULT_ABSTRACT_CLASS);
  EXPECT_EQ(none, nullptr);
}

// Uses raw pointers in place of smart ones, so that each AddRef and Release is visible and the
// returned counts can be compared exactly.
TEST_F(AafObjects, InterfacesOfOneObjectAndReferenceCounts) {
  ASSERT_EQ(f.result, 0);
  IAAFSourceClip* clip = nullptr;
  ASSERT_EQ(f.dictionary->CreateInstance(kAAFClassID_SourceClip, IID_IAAFSourceClip,
                                         reinterpret_cast<IUnknown**>(&clip)),
            0);
  struct {
    const IID& iid;
    bool answered;
  } cases[] = {{IID_IUnknown, true},        {IID_IAAFObject, true},       {IID_IAAFComponent, true},
               {IID_IAAFSegment, true},     {IID_IAAFSourceReference, true}, {IID_IAAFSourceClip, true},
               {IID_IAAFSequence, false},   {IID_IAAFMob, false},         {IID_IAAFTypeDefInt, false}};
  for (const auto& c : cases) {
    void* p = nullptr;
    // A successful QueryInterface adds a reference, which the Release below gives back. After the
    // loop the count is 1 again, as it was before.
    AAFRESULT r = clip->QueryInterface(c.iid, &p);
    EXPECT_EQ(r == 0, c.answered);
    // Accepts two results only, success or AAFRESULT_NOINTERFACE. Any other failure code breaks
    // the equality.
    EXPECT_EQ(r ? AAFRESULT_NOINTERFACE : 0, r);
    if (p) static_cast<IUnknown*>(p)->Release();
  }
  // Every interface is one object with one count.
  IAAFComponent* component = nullptr;
  // The count goes to 2 here and to 3 with the AddRef below. Releasing through clip takes it to 2,
  // which shows that both pointers share one count.
  ASSERT_EQ(clip->QueryInterface(IID_IAAFComponent, reinterpret_cast<void**>(&component)), 0);
  EXPECT_EQ(component->AddRef(), 3u);
  EXPECT_EQ(clip->Release(), 2u);
  IAAFSourceClip* back = nullptr;
  ASSERT_EQ(component->QueryInterface(IID_IAAFSourceClip, reinterpret_cast<void**>(&back)), 0);
  // clip has given up its own reference, but the object lives on through component's two, so the
  // pointer can still be compared and used.
  EXPECT_EQ(back, clip);
  EXPECT_EQ(back->Release(), 2u);
  // COM's layout: any interface pointer kept as an opaque handle is an
  // IUnknown pointer at the same address.
  uintptr_t handle = reinterpret_cast<uintptr_t>(component);
  EXPECT_EQ(reinterpret_cast<IUnknown*>(handle)->AddRef(), 3u);
  // This takes away the reference added through the handle on the line before, so 3 becomes 2. The
  // two releases through component then bring the count to 0, and neither pointer may be used
  // afterwards.
  EXPECT_EQ(reinterpret_cast<IUnknown*>(reinterpret_cast<uintptr_t>(clip))->Release(), 2u);
  EXPECT_EQ(component->Release(), 1u);
  EXPECT_EQ(component->Release(), 0u);

  // Meta definitions keep their session: a class definition outlives the file.
  IAAFClassDef* cd = nullptr;
  ASSERT_EQ(f.dictionary->LookupClassDef(kAAFClassID_SourceMob, &cd), 0);
  // Gives up the fixture's dictionary, header and file, so that cd is the test's remaining hold on
  // the session.
  f.dictionary = nullptr;
  f.header = nullptr;
  f.file = nullptr;
  aafUID_t id;
  IAAFSmartPointer<IAAFMetaDefinition> meta = as<IAAFMetaDefinition>(cd, IID_IAAFMetaDefinition);
  EXPECT_EQ(meta->GetAUID(&id), 0);
  // The smart pointer's reference must go before the last Release, or that call would return 1 and
  // not 0.
  meta = nullptr;
  EXPECT_TRUE(id == kAAFClassID_SourceMob);
  EXPECT_EQ(cd->Release(), 0u);
}

// Three composition mobs and one master mob give each count and each filter below a different
// expected answer.
TEST_F(AafObjects, EnumeratorsWalkSnapshots) {
  ASSERT_EQ(f.result, 0);
  for (int i = 0; i < 3; ++i) {
    auto m = f.create<IAAFCompositionMob>(kAAFClassID_CompositionMob, IID_IAAFCompositionMob);
    ASSERT_EQ(f.header->AddMob(as<IAAFMob>(m.get(), IID_IAAFMob)), 0);
  }
  auto master = f.create<IAAFMasterMob>(kAAFClassID_MasterMob, IID_IAAFMasterMob);
  ASSERT_EQ(f.header->AddMob(as<IAAFMob>(master.get(), IID_IAAFMob)), 0);

  aafNumSlots_t n = 0;
  EXPECT_EQ(f.header->CountMobs(kAAFCompMob, &n), 0);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(f.header->CountMobs(kAAFAllMob, &n), 0);
  EXPECT_EQ(n, 4u);
  aafSearchCrit_t crit{};
  // The tag says which member of the tags union is valid, so it has to match the member set on the
  // next line.
  crit.searchTag = kAAFByMobKind;
  crit.tags.mobKind = kAAFMasterMob;
  IAAFSmartPointer<IEnumAAFMobs> mobs;
  ASSERT_EQ(f.header->GetMobs(&crit, &mobs), 0);
  IAAFSmartPointer<IAAFMob> m;
  EXPECT_EQ(mobs->NextOne(&m), 0);
  // One master mob means the second step already reports the end.
  EXPECT_EQ(uint32_t(mobs->NextOne(&m)), uint32_t(AAFRESULT_NO_MORE_OBJECTS));
  // Rewinds before cloning. The clone's first step then delivers the master mob, where a clone of
  // the exhausted enumerator would have nothing to give.
  EXPECT_EQ(mobs->Reset(), 0);
  IAAFSmartPointer<IEnumAAFMobs> clone;
  ASSERT_EQ(mobs->Clone(&clone), 0);
  EXPECT_EQ(clone->NextOne(&m), 0);

  // Without a criterion the enumerator covers the file's mobs of both kinds.
  ASSERT_EQ(f.header->GetMobs(nullptr, &mobs), 0);
  IAAFMob* batch[5] = {};
  aafUInt32 fetched = 0;
  // Asking for five when four are left returns the end code and still delivers the four. A caller
  // must go by fetched and not by the result alone.
  EXPECT_EQ(uint32_t(mobs->Next(5, batch, &fetched)), uint32_t(AAFRESULT_NO_MORE_OBJECTS));
  EXPECT_EQ(fetched, 4u);
  // The batch holds raw pointers, each with a reference that the caller has to release.
  for (aafUInt32 i = 0; i < fetched; ++i) batch[i]->Release();
}

// Optional properties registered at run time on a baseline class get local
// ids counting down from 0xFFFF; values are set through the type definitions,
// read back through the property enumerator, and removed again.
TEST_F(AafObjects, OptionalPropertiesWithDynamicIds) {
  ASSERT_EQ(f.result, 0);
  IAAFSmartPointer<IAAFClassDef> mobClass;
  ASSERT_EQ(f.dictionary->LookupClassDef(kAAFClassID_Mob, &mobClass), 0);
  IAAFSmartPointer<IAAFTypeDef> int32, int64, rational;
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_Int32, &int32), 0);
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_Int64, &int64), 0);
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_Rational, &rational), 0);
  const aafUID_t appCode = {0x96c46992, 0x4f62, 0x11d3, {0xa0, 0x22, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
  const aafUID_t fullLength = {0x1262bf7b, 0xfce2, 0x4dfe, {0xa0, 0xf6, 0xce, 0xec, 0x04, 0x7c, 0x80, 0xaa}};
  const aafUID_t adjust = {0x77ad6841, 0x08fc, 0x4f53, {0xbd, 0x0a, 0x2a, 0x6b, 0x0b, 0x5f, 0x94, 0xd9}};

  IAAFSmartPointer<IAAFPropertyDef> p1, p2, p3, again;
  // Shows that the id is unknown beforehand, so the later lookup can only succeed through the
  // registration.
  EXPECT_EQ(uint32_t(mobClass->LookupPropertyDef(appCode, &p1)), uint32_t(AAFRESULT_OBJECT_NOT_FOUND));
  ASSERT_EQ(mobClass->RegisterOptionalPropertyDef(appCode, L"AppCode", int32, &p1), 0);
  ASSERT_EQ(p1->SetDescription(L"AppCode Property"), 0);
  ASSERT_EQ(mobClass->RegisterOptionalPropertyDef(fullLength, L"SubclipFullLength", int64, &p2), 0);
  // The same id, name and type are refused the second time. A caller that may run twice has to
  // look the property up first or accept this code.
  EXPECT_EQ(mobClass->RegisterOptionalPropertyDef(appCode, L"AppCode", int32, &again),
            AAFRESULT_DUPLICATE_DEFINITION);
  IAAFSmartPointer<IAAFClassDef> groupClass;
  ASSERT_EQ(f.dictionary->LookupClassDef(kAAFClassID_OperationGroup, &groupClass), 0);
  // This property goes on a different class, yet it gets the next id after the two on Mob: 0xFFFF,
  // 0xFFFE, then 0xFFFD. The count runs through the whole dictionary, not per class.
  ASSERT_EQ(groupClass->RegisterOptionalPropertyDef(adjust, L"OpGroupMotionCtlOffsetMapAdjust",
                                                    rational, &p3),
            0);
  aafUInt16 pid1 = 0, pid2 = 0, pid3 = 0;
  p1->GetLocalID(&pid1);
  p2->GetLocalID(&pid2);
  p3->GetLocalID(&pid3);
  EXPECT_EQ(pid1, 0xFFFF);
  EXPECT_EQ(pid2, 0xFFFE);
  EXPECT_EQ(pid3, 0xFFFD);

  // A subclass sees the property of its ancestor.
  IAAFSmartPointer<IAAFClassDef> compClass;
  ASSERT_EQ(f.dictionary->LookupClassDef(kAAFClassID_CompositionMob, &compClass), 0);
  ASSERT_EQ(compClass->LookupPropertyDef(appCode, &again), 0);
  // The subclass returns the very definition object held by Mob, which is what allows the pointer
  // comparison in the loop below.
  EXPECT_EQ(again.get(), p1.get());

  auto comp = f.create<IAAFCompositionMob>(kAAFClassID_CompositionMob, IID_IAAFCompositionMob);
  auto object = as<IAAFObject>(comp.get(), IID_IAAFObject);
  auto typeInt = as<IAAFTypeDefInt>(int32.get(), IID_IAAFTypeDefInt);
  IAAFSmartPointer<IAAFPropertyValue> value;
  // Setting takes three steps: a value object of the property's type is made, the integer is put
  // in through the type definition, and SetPropertyValue attaches it to the object.
  ASSERT_EQ(object->CreateOptionalPropertyValue(p1, &value), 0);
  aafInt32 v = 22;
  ASSERT_EQ(typeInt->SetInteger(value, reinterpret_cast<aafMemPtr_t>(&v), sizeof v), 0);
  ASSERT_EQ(object->SetPropertyValue(p1, value), 0);
  // A value of another type is refused.
  IAAFSmartPointer<IAAFPropertyValue> wrong;
  aafRational_t half = {1, 2};
  ASSERT_EQ(as<IAAFTypeDefRecord>(rational.get(), IID_IAAFTypeDefRecord)
                ->CreateValueFromStruct(reinterpret_cast<aafMemPtr_t>(&half), sizeof half, &wrong),
            0);
  // The refused value leaves the property as it was, and the loop below still reads 22.
  EXPECT_EQ(object->SetPropertyValue(p1, wrong), AAFRESULT_BAD_TYPE);

  // Reading back by reflection.
  IAAFSmartPointer<IEnumAAFProperties> props;
  ASSERT_EQ(object->GetProperties(&props), 0);
  IAAFSmartPointer<IAAFProperty> prop;
  bool seen = false;
  // The enumerator also delivers the mob's other properties, so the loop picks out the new one by
  // its definition. The flag seen catches the case where it does not come up at all.
  while (props->NextOne(&prop) == 0) {
    IAAFSmartPointer<IAAFPropertyDef> def;
    ASSERT_EQ(prop->GetDefinition(&def), 0);
    if (def.get() != p1.get()) continue;
    IAAFSmartPointer<IAAFPropertyValue> pv;
    ASSERT_EQ(prop->GetValue(&pv), 0);
    aafInt32 got = 0;
    ASSERT_EQ(typeInt->GetInteger(pv, reinterpret_cast<aafMemPtr_t>(&got), sizeof got), 0);
    EXPECT_EQ(got, 22);
    seen = true;
  }
  EXPECT_TRUE(seen);
  aafBoolean_t present = kAAFFalse;
  ASSERT_EQ(object->IsPropertyPresent(p1, &present), 0);
  EXPECT_EQ(present, kAAFTrue);
  EXPECT_EQ(object->RemoveOptionalProperty(p1), 0);
  // A second removal reports that the property is not present, with the same code that GetFade
  // gives for a clip without fades and that reading the removed value gives on the next line.
  EXPECT_EQ(uint32_t(object->RemoveOptionalProperty(p1)), 0x801200CFu);
  EXPECT_EQ(uint32_t(object->GetPropertyValue(p1, &value)), 0x801200CFu);
  // A required property cannot be removed.
  IAAFSmartPointer<IAAFPropertyDef> mobId;
  ASSERT_EQ(mobClass->LookupPropertyDef(kAAFPropID_Mob_MobID, &mobId), 0);
  EXPECT_EQ(object->RemoveOptionalProperty(mobId), AAFRESULT_BAD_PROP);
}

// A value stored inline in a "properties" stream has a 16-bit length there:
// one longer than 65535 bytes is refused when it is set (through a method of
// the object and through reflection), the value before it is kept, and the
// longest that fits is saved and read back whole.
TEST_F(AafObjects, InlineValuesBeyondTheirStoredLengthAreRefused) {
  ASSERT_EQ(f.result, 0);
  auto comp = f.create<IAAFCompositionMob>(kAAFClassID_CompositionMob, IID_IAAFCompositionMob);
  auto mob = as<IAAFMob>(comp.get(), IID_IAAFMob);
  const std::wstring longest(32766, L'x');  // 65534 bytes and the 2-byte terminator
  ASSERT_EQ(comp->Initialize(longest.c_str()), 0);
  // Stored text takes 2 bytes per character and a terminator: (32766 + 1) * 2 = 65534 still fits,
  // while (32767 + 1) * 2 = 65536 is one more than 16 bits can hold.
  const std::wstring tooLong(32767, L'y');
  EXPECT_EQ(mob->SetName(tooLong.c_str()), AAFRESULT_BAD_SIZE);
  aafUInt32 size = 0;
  ASSERT_EQ(mob->GetNameBufLen(&size), 0);
  // The size is given in bytes and includes the terminator. It matches the first name, so the
  // refused one did not replace or shorten it.
  EXPECT_EQ(size, (longest.size() + 1) * sizeof(aafCharacter));

  IAAFSmartPointer<IAAFTypeDef> t;
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_String, &t), 0);
  IAAFSmartPointer<IAAFPropertyValue> pv;
  // The string type itself accepts the long text. The limit belongs to the stored property, so the
  // refusal comes only when the value is set on the object.
  ASSERT_EQ(as<IAAFTypeDefString>(t.get(), IID_IAAFTypeDefString)
                ->CreateValueFromCString(reinterpret_cast<aafMemPtr_t>(const_cast<wchar_t*>(tooLong.c_str())),
                                         aafUInt32((tooLong.size() + 1) * sizeof(aafCharacter)), &pv),
            0);
  IAAFSmartPointer<IAAFClassDef> mobClass;
  ASSERT_EQ(f.dictionary->LookupClassDef(kAAFClassID_Mob, &mobClass), 0);
  IAAFSmartPointer<IAAFPropertyDef> name;
  ASSERT_EQ(mobClass->LookupPropertyDef(kAAFPropID_Mob_Name, &name), 0);
  EXPECT_EQ(as<IAAFObject>(comp.get(), IID_IAAFObject)->SetPropertyValue(name, pv), AAFRESULT_BAD_SIZE);

  ASSERT_EQ(f.header->AddMob(mob), 0);
  ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  Dump d = dump(home.file("objects.aaf"), "--skip-meta");
  // The dump contains a name of 32766 characters, so the failure message is limited to its first
  // 2000.
  ASSERT_EQ(d.status, 0) << d.text.substr(0, 2000);
  // The closing quote and the newline make this a check of the exact length. A name cut short or
  // run on would not match.
  EXPECT_TRUE(contains(d.text, "Name: \"" + std::string(longest.size(), 'x') + "\"\n"));
}

TEST_F(AafObjects, TypeDefinitionsConvertNativeValues) {
  ASSERT_EQ(f.result, 0);
  IAAFSmartPointer<IAAFTypeDef> t;
  // Integers narrow and widen, refusing values that do not fit.
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_UInt8, &t), 0);
  auto u8 = as<IAAFTypeDefInt>(t.get(), IID_IAAFTypeDefInt);
  IAAFSmartPointer<IAAFPropertyValue> pv;
  // A UInt8 holds 0 to 255, so 300 is refused and 200 fits. 200 is also above the signed 8-bit
  // maximum, so reading it back as 200 and not -56 shows that the type is treated as unsigned.
  aafInt32 big = 300, small = 200;
  EXPECT_EQ(u8->CreateValue(reinterpret_cast<aafMemPtr_t>(&big), 4, &pv), AAFRESULT_ILLEGAL_VALUE);
  ASSERT_EQ(u8->CreateValue(reinterpret_cast<aafMemPtr_t>(&small), 4, &pv), 0);
  aafInt64 wide = 0;
  // The size argument selects the width of the caller's integer. The one stored byte is widened to
  // 8 bytes here, though it was given as 4.
  ASSERT_EQ(u8->GetInteger(pv, reinterpret_cast<aafMemPtr_t>(&wide), 8), 0);
  EXPECT_EQ(wide, 200);
  aafTypeCategory_t cat = 0;
  ASSERT_EQ(t->GetTypeCategory(&cat), 0);
  EXPECT_EQ(cat, kAAFTypeCatInt);

  // Strings take aafCharacter texts and keep non-ASCII characters.
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_String, &t), 0);
  auto str = as<IAAFTypeDefString>(t.get(), IID_IAAFTypeDefString);
  const wchar_t text[] = L"K\u00f6ln \U0001F3AC";
  // The size is in bytes and includes the terminator, as sizeof of the array does.
  ASSERT_EQ(str->CreateValueFromCString(reinterpret_cast<aafMemPtr_t>(const_cast<wchar_t*>(text)),
                                        sizeof text, &pv),
            0);
  aafUInt32 count = 0;
  ASSERT_EQ(str->GetCount(pv, &count), 0);
  // Four letters, a blank and the film symbol; the terminator is not counted. The symbol counts as
  // one because wchar_t has 32 bits on this platform. In UTF-16 it would take two units and the
  // count would be 7.
  EXPECT_EQ(count, 6u);
  wchar_t back[16] = {};
  ASSERT_EQ(str->GetElements(pv, reinterpret_cast<aafMemPtr_t>(back), sizeof back), 0);
  EXPECT_EQ(std::wstring(back), std::wstring(text));

  // Records from their C structs; a wrong size is refused.
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_Rational, &t), 0);
  auto rec = as<IAAFTypeDefRecord>(t.get(), IID_IAAFTypeDefRecord);
  aafRational_t r = {30000, 1001};
  ASSERT_EQ(rec->CreateValueFromStruct(reinterpret_cast<aafMemPtr_t>(&r), sizeof r, &pv), 0);
  IAAFSmartPointer<IAAFPropertyValue> bad;
  // The struct has two 4-byte members, so 4 bytes would cover the numerator alone.
  EXPECT_EQ(rec->CreateValueFromStruct(reinterpret_cast<aafMemPtr_t>(&r), 4, &bad), AAFRESULT_BAD_SIZE);
  IAAFSmartPointer<IAAFPropertyValue> member;
  // Members are numbered from 0, so 1 is the denominator. Its type is asked of the record on the
  // lines below and is not assumed.
  ASSERT_EQ(rec->GetValue(pv, 1, &member), 0);
  IAAFSmartPointer<IAAFTypeDef> memberType;
  ASSERT_EQ(rec->GetMemberType(1, &memberType), 0);
  aafInt32 den = 0;
  ASSERT_EQ(as<IAAFTypeDefInt>(memberType.get(), IID_IAAFTypeDefInt)
                ->GetInteger(member, reinterpret_cast<aafMemPtr_t>(&den), 4),
            0);
  EXPECT_EQ(den, 1001);

  // Extendible enumerations give their AUID; sets give their elements.
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_UsageType, &t), 0);
  auto ext = as<IAAFTypeDefExtEnum>(t.get(), IID_IAAFTypeDefExtEnum);
  ASSERT_EQ(ext->CreateValueFromAUID(kAAFUsage_LowerLevel, &pv), 0);
  aafUID_t usage{};
  ASSERT_EQ(ext->GetAUIDValue(pv, &usage), 0);
  EXPECT_TRUE(usage == kAAFUsage_LowerLevel);
}

// A new array type: made as a meta instance, initialised and registered.
TEST_F(AafObjects, RegisteredTypes) {
  ASSERT_EQ(f.result, 0);
  const aafUID_t pointId = {0xe91e55d0, 0x28cb, 0x429d, {0xb0, 0x8a, 0x61, 0x6d, 0x70, 0x0f, 0xb7, 0x29}};
  IAAFSmartPointer<IAAFTypeDef> rational, found;
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_Rational, &rational), 0);
  EXPECT_EQ(f.dictionary->LookupTypeDef(pointId, &found), AAFRESULT_OBJECT_NOT_FOUND);
  IAAFSmartPointer<IAAFTypeDefFixedArray> point;
  // Type definitions are meta objects and come from CreateMetaInstance, where the objects in the
  // other tests come from CreateInstance.
  ASSERT_EQ(f.dictionary->CreateMetaInstance(kAAFClassID_TypeDefinitionFixedArray,
                                             IID_IAAFTypeDefFixedArray,
                                             reinterpret_cast<IUnknown**>(&point)),
            0);
  // An instance has no identity until Initialize gives it its id, element type, count and name, so
  // this has to come before RegisterTypeDef.
  ASSERT_EQ(point->Initialize(pointId, rational, 3, L"Point"), 0);
  auto asType = as<IAAFTypeDef>(point.get(), IID_IAAFTypeDef);
  ASSERT_EQ(f.dictionary->RegisterTypeDef(asType), 0);
  // Registering the same object again counts as a duplicate. It is not accepted silently.
  EXPECT_EQ(f.dictionary->RegisterTypeDef(asType), AAFRESULT_DUPLICATE_DEFINITION);
  ASSERT_EQ(f.dictionary->LookupTypeDef(pointId, &found), 0);
  EXPECT_EQ(found.get(), asType.get());
  aafRational_t xyz[3] = {{1, 2}, {-1, 4}, {0, 1}};
  IAAFSmartPointer<IAAFPropertyValue> pv;
  // The C array must fill the fixed array exactly: 3 elements of 8 bytes each, 24 in all.
  ASSERT_EQ(point->CreateValueFromCArray(reinterpret_cast<aafMemPtr_t>(xyz), sizeof xyz, &pv), 0);
  IAAFSmartPointer<IAAFTypeDefVariableArray> bag;
  ASSERT_EQ(f.dictionary->CreateMetaInstance(kAAFClassID_TypeDefinitionVariableArray,
                                             IID_IAAFTypeDefVariableArray,
                                             reinterpret_cast<IUnknown**>(&bag)),
            0);
  IAAFSmartPointer<IAAFTypeDef> u8;
  ASSERT_EQ(f.dictionary->LookupTypeDef(kAAFTypeID_UInt8, &u8), 0);
  const aafUID_t bagId = {0xccaa73d1, 0xf538, 0x11d3, {0xa0, 0x81, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
  ASSERT_EQ(bag->Initialize(bagId, u8, L"AvidBagOfBits"), 0);
  // An initialised definition cannot be initialised again, even with identical arguments.
  EXPECT_EQ(bag->Initialize(bagId, u8, L"AvidBagOfBits"), AAFRESULT_ALREADY_INITIALIZED);
  ASSERT_EQ(f.dictionary->RegisterTypeDef(as<IAAFTypeDef>(bag.get(), IID_IAAFTypeDef)), 0);
}

// The baseline definitions are found without registration and join the file.
TEST_F(AafObjects, BaselineDefinitionsAreAddedOnLookup) {
  ASSERT_EQ(f.result, 0);
  // Starts at 9 so that the expected 0 must have been written by the call.
  aafUInt32 n = 9;
  ASSERT_EQ(f.dictionary->CountDataDefs(&n), 0);
  EXPECT_EQ(n, 0u);
  IAAFSmartPointer<IAAFDataDef> sound;
  // The lookup itself changes the dictionary: the count goes from 0 to 1. Code that counts or
  // lists definitions therefore sees the ones looked up so far, not the whole baseline.
  ASSERT_EQ(f.dictionary->LookupDataDef(kAAFDataDef_LegacySound, &sound), 0);
  ASSERT_EQ(f.dictionary->CountDataDefs(&n), 0);
  EXPECT_EQ(n, 1u);
  aafBoolean_t b = kAAFFalse;
  ASSERT_EQ(sound->IsSoundKind(&b), 0);
  EXPECT_EQ(b, kAAFTrue);
  // The legacy sound definition has its own id but converts to the current one. Callers should
  // therefore ask about the kind or the conversion and not compare ids.
  ASSERT_EQ(sound->DoesDataDefConvertTo(f.dataDef(kAAFDataDef_Sound), &b), 0);
  EXPECT_EQ(b, kAAFTrue);
  ASSERT_EQ(sound->DoesDataDefConvertTo(f.dataDef(kAAFDataDef_Picture), &b), 0);
  EXPECT_EQ(b, kAAFFalse);

  IAAFSmartPointer<IAAFContainerDef> container;
  EXPECT_EQ(f.dictionary->LookupContainerDef(kAAFContainerDef_RIFFWAVE, &container), 0);
  IAAFSmartPointer<IAAFCodecDef> codec;
  ASSERT_EQ(f.dictionary->LookupCodecDef(kAAFCodecWAVE, &codec), 0);
  ASSERT_EQ(codec->IsEssenceKindSupported(sound, &b), 0);
  EXPECT_EQ(b, kAAFTrue);
  IAAFSmartPointer<IAAFInterpolationDef> linear;
  EXPECT_EQ(f.dictionary->LookupInterpolationDef(kAAFInterpolationDef_Linear, &linear), 0);
  // Operation and parameter definitions are the caller's to register.
  IAAFSmartPointer<IAAFOperationDef> op;
  // Unlike the data, container, codec and interpolation definitions above, a known operation id is
  // not added by its lookup.
  EXPECT_EQ(f.dictionary->LookupOperationDef(kAAFOperationDef_VideoDissolve, &op),
            AAFRESULT_OBJECT_NOT_FOUND);
  IAAFSmartPointer<IAAFDataDef> none;
  const aafUID_t unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(f.dictionary->LookupDataDef(unknown, &none), AAFRESULT_OBJECT_NOT_FOUND);
}

// Codec, container, interpolation and data definitions that the baseline
// lacks: made from their classes, registered once, found again, and saved
// in the dictionary's sets.
TEST_F(AafObjects, DefinitionsTheBaselineLacksAreRegistered) {
  ASSERT_EQ(f.result, 0);
  const aafUID_t containerId = {0x7a1c0001, 0x5d2e, 0x4c11, {0x9e, 0x01, 0x52, 0x41, 0x52, 0x4e, 0x00, 0x01}};
  const aafUID_t codecId = {0x7a1c0002, 0x5d2e, 0x4c11, {0x9e, 0x01, 0x52, 0x41, 0x52, 0x4e, 0x00, 0x02}};
  const aafUID_t interpolationId = {0x7a1c0003, 0x5d2e, 0x4c11, {0x9e, 0x01, 0x52, 0x41, 0x52, 0x4e, 0x00, 0x03}};
  const aafUID_t dataId = {0x7a1c0004, 0x5d2e, 0x4c11, {0x9e, 0x01, 0x52, 0x41, 0x52, 0x4e, 0x00, 0x04}};
  // Makes an empty instance through the class definition, the other route beside the dictionary's
  // CreateInstance. It returns nothing, so ASSERT_ macros can be used in it, but a failure leaves
  // only the lambda and the test goes on.
  auto fromClass = [&](const aafUID_t& classId, const IID& iid, IUnknown** out) {
    IAAFSmartPointer<IAAFClassDef> c;
    ASSERT_EQ(f.dictionary->LookupClassDef(classId, &c), 0);
    ASSERT_EQ(c->CreateInstance(iid, out), 0);
  };

  IAAFSmartPointer<IAAFContainerDef> container, foundContainer;
  EXPECT_EQ(f.dictionary->LookupContainerDef(containerId, &foundContainer), AAFRESULT_OBJECT_NOT_FOUND);
  fromClass(kAAFClassID_ContainerDefinition, IID_IAAFContainerDef, reinterpret_cast<IUnknown**>(&container));
  // The id comes from Initialize, and registration files the definition under it. Each of the four
  // kinds below keeps the order make, initialise, register.
  ASSERT_EQ(container->Initialize(containerId, L"Our container", L"Media beside the file"), 0);
  ASSERT_EQ(f.dictionary->RegisterContainerDef(container), 0);
  EXPECT_EQ(f.dictionary->RegisterContainerDef(container), AAFRESULT_DUPLICATE_DEFINITION);
  ASSERT_EQ(f.dictionary->LookupContainerDef(containerId, &foundContainer), 0);
  EXPECT_EQ(foundContainer.get(), container.get());

  IAAFSmartPointer<IAAFCodecDef> codec, foundCodec;
  fromClass(kAAFClassID_CodecDefinition, IID_IAAFCodecDef, reinterpret_cast<IUnknown**>(&codec));
  ASSERT_EQ(codec->Initialize(codecId, L"None", L"None"), 0);
  auto picture = f.dataDef(kAAFDataDef_Picture);
  // The codec lists the data kinds it supports. The checks below get a yes for the picture added
  // here and a no for sound, which was not added.
  ASSERT_EQ(codec->AddEssenceKind(picture), 0);
  IAAFSmartPointer<IAAFClassDef> fileDescriptor;
  ASSERT_EQ(f.dictionary->LookupClassDef(kAAFClassID_FileDescriptor, &fileDescriptor), 0);
  // The codec refers to a class definition of the dictionary, and the saved file must keep that
  // link. The dump below prints it with the id and name of its target.
  ASSERT_EQ(codec->SetFileDescriptorClass(fileDescriptor), 0);
  ASSERT_EQ(f.dictionary->RegisterCodecDef(codec), 0);
  EXPECT_EQ(f.dictionary->RegisterCodecDef(codec), AAFRESULT_DUPLICATE_DEFINITION);
  ASSERT_EQ(f.dictionary->LookupCodecDef(codecId, &foundCodec), 0);
  EXPECT_EQ(foundCodec.get(), codec.get());
  aafBoolean_t supported = kAAFFalse;
  ASSERT_EQ(codec->IsEssenceKindSupported(picture, &supported), 0);
  EXPECT_EQ(supported, kAAFTrue);
  ASSERT_EQ(codec->IsEssenceKindSupported(f.dataDef(kAAFDataDef_Sound), &supported), 0);
  EXPECT_EQ(supported, kAAFFalse);

  IAAFSmartPointer<IAAFInterpolationDef> interpolation, foundInterpolation;
  fromClass(kAAFClassID_InterpolationDefinition, IID_IAAFInterpolationDef,
            reinterpret_cast<IUnknown**>(&interpolation));
  ASSERT_EQ(interpolation->Initialize(interpolationId, L"LinearInterpolator", L""), 0);
  ASSERT_EQ(f.dictionary->RegisterInterpolationDef(interpolation), 0);
  EXPECT_EQ(f.dictionary->RegisterInterpolationDef(interpolation), AAFRESULT_DUPLICATE_DEFINITION);
  ASSERT_EQ(f.dictionary->LookupInterpolationDef(interpolationId, &foundInterpolation), 0);
  EXPECT_EQ(foundInterpolation.get(), interpolation.get());

  auto data = f.create<IAAFDataDef>(kAAFClassID_DataDefinition, IID_IAAFDataDef);
  ASSERT_EQ(data->Initialize(dataId, L"Our data", L"Data of our own"), 0);
  ASSERT_EQ(f.dictionary->RegisterDataDef(data), 0);
  EXPECT_EQ(f.dictionary->RegisterDataDef(data), AAFRESULT_DUPLICATE_DEFINITION);
  // The helper's lookup finds the registered object itself, so a definition of the caller's own is
  // used just like a baseline one.
  EXPECT_EQ(f.dataDef(dataId).get(), data.get());

  ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  Dump d = dump(home.file("objects.aaf"), "--skip-meta");
  ASSERT_EQ(d.status, 0) << d.text;
  // The Identification line is codecId in text form. The two lines with arrows show that the
  // codec's references to the file descriptor class and to the picture definition lead to named
  // targets after saving.
  for (const char* line : {"Name: \"Our container\"", "Description: \"Media beside the file\"",
                           "Identification: 7a1c0002-5d2e-4c11-9e01-5241524e0002", "Name: \"None\"",
                           "FileDescriptorClass: -> 0d010101-0101-2500-060e-2b3402060101 (FileDescriptor)",
                           "DataDefinitions: [-> 01030202-0100-0000-060e-2b3404010101 (Picture)]",
                           "Name: \"LinearInterpolator\"", "Name: \"Our data\""})
    EXPECT_TRUE(contains(d.text, line)) << line;
}

}  // namespace
