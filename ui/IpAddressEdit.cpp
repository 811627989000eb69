/*
 * A frame of four line edits, each up to three digits and separated by dot labels, behaves as one
 * address control. Typing goes through OnEdited, which caps a field at 255, calls onFieldChanged
 * and moves to the next field once three digits are typed. An event filter on each field makes
 * period, space, the arrow keys and backspace move the caret between fields. Reading and writing
 * the address pack the four fields into 32 bits, with the first field in the top byte.
 */
#include "ui/IpAddressEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>

namespace ui {

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(0);
  // All four fields share one validator that allows up to three digits; the 255 cap is applied
  // after each edit instead.
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), this);
  for (int i = 0; i < 4; ++i) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QString("field%1").arg(i));
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setMaxLength(3);
    field->setValidator(digits);
    // The frame filters each field's keys; see eventFilter.
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, [this, i] { OnEdited(i); });
    m_fields[static_cast<std::size_t>(i)] = field;
    if (i > 0) {
      auto* dot = new QLabel(".", this);
      dot->setAlignment(Qt::AlignCenter);
      layout->addWidget(dot);
    }
    layout->addWidget(field, 1);
  }
  // Focus given to the control lands in the first field.
  setFocusProxy(m_fields[0]);
}

void IpAddressEdit::SetAddress(std::uint32_t address) {
  for (int i = 0; i < 4; ++i) {
    // Field i takes the byte shifted down by 24, 16, 8 and 0 bits. For example, 0x0A000001 gives
    // 10, 0, 0, 1.
    Field(i)->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
  }
}

int IpAddressEdit::GetAddress(std::uint32_t& address) const {
  address = 0;
  int nonBlank = 0;
  for (int i = 0; i < 4; ++i) {
    const QString text = Field(i)->text();
    if (!text.isEmpty()) {
      ++nonBlank;
    }
    // Each field shifts in as the next byte. Blank text reads as 0 and larger values are capped at
    // 255, so fields 10, blank, 0, 1 give 0x0A000001 with a count of 3.
    address = (address << 8) | static_cast<std::uint32_t>(std::min(text.toInt(), 255));
  }
  return nonBlank;
}

void IpAddressEdit::Clear() {
  for (QLineEdit* f : m_fields) {
    f->clear();
  }
}

bool IpAddressEdit::IsBlank() const {
  for (QLineEdit* f : m_fields) {
    if (!f->text().isEmpty()) {
      return false;
    }
  }
  return true;
}

QString IpAddressEdit::Text() const {
  if (IsBlank()) {
    return {};
  }
  QStringList parts;
  for (QLineEdit* f : m_fields) {
    parts << f->text();
  }
  return parts.join('.');
}

void IpAddressEdit::OnEdited(int index) {
  QLineEdit* field = Field(index);
  // The validator lets 256 to 999 through, so such a value is rewritten as 255.
  if (field->text().toInt() > 255) {
    field->setText("255");
  }
  if (onFieldChanged) {
    onFieldChanged();
  }
  // The caret moves on only when it sits after the third digit, so editing inside a full field
  // stays in that field.
  if (field->text().size() == 3 && field->cursorPosition() == 3 && index < 3) {
    MoveTo(index + 1, false);
  }
}

void IpAddressEdit::MoveTo(int index, bool atEnd) {
  QLineEdit* field = Field(index);
  field->setFocus(Qt::OtherFocusReason);
  if (atEnd) {
    field->deselect();
    field->setCursorPosition(static_cast<int>(field->text().size()));
  } else {
    // Moving forward selects the field so typing replaces it. Moving back puts the caret at the
    // end so backspace goes on deleting.
    field->selectAll();
  }
}

int IpAddressEdit::IndexOf(QObject* field) const {
  for (int i = 0; i < 4; ++i) {
    if (Field(i) == field) {
      return i;
    }
  }
  return -1;
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
  const int i = IndexOf(watched);
  // Only key presses on the four fields are handled here.
  if (i < 0 || event->type() != QEvent::KeyPress) {
    return QFrame::eventFilter(watched, event);
  }
  auto* key = static_cast<QKeyEvent*>(event);
  QLineEdit* field = Field(i);
  const bool atStart = field->cursorPosition() == 0 && !field->hasSelectedText();
  const bool atEnd = field->cursorPosition() == field->text().size() && !field->hasSelectedText();
  switch (key->key()) {
  case Qt::Key_Period:
  case Qt::Key_Space:
    if (i < 3 && !field->text().isEmpty()) {
      MoveTo(i + 1, false);
    }
    // Period and space are always consumed and never reach the field's text; they advance only
    // from a non-empty field.
    return true;
  case Qt::Key_Backspace:
  case Qt::Key_Left:
    // Backspace or Left at the start of a field moves to the end of the previous field instead of
    // acting on the current one.
    if (atStart && i > 0) {
      MoveTo(i - 1, true);
      return true;
    }
    break;
  case Qt::Key_Right:
    if (atEnd && i < 3) {
      MoveTo(i + 1, false);
      return true;
    }
    break;
  default:
    break;
  }
  return QFrame::eventFilter(watched, event);
}

} // namespace ui
