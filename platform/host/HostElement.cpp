/*
 * Keeps a tree whose nodes own their children and point back to an unowned parent, and answers
 * requests for an element's XML by calling a source set from outside, so no XML is built here.
 */
#include "platform/host/HostElement.h"

HostElement::HostElement(std::string name, std::string hostType, bool container)
    : name_(std::move(name)), hostType_(std::move(hostType)), container_(container) {}

HostElement::~HostElement() = default;

std::string HostElement::type(int which) const {
  if (which == 0) return hostType_;
  return container_ ? "container" : "item";
}

bool HostElement::hasPartialSelection() const {
  for (const auto& child : children_) {
    if (child->isSelected() || child->hasPartialSelection()) return true;
  }
  return false;
}

// With three children, 1 gives children_[0], while 0 and 4 give null.
HostElement* HostElement::childByIndex(int index) const {
  if (index < 1 || index > childCount()) return nullptr;
  return children_[static_cast<size_t>(index - 1)].get();
}

// The child must not be null. The returned pointer survives later additions, since a growing
// vector moves only the owning pointers.
HostElement* HostElement::addChild(std::unique_ptr<HostElement> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

bool HostElement::retrieveXMLRepresentation(const std::string& format, double version, int, std::string* data) const {
  if (!data || format != "xmeml" || !xmlSource_) return false;
  return xmlSource_(version, data);
}

_xmlDoc* HostElement::retrieveParsedXml(const std::string& format, double version) const {
  if (format != "xmeml" || !xmlDocumentSource_) return nullptr;
  return xmlDocumentSource_(version);
}
