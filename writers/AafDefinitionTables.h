#pragma once

// The AAF writer's own vocabulary of definitions, as constant data: the
// array types and parameter definitions registered in the dictionary of
// every new file, the operation (effect) definitions with their parameter
// lists, the container definitions, and the two maps from the program's
// effects and effect parameters to operation and parameter identifiers.
//
// Other applications recognise effects and parameters by these
// identifiers, so every identifier here is part of the file format. Rows
// that repeat an earlier row's identifier are kept: registration looks an
// identifier up before it adds it, so the first row with an identifier
// decides its name and type.
//
// Identifiers that come from SMPTE labels are written with the label's
// second half first, as the AAF library stores them. Names and
// descriptions of definitions are wide texts, as the library takes them.

#include <cstdint>

#include "sdk/aaf/AAFTypes.h"

// Type identifiers the tables use.
extern const aafUID_t AafTypeIdInt32;
extern const aafUID_t AafTypeIdUInt32;
extern const aafUID_t AafTypeIdInt16;
extern const aafUID_t AafTypeIdUInt16;
extern const aafUID_t AafTypeIdInt8;
extern const aafUID_t AafTypeIdUInt8;
extern const aafUID_t AafTypeIdInt64;
extern const aafUID_t AafTypeIdRational;
extern const aafUID_t AafTypeIdBoolean;
extern const aafUID_t AafTypeIdString;
extern const aafUID_t AafTypeIdAUID;
extern const aafUID_t AafTypeIdPoint;
extern const aafUID_t AafTypeIdColor;
extern const aafUID_t AafTypeIdAvidBagOfBits;

// Array types: a count below 1 makes a variable array, any other count a
// fixed array of that many elements.
struct AafArrayTypeRow {
  aafUID_t typeId;
  aafUID_t elementTypeId;
  const aafCharacter* name;
  int32_t count;
};
constexpr int AafArrayTypeCount = 6;
extern const AafArrayTypeRow AafArrayTypeTable[AafArrayTypeCount];

struct AafContainerDefRow {
  aafUID_t containerId;
  const aafCharacter* name;
  const aafCharacter* description;
};
constexpr int AafContainerDefCount = 8;
extern const AafContainerDefRow AafContainerDefTable[AafContainerDefCount];

// Parameter definitions; operation rows refer to them by index (equal to
// the row number).
struct AafParameterDefRow {
  uint32_t index;
  aafUID_t parameterId;
  aafUID_t typeId;
  const aafCharacter* name;
  const aafCharacter* description;
};
constexpr int AafParameterDefCount = 118;
extern const AafParameterDefRow AafParameterDefTable[AafParameterDefCount];

// Operation definitions: a row of kind AafOperationRow starts an operation;
// the rows of kind AafOperationParameterRow that follow it name its
// parameters by their index in AafParameterDefTable.
enum : uint32_t { AafOperationRow = 1, AafOperationParameterRow = 0x8000 };
struct AafOperationDefRow {
  uint32_t kind;
  aafUID_t operationId;              // operation rows
  const aafCharacter* name;          // operation rows
  const aafCharacter* description;   // operation rows
  const char* dataDefName;           // operation rows: "Picture" or "Sound"
  aafBoolean_t isTimeWarp;           // operation rows
  int32_t numberInputs;              // operation rows
  uint32_t parameterIndex;           // parameter rows
};
constexpr int AafOperationDefCount = 96;
extern const AafOperationDefRow AafOperationDefTable[AafOperationDefCount];

// Effect names to operations: the first row whose name part occurs in the
// effect's name and whose mask shares a bit with the effect-mode bits of the
// export option word wins.
struct AafEffectMapRow {
  const char* namePart;
  uint32_t optionMask;
  int32_t numberInputs;
  aafUID_t operationId;
};
constexpr int AafEffectMapCount = 31;
extern const AafEffectMapRow AafEffectMapTable[AafEffectMapCount];

// (effect kind, parameter number) to parameter identifiers; parameter -3 is
// the level of a transition. The first matching row wins; the label only
// names the row.
struct AafParameterMapRow {
  int32_t effectKind;
  int32_t parameterNumber;
  aafUID_t parameterId;
  const char* label;
};
constexpr int AafParameterMapCount = 86;
extern const AafParameterMapRow AafParameterMapTable[AafParameterMapCount];
