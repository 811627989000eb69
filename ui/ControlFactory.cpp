/*
 * Turns one control template into a Qt widget placed on its parent. CreateControl picks the widget
 * class by kind and lets the two helpers apply the style flags of edits and labels. It then names
 * the widget after the template id, converts the rectangle from dialog units to pixels, and
 * applies the hidden and disabled flags. Check boxes and radio buttons are wrapped so their whole
 * rectangle takes clicks. ApplyDialogFont sets a fixed family and pixel size on a top-level
 * window.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "ui/IpAddressEdit.h"
#include "ui/WindowImpl.h"

namespace ui {
namespace {

// The whole rectangle of a check box or radio button takes the click, not only
// its box and text.
template <class Button> class WholeRectButton : public Button {
public:
  using Button::Button;

protected:
  // Any point inside the widget's own rectangle counts as a hit, so a click on the empty part
  // right of the text toggles it too.
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

QLineEdit* CreateEdit(const QString& text, std::uint32_t st, QWidget* parent) {
  auto* e = new QLineEdit(text, parent);
  if (st & style::Password) {
    e->setEchoMode(QLineEdit::Password);
  }
  if (st & style::ReadOnly) {
    e->setReadOnly(true);
    // The field of a read-only edit is painted in the window colour, so it does not look editable.
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    e->setPalette(p);
  }
  if (st & style::Centred) {
    e->setAlignment(Qt::AlignCenter);
  }
  if (st & style::Number) {
    // Only digit strings pass, the empty one included. The validator is parented to the edit, so
    // it goes away with it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  }
  return e;
}

QLabel* CreateStatic(const QString& text, std::uint32_t st, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  // Text always starts at the top; Centred chooses only horizontal centring.
  l->setAlignment(((st & style::Centred) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
  if (st & style::Sunken) {
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMargin(2);
  }
  return l;
}

} // namespace

QWidget* CreateControl(const ControlTemplate& c, QWidget* parent) {
  const QString text = QString::fromStdString(c.text);
  QWidget* w = nullptr;
  switch (c.kind) {
  case ControlKind::Static:
    w = CreateStatic(text, c.style, parent);
    break;
  case ControlKind::Edit:
    w = CreateEdit(text, c.style, parent);
    break;
  case ControlKind::Button:
  case ControlKind::DefaultButton: {
    auto* b = new QPushButton(text, parent);
    b->setDefault(c.kind == ControlKind::DefaultButton);
    // Enter means the window's default action, never the button that has the focus.
    b->setAutoDefault(false);
    w = b;
    break;
  }
  case ControlKind::CheckBox:
    w = new WholeRectButton<QCheckBox>(text, parent);
    break;
  case ControlKind::RadioButton:
    w = new WholeRectButton<QRadioButton>(text, parent);
    break;
  case ControlKind::GroupBox:
    w = new QGroupBox(text, parent);
    break;
  case ControlKind::DropDownList:
    w = new QComboBox(parent);
    break;
  case ControlKind::IpAddress:
    w = new IpAddressEdit(parent);
    break;
  case ControlKind::ProgressBar: {
    auto* p = new QProgressBar(parent);
    // A new bar runs from 0 to 100, starts at 0 and shows no percentage text.
    p->setRange(0, 100);
    p->setValue(0);
    p->setTextVisible(false);
    w = p;
    break;
  }
  }
  w->setObjectName(QString::number(c.id));
  // Each value converts along its own axis: x and width through the X conversion, y and height
  // through the Y conversion.
  int height = DialogUnitsToPixelsY(c.rect.height);
  if (c.kind == ControlKind::DropDownList) {
    // The template's height includes the dropped list.
    height = std::min(height, w->sizeHint().height());
  }
  w->setGeometry(DialogUnitsToPixelsX(c.rect.x), DialogUnitsToPixelsY(c.rect.y),
                 DialogUnitsToPixelsX(c.rect.width), height);
  // The Hidden and Disabled flags are applied last, after the geometry is set.
  w->setVisible(!(c.style & style::Hidden));
  w->setEnabled(!(c.style & style::Disabled));
  return w;
}

void ApplyDialogFont(QWidget* topLevel) {
  QFont font = QApplication::font();
  font.setFamily("DejaVu Sans");
  font.setPixelSize(11);
  topLevel->setFont(font);
}

} // namespace ui
