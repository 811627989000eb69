// A progress line ("label  42% (4200/10000)") for long work, drawn in place on
// stderr, and only when stderr is a terminal: scripts and logs see nothing of it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace lumo::tools {

class ProgressLine {
public:
  explicit ProgressLine(std::string label, std::FILE* out = stderr);
  // FORCE draws on every call (tests); otherwise only on a terminal.
  ProgressLine(std::string label, std::FILE* out, bool force);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  bool Enabled() const { return m_bEnabled; }
  // Redraws when the percentage or the label changed; cheap to call per item.
  void Update(std::size_t done, std::size_t total);
  void SetLabel(const std::string& label);
  // Ends the line so later output starts on a fresh one.
  void Finish();

private:
  std::string m_strLabel;
  std::FILE* m_out;
  bool m_bEnabled;
  bool m_bDrawn = false;
  int m_iLastPercent = -1;
  std::size_t m_lastTotal = 0;
};

} // namespace lumo::tools
