/*
 * Gives the nodes of the model their common state (XML node, name, flags, parent) and default
 * answers to the questions asked of them. Many questions climb the parent chain until an override
 * answers, or end at the topmost node with a fixed value. Others, such as the times and the track
 * count, are answered on the spot without asking the parent. A subclass thus overrides only what
 * it knows itself. The parent is a plain link that is not deleted here, so it must outlive
 * questions asked of its children.
 */
#include "model/FcpPlugin.h"

#include <cstring>

#include "model/FcpExportContext.h"
#include "model/FcpXmlAccess.h"
#include "share/FcpxEventLog.h"
#include "share/TarnNode.h"
#include "share/TextConvert.h"

FcpPlugin::FcpPlugin() = default;

FcpPlugin::FcpPlugin(TarnNode* xmlNode, FcpPlugin* parent, const char* typeName)
    : FcpRoot(typeName), node(xmlNode), parent_(parent) {
  if (xmlNode) {
    // Room for 255 bytes and the closing NUL, which matches the limit that setName puts on names.
    char text[256] = "";
    GetXmlString(xmlNode, text, "name");
    setName(text);
  }
}

FcpPlugin::FcpPlugin(const char* name, FcpPlugin* parent, const char* typeName)
    : FcpRoot(typeName), parent_(parent) {
  setName(name);
}

FcpPlugin::~FcpPlugin() {
  // No event of the export may outlive the node it points at.
  FcpxEventLog* events = FcpExportContext::instance().eventLog;
  if (events && postedEvents_) forgetLogObject(events, this);
}

void FcpPlugin::setName(const char* name) {
  if (!name) {
    name_.clear();
    return;
  }
  // The name is held to 255 bytes, with the cut chosen by utf8CutLength.
  name_.assign(name, utf8CutLength(name, std::strlen(name), 255));
}

FcpRoot* FcpPlugin::copyTo(FcpRoot* other) {
  // The base copies its part first, and its refusal ends the copy. A target that is not an
  // FcpPlugin gets the base's part only. The copy shares the XML node and the parent with this
  // node, and postedEvents_ is not carried over.
  if (!FcpRoot::copyTo(other)) return nullptr;
  if (FcpPlugin* p = dynamic_cast<FcpPlugin*>(other)) {
    p->node = node;
    p->setName(name_.c_str());
    p->flags = flags;
    p->parent_ = parent_;
  }
  return other;
}

int FcpPlugin::dump(FILE* file, int depth, int level) {
  int written = FcpRoot::dump(file, depth, level);
  if (file) written += std::fprintf(file, "name='%s'\n", name_.c_str());
  return written;
}

// Compares the exact type name, so a node does not answer to the name of its base class.
bool FcpPlugin::isType(const char* name) { return name && std::strcmp(name, typeName()) == 0; }

// One common bit is enough: flags 4 match mask 6. On failure found is left as it was.
bool FcpPlugin::hasFlag(uint32_t mask, FcpPlugin** found) {
  if ((flags & mask) == 0) return false;
  if (found) *found = this;
  return true;
}

// Right for a node without children; a node that holds others must override it to search them, as
// FcpMedia does.
bool FcpPlugin::contains(FcpPlugin* other) { return other == this; }

// The answer comes from the shared export context, so it does not depend on the node asked.
bool FcpPlugin::userAborted() {
  return FcpExportContext::instance().cancelRequested();
}

FcpPlugin* FcpPlugin::parent() { return parent_; }

// Changes the upward link only; whoever calls it must also see to it that the new parent holds the
// node.
void FcpPlugin::setParent(FcpPlugin* parent) { parent_ = parent; }

int FcpPlugin::timebase() { return 0; }

double FcpPlugin::duration(int) { return 0.0; }

double FcpPlugin::start() { return 0.0; }

double FcpPlugin::end() { return 0.0; }

// If no ancestor overrides this, the topmost node answers false and leaves width and height
// untouched.
bool FcpPlugin::frameSize(int* width, int* height) { return parent_ ? parent_->frameSize(width, height) : false; }

bool FcpPlugin::hasMediaType(int type) { return parent_ ? parent_->hasMediaType(type) : false; }

int FcpPlugin::trackCount(int) { return 1; }

// The node asked about is passed up unchanged, so the ancestor that answers still knows which one
// is meant.
bool FcpPlugin::trackLabel(FcpPlugin* n, char* buffer, int size) {
  return parent_ ? parent_->trackLabel(n, buffer, size) : false;
}

bool FcpPlugin::isEnabled() { return parent_ ? parent_->isEnabled() : false; }

double FcpPlugin::sampleRate() { return parent_ ? parent_->sampleRate() : 0.0; }

const FcpTimecode* FcpPlugin::timecode() { return parent_ ? parent_->timecode() : nullptr; }

FcpSequence* FcpPlugin::sequence() { return parent_ ? parent_->sequence() : nullptr; }

// The topmost node gives 30/1 and not zero, so a caller gets a rate it can divide by.
Rational FcpPlugin::editRate() { return parent_ ? parent_->editRate() : Rational{30, 1}; }

bool FcpPlugin::clipLabel(FcpPlugin* n, char* buffer, int size) {
  return parent_ ? parent_->clipLabel(n, buffer, size) : false;
}

double FcpPlugin::absoluteStart() { return parent_ ? parent_->absoluteStart() : 0.0; }

// Null is turned away before the climb, so an ancestor reached from here is not asked about a null
// child.
bool FcpPlugin::isFirst(FcpPlugin* child) {
  if (!child) return false;
  return parent_ ? parent_->isFirst(child) : false;
}

FcpClipList* FcpPlugin::clipList() { return parent_ ? parent_->clipList() : nullptr; }

FcpBaseFileClip* FcpPlugin::firstFileClip(int) { return nullptr; }

int32_t FcpPlugin::effectKind() { return parent_ ? parent_->effectKind() : 0; }

uint32_t FcpPlugin::codecType() { return parent_ ? parent_->codecType() : 0; }
