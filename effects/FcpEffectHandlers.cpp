/*
 * Holds the plain handlers of the effect table, which read the host node and store parameters in
 * the effect, and the lookup that turns a composite mode's name into its number.
 */
#include "effects/FcpEffectHandlers.h"

#include <cstring>

#include "effects/FcpEffect.h"
#include "model/FcpXmlAccess.h"

namespace {

struct TransferMode {
  const char* name;
  int32_t number;
};

const TransferMode kTransferModeTable[] = {
    {"normal", 0},    {"add", 1},        {"subtract", 2}, {"difference", 3}, {"multiply", 4},
    {"screen", 5},    {"texturize", 6},  {"hardlight", 7}, {"softlight", 8}, {"darken", 9},
    {"lighten", 10},  {"mask", 11},      {"lumamask", 12},
};

}  // namespace

bool transferModeFromName(const char* name, int32_t* number) {
  if (!name || !number) return false;
  for (const TransferMode& row : kTransferModeTable) {
    if (std::strcmp(row.name, name) == 0) {
      *number = row.number;
      return true;
    }
  }
  return false;
}

int32_t translateNothing(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }

// The host effect's name, so that the dropped effect can be told.
int32_t translateUnsupported(TarnNode*, FcpEffect* effect, const EffectTableRow*) {
  effect->setString(1, effect->name());
  return 0;
}

int32_t translateTransferMode(TarnNode* node, FcpEffect* effect, const EffectTableRow*) {
  char text[256] = "";
  // Stays 1 when the node names a mode the table does not hold, so an unknown name is written like
  // "add".
  int32_t number = 1;
  int result = node ? GetXmlString(node, text, "compositemode") : XmlBadArguments;
  if (result == XmlFound) transferModeFromName(text, &number);
  if (result == XmlFound && number != 0) {
    effect->putIntOrFloatNamed(number, 1, "Transfer", true);
    return 0;
  }
  // Reached when the mode cannot be read or is "normal" (0): no parameter is stored, and the
  // effect is marked at default instead.
  effect->flags |= FcpEffect::kAtDefault;
  return 2;
}
