#pragma once

// Helpers of the effects tests: XML fragments parsed on their own, the
// parameters of an effect as one line of text, and an export context of
// given options for the length of a test.

#include <string>

#include "effects/FcpEffect.h"
#include "effects/FcpEffectCval.h"
#include "effects/FcpEffectVval.h"
#include "effects/FcpKeyframe.h"
#include "effects/VvalValue.h"
#include "model/FcpExportContext.h"
#include "model/FcpxXmlDoc.h"
#include "share/TListIterator.h"
#include "share/TarnXmlScope.h"

namespace effecttest {

// One XML fragment: its root element lives as long as the object.
class XmlText {
 public:
  explicit XmlText(const std::string& text) : doc_(text.data(), text.size()) {}
  TarnNode* root() const { return doc_.root(); }

 private:
  TarnXmlScope scope_;
  FcpxXmlDoc doc_;
};

// The option word of the export context for the life of the object, with
// a clear error record.
class Options {
 public:
  explicit Options(uint32_t options) : saved_(FcpExportContext::instance().options) {
    FcpExportContext::instance().options = options;
    FcpExportContext::instance().record.clear();
  }
  ~Options() {
    FcpExportContext::instance().options = saved_;
    FcpExportContext::instance().record.clear();
  }
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;

 private:
  uint32_t saved_;
};

// The parameters of an effect: "id=N TYPE VALUE" for constants, "id=N
// [TIME VALUE, ...]" for keyframed values, in the set's order.
inline std::string parameters(FcpEffect* effect) {
  std::string text;
  if (!effect || !effect->keyframes()) return text;
  for (TListIterator<FcpEffectParm> it(effect->keyframes()->parameters()); FcpEffectParm* p = it.getCurrent();
       it.getNext()) {
    char type[32], value[128];
    if (!text.empty()) text += "; ";
    text += "id=" + std::to_string(p->getParameterId()) + " ";
    if (FcpEffectCval* c = dynamic_cast<FcpEffectCval*>(p)) {
      text += std::string(c->typeName(type, sizeof type)) + " " + c->valueText(value, sizeof value);
    } else if (FcpEffectVval* v = dynamic_cast<FcpEffectVval*>(p)) {
      text += "[";
      for (int i = 0; i < v->points.count(); ++i) {
        VvalValue* point = v->points.getAt(i);
        if (i) text += ", ";
        text += std::to_string(point->timeNumerator) + "/" + std::to_string(point->timeDenominator) + " " +
                FcpEffectVval::valueText(point, value, sizeof value);
      }
      text += "]";
    }
  }
  return text;
}

}  // namespace effecttest
