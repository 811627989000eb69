// Moves values between a dialog's member fields and its controls, in the direction
// UpdateData asks for. A value that cannot be read back marks the exchange failed.
#pragma once

#include <cstdint>
#include <string>

namespace ui {

class Window;

class DataExchange {
public:
  DataExchange(Window& window, bool saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate), m_rWindow(window) {}

  void Text(int id, std::string& value);
  void Text(int id, int& value);        // decimal; a non-number fails on save
  void Check(int id, bool& value);
  void IpAddress(int id, std::uint32_t& value);
  void ComboIndex(int id, int& value);  // selected entry, -1 for none

  bool SaveAndValidate() const { return m_bSaveAndValidate; }
  bool Failed() const { return m_nFailedId != 0; }
  int FailedId() const { return m_nFailedId; }
  // Marks the exchange failed at control `id` (the first failure counts), for
  // checks a dialog makes of its own.
  void Fail(int id);

private:
  bool m_bSaveAndValidate;
  Window& m_rWindow;
  int m_nFailedId = 0;
};

} // namespace ui
