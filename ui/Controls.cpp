/*
 * Implements the control handles on top of the owner window's control records. Every call looks up
 * its control again by id and expected kind, so a missing id or a control of another kind makes
 * the call fail without touching any widget. Combo box calls map index operations onto QComboBox
 * with bounds checks. Address calls pass through to IpAddressEdit. Progress bar calls keep the
 * position inside the current range.
 */
#include "ui/Controls.h"

#include <QComboBox>
#include <QProgressBar>

#include "ui/IpAddressEdit.h"
#include "ui/WindowImpl.h"

namespace ui {

// ---- ComboBox

namespace {
QComboBox* ComboOf(const WindowImpl& impl, int id) {
  // FindAs is given the expected kind along with the id; a null result is the failure that every
  // handle call below tests.
  return impl.FindAs<QComboBox>(id, ControlKind::DropDownList);
}
} // namespace

bool ComboBox::Exists() const { return ComboOf(*m_pOwner->m_pImpl, m_nId) != nullptr; }

int ComboBox::AddString(std::string_view text) const {
  // AddString looks up the record itself rather than through ComboOf, because it needs the
  // record's style flags as well as the widget.
  const ControlRecord* r = m_pOwner->m_pImpl->Find(m_nId);
  if (!r || r->kind != ControlKind::DropDownList) {
    return -1;
  }
  auto* combo = static_cast<QComboBox*>(r->widget.data());
  // A string_view need not end in a null character, so the length is passed explicitly.
  const QString item = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  int index = combo->count();
  if (r->style & style::Sorted) {
    // After the last entry that does not sort behind the new one.
    index = 0;
    // A linear scan; because of <= 0, equal entries are passed over. Adding "b" to [a, B, c]
    // compares a (<0), then B (equal), then c (>0), so the new entry goes to index 2.
    while (index < combo->count() &&
           QString::compare(combo->itemText(index), item, Qt::CaseInsensitive) <= 0) {
      ++index;
    }
  }
  combo->insertItem(index, item);
  return index;
}

int ComboBox::GetCount() const {
  QComboBox* combo = ComboOf(*m_pOwner->m_pImpl, m_nId);
  return combo ? combo->count() : -1;
}

bool ComboBox::ResetContent() const {
  QComboBox* combo = ComboOf(*m_pOwner->m_pImpl, m_nId);
  if (!combo) {
    return false;
  }
  combo->clear();
  return true;
}

bool ComboBox::SetItemData(int index, std::intptr_t data) const {
  QComboBox* combo = ComboOf(*m_pOwner->m_pImpl, m_nId);
  if (!combo || index < 0 || index >= combo->count()) {
    return false;
  }
  // The data is stored as qlonglong so the full width of intptr_t goes through the QVariant.
  combo->setItemData(index, QVariant::fromValue<qlonglong>(data));
  return true;
}

std::intptr_t ComboBox::GetItemData(int index) const {
  QComboBox* combo = ComboOf(*m_pOwner->m_pImpl, m_nId);
  if (!combo || index < 0 || index >= combo->count()) {
    return -1;
  }
  // An entry whose data was never set reads as 0, because an invalid QVariant converts to 0.
  return static_cast<std::intptr_t>(combo->itemData(index).toLongLong());
}

int ComboBox::GetCurSel() const {
  QComboBox* combo = ComboOf(*m_pOwner->m_pImpl, m_nId);
  return combo ? combo->currentIndex() : -1;
}

bool ComboBox::SetCurSel(int index) const {
  QComboBox* combo = ComboOf(*m_pOwner->m_pImpl, m_nId);
  // -1 is accepted here; QComboBox takes it as "no selection".
  if (!combo || index < -1 || index >= combo->count()) {
    return false;
  }
  combo->setCurrentIndex(index);
  return true;
}

std::string ComboBox::GetItemText(int index) const {
  QComboBox* combo = ComboOf(*m_pOwner->m_pImpl, m_nId);
  if (!combo || index < 0 || index >= combo->count()) {
    return {};
  }
  return combo->itemText(index).toStdString();
}

// ---- IpAddress

namespace {
IpAddressEdit* IpOf(const WindowImpl& impl, int id) {
  return impl.FindAs<IpAddressEdit>(id, ControlKind::IpAddress);
}
} // namespace

bool IpAddress::Exists() const { return IpOf(*m_pOwner->m_pImpl, m_nId) != nullptr; }

bool IpAddress::SetAddress(std::uint32_t address) const {
  IpAddressEdit* ip = IpOf(*m_pOwner->m_pImpl, m_nId);
  if (!ip) {
    return false;
  }
  ip->SetAddress(address);
  return true;
}

int IpAddress::GetAddress(std::uint32_t& address) const {
  // The output is zeroed before the lookup, so a failed call leaves 0.
  address = 0;
  IpAddressEdit* ip = IpOf(*m_pOwner->m_pImpl, m_nId);
  return ip ? ip->GetAddress(address) : -1;
}

bool IpAddress::ClearAddress() const {
  IpAddressEdit* ip = IpOf(*m_pOwner->m_pImpl, m_nId);
  if (!ip) {
    return false;
  }
  ip->Clear();
  return true;
}

bool IpAddress::IsBlank() const {
  IpAddressEdit* ip = IpOf(*m_pOwner->m_pImpl, m_nId);
  // A missing control counts as blank.
  return !ip || ip->IsBlank();
}

// ---- ProgressBar

namespace {
QProgressBar* BarOf(const WindowImpl& impl, int id) {
  return impl.FindAs<QProgressBar>(id, ControlKind::ProgressBar);
}
} // namespace

bool ProgressBar::Exists() const { return BarOf(*m_pOwner->m_pImpl, m_nId) != nullptr; }

bool ProgressBar::SetRange(int lower, int upper) const {
  QProgressBar* bar = BarOf(*m_pOwner->m_pImpl, m_nId);
  if (!bar || lower > upper) {
    return false;
  }
  // The position is read before setRange so it can be put back clamped. For example, position 50
  // with a new range of 0..20 becomes 20.
  const int position = bar->value();
  bar->setRange(lower, upper);
  bar->setValue(std::clamp(position, lower, upper));  // Qt would reset it instead
  return true;
}

int ProgressBar::SetPos(int position) const {
  QProgressBar* bar = BarOf(*m_pOwner->m_pImpl, m_nId);
  if (!bar) {
    return -1;
  }
  const int previous = bar->value();
  // Out-of-range positions are clamped, not refused. The old value is returned even when it does
  // not change.
  bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
  return previous;
}

int ProgressBar::GetPos() const {
  QProgressBar* bar = BarOf(*m_pOwner->m_pImpl, m_nId);
  return bar ? bar->value() : -1;
}

} // namespace ui
