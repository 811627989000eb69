// The IPv4 address control: four decimal fields of 0 to 255 that the caret moves
// through as one types.
#pragma once

#include <QFrame>
#include <QLineEdit>

#include <array>
#include <cstdint>
#include <functional>

namespace ui {

class IpAddressEdit : public QFrame {
public:
  explicit IpAddressEdit(QWidget* parent = nullptr);

  void SetAddress(std::uint32_t address);
  int GetAddress(std::uint32_t& address) const;  // number of non-blank fields
  void Clear();
  bool IsBlank() const;
  QString Text() const;                          // "a.b.c.d", blank fields empty
  QLineEdit* Field(int index) const { return m_fields[static_cast<std::size_t>(index)]; }

  // Called when the user changes a field.
  std::function<void()> onFieldChanged;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void OnEdited(int index);
  void MoveTo(int index, bool atEnd);
  int IndexOf(QObject* field) const;

  std::array<QLineEdit*, 4> m_fields{};
};

} // namespace ui
