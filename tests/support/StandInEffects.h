#pragma once

// Stand-ins for the effects of the edit model, for the model's own tests:
// the model makes its effects through the installed FcpEffectFactory, and
// these answer without any translation of their own, so that a test sees
// what the model's passes do with the effects they are given.
// - StandInEffect: an effect of a given kind and name, translated, with
//   plain parameters (an id and a double each); it writes nothing.
// - StandInEffectFactory: makes them, notes each request in made ("kind 25",
//   "node 'Flop' video", "promoted 47"), and takes from its tables which
//   kinds are not exportable, which hold only defaults (the mark a reader
//   leaves that wrote nothing) and which motion mask a kind carries. A
//   promoted effect without a name is named "promoted <kind>". Its
//   constructor installs it, its destructor puts the previous factory back.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/FcpBaseEffect.h"
#include "model/FcpEffectFactory.h"

class StandInEffectFactory;

class StandInEffect : public FcpBaseEffect {
 public:
  StandInEffect(TarnNode* node, int32_t kind, const char* name, FcpPlugin* owner,
                const StandInEffectFactory* factory = nullptr);
  ~StandInEffect() override;

  // The node's line, then "kind: %d" and one line per parameter.
  int dump(FILE* file, int depth, int level) override;

  bool checkExportable() override;
  bool isExportable() override;
  int32_t getKind() override { return kind_; }
  CStr getDescription() override;
  uint32_t getMotionMask() override;
  int32_t adoptParameters(FcpBaseEffect* other) override;
  bool getValue(int32_t id, double* value) override;
  bool setValue(int32_t id, double value) override;
  bool setFloat(int32_t id, float value) override;
  bool setDouble(int32_t id, double value) override;
  bool normaliseKeys(double start, double end) override;
  bool scalePoints(float sx, float sy) override;
  bool scaleParameterPoints(float sx, float sy) override;

  // In the order they were set.
  std::vector<std::pair<int32_t, double>> parameters;
  // What the clip asked: "normalise 10 34", "scale 0.50 0.50".
  std::vector<std::string> calls;

 private:
  int32_t kind_;
  const StandInEffectFactory* factory_;
};

class StandInEffectFactory : public FcpEffectFactory {
 public:
  StandInEffectFactory();
  ~StandInEffectFactory() override;
  StandInEffectFactory(const StandInEffectFactory&) = delete;
  StandInEffectFactory& operator=(const StandInEffectFactory&) = delete;

  // An effect from a host element has the kind its "effectid" (else its
  // "name") is given in kindsByName, else 0.
  FcpBaseEffect* newEffect(TarnNode* node, bool isVideo, bool isTransition, FcpPlugin* owner) override;
  FcpBaseEffect* newEffectOfKind(TarnNode* node, int32_t kind, const char* name, FcpPlugin* owner) override;
  FcpBaseEffect* newPromotedEffect(int32_t kind, const char* name, FcpPlugin* owner) override;

  std::map<std::string, int32_t> kindsByName;
  std::set<int32_t> notExportable;
  std::set<int32_t> atDefault;
  std::map<int32_t, uint32_t> motionMasks;
  std::vector<std::string> made;

 private:
  FcpEffectFactory* previous_ = nullptr;
};
