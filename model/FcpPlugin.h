#pragma once

#include <string>

#include <cstdint>

#include "model/FcpRoot.h"
#include "model/FcpTimecode.h"
#include "share/EventLogObject.h"
#include "share/Rational.h"

class TarnNode;
class FcpSequence;
class FcpClipList;
class FcpBaseFileClip;

// The base of every node of the edit model: its element in the host's XML,
// its name (at most 255 bytes of UTF-8, cut at a whole character), a flag
// word whose bits each class gives its own meaning, and its parent. A
// context query that a node cannot answer itself goes to its parent; the
// values given below are the answers of a node without a parent.
class FcpPlugin : public FcpRoot, public EventLogObject {
 public:
  FcpPlugin();
  // The name is the text of the element's child "name" (empty when absent).
  FcpPlugin(TarnNode* node, FcpPlugin* parent, const char* typeName);
  FcpPlugin(const char* name, FcpPlugin* parent, const char* typeName);
  ~FcpPlugin() override;

  // As FcpRoot's, plus node, name, flags and parent (when other is a node).
  FcpRoot* copyTo(FcpRoot* other) override;
  // As FcpRoot's, then "name='%s'\n".
  int dump(FILE* file, int depth, int level) override;

  virtual bool isType(const char* name);
  // True when flags & mask is not 0 (this node is stored in *found when
  // found is given); containers also ask their children in order.
  virtual bool hasFlag(uint32_t mask, FcpPlugin** found);
  virtual bool contains(FcpPlugin* node);
  // True when the export context has a progress window and the user
  // cancelled in it.
  virtual bool userAborted();
  virtual FcpPlugin* parent();
  virtual void setParent(FcpPlugin* parent);
  virtual int timebase();                   // 0
  virtual double duration(int timebase);    // 0.0
  virtual double start();                   // 0.0
  virtual double end();                     // 0.0
  virtual bool frameSize(int* width, int* height);  // parent's (false)
  virtual bool hasMediaType(int type);      // parent's (false); 1 video, 2 audio
  virtual int trackCount(int type);         // 1
  virtual bool trackLabel(FcpPlugin* node, char* buffer, int size);  // parent's (false)
  virtual bool isEnabled();                 // parent's (false)
  virtual double sampleRate();              // parent's (0.0)
  virtual const FcpTimecode* timecode();    // parent's (null)
  virtual FcpSequence* sequence();          // parent's (null)
  virtual Rational editRate();              // parent's (30/1)
  virtual bool clipLabel(FcpPlugin* node, char* buffer, int size);   // parent's (false)
  virtual double absoluteStart();           // parent's (0.0)
  virtual bool isFirst(FcpPlugin* child);   // false for null; else parent's (false)
  virtual FcpClipList* clipList();          // parent's (null)
  virtual FcpBaseFileClip* firstFileClip(int type);  // null
  virtual int32_t effectKind();             // parent's (0)
  virtual uint32_t codecType();             // parent's (0)

  // What the event log asks of a node: its kind (a plain node here; the
  // sequence and the clips say what they are), its place in the outermost
  // sequence and its labels. A node's events go with it.
  Kind eventLogKind() const override { return KindOther; }
  double eventLogAbsoluteStart() override { return absoluteStart(); }
  double eventLogRecordStart() override { return start(); }
  bool eventLogTrackLabel(char* buffer, int size) override { return trackLabel(this, buffer, size); }
  bool eventLogClipLabel(char* buffer, int size) override { return clipLabel(this, buffer, size); }

  const char* name() const { return name_.c_str(); }
  // Copies at most 255 bytes, cut at a whole UTF-8 character; always
  // terminated. Null gives the empty name.
  void setName(const char* name);

  // An event of the export's event log names this node (postModelEvent
  // says so): only such a node has events to take out of the log when it
  // goes, so the others do not walk the log.
  void noteEventPosted() { postedEvents_ = true; }

  TarnNode* node = nullptr;
  uint32_t flags = 0;

 private:
  bool postedEvents_ = false;

 protected:
  FcpPlugin* parent_ = nullptr;

 private:
  // Most names are short: kept in the object, a long one on the heap.
  std::string name_;
};
