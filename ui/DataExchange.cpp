/*
 * Each exchange method moves one value between a control and the caller's field. With
 * m_bSaveAndValidate set it reads the control into the field; otherwise it writes the field into
 * the control. A missing control, a write the window refuses, or text that does not parse calls
 * Fail, which keeps only the first failing id. On a failed read the field is left unchanged.
 */
#include "ui/DataExchange.h"

#include <charconv>

#include "ui/Window.h"

namespace ui {
namespace {

// Decimal with optional sign and surrounding blanks, in the range of int.
bool ParseInt(const std::string& text, int& value) {
  // Only spaces and tabs count as blanks.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return false;
  }
  const auto last = text.find_last_not_of(" \t");
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  // from_chars accepts '-' but not '+', so a leading plus is skipped by hand. A lone "+" or "+-5"
  // is refused.
  if (*begin == '+') {
    ++begin;
    if (begin == end || *begin < '0' || *begin > '9') {
      return false;
    }
  }
  int parsed = 0;
  auto [ptr, ec] = std::from_chars(begin, end, parsed);
  // Values outside the int range and trailing characters such as "12a" both fail.
  if (ec != std::errc() || ptr != end) {
    return false;
  }
  value = parsed;
  return true;
}

} // namespace

void DataExchange::Fail(int id) {
  // 0 stands for "no failure yet", so later failures leave the first id in place.
  if (m_nFailedId == 0) {
    m_nFailedId = id;
  }
}

void DataExchange::Text(int id, std::string& value) {
  if (m_bSaveAndValidate) {
    if (!m_rWindow.Control(id)) {
      Fail(id);
      return;
    }
    value = m_rWindow.GetDlgItemText(id);
  } else if (!m_rWindow.SetDlgItemText(id, value)) {
    Fail(id);
  }
}

void DataExchange::Text(int id, int& value) {
  if (m_bSaveAndValidate) {
    int parsed = 0;
    if (!m_rWindow.Control(id) || !ParseInt(m_rWindow.GetDlgItemText(id), parsed)) {
      Fail(id);
      return;
    }
    value = parsed;
  } else if (!m_rWindow.SetDlgItemText(id, std::to_string(value))) {
    Fail(id);
  }
}

void DataExchange::Check(int id, bool& value) {
  if (!m_rWindow.Control(id)) {
    Fail(id);
  } else if (m_bSaveAndValidate) {
    value = m_rWindow.IsItemChecked(id);
  } else if (!m_rWindow.CheckItem(id, value)) {
    Fail(id);
  }
}

void DataExchange::IpAddress(int id, std::uint32_t& value) {
  const ui::IpAddress ip = m_rWindow.Ip(id);
  if (m_bSaveAndValidate) {
    std::uint32_t address = 0;
    // A blank address reads as 0 with a count of 0 and is not a failure; only a missing control
    // gives a negative count.
    if (ip.GetAddress(address) < 0) {
      Fail(id);
      return;
    }
    value = address;
  } else if (!ip.SetAddress(value)) {
    Fail(id);
  }
}

void DataExchange::ComboIndex(int id, int& value) {
  const ComboBox combo = m_rWindow.Combo(id);
  if (!combo.Exists()) {
    Fail(id);
  } else if (m_bSaveAndValidate) {
    value = combo.GetCurSel();
  } else if (!combo.SetCurSel(value)) {
    Fail(id);
  }
}

} // namespace ui
