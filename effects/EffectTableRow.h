#pragma once

#include <cstdint>

class FcpEffect;
class TarnNode;
struct EffectTableRow;

// Reads the host's XML into an effect's parameters: 0 translated, any other
// value not translated (2 nothing to write, 3 a required value missing, or
// the status of a failed XML lookup).
typedef int32_t (*EffectHandler)(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);

// One row of the effect translation table: which target effect a host
// effect (by name and category) or an effect kind becomes, the handler that
// reads its parameters and the export option bits under which it is written.
struct EffectTableRow {
  const char* category;         // "*" matches any category
  const char* name;             // "*" matches any name of the category
  int32_t kind;
  EffectHandler handler;
  const char* targetEffectId;   // "omfi:effect:" and the target effect's name
  const char* displayName;
  const char* privateEffectId;  // or null
  uint32_t motionMask;          // 0x1 scale, 0x2 position, 0x4 crop, 0x8 opacity, 0x10 rotation, 0x20 text
  uint32_t targetMask;          // export option bits under which the effect is written
};

// The first row whose name equals the name (whatever the category), or whose
// category is "*" or equals the category and whose name is "*"; null when
// none does.
const EffectTableRow* findEffectRowByName(const char* name, const char* category);
// The first row of the kind; null when none has it.
const EffectTableRow* findEffectRowByKind(int32_t kind);
int effectTableRowCount();
const EffectTableRow* effectTableRow(int index);
