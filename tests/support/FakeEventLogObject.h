#pragma once

// A stand-in for a node of the edit model as the event log sees it: a name,
// a kind, a frame offset (its absolute start), a record start and a parent.
// The clip label is the names down from the outermost parent joined by
// ":"; the track label is the nearest one set on the way up.

#include <cstring>
#include <string>

#include "share/EventLogObject.h"

class FakeEventLogObject : public EventLogObject {
 public:
  FakeEventLogObject(const char* name, Kind kind, double absoluteStart, double recordStart = 0.0,
                     FakeEventLogObject* parent = nullptr, const char* track = nullptr)
      : name_(name), kind_(kind), absoluteStart_(absoluteStart), recordStart_(recordStart),
        parent_(parent), track_(track ? track : "") {}

  Kind eventLogKind() const override { return kind_; }
  double eventLogAbsoluteStart() override { return absoluteStart_; }
  double eventLogRecordStart() override { return recordStart_; }
  bool eventLogTrackLabel(char* buffer, int size) override {
    for (FakeEventLogObject* o = this; o; o = o->parent_) {
      if (!o->track_.empty()) return append(buffer, size, o->track_);
    }
    return false;
  }
  bool eventLogClipLabel(char* buffer, int size) override {
    return append(buffer, size, label());
  }

 private:
  std::string label() const {
    return parent_ ? parent_->label() + ":" + name_ : name_;
  }
  static bool append(char* buffer, int size, const std::string& text) {
    size_t used = std::strlen(buffer);
    if (text.empty() || used + text.size() + 1 > size_t(size)) return false;
    std::memcpy(buffer + used, text.c_str(), text.size() + 1);
    return true;
  }

  std::string name_;
  Kind kind_;
  double absoluteStart_;
  double recordStart_;
  FakeEventLogObject* parent_;
  std::string track_;
};
