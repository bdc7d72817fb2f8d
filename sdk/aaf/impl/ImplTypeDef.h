/*
 * Declares the class behind every type definition: a kind fixed by the constructor, and fields of
 * which each kind uses its own part. A definition is filled either from the baseline tables,
 * through setBaseline and the inline setters, or by a caller through the Initialize overload of
 * its interface. After that, property values pass through the Create, Get and Set methods, while
 * nativeToStored and storedToNative describe the step between the caller's C layout and the stored
 * bytes. References to other types and to the target class are plain pointers, so the definitions
 * they point at must outlive this one.
 */
#pragma once
// A type definition of any kind. One class serves every IAAFTypeDef*
// interface; QueryInterface answers only the interface of the type's kind.
//
// Values are held in their stored form (OmValue). The "native" form that
// callers hand in and get back is the C layout of the value on this machine:
// integers, aafUID_t, aafRational_t and other records with natural alignment,
// aafCharacter (4-byte) texts, aafInt32 for a top-level enumeration.

#include <string>
#include <utility>
#include <vector>

#include "sdk/aaf/gen/AafModelTables.h"
#include "sdk/aaf/impl/ImplMetaDefinition.h"
#include "sdk/aaf/om/OmBytes.h"

// Pointers and references are all this header needs of these types; a source file that looks
// inside one must include its own header.
class ImplClassDef;
class ImplPropertyValue;
struct OmValue;

// Each interface base brings its own IAAFTypeDef and IUnknown, so a direct conversion to
// IAAFTypeDef* is ambiguous; asTypeDef picks one path for all callers. Where several interfaces
// declare a method with the same signature, the single override here serves them all and can tell
// them apart only by _kind.
class ImplTypeDef : public ImplMetaDefinition,
                    public IAAFTypeDefInt,
                    public IAAFTypeDefCharacter,
                    public IAAFTypeDefString,
                    public IAAFTypeDefRecord,
                    public IAAFTypeDefEnum,
                    public IAAFTypeDefExtEnum,
                    public IAAFTypeDefFixedArray,
                    public IAAFTypeDefVariableArray,
                    public IAAFTypeDefSet,
                    public IAAFTypeDefRename,
                    public IAAFTypeDefStrongObjRef,
                    public IAAFTypeDefWeakObjRef,
                    public IAAFTypeDefOpaque,
                    public IAAFTypeDefStream {
 public:
  // One set of overrides for the IUnknown of every base, so that a reference taken through one
  // interface and released through another changes the same count.
  AAF_IMPLEMENT_IUNKNOWN

  ImplTypeDef(OmSession* session, AafTypeKind kind) : ImplMetaDefinition(session), _kind(kind) {}

  // Stored property forms.
  enum StoredForm : uint16_t {
    // The reference forms follow a pattern: a strong form is its weak counterpart plus 0x20, a
    // vector adds 0x10 and a set adds 0x18. For example, 0x02 + 0x20 + 0x18 gives kStrongRefSet,
    // 0x3A.
    kData = 0x82,
    kStrongRef = 0x22,
    kStrongRefVector = 0x32,
    kStrongRefSet = 0x3A,
    kWeakRef = 0x02,
    kWeakRefVector = 0x12,
    kWeakRefSet = 0x1A,
    kDataStream = 0x42
  };

  // IAAFTypeDef
  AAFMETHOD(GetTypeCategory)(aafTypeCategory_t* pTid) override;
  // Initialize of the integer, string/array/set/rename, fixed array, record,
  // extendible enumeration and strong reference kinds.
  AAFMETHOD(Initialize)(aafUID_constref id, aafUInt8 intSize, aafBoolean_t isSigned,
                        aafCharacter_constptr pTypeName) override;
  // Four kinds share this signature, so the arguments alone don't say whether pTypeDef is the
  // element of a string, array or set or the base of a rename; _kind has to.
  AAFMETHOD(Initialize)(aafUID_constref id, IAAFTypeDef* pTypeDef,
                        aafCharacter_constptr pTypeName) override;
  AAFMETHOD(Initialize)(aafUID_constref id, IAAFTypeDef* pTypeDef, aafUInt32 nElements,
                        aafCharacter_constptr pTypeName) override;
  // The two arrays run in parallel: entry i of pMemberNames names the member whose type is entry i
  // of ppMemberTypes, and both must have numMembers entries.
  AAFMETHOD(Initialize)(aafUID_constref id, IAAFTypeDef** ppMemberTypes,
                        aafString_t* pMemberNames, aafUInt32 numMembers,
                        aafCharacter_constptr pTypeName) override;
  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pTypeName) override;
  AAFMETHOD(Initialize)(aafUID_constref id, IAAFClassDef* pObjType,
                        aafCharacter_constptr pTypeName) override;
  // Integers
  AAFMETHOD(CreateValue)(aafMemPtr_t pVal, aafUInt32 valSize,
                         IAAFPropertyValue** ppPropVal) override;
  AAFMETHOD(GetInteger)(IAAFPropertyValue* pPropVal, aafMemPtr_t pVal, aafUInt32 valSize) override;
  AAFMETHOD(SetInteger)(IAAFPropertyValue* pPropVal, aafMemPtr_t pVal, aafUInt32 valSize) override;
  // Asks about the type and so needs no value; the overload that takes a property value is the one
  // for streams, whose length differs from value to value.
  AAFMETHOD(GetSize)(aafUInt32* pSize) override;
  AAFMETHOD(IsSigned)(aafBoolean_t* pSigned) override;
  // Characters
  AAFMETHOD(CreateValueFromCharacter)(aafCharacter character,
                                      IAAFPropertyValue** ppPropVal) override;
  AAFMETHOD(GetCharacter)(IAAFPropertyValue* pPropVal, aafCharacter* pCharacter) override;
  AAFMETHOD(SetCharacter)(IAAFPropertyValue* pPropVal, aafCharacter character) override;
  // Strings, arrays, sets
  AAFMETHOD(GetType)(IAAFTypeDef** ppTypeDef) override;
  // Counts the elements of one value, for kinds whose length is not part of the type. The overload
  // without a value is for fixed arrays, where the type itself sets the count.
  AAFMETHOD(GetCount)(IAAFPropertyValue* pPropVal, aafUInt32* pCount) override;
  AAFMETHOD(CreateValueFromCString)(aafMemPtr_t pInitData, aafUInt32 initDataSize,
                                    IAAFPropertyValue** ppPropVal) override;
  AAFMETHOD(SetCString)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData,
                        aafUInt32 dataSize) override;
  AAFMETHOD(GetElements)(IAAFPropertyValue* pInPropVal, aafMemPtr_t pBuffer,
                         aafUInt32 bufferSize) override;
  AAFMETHOD(GetCount)(aafUInt32* pCount) override;
  AAFMETHOD(CreateValueFromCArray)(aafMemPtr_t pInitData, aafUInt32 initDataSize,
                                   IAAFPropertyValue** ppPropVal) override;
  // Three overloads share this name: this one takes an element out of an array value, while the
  // two without a property value read the type's own enumeration elements, as an aafInt64 or an
  // aafUID_t. The type of the output pointer chooses between those two.
  AAFMETHOD(GetElementValue)(IAAFPropertyValue* pInPropVal, aafUInt32 index,
                             IAAFPropertyValue** ppOutPropVal) override;
  AAFMETHOD(GetCArray)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData,
                       aafUInt32 dataSize) override;
  AAFMETHOD(SetCArray)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData,
                       aafUInt32 dataSize) override;
  AAFMETHOD(AppendElement)(IAAFPropertyValue* pInPropVal,
                           IAAFPropertyValue* pMemberPropVal) override;
  AAFMETHOD(InsertElement)(IAAFPropertyValue* pInPropVal, aafUInt32 index,
                           IAAFPropertyValue* pMemberPropVal) override;
  AAFMETHOD(RemoveElement)(IAAFPropertyValue* pInPropVal, aafUInt32 index) override;
  AAFMETHOD(CreateEmptyValue)(IAAFPropertyValue** ppPropVal) override;
  // Hands out an enumerator of element values, unlike the overload for strings, which fills a
  // caller's buffer.
  AAFMETHOD(GetElements)(IAAFPropertyValue* pPropVal, IEnumAAFPropertyValues** ppEnum) override;
  AAFMETHOD(GetElementType)(IAAFTypeDef** ppTypeDef) override;
  AAFMETHOD(AddElement)(IAAFPropertyValue* pSetPropertyValue,
                        IAAFPropertyValue* pElementPropertyValue) override;
  // Records
  AAFMETHOD(GetMemberType)(aafUInt32 index, IAAFTypeDef** ppTypeDef) override;
  AAFMETHOD(GetMemberName)(aafUInt32 index, aafCharacter* pName, aafUInt32 bufSize) override;
  // Call this before GetMemberName to learn how large a buffer the name needs.
  AAFMETHOD(GetMemberNameBufLen)(aafUInt32 index, aafUInt32* pLen) override;
  AAFMETHOD(CreateValueFromStruct)(aafMemPtr_t pInitData, aafUInt32 initDataSize,
                                   IAAFPropertyValue** ppPropVal) override;
  AAFMETHOD(GetStruct)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData,
                       aafUInt32 dataSize) override;
  AAFMETHOD(SetStruct)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData,
                       aafUInt32 dataSize) override;
  AAFMETHOD(GetValue)(IAAFPropertyValue* pPropValRecord, aafUInt32 index,
                      IAAFPropertyValue** ppPropVal) override;
  // Enumerations
  AAFMETHOD(CountElements)(aafUInt32* pCount) override;
  AAFMETHOD(GetElementValue)(aafUInt32 index, aafInt64* pOutValue) override;
  AAFMETHOD(GetElementName)(aafUInt32 index, aafCharacter* pOutValue, aafUInt32 bufSize) override;
  AAFMETHOD(GetIntegerValue)(IAAFPropertyValue* pPropValue, aafInt64* pValueOut) override;
  AAFMETHOD(SetIntegerValue)(IAAFPropertyValue* pPropValue, aafInt64 value) override;
  AAFMETHOD(GetElementValue)(aafUInt32 index, aafUID_t* pOutValue) override;
  // Extends the type definition itself with a named identifier, whereas the AppendElement above
  // changes one array value.
  AAFMETHOD(AppendElement)(aafUID_constref value, aafCharacter_constptr pName) override;
  AAFMETHOD(CreateValueFromAUID)(aafUID_constref value, IAAFPropertyValue** ppPropVal) override;
  AAFMETHOD(GetAUIDValue)(IAAFPropertyValue* pPropValue, aafUID_t* pValueOut) override;
  AAFMETHOD(SetAUIDValue)(IAAFPropertyValue* pPropValue, aafUID_constref value) override;
  // Rename
  AAFMETHOD(GetBaseType)(IAAFTypeDef** ppBaseType) override;
  AAFMETHOD(GetBaseValue)(IAAFPropertyValue* pInPropVal, IAAFPropertyValue** ppOutPropVal) override;
  // Object references
  AAFMETHOD(CreateValue)(IUnknown* pObj, IAAFPropertyValue** ppPropVal) override;
  AAFMETHOD(GetObjectType)(IAAFClassDef** ppObjType) override;
  AAFMETHOD(GetObject)(IAAFPropertyValue* pPropVal, REFIID iid, IUnknown** ppObject) override;
  AAFMETHOD(SetObject)(IAAFPropertyValue* pPropVal, IUnknown* pObject) override;
  // Indirect
  AAFMETHOD(CreateValueFromActualData)(IAAFTypeDef* pActualType, aafMemPtr_t pInitData,
                                       aafUInt32 initDataSize,
                                       IAAFPropertyValue** ppIndirectPropVal) override;
  // The actual type belongs to the value, not to this definition, so two values of the same
  // indirect type can differ in it. A reader asks for the type and the size before it can provide
  // a buffer for GetActualData.
  AAFMETHOD(GetActualType)(IAAFPropertyValue* pIndirectPropVal, IAAFTypeDef** pActualType) override;
  AAFMETHOD(GetActualSize)(IAAFPropertyValue* pIndirectPropVal, aafUInt32* pActualSize) override;
  AAFMETHOD(GetActualData)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData,
                           aafUInt32 dataSize) override;
  // Stream
  AAFMETHOD(GetSize)(IAAFPropertyValue* pStreamPropertyValue, aafInt64* pSize) override;

  // Set up from the baseline tables (references resolved by the session).
  void setBaseline(const AafModelType& t, const std::wstring& name);
  // The inline setters check neither _kind nor their arguments and take no reference; the caller
  // picks the setter that fits the kind and keeps the definition alive.
  void setElement(ImplTypeDef* element) { _element = element; }
  // Appends without looking for an equal name. Call it in declaration order, since that order
  // determines the native layout of the record.
  void addMember(const std::wstring& name, ImplTypeDef* type) { _members.emplace_back(name, type); }
  void addEnumElement(const std::wstring& name, int64_t v) { _enumElements.emplace_back(name, v); }
  void addExtElement(const std::wstring& name, const aafUID_t& v) { _extElements.emplace_back(name, v); }
  void setTarget(ImplClassDef* target) { _target = target; }
  // Replaces both lists together, so a path is not left paired with the set of an earlier call.
  // They arrive by value and are moved in, which spares a copy when the caller passes temporaries.
  void setTargetPath(std::vector<uint16_t> path, std::vector<aafUID_t> targetSet) {
    _targetPath = std::move(path);
    _targetSet = std::move(targetSet);
  }

  // This type as an IAAFTypeDef (one of the interface's base objects).
  IAAFTypeDef* asTypeDef() { return static_cast<IAAFTypeDefInt*>(this); }
  AafTypeKind kind() const { return _kind; }
  uint8_t intSize() const { return _size; }
  bool intSigned() const { return _signed; }
  ImplTypeDef* element() const { return _element; }
  uint32_t count() const { return _count; }
  // Refers to the vector inside this object: adding a member may reallocate it, so don't hold an
  // iterator or an element reference across addMember. The same goes for the two element lists
  // below.
  const std::vector<std::pair<std::wstring, ImplTypeDef*>>& members() const { return _members; }
  const std::vector<std::pair<std::wstring, int64_t>>& enumElements() const { return _enumElements; }
  const std::vector<std::pair<std::wstring, aafUID_t>>& extElements() const { return _extElements; }
  ImplClassDef* target() const { return _target; }
  const std::vector<uint16_t>& targetPath() const { return _targetPath; }
  const std::vector<aafUID_t>& targetSet() const { return _targetSet; }

  // The type behind renames.
  const ImplTypeDef* resolved() const;
  uint16_t storedForm() const;
  bool isData() const;
  // Bytes of the stored form of a fixed-size type, 0 for variable sizes.
  size_t storedSize() const;
  // Native size and alignment of a fixed-size type (0 when variable).
  size_t nativeSize(bool topLevel) const;
  // Natural alignment leaves gaps between members: an aafInt8 followed by an aafInt32 puts them at
  // offsets 0 and 4 and takes 8 bytes, not the 5 that the members add up to.
  size_t nativeAlign() const;
  // Native value -> stored bytes; false when the size does not fit the type.
  bool nativeToStored(const uint8_t* native, size_t size, OmBytes& stored,
                      bool topLevel = true) const;
  // Stored bytes -> native value.
  bool storedToNative(const uint8_t* stored, size_t size, std::vector<uint8_t>& native,
                      bool topLevel = true) const;
  // Integer value of stored integer or enumeration bytes.
  bool storedInteger(const OmBytes& stored, int64_t* value) const;
  // The reverse of storedInteger. The value comes in 64 bits whatever the width of the type, so
  // check the result before using stored.
  bool integerToStored(int64_t value, OmBytes& stored) const;

 protected:
  // The interface bases lie at different addresses within the object, so each answer must be cast
  // to its exact interface before it becomes a void*.
  void* queryInterface(REFIID riid) override;

 private:
  ImplPropertyValue* valueOf(IAAFPropertyValue* pv) const;
  AAFRESULT handOutValue(const OmValue& value, IAAFPropertyValue** out, ImplTypeDef* type = nullptr);
  AAFRESULT startInitialize(aafUID_constref id, aafCharacter_constptr name);

  // Has no setter among the inline ones; it tells which of the fields below carry meaning.
  AafTypeKind _kind;
  uint8_t _size = 0;
  bool _signed = false;
  // The only field for a single underlying type, null until it is set; record members have their
  // own list.
  ImplTypeDef* _element = nullptr;
  uint32_t _count = 0;
  std::vector<std::pair<std::wstring, ImplTypeDef*>> _members;
  // Names paired with integers for plain enumerations; extendible ones pair names with identifiers
  // in _extElements, which is why the two need separate lists.
  std::vector<std::pair<std::wstring, int64_t>> _enumElements;
  std::vector<std::pair<std::wstring, aafUID_t>> _extElements;
  ImplClassDef* _target = nullptr;
  std::vector<uint16_t> _targetPath;
  std::vector<aafUID_t> _targetSet;
};
