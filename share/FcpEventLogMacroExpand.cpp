/*
 * Fills in the macros of the event-log page in a line buffer, then hands the line to
 * ConvertMacroExpand for the remaining ones. Values can bring in further macros, as $(INTROFILE)
 * does with $(SUMMARY), and the same loop finds them. The version and the summary are escaped,
 * while the built-in templates keep their HTML tags.
 */
#include "share/FcpEventLogMacroExpand.h"
#include "share/TextConvert.h"

#include <cstring>

const BaseMacroExpand::Macro FcpEventLogMacroExpand::kFcpEventLogMacroTable[] = {
    {"$(INTROFILE)", 0}, {"$(INTROTIME)", 1}, {"$(PRODVERSION)", 2}, {"$(SUMMARY)", 3}};

namespace {

const char kIntroFile[] =
    "Export Log for <b>$(SEQUNAME)</b> <br>\nExported to <i>$(FILEPATH)$(FILENAME)</i>\n"
    "<p>$(SUMMARY)<br>";
const char kIntroTime[] = "Exported by <i>$(PRODNAME) $(PRODVERSION)</i> on $(DATE)</p>\n";

// Bound of the page-macro loop of one line.
constexpr int kMaxPageReplacements = 32;

}  // namespace

FcpEventLogMacroExpand::FcpEventLogMacroExpand(const char* productName,
                                               const char* productVersion) {
  copyUtf8Prefix(m_productName, sizeof m_productName, productName);
  copyUtf8Prefix(m_productVersion, sizeof m_productVersion, productVersion);
}

void FcpEventLogMacroExpand::setSummary(const char* text) {
  m_summary = "";
  const char* start = text ? text : "";
  for (;;) {
    const char* lf = std::strchr(start, '\n');
    // Each line is escaped by itself so that the added <br> stays markup: "a", a line feed and "b"
    // give "a<br>b". A null text leaves the summary empty.
    CStr line(start, lf ? size_t(lf - start) : std::strlen(start));
    m_summary.append(escapeText(line.getString()));
    if (!lf) break;
    m_summary.append("<br>");
    start = lf + 1;
  }
}

bool FcpEventLogMacroExpand::expand(char* line, int size, int depth) {
  // Beyond depth 10 the line stays as it is.
  if (depth > 10) return false;
  const int rows = int(sizeof kFcpEventLogMacroTable / sizeof kFcpEventLogMacroTable[0]);
  int index = 0;
  for (int n = 0; n < kMaxPageReplacements && findMacro(line, &index, kFcpEventLogMacroTable, rows);
       ++n) {
    const Macro& m = kFcpEventLogMacroTable[index];
    CStr value;
    switch (m.id) {
      case 0: value = kIntroFile; break;
      case 1: value = kIntroTime; break;
      case 2: value = escapeText(m_productVersion); break;
      case 3: value = m_summary; break;
      default: break;
    }
    // A replacement that does not fit ends the loop: the macro would be
    // found again and again.
    if (!replaceFirst(line, size, m.text, value.getString())) break;
  }
  return ConvertMacroExpand::expand(line, size, depth + 1);
}
