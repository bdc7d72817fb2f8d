// The AAF writer: operation definitions and groups, constant and varying
// parameter values.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "aaf/src/AafUtils.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseEffect.h"
#include "model/FcpExportContext.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "writers/AafDefinitionTables.h"
#include "writers/AafPtr.h"
#include "writers/AafWideText.h"
#include "writers/FcpAafExport.h"

namespace {

// Builds the AAF side of effects: map tables turn effect names and parameter numbers into AUIDs,
// the dictionary turns those into definitions, and operation groups carry the values. Both value
// creators obtain the parameter definition through parameterDef and list it in the group's
// operation before they build the value. A constant value is then attached to its group at once
// through AddOperationInput. A varying value is handed back unattached, takes its points from
// AddControlPoint, and needs its own AddOperationInput call. Objects cross the interface as
// handles, and a handle returned through an out parameter carries a reference that the caller
// owns.
constexpr aafUID_t kLinearInterpolation = {
    0x5b6c85a4, 0x0ede, 0x11d3, {0x80, 0xa9, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}};
// Property id that CreateOperationGroup sets on the group itself, and only for effects with
// "Speed" in their name under OptAvidEffects.
constexpr aafUID_t kMotionCtlOffsetMapAdjust = {
    0x77ad6841, 0x08fc, 0x4f53, {0xbd, 0x0a, 0x2a, 0x6b, 0x0b, 0x5f, 0x94, 0xd9}};
constexpr aafUID_t kVValFieldCount = {0x2902558b, 0xacfa, 0x439e, {0xa1, 0xcd, 0x9f, 0xa1, 0xe8, 0xf8, 0x91, 0xef}};
// The id of the property, not its content: the AUID stored under it is kVValExtrapolationValue.
constexpr aafUID_t kVValExtrapolation = {
    0x8f2b8bae, 0xb685, 0x4939, {0xb3, 0xa5, 0x63, 0x73, 0x63, 0x3b, 0x3e, 0x6c}};
constexpr aafUID_t kVValExtrapolationValue = {
    0x0e24dd54, 0x66cd, 0x4f1a, {0xb0, 0xa0, 0x67, 0x0a, 0xc3, 0xa7, 0xa0, 0xb3}};

// Parameters whose texts are written as wide texts: "String", "Title Text"
// and "Title Font".
constexpr aafUID_t kWideTextParameters[] = {
    {0xcd6ac2b3, 0x2e54, 0x4137, {0xbd, 0x51, 0x53, 0x81, 0x5b, 0x3e, 0x80, 0x90}},
    {0x7b92827b, 0x5ae3, 0x465e, {0xb5, 0xf9, 0x5e, 0xe2, 0x1b, 0x07, 0x08, 0x59}},
    {0xe8eb7f50, 0x602f, 0x4a2f, {0x8f, 0xb2, 0x86, 0xc8, 0x82, 0x6c, 0xcf, 0x24}},
};

// CreateInstance hands its result back through an IUnknown**, whatever interface was asked for.
// The cast hides the type from the compiler, so the IID passed beside it must be the one of T.
template <class T>
IUnknown** outUnknown(AafPtr<T>& p) {
  return reinterpret_cast<IUnknown**>(p.out());
}

// The table lookups start from an all-zero id and leave it so when no row matches; a zero first
// word is therefore read as "not found".
bool zeroFirstWord(const aafUID_t& id) { return id.Data1 == 0; }

// Ids in this table are excluded from the on-demand registration in parameterDef.
bool inParameterTable(const aafUID_t& id) {
  for (const AafParameterDefRow& row : AafParameterDefTable)
    if (row.parameterId == id) return true;
  return false;
}

// Rows that match but have no label are passed over, so a later row for the same parameter can
// still supply one. The result is never null.
const char* mapLabel(const aafUID_t& id) {
  for (const AafParameterMapRow& row : AafParameterMapTable)
    if (row.parameterId == id && row.label) return row.label;
  return "";
}

// The parameter definition of id; one that a map row names but no table
// registers is registered here with the type of the value it carries and
// the map row's label, so that its values are not lost.
AAFRESULT parameterDef(IAAFDictionary* dictionary, const aafUID_t& id, const aafUID_t& typeId,
                       IAAFParameterDef** parameter) {
  AAFRESULT hr = dictionary->LookupParameterDef(id, parameter);
  // A failed lookup is final for an unset id and for one of the definition table; only the
  // remaining ids go on to be registered below.
  if (hr == 0 || zeroFirstWord(id) || inParameterTable(id)) return hr;
  AafPtr<IAAFTypeDef> type;
  AAFRESULT r = dictionary->LookupTypeDef(typeId, type.out());
  AafPtr<IAAFParameterDef> created;
  if (r == 0)
    r = dictionary->CreateInstance(kAAFClassID_ParameterDefinition, IID_IAAFParameterDef, outUnknown(created));
  AafWideText label(mapLabel(id));
  if (r == 0) r = created->Initialize(id, label, L"", type.get());
  if (r == 0) r = dictionary->RegisterParameterDef(created.get());
  // The caller gets the code of the first lookup, not the one of the failed registration, so a
  // parameter that could not be made looks like one that was not found.
  if (r != 0) return hr;
  *parameter = created.detach();
  // Reached only with the definition registered; detach passes the local reference on to the
  // caller.
  return 0;
}

// Adds the parameter definition to the group's operation unless it lists it.
AAFRESULT addToOperation(IAAFOperationGroup* group, IAAFParameterDef* parameter) {
  // The check goes by AUID rather than by pointer, which makes repeated calls for one parameter
  // harmless: the second finds the id listed and returns 0 without adding it again.
  AafPtr<IAAFOperationDef> op;
  AAFRESULT hr = group->GetOperationDefinition(op.out());
  if (hr != 0) return hr;
  aafUID_t wanted{};
  AafPtr<IAAFDefObject> definition;
  hr = AAF_QUERY(definition, parameter, IAAFDefObject);
  if (hr == 0) hr = definition->GetAUID(&wanted);
  if (hr != 0) return hr;
  AafPtr<IAAFParameterDef> listed;
  if (op->LookupParameterDef(wanted, listed.out()) == 0) return 0;
  return op->AddParameterDef(parameter);
}

// Appends eight bytes, numerator then denominator as 32-bit integers in the machine's byte order.
// Points and colours are made by calling this several times on one buffer.
void putRational(std::vector<uint8_t>& out, double x) {
  Rational r = doubleToRational(x);
  aafRational_t a = {r.numerator, r.denominator};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&a);
  out.insert(out.end(), p, p + sizeof a);
}

// For values that are whole already, such as colour bytes: 64 becomes 64/1 without going through a
// double.
void putWholeRational(std::vector<uint8_t>& out, int32_t n) {
  aafRational_t a = {n, 1};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&a);
  out.insert(out.end(), p, p + sizeof a);
}

template <class T>
T readValue(const FcpValueRecord& record, int index) {
  // The index counts values of T, not bytes: index 2 of a float starts at byte 8. Copying with
  // memcpy avoids any demand on the alignment of the record's buffer.
  T v;
  std::memcpy(&v, record.value + index * sizeof(T), sizeof(T));
  return v;
}

// The size of one value of a type: integers and enumerations by their
// integer size (Boolean is one byte); 0 when not known.
uint32_t integerSizeOf(IAAFTypeDef* type) {
  aafTypeCategory_t category = kAAFTypeCatUnknown;
  if (!type || type->GetTypeCategory(&category) != 0) return 0;
  AafPtr<IAAFTypeDefInt> integer;
  // An enumeration has no size of its own here; its element type is fetched and must be an integer
  // type. Any other category ends in 0, which makes CreateConstantValue keep its default of 4
  // bytes.
  if (category == kAAFTypeCatEnum) {
    AafPtr<IAAFTypeDefEnum> e;
    AafPtr<IAAFTypeDef> element;
    if (AAF_QUERY(e, type, IAAFTypeDefEnum) != 0 || e->GetElementType(element.out()) != 0) return 0;
    if (AAF_QUERY(integer, element.unknown(), IAAFTypeDefInt) != 0) return 0;
  } else if (category != kAAFTypeCatInt || AAF_QUERY(integer, type, IAAFTypeDefInt) != 0) {
    return 0;
  }
  aafUInt32 size = 0;
  return integer->GetSize(&size) == 0 ? size : 0;
}

}  // namespace

// The first row wins whose namePart occurs anywhere in the name and whose mask shares at least one
// bit with optionMask, so the order of the table matters where one name part contains another.
// Without a match inputCount is left untouched and the zero id is returned after a log line.
aafUID_t FcpAafExport::LookupEffectAuid(const char* effectName, uint32_t optionMask, int32_t* inputCount) {
  aafUID_t id{};
  const char* name = effectName ? effectName : "";
  for (const AafEffectMapRow& row : AafEffectMapTable) {
    if (std::strstr(name, row.namePart) && (row.optionMask & optionMask)) {
      id = row.operationId;
      if (inputCount) *inputCount = row.numberInputs;
      break;
    }
  }
  if (zeroFirstWord(id)) plog(log, "** '%s' failed effe uid defn\n", name);
  return id;
}

// Both numbers must match, as the same parameter number can mean another parameter in another
// effect. The name serves only the log line.
aafUID_t FcpAafExport::LookupParameterAuid(int32_t effectId, int32_t parameterNumber, const char* name) {
  aafUID_t id{};
  for (const AafParameterMapRow& row : AafParameterMapTable) {
    if (row.effectKind == effectId && row.parameterNumber == parameterNumber) {
      id = row.parameterId;
      break;
    }
  }
  if (zeroFirstWord(id))
    plog(log, "** '%s' failed parm uid defn [%d,%d]\n", name ? name : "", effectId, parameterNumber);
  return id;
}

// Wraps lookupDataDef for callers that work with handles. The definition is cleared first, so it
// is 0 on every failure after the null check, and on success it holds a reference that the caller
// must release.
int32_t FcpAafExport::LookupDataDef(const char* dataDefName, uintptr_t* definition) {
  if (!definition) return AAFRESULT_INVALID_ARG;
  *definition = 0;
  if (!dictionary) return AAFRESULT_NULL_PARAM;
  AafPtr<IAAFDataDef> dd;
  AAFRESULT hr = lookupDataDef(dictionary, dataDefName ? dataDefName : "", dd.out());
  if (hr == 0) *definition = toHandle(dd.detach());
  return hr;
}

int32_t FcpAafExport::CreateOperationGroup(int64_t length, const char* effectName, uint32_t dataKind,
                                           uintptr_t operationDef, uintptr_t* out) {
  // The caller's reference to the operation definition is consumed.
  AafPtr<IAAFOperationDef> op;
  if (operationDef) {
    // The local pointer takes its own reference before the caller's is released. Doing this ahead
    // of the argument checks means the handle is consumed on the error returns too.
    AAF_QUERY(op, fromHandle(operationDef), IAAFOperationDef);
    ReleaseObject(&operationDef);
  }
  if (out) *out = 0;
  if (!out) return AAFRESULT_INVALID_ARG;
  AafPtr<IAAFDataDef> dd;
  AAFRESULT hr = dataDefOfKind(dataKind, dd.out());
  if (hr != 0) return hr;
  AafPtr<IAAFOperationGroup> group;
  AAFRESULT step = dictionary->CreateInstance(kAAFClassID_OperationGroup, IID_IAAFOperationGroup, outUnknown(group));
  if (step == 0) step = group->Initialize(dd.get(), length, op.get());
  if (step != 0) return step;
  if ((options & OptAvidEffects) && effectName && std::strstr(effectName, "Speed"))
    SetOwnRationalProperty(group.unknown(), L"OpGroupMotionCtlOffsetMapAdjust", kMotionCtlOffsetMapAdjust, {0, 1});
  *out = toHandle(group.unknown());
  // The handle must be read before this: detach gives up the pointer without releasing it, so the
  // reference now belongs to the caller.
  group.detach();
  return hr;
}

int32_t FcpAafExport::LookupOperationDef(const char* effectName, const char*, const char*, bool, uint32_t,
                                         int32_t* inputCount, uintptr_t* definition) {
  if (definition) *definition = 0;
  if (!definition) return AAFRESULT_INVALID_ARG;
  if (!dictionary) return AAFRESULT_NULL_PARAM;
  // The context's options take precedence; the writer's own are used only when there is no
  // context.
  uint32_t word = context ? context->options : options;
  int32_t inputs = 0;
  // Only the option bits inside 0xF700 take part in choosing the row. The input count starts at 0,
  // so an unknown effect reports no inputs instead of a stale number.
  aafUID_t id = LookupEffectAuid(effectName, word & 0xF700, &inputs);
  if (inputCount) *inputCount = inputs;
  AafPtr<IAAFOperationDef> op;
  AAFRESULT hr = dictionary->LookupOperationDef(id, op.out());
  if (hr == 0) *definition = toHandle(op.detach());
  return hr;
}

// One entry for both kinds of operand: whatever answers as a segment becomes an input of the
// group, and anything else must be a parameter, constant or varying. A zero handle on either side
// fails before it is used.
int32_t FcpAafExport::AddOperationInput(uintptr_t groupHandle, uintptr_t input, int32_t) {
  if (!groupHandle || !input) return AAFRESULT_FAIL;
  AafPtr<IAAFOperationGroup> group;
  AAFRESULT hr = AAF_QUERY(group, fromHandle(groupHandle), IAAFOperationGroup);
  if (hr != 0) return hr;
  AafPtr<IAAFSegment> segment;
  if (AAF_QUERY(segment, fromHandle(input), IAAFSegment) == 0) return group->AppendInputSegment(segment.get());
  AafPtr<IAAFParameter> parameter;
  hr = AAF_QUERY(parameter, fromHandle(input), IAAFParameter);
  if (hr == 0) hr = group->AddParameter(parameter.get());
  return hr;
}

int32_t FcpAafExport::CreateVaryingValue(uintptr_t groupHandle, uintptr_t, int32_t effectId, int32_t parameterNumber,
                                         int64_t, int32_t, uintptr_t, uintptr_t* out) {
  if (out) *out = 0;
  if (!out) return AAFRESULT_INVALID_ARG;
  if (!dictionary) return AAFRESULT_NULL_PARAM;
  // Has to come before parameterDef, which does not register ids of the definition table itself
  // and would return their lookup error.
  RegisterTypesAndParameters(file);
  aafUID_t id = LookupParameterAuid(effectId, parameterNumber, nullptr);
  AafPtr<IAAFParameterDef> parameter;
  // Varying values are typed as rationals if the definition has to be created here; an existing
  // definition keeps its own type.
  AAFRESULT hr = parameterDef(dictionary, id, AafTypeIdRational, parameter.out());
  if (hr != 0) return hr;
  AafPtr<IAAFOperationGroup> group;
  hr = AAF_QUERY(group, fromHandle(groupHandle), IAAFOperationGroup);
  if (hr == 0) hr = addToOperation(group.get(), parameter.get());
  if (hr != 0) return hr;

  AafPtr<IAAFInterpolationDef> interpolation;
  // A dictionary without the linear interpolator gets it once; later values find the registered
  // definition by the same id.
  if (dictionary->LookupInterpolationDef(kLinearInterpolation, interpolation.out()) != 0) {
    AafPtr<IAAFClassDef> classDef;
    hr = dictionary->LookupClassDef(kAAFClassID_InterpolationDefinition, classDef.out());
    if (hr == 0) hr = classDef->CreateInstance(IID_IAAFInterpolationDef, outUnknown(interpolation));
    if (hr == 0) hr = interpolation->Initialize(kLinearInterpolation, L"LinearInterpolator", L"");
    if (hr == 0) hr = dictionary->RegisterInterpolationDef(interpolation.get());
    if (hr != 0) return hr;
  }
  AafPtr<IAAFVaryingValue> value;
  hr = dictionary->CreateInstance(kAAFClassID_VaryingValue, IID_IAAFVaryingValue, outUnknown(value));
  if (hr == 0) hr = value->Initialize(parameter.get(), interpolation.get());
  if (hr != 0) return hr;

  if (options & OptAvidEffects) {
    AafPtr<IAAFOperationDef> op;
    AafPtr<IAAFDataDef> dd;
    aafBoolean_t picture = kAAFFalse;
    // The two extra properties belong to picture effects only. Any failure along this chain just
    // leaves them out and does not fail the value.
    if (group->GetOperationDefinition(op.out()) == 0 && op->GetDataDef(dd.out()) == 0 &&
        dd->IsPictureKind(&picture) == 0 && picture) {
      SetOwnInt16Property(value.unknown(), L"VVal_FieldCount", kVValFieldCount, 2);
      SetOwnProperty(value.unknown(), L"VVal_Extrapolation", kVValExtrapolation, AafTypeIdAUID,
                     &kVValExtrapolationValue, sizeof kVValExtrapolationValue);
    }
  }
  *out = toHandle(value.unknown());
  value.detach();
  return 0;
}

// The bytes must already be in the form of the parameter's type, since they are passed on
// unconverted. The time is a rational, for example 1/2, and a negative size is passed as 0.
int32_t FcpAafExport::AddControlPoint(uintptr_t varyingValue, int32_t timeNumerator, int32_t timeDenominator,
                                      int32_t valueSize, const void* valueBytes, uintptr_t) {
  AafPtr<IAAFVaryingValue> value;
  AAFRESULT hr = AAF_QUERY(value, fromHandle(varyingValue), IAAFVaryingValue);
  if (hr != 0) return hr;
  if (!dictionary) return AAFRESULT_NULL_PARAM;
  AafPtr<IAAFControlPoint> point;
  hr = dictionary->CreateInstance(kAAFClassID_ControlPoint, IID_IAAFControlPoint, outUnknown(point));
  aafRational_t time = {timeNumerator, timeDenominator};
  if (hr == 0)
    hr = point->Initialize(value.get(), time, aafUInt32(valueSize > 0 ? valueSize : 0),
                           reinterpret_cast<aafDataBuffer_t>(const_cast<void*>(valueBytes)));
  if (hr == 0) hr = point->SetEditHint(kAAFNoEditHint);
  if (hr == 0) hr = value->AddControlPoint(point.get());
  return hr;
}

// Converts a record into the bytes of its AAF type and names that type. Called twice by
// CreateConstantValue: first to learn the type, then with the wide-text choice and flag size that
// the parameter needs. The buffer is cleared each time, and false means a value type with no
// conversion.
bool FcpAafExport::ValueBytes(const FcpValueRecord& record, bool wideText, uint32_t flagSize,
                              std::vector<uint8_t>* bytes, const aafUID_t** typeId) {
  bytes->clear();
  const aafUID_t* type = &AafTypeIdInt32;
  switch (record.valueType) {
    case 2: {
      uint16_t v = readValue<uint16_t>(record, 0);
      bytes->assign(reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2);
      type = &AafTypeIdUInt16;
      break;
    }
    case 3: {
      int32_t v = readValue<int32_t>(record, 0);
      bytes->assign(reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
      break;
    }
    case 4: {
      // The record holds a pointer to the text, not the text itself, so the text must still be
      // alive during the call.
      const char* text = readValue<const char*>(record, 0);
      if (!text) text = "";
      if (wideText) {
        AafWideText w(text);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(w.get());
        // Four bytes for each wide character plus the terminator: "abc" gives 16 bytes.
        bytes->assign(p, p + 4 * (w.length() + 1));
      } else {
        size_t n = record.valueSize > 0 ? size_t(record.valueSize) : std::strlen(text);
        bytes->assign(text, text + n);
        bytes->push_back(0);
      }
      type = &AafTypeIdString;
      break;
    }
    case 5:
      putRational(*bytes, readValue<double>(record, 0));
      type = &AafTypeIdRational;
      break;
    case 7: {
      // A flag in the size of the parameter's type: one byte for Boolean.
      uint64_t flag = record.value[0] != 0 ? 1 : 0;
      // The flag's leading bytes are copied, which puts the 1 first on a little-endian machine:
      // size 1 gives 01, size 4 gives 01 00 00 00.
      if (flagSize < 1 || flagSize > 8) flagSize = 4;
      bytes->assign(reinterpret_cast<uint8_t*>(&flag), reinterpret_cast<uint8_t*>(&flag) + flagSize);
      type = &AafTypeIdBoolean;
      break;
    }
    case 8:
      putRational(*bytes, readValue<float>(record, 0));
      putRational(*bytes, readValue<float>(record, 1));
      // A point has three coordinates while the record has two, so the third is written as 0, for
      // 24 bytes in all.
      putRational(*bytes, 0.0);
      type = &AafTypeIdPoint;
      break;
    case 9:  // A, R, G, B bytes
      // Alpha moves from the front to the end: bytes 100, 10, 20, 30 become 10/1, 20/1, 30/1,
      // 100/1.
      putWholeRational(*bytes, record.value[1]);
      putWholeRational(*bytes, record.value[2]);
      putWholeRational(*bytes, record.value[3]);
      putWholeRational(*bytes, record.value[0]);
      type = &AafTypeIdColor;
      break;
    case 10:  // A, R, G, B floats
      putRational(*bytes, readValue<float>(record, 1));
      putRational(*bytes, readValue<float>(record, 2));
      putRational(*bytes, readValue<float>(record, 3));
      putRational(*bytes, readValue<float>(record, 0));
      type = &AafTypeIdColor;
      break;
    case 14: {
      const uint8_t* block = readValue<const uint8_t*>(record, 0);
      // A null or empty block still counts as converted and yields a value of no bytes.
      if (block && record.valueSize > 0) bytes->assign(block, block + record.valueSize);
      type = &AafTypeIdAvidBagOfBits;
      break;
    }
    default:
      return false;
  }
  if (typeId) *typeId = type;
  return true;
}

int32_t FcpAafExport::CreateConstantValue(uintptr_t groupHandle, const FcpValueRecord* record, int32_t effectId,
                                          int32_t parameterNumber, double) {
  std::vector<uint8_t> bytes;
  const aafUID_t* valueType = nullptr;
  AafPtr<IAAFConstantValue> constant;
  // This first conversion only serves to find the value's type; its bytes are replaced once the
  // parameter's definition is known.
  if (record && ValueBytes(*record, false, 4, &bytes, &valueType)) {
    if (!dictionary) return AAFRESULT_NULL_PARAM;
    RegisterTypesAndParameters(file);
    aafUID_t id = LookupParameterAuid(effectId, parameterNumber, nullptr);
    bool wide = false;
    for (const aafUID_t& w : kWideTextParameters) wide = wide || w == id;
    if (groupHandle) {
      AafPtr<IAAFOperationGroup> group;
      AAFRESULT hr = AAF_QUERY(group, fromHandle(groupHandle), IAAFOperationGroup);
      AafPtr<IAAFOperationDef> op;
      if (hr == 0) hr = group->GetOperationDefinition(op.out());
      AafPtr<IAAFParameterDef> parameter;
      if (hr == 0) hr = parameterDef(dictionary, id, *valueType, parameter.out());
      if (hr == 0) hr = addToOperation(group.get(), parameter.get());
      uint32_t flagSize = 4;
      AafPtr<IAAFTypeDef> type;
      // The size comes from the definition actually in the dictionary, so a flag for a one-byte
      // parameter is written as one byte and not four.
      if (hr == 0 && parameter->GetTypeDefinition(type.out()) == 0 && integerSizeOf(type.get()) > 0)
        flagSize = integerSizeOf(type.get());
      if (hr == 0) ValueBytes(*record, wide, flagSize, &bytes, nullptr);
      if (hr == 0)
        hr = dictionary->CreateInstance(kAAFClassID_ConstantValue, IID_IAAFConstantValue, outUnknown(constant));
      if (hr == 0) hr = constant->Initialize(parameter.get(), aafUInt32(bytes.size()), bytes.data());
      if (hr == 0) hr = constant->SetValue(aafUInt32(bytes.size()), bytes.data());
      if (hr != 0) return hr;
    }
  }
  // With no record, no group or an unconvertible type the constant is still null, and
  // AddOperationInput answers with AAFRESULT_FAIL.
  return AddOperationInput(groupHandle, toHandle(constant.unknown()), 0);
}

int32_t FcpAafExport::AdjustEffectScale(FcpBaseEffect* effect) {
  uint32_t word = context ? context->options : options;
  if (!(word & OptAaf) || !effect) return 0;
  int width = 2, height = 2;
  effect->frameSize(&width, &height);
  // Maps pixels to a range two units wide: in a 720 by 480 frame the factors are 1/360 and 1/240,
  // so 360 pixels become 1. A zero dimension keeps the factor 1 instead of dividing by zero.
  float x = width ? 2.0f / float(width) : 1.0f;
  float y = height ? 2.0f / float(height) : 1.0f;
  // Factors of 1 change nothing, which is also the outcome when frameSize leaves the initial 2 by
  // 2 untouched.
  if (x == 1.0f && y == 1.0f) return 0;
  return effect->scaleParameterPoints(x, y) ? 1 : 0;
}
