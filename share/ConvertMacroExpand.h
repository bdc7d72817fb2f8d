#pragma once

#include <cstdint>

#include "share/BaseMacroExpand.h"

// The macros of one event of the event log: "$(SEQUNAME)", "$(COPYRIGHT)",
// "$(TIMECODE)", "$(FRAMENUM)", "$(TRACK)", "$(CLIPNAME)", "$(FOOTAGENAME)",
// "$(FOOTAGESIZE)", "$(FOOTAGEPATH)", "$(EVENTSTR)", "$(CLASS)" (and
// "$(INTROFILE)", "$(INTROTIME)", "$(PRODVERSION)", which have no value at
// this level). Texts are stored HTML-escaped, the class name as it is.
class ConvertMacroExpand : public BaseMacroExpand {
 public:
  ConvertMacroExpand() = default;
  ~ConvertMacroExpand() override = default;

  const char* getProductName() override { return "ConvertMacroExpand"; }
  // One pass: the first conversion macro of the line is replaced, then the
  // base level runs.
  bool expand(char* line, int size, int depth) override;

  // A non-empty text is stored (true); an empty or null one changes nothing.
  virtual bool setSeqName(const char* text);
  virtual void setFrame(uint32_t frame, bool dropFrame, uint32_t fps);
  virtual void clearFrame();
  // A non-empty text is stored (true); an empty or null one empties the value.
  virtual bool setClipName(const char* text);
  virtual bool setTrack(const char* text);
  virtual bool setFootageName(const char* text);
  virtual bool setFootagePath(const char* text);
  virtual bool setFootageSize(const char* text);
  // A non-zero count as "%K" (2048 is "2.0KB"); zero empties the value.
  virtual void setFootageBytes(uint64_t bytes);
  virtual bool setEventStr(const char* text);
  virtual void clearEventStr();
  // Appends a non-empty text, escaped when asked; false for an empty text.
  virtual bool appendEventStr(const char* text, bool escape);
  virtual void setClassName(const char* text);

  virtual const char* getSeqName() const { return m_seqName.getString(); }
  virtual const char* getClipName() const { return m_clipName.getString(); }
  virtual const char* getTrack() const { return m_track.getString(); }
  virtual const char* getFootageName() const { return m_footageName.getString(); }
  virtual const char* getFootagePath() const { return m_footagePath.getString(); }
  virtual const char* getFootageSize() const { return m_footageSize.getString(); }
  virtual const char* getEventStr() const { return m_eventStr.getString(); }
  virtual const char* getTimecode() const { return m_timecode.getString(); }
  virtual const char* getFrameNum() const { return m_frameNum.getString(); }
  virtual const char* getClassName() const { return m_className.getString(); }

 protected:
  static const Macro kConvertMacroTable[];
  static const int kConvertMacroRows;

 private:
  static bool store(CStr& value, const char* text);

  CStr m_seqName;
  CStr m_clipName;
  CStr m_footageName;
  CStr m_footagePath;
  CStr m_track;
  CStr m_eventStr;
  CStr m_timecode;
  CStr m_frameNum;
  CStr m_footageSize;
  CStr m_className;
};

// The product's rights line, the value of $(COPYRIGHT).
const char* productRightsText();
