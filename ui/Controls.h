// Handles on controls of a window, looked up by id on every call, so a handle may be
// kept across the window's lifetime. Calls through a handle whose control does not
// exist fail (false, -1 or empty).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

class Window;

class ComboBox {
public:
  ComboBox(const Window* owner, int id) : m_pOwner(owner), m_nId(id) {}
  bool Exists() const;
  // Index of the new entry; a sorted list puts it in alphabetical place (ignoring
  // case, after equal entries). -1 on failure.
  int AddString(std::string_view text) const;
  int GetCount() const;
  bool ResetContent() const;
  bool SetItemData(int index, std::intptr_t data) const;
  std::intptr_t GetItemData(int index) const;  // -1 for a bad index
  int GetCurSel() const;                       // -1 when nothing is selected
  bool SetCurSel(int index) const;             // -1 clears the selection
  std::string GetItemText(int index) const;

private:
  const Window* m_pOwner;
  int m_nId;
};

// An IPv4 address as four bytes; the first byte is in the highest bits.
class IpAddress {
public:
  IpAddress(const Window* owner, int id) : m_pOwner(owner), m_nId(id) {}
  bool Exists() const;
  bool SetAddress(std::uint32_t address) const;
  // Blank fields read as 0. Returns the number of non-blank fields, -1 on failure.
  int GetAddress(std::uint32_t& address) const;
  bool ClearAddress() const;
  bool IsBlank() const;

private:
  const Window* m_pOwner;
  int m_nId;
};

class ProgressBar {
public:
  ProgressBar(const Window* owner, int id) : m_pOwner(owner), m_nId(id) {}
  bool Exists() const;
  bool SetRange(int lower, int upper) const;
  int SetPos(int position) const;  // the previous position, -1 on failure
  int GetPos() const;

private:
  const Window* m_pOwner;
  int m_nId;
};

} // namespace ui
