#include "platform/progress/TerminalProgressRenderer.h"

#include <chrono>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/progress/ProgressInterrupt.h"

namespace {

double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int percentOf(uint16_t bar) { return bar > 100 ? 100 : static_cast<int>(bar); }

std::string bar(int percent, int cells) {
  int full = percent * cells / 100;
  std::string s = "[";
  s.append(static_cast<size_t>(full), '#');
  s.append(static_cast<size_t>(cells - full), '.');
  s += "]";
  return s;
}

}  // namespace

TerminalProgressRenderer::TerminalProgressRenderer(FILE* out, bool redraw, double minInterval)
    : out_(out ? out : stderr), redraw_(redraw), minInterval_(minInterval) {}

std::string TerminalProgressRenderer::fitColumns(const std::string& text, int columns) {
  if (columns <= 0) return text;
  int seen = 0;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte: same character
    if (seen == columns) break;
    ++seen;
  }
  return text.substr(0, i);
}

std::string TerminalProgressRenderer::barLine(const ProgressWindowState& state, int width) {
  char head[16];
  std::snprintf(head, sizeof head, "%3d%% ", percentOf(state.bar));
  std::string line = head + bar(percentOf(state.bar), 20);
  if (!state.detail.empty()) line += " " + state.detail;
  return fitColumns(line, width);
}

std::string TerminalProgressRenderer::statusLine(const ProgressWindowState& state, int width) {
  std::string line = "     ";
  if (state.hasSecondBar) {
    int p = state.second > 100 ? 100 : static_cast<int>(state.second);
    char tail[16];
    std::snprintf(tail, sizeof tail, " %3d%%", p);
    line += bar(p, 10) + tail;
  }
  if (!state.status.empty()) line += " " + state.status;
  return fitColumns(line, width);
}

int TerminalProgressRenderer::terminalWidth() const {
  struct winsize ws {};
  if (ioctl(fileno(out_), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1) return ws.ws_col - 1;
  return 79;
}

void TerminalProgressRenderer::redrawLines(const ProgressWindowState& state) {
  int width = terminalWidth();
  // Back to the start of the first line drawn before, then each line anew.
  // (The interrupt handler clears the lines before its message; the count
  // it leaves says where they are.)
  int shown = terminalProgressLines();
  if (shown > 0) std::fprintf(out_, "\r\033[%dA", shown);
  std::fprintf(out_, "\r\033[K%s\n\033[K%s\n", barLine(state, width).c_str(), statusLine(state, width).c_str());
  std::fflush(out_);
  setTerminalProgressLines(2);
}

void TerminalProgressRenderer::draw(const ProgressWindowState& state, bool) {
  if (redraw_) {
    double now = monotonicSeconds();
    if (lastDraw_ >= 0.0 && now - lastDraw_ < minInterval_) return;
    lastDraw_ = now;
    redrawLines(state);
    return;
  }
  // Plain lines: only when the texts change, so that a log stays short.
  std::string text = state.detail;
  if (!state.status.empty()) text += (text.empty() ? "" : " - ") + state.status;
  if (text.empty() || text == lastPlain_) return;
  lastPlain_ = text;
  lastPercent_ = percentOf(state.bar);
  std::fprintf(out_, "[%3d%%] %s\n", lastPercent_, text.c_str());
  std::fflush(out_);
}

void TerminalProgressRenderer::finish(const ProgressWindowState& state) {
  if (redraw_) {
    int shown = terminalProgressLines();
    if (state.cancelled) {
      // Nothing stale stays above the message that follows.
      if (shown > 0) std::fprintf(out_, "\r\033[%dA\033[J", shown);
    } else {
      redrawLines(state);  // where the export ended (100 % when it is done)
    }
    std::fflush(out_);
    setTerminalProgressLines(0);
    return;
  }
  // Plain lines: one more when the bar moved since the last one, so that
  // the log ends where the export ended.
  if (state.cancelled || lastPlain_.empty() || percentOf(state.bar) == lastPercent_) return;
  lastPercent_ = percentOf(state.bar);
  std::fprintf(out_, "[%3d%%] %s\n", lastPercent_, lastPlain_.c_str());
  std::fflush(out_);
}
