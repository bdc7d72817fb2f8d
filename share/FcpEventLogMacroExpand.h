#pragma once

#include "share/ConvertMacroExpand.h"

// The macros of the event-log page: "$(INTROFILE)" (the export's heading),
// "$(INTROTIME)" (who exported when), "$(PRODVERSION)" and "$(SUMMARY)"
// (the export options' summary, lines joined with "<br>").
class FcpEventLogMacroExpand : public ConvertMacroExpand {
 public:
  // At most 255 bytes of each are kept.
  FcpEventLogMacroExpand(const char* productName, const char* productVersion);
  ~FcpEventLogMacroExpand() override = default;

  const char* getProductName() override { return m_productName; }
  const char* getProductVersion() const { return m_productVersion; }
  // Replaces the page macros of the line (also those that their values
  // bring in) until none is left, a replacement does not fit or 32
  // replacements were made, then runs one conversion pass.
  bool expand(char* line, int size, int depth) override;

  // The export options' summary text (escaped here; line feeds become <br>).
  void setSummary(const char* text);
  const char* getSummary() const { return m_summary.getString(); }

 private:
  static const Macro kFcpEventLogMacroTable[];

  char m_productName[256];
  char m_productVersion[256];
  CStr m_summary;
};
