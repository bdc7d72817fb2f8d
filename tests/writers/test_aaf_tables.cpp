// The AAF writer's definition tables: their shape, the rows other programs
// key on, and the rows that repeat an identifier (the first one wins).

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "writers/AafDefinitionTables.h"

namespace {

// Gives the lowercase 8-4-4-4-12 form, with Data4 printed byte by byte and a dash after its second
// byte. The tables' identifiers are compared as this text, so identifiers written into the cases
// below must be lowercase with leading zeros kept.
std::string idText(const aafUID_t& id) {
  // The text takes 36 characters and a terminating zero, 37 of the 40 bytes.
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", id.Data1, id.Data2,
                id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5],
                id.Data4[6], id.Data4[7]);
  return text;
}

// Casts each wide character to char, which keeps ASCII intact and nothing beyond it. A null
// pointer gives an empty string, so a null text and an empty one compare alike in these tests.
std::string narrow(const aafCharacter* wide) {
  std::string s;
  for (; wide && *wide; ++wide) s += char(*wide);
  return s;
}

// The first parameter-table row with an identifier, as registration sees it.
const AafParameterDefRow* firstParameterRow(const std::string& id) {
  // Scans from row 0 and stops at the first match, so a later row that repeats the identifier is
  // not reached.
  for (const auto& row : AafParameterDefTable)
    if (idText(row.parameterId) == id) return &row;
  return nullptr;
}

// The row's name part is searched for inside the given name, not the other way round, and one
// shared mask bit is enough. Several rows can therefore fit one name, and table order decides
// between them. Returns null when no row fits.
const AafEffectMapRow* effectFor(const char* name, uint32_t mask) {
  for (const auto& row : AafEffectMapTable)
    if (std::string(name).find(row.namePart) != std::string::npos && (row.optionMask & mask)) return &row;
  return nullptr;
}

// Both keys must be equal; the number alone does not identify a parameter, since the same number
// under another effect kind can mean a different identifier.
const AafParameterMapRow* parameterFor(int32_t kind, int32_t number) {
  for (const auto& row : AafParameterMapTable)
    if (row.effectKind == kind && row.parameterNumber == number) return &row;
  return nullptr;
}

}  // namespace

// Other rows refer to parameters by index, and the tests below use the same number to subscript
// the table. Inserting or moving a row means renumbering those after it and the references to
// them.
TEST(AafTables, ParameterIndexesAreRowNumbers) {
  for (int i = 0; i < AafParameterDefCount; ++i) EXPECT_EQ(AafParameterDefTable[i].index, uint32_t(i));
}

// The table is flat: an operation row is followed by the rows of its parameters, up to the next
// operation row. Row 6 has five parameters in rows 7 to 11, so the next operation stands at row
// 12.
TEST(AafTables, OperationRowsFormTwentyEightOperationsWithValidParameters) {
  struct Expect {
    // An absolute position in the flat table, so a row inserted earlier shifts the number expected
    // here.
    int row;
    const char* name;
    const char* id;
    const char* data;
    int timeWarp, inputs;
    // Compared in table order, which need not be ascending: row 91 lists 114 before 113.
    std::vector<uint32_t> parameters;
  };
  // A sample across the table: first, last, the time warps and the longest list.
  const Expect expected[] = {
      {0, "Video Dissolve", "0c3bea40-fc05-11d2-8a29-0050040ef7d2", "Picture", 0, 2, {16}},
      {6, "Video Speed Control", "9d2ea890-0968-11d3-8a38-0050040ef7d2", "Picture", 1, 1, {10, 9, 13, 14, 15}},
      {12, "Video Repeat", "9d2ea891-0968-11d3-8a38-0050040ef7d2", "Picture", 1, 1, {}},
      {53, "Two-Parameter Mono Audio Dissolve", "2311bd90-b5da-4285-aa3a-8552848779b3", "Sound", 0, 2, {54, 55}},
      {70, "Picture-In-Picture_v2", "40354b09-153f-463f-834b-8018ad6a01ed", "Picture", 0, 2,
       {16, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85}},
      {91, "SBlend_v2", "47052d96-effc-431a-b2fe-3b4291c5d8fd", "Picture", 0, 2, {114, 113}},
      {95, "Submaster", "f1db0f3d-8d64-11d3-80df-006008143e6f", "Picture", 0, 1, {}},
  };
  int operations = 0;
  std::set<std::string> ids;
  // A parameter row belongs to the operation above it, so one at the very start would have no
  // owner.
  ASSERT_EQ(AafOperationDefTable[0].kind, uint32_t(AafOperationRow));
  for (const auto& row : AafOperationDefTable) {
    if (row.kind == AafOperationRow) {
      ++operations;
      // The set refuses an identifier it already holds. Operations may not repeat one, unlike the
      // parameter rows, where repeats are expected.
      EXPECT_TRUE(ids.insert(idText(row.operationId)).second) << narrow(row.name);
      EXPECT_TRUE(std::string(row.dataDefName) == "Picture" || std::string(row.dataDefName) == "Sound");
    } else {
      // Only two kinds of row exist; any other ends the test before its parameter index is read.
      ASSERT_EQ(row.kind, uint32_t(AafOperationParameterRow));
      EXPECT_LT(row.parameterIndex, uint32_t(AafParameterDefCount));
    }
  }
  EXPECT_EQ(operations, 28);
  for (const auto& e : expected) {
    const auto& row = AafOperationDefTable[e.row];
    ASSERT_EQ(row.kind, uint32_t(AafOperationRow)) << e.name;
    EXPECT_EQ(narrow(row.name), e.name);
    EXPECT_EQ(idText(row.operationId), e.id);
    EXPECT_EQ(std::string(row.dataDefName), e.data);
    EXPECT_EQ(row.isTimeWarp, e.timeWarp);
    EXPECT_EQ(row.numberInputs, e.inputs);
    std::vector<uint32_t> parameters;
    // The count is tested before the row is read, so the list of the table's last operation ends
    // at the table's end.
    for (int i = e.row + 1; i < AafOperationDefCount && AafOperationDefTable[i].kind == AafOperationParameterRow; ++i)
      parameters.push_back(AafOperationDefTable[i].parameterIndex);
    EXPECT_EQ(parameters, e.parameters) << e.name;
  }
}

// Registration by first row decides which name a shared identifier carries: looking up the
// identifier of row 70 gives row 36, hence "ScaleX" and not "AFX_SCALE_X_U".
TEST(AafTables, RepeatedParameterIdsKeepTheirFirstRow) {
  struct Case {
    const char* id;
    uint32_t firstIndex;
    const char* name;
  };
  const Case cases[] = {
      {"8d568129-847e-11d5-935a-50f857c10000", 36, "ScaleX"},  // again as "AFX_SCALE_X_U" in row 70
      {"8d56812a-847e-11d5-935a-50f857c10000", 37, "ScaleY"},
      {"c573a510-071a-454f-b617-ad6ae69054c2", 30, "Position XOffset"},  // row 57
      {"82e27478-1336-4ea3-bcb9-6b8f17864c42", 31, "Position YOffset"},  // row 58
      {"8d56812b-847e-11d5-935a-50f857c10000", 72, "AFX_FIXED_ASPECT_U"},  // row 101
      {"8d568135-847e-11d5-935a-50f857c10000", 79, "AFX_BORDER_H_U"},  // "DVE_BORDER_H_U" in row 110
      {"8d56813e-847e-11d5-935a-50f857c10000", 87, "AFX_FG_KEY_SS_ENABLED_U"},
  };
  for (const auto& c : cases) {
    const auto* row = firstParameterRow(c.id);
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_EQ(row->index, c.firstIndex) << c.id;
    EXPECT_EQ(narrow(row->name), c.name);
  }
  // Names repeated under different identifiers are file-format text too.
  EXPECT_EQ(narrow(AafParameterDefTable[95].name), "DVE_SCALE_Z_U");
  EXPECT_EQ(narrow(AafParameterDefTable[96].name), "DVE_SCALE_Z_U");
  // Rows 95 and 96 share a name but are separate parameters, so a name cannot serve as the key to
  // a row.
  EXPECT_NE(idText(AafParameterDefTable[95].parameterId), idText(AafParameterDefTable[96].parameterId));
  EXPECT_EQ(narrow(AafParameterDefTable[107].name), "DVE_BORDER_SOFT_U");
  EXPECT_EQ(narrow(AafParameterDefTable[109].name), "DVE_BORDER_SOFT_U");
}

TEST(AafTables, ParameterTextsTypesAndDescriptions) {
  struct Case {
    uint32_t index;
    const char* name;
    // Points to the type constant; its value is compared as text, not its address.
    const aafUID_t* type;
    const char* description;
  };
  const Case cases[] = {
      {0, "aafInt32", &AafTypeIdInt32, "INT32KIND"},
      {7, "Boolean", &AafTypeIdBoolean, "BOOLEANKIND"},
      // The Avid motion-control parameters, named as Media Composer names them.
      {13, "AvidMotionInputFormat", &AafTypeIdInt32, ""},
      {15, "AvidMotionPulldown", &AafTypeIdInt32, ""},
      {16, "Level", &AafTypeIdRational,
       "Level, equal to mix ratio of B/A. Range is 0 to 1. The formula  P = (Level*B)+((1-Level)*A)"},
      {24, "Position", &AafTypeIdPoint, "Defines the position value as a Point"},
      {30, "Position XOffset", &AafTypeIdRational, "Position XOffset"},
      {56, "Title Text", &AafTypeIdString, "Title Text"},
      {61, "Title Color", &AafTypeIdColor, "Title Color"},
      {65, "AvidEffectID", &AafTypeIdAvidBagOfBits, ""},
      {66, "AvidParameterByteOrder", &AafTypeIdUInt16, ""},
      {117, "AvidGraphicFXAttr", &AafTypeIdAvidBagOfBits, ""},
  };
  for (const auto& c : cases) {
    const auto& row = AafParameterDefTable[c.index];
    EXPECT_EQ(narrow(row.name), c.name) << c.index;
    EXPECT_EQ(idText(row.typeId), idText(*c.type)) << c.index;
    EXPECT_EQ(narrow(row.description), c.description) << c.index;
  }
}

TEST(AafTables, ArrayAndContainerRows) {
  EXPECT_EQ(idText(AafArrayTypeTable[0].typeId), idText(AafTypeIdPoint));
  EXPECT_EQ(AafArrayTypeTable[0].count, 3);
  EXPECT_EQ(idText(AafArrayTypeTable[1].typeId), idText(AafTypeIdColor));
  EXPECT_EQ(AafArrayTypeTable[1].count, 4);
  EXPECT_EQ(idText(AafArrayTypeTable[2].typeId), idText(AafTypeIdAvidBagOfBits));
  // The bag of bits has no positive element count, unlike the point's 3 and the colour's 4; its
  // elements are single bytes.
  EXPECT_LT(AafArrayTypeTable[2].count, 1);
  EXPECT_EQ(idText(AafArrayTypeTable[2].elementTypeId), idText(AafTypeIdUInt8));
  EXPECT_EQ(narrow(AafArrayTypeTable[5].name), "AvidCrop");
  EXPECT_EQ(AafArrayTypeTable[5].count, 32);

  // In table order, one for each container row, because the loop runs to the table's count; a new
  // container needs its name added here at the same position.
  const char* names[] = {"External", "OMF", "AAF", "MXF", "AAF XML", "WAVE", "AIFC", "JFIF"};
  for (int i = 0; i < AafContainerDefCount; ++i) {
    EXPECT_EQ(narrow(AafContainerDefTable[i].name), names[i]);
    EXPECT_EQ(narrow(AafContainerDefTable[i].description), std::string(names[i]) + " Container");
  }
  EXPECT_EQ(idText(AafContainerDefTable[5].containerId), "0d011301-0101-0100-060e-2b3404010106");
  EXPECT_EQ(idText(AafContainerDefTable[3].containerId), "4b464141-000d-4d4f-060e-2b34010101ff");
}

// Whatever part of "VideoFlip" the flip row holds is also found in "VideoFlipFlop", so where their
// masks overlap the flip-flop row has to come first.
TEST(AafTables, EffectMapFirstFittingRowWins) {
  struct Case {
    const char* name;
    uint32_t mask;
    const char* id;  // nullptr: no row
    // The map's own input count, separate from the operation table's: "Submaster" has 0 here and 1
    // there.
    int inputs;
  };
  const Case cases[] = {
      {"MonoAudioGain", 0x2000, "9d2ea894-0968-11d3-8a38-0050040ef7d2", 1},  // row 6
      {"MonoAudioGain", 0x4000, "9d2ea894-0968-11d3-8a38-0050040ef7d2", 1},  // still row 6
      {"VideoFlipFlop", 0x2000, "f1db0f33-8d64-11d3-80df-006008143e6f", 1},  // not Flop or Flip
      {"VideoFlop", 0x4000, "f1db0f34-8d64-11d3-80df-006008143e6f", 1},
      {"VideoFlip", 0x4000, "f1db0f32-8d64-11d3-80df-006008143e6f", 1},
      {"Picture-In-Picture_v2", 0x2000, "40354b09-153f-463f-834b-8018ad6a01ed", 2},
      {"Picture-In-Picture_v2", 0x4000, nullptr, 0},
      {"Submaster", 0x1000, "f1db0f3d-8d64-11d3-80df-006008143e6f", 0},
      {"Submaster", 0x2000, nullptr, 0},
      {"Title", 0x2000, "2d6c555b-b259-11d3-a064-006094eb75cb", 3},
      {"Scrolling Text", 0x8000, "2c50831c-572e-4042-b1dd-55ed0b7c49df", 1},
      {"videodissolve", 0x7000, nullptr, 0},  // the match is case-sensitive
  };
  for (const auto& c : cases) {
    const auto* row = effectFor(c.name, c.mask);
    // A case without an identifier passes only if no row fits, and its input count is not looked
    // at.
    if (!c.id) {
      EXPECT_EQ(row, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(idText(row->operationId), c.id) << c.name;
    EXPECT_EQ(row->numberInputs, c.inputs) << c.name;
  }
  // Compares addresses to pin the row itself, since the identifier and input count checked above
  // could also belong to another row.
  EXPECT_EQ(effectFor("MonoAudioGain", 0x4000), &AafEffectMapTable[6]);
}

// Number 171 leads to different identifiers under kinds 47 and 48, while -3 leads to the same one
// under 39 and 40.
TEST(AafTables, ParameterMapFirstMatchingRowWins) {
  struct Case {
    int32_t kind, number;
    const char* id;  // nullptr: no row
  };
  const Case cases[] = {
      {42, 1, "72559a80-24d7-11d3-8a50-0050040ef7d2"}, {42, 3, nullptr},
      {47, 171, "8d56813d-847e-11d5-935a-50f857c10000"}, {48, 171, "8d5681f6-847e-11d5-935a-50f857c10000"},
      {40, -3, "e4962320-2267-11d3-8a4c-0050040ef7d2"}, {39, -3, "e4962320-2267-11d3-8a4c-0050040ef7d2"},
      {25, 1, "4bf7a0aa-e2ca-4d27-9dec-7043ffeffbc9"}, {50, 26, "8bc4273a-6bab-11d3-80cf-006008143e6f"},
      {8, 5, "1fdd2907-e48c-11d3-a078-006094eb75cb"},
  };
  for (const auto& c : cases) {
    const auto* row = parameterFor(c.kind, c.number);
    if (!c.id) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr) << c.kind << "," << c.number;
    EXPECT_EQ(idText(row->parameterId), c.id);
  }
  // The loop above has already asserted that this row exists, so the result can be dereferenced.
  EXPECT_EQ(parameterFor(25, 1)->label, std::string("Flop"));
  // A label is optional and may be null, so test it before treating it as text.
  EXPECT_EQ(AafParameterMapTable[3].label, nullptr);
}
