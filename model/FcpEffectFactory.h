#pragma once

#include <cstdint>

class FcpBaseEffect;
class FcpPlugin;
class TarnNode;

// Makes the effects of the edit model: the nodes of the host's effects that
// clips and transitions hold. The export driver installs the effects
// layer's translation; tests install stand-ins. Without one installed, no
// effect is made (every maker answers null) and the model carries its clips
// without effects.
class FcpEffectFactory {
 public:
  virtual ~FcpEffectFactory();

  // From a host "effect" element (a transition's, a generator's, a filter's
  // of any name); the owner is the node that keeps it (for a transition
  // the owner takes the effect's name).
  virtual FcpBaseEffect* newEffect(TarnNode* node, bool isVideo, bool isTransition, FcpPlugin* owner);
  // For an effect kind the caller knows (motion settings, clip filters,
  // replacement transitions); the node is the one the effect reads; a
  // name that is not empty names the effect.
  virtual FcpBaseEffect* newEffectOfKind(TarnNode* node, int32_t kind, const char* name, FcpPlugin* owner);
  // Without XML (promoted effects).
  virtual FcpBaseEffect* newPromotedEffect(int32_t kind, const char* name, FcpPlugin* owner);

  // The factory in use: the installed one, else the built-in one that makes
  // no effects.
  static FcpEffectFactory& installed();
  // True when a factory is installed.
  static bool isInstalled();
  // Installs a factory (null: back to the built-in one); returns the
  // previous one. The factory is not owned.
  static FcpEffectFactory* install(FcpEffectFactory* factory);
};
