#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _xmlDoc;

// One element of the host's element tree (projects, bins, sequences), as
// the host's data-interchange interface shows it to a plug-in: name, types,
// selection state, children by 1-based index, parent, and the element's
// representation in the host's XML interchange format.
class HostElement {
 public:
  // hostType is the host's own type ("project", "bin", "sequence", "xmeml");
  // a container holds other elements.
  HostElement(std::string name, std::string hostType, bool container);
  HostElement(const HostElement&) = delete;
  HostElement& operator=(const HostElement&) = delete;
  virtual ~HostElement();

  const std::string& name() const { return name_; }
  // which 0: the host type; 1: the generic type ("container" or "item").
  std::string type(int which) const;
  bool isContainer() const { return container_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { selected_ = selected; }
  // True when an element below this one is selected.
  bool hasPartialSelection() const;

  int childCount() const { return static_cast<int>(children_.size()); }
  // The child at a 1-based index, or null.
  HostElement* childByIndex(int index) const;
  HostElement* parentElement() const { return parent_; }
  HostElement* addChild(std::unique_ptr<HostElement> child);

  // The element in the given format ("xmeml") and version: true with the
  // bytes in data, false when the host cannot give it.
  using XmlSource = std::function<bool(double version, std::string* data)>;
  void setXmlSource(XmlSource source) { xmlSource_ = std::move(source); }
  bool retrieveXMLRepresentation(const std::string& format, double version, int flags, std::string* data) const;
  // The same element already parsed, for a plug-in in the host's process:
  // a libxml2 document that the caller takes over and frees, the tree that
  // the XML layer's parse without layout (TarnXmlDoc::parseWithoutLayout)
  // makes of the bytes retrieveXMLRepresentation gives. Null when the host
  // has no such tree to give: the caller then asks for the bytes.
  using XmlDocumentSource = std::function<_xmlDoc*(double version)>;
  void setXmlDocumentSource(XmlDocumentSource source) { xmlDocumentSource_ = std::move(source); }
  _xmlDoc* retrieveParsedXml(const std::string& format, double version) const;

 private:
  std::string name_;
  std::string hostType_;
  bool container_;
  bool selected_ = false;
  HostElement* parent_ = nullptr;
  std::vector<std::unique_ptr<HostElement>> children_;
  XmlSource xmlSource_;
  XmlDocumentSource xmlDocumentSource_;
};
