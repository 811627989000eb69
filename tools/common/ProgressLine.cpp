/*
 * Draws one self-overwriting progress line on a stdio stream. It is active only when forced or
 * when the stream is a terminal. Update redraws only when the percentage or total changes, or when
 * the work is done. Finish ends the line with a newline, and the destructor calls Finish so a
 * drawn line is always terminated.
 */
#include "tools/common/ProgressLine.h"

#include <unistd.h>

namespace lumo::tools {

ProgressLine::ProgressLine(std::string label, std::FILE* out)
    : ProgressLine(std::move(label), out, false) {}

ProgressLine::ProgressLine(std::string label, std::FILE* out, bool force)
    : m_strLabel(std::move(label)), m_out(out), m_bEnabled(force || isatty(fileno(out)) == 1) {}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::SetLabel(const std::string& label) {
  if (label == m_strLabel) return;
  m_strLabel = label;
  // Resetting the last percentage makes the next Update redraw under the new label.
  m_iLastPercent = -1;
}

void ProgressLine::Update(std::size_t done, std::size_t total) {
  if (!m_bEnabled) return;
  // A zero total counts as 100%; done 1 of total 3 gives 33.
  const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
  // A call with done equal to total always redraws, so the final count is shown.
  if (percent == m_iLastPercent && total == m_lastTotal && done != total) return;
  m_iLastPercent = percent;
  m_lastTotal = total;
  // \033[K clears what a longer earlier line left behind.
  std::fprintf(m_out, "\r%s %3d%% (%zu/%zu)\033[K", m_strLabel.c_str(), percent, done, total);
  std::fflush(m_out);
  m_bDrawn = true;
}

void ProgressLine::Finish() {
  // Nothing is written when no line was drawn, so disabled or unused progress lines leave the
  // output untouched.
  if (!m_bDrawn) return;
  std::fputc('\n', m_out);
  std::fflush(m_out);
  m_bDrawn = false;
  m_iLastPercent = -1;
}

} // namespace lumo::tools
