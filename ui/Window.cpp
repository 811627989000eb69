/*
 * Implements ui::Window over Qt widgets: BuildControls turns a template into widgets and registers
 * each in a table of id, kind and style, whose signals forward to the owner's virtual OnCommand,
 * OnChange, OnTimer and OnSystemClose. Lookups go through Find, which yields null once the window
 * or a control's widget is gone, so the public accessors return false or empty results instead of
 * touching dead widgets. Attach has to run before building, since it empties the table and
 * installs an EventSink as receiver of the post box shared with other threads. Timeouts and system
 * closes arriving while IsBlockedByBusyRun reports the window blocked are queued once with
 * DeferUntilIdle and delivered later.
 */
#include "ui/Window.h"

#include "ui/Mnemonic.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "ui/ControlFit.h"
#include "ui/IpAddressEdit.h"
#include "ui/OffGuiThreadImpl.h"
#include "ui/WindowImpl.h"

namespace ui {
namespace {

// Registered on first use only, so every window and every posting thread match the same custom
// event type.
QEvent::Type SystemCloseEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Receives what other threads post to a window; lives and dies with the window.
class EventSink : public QObject {
public:
  // Parented to the window widget, so Qt deletes the sink together with that widget.
  EventSink(WindowImpl& impl, QObject* parent) : QObject(parent), m_rImpl(impl) {}
  // Clears the receiver only while it is still this sink, so a newer sink installed by a later
  // Attach stays registered.
  ~EventSink() override {
    std::lock_guard lock(m_rImpl.postBox->mutex);
    if (m_rImpl.postBox->receiver == this) {
      m_rImpl.postBox->receiver = nullptr;
    }
  }

protected:
  void customEvent(QEvent* event) override {
    if (event->type() == SystemCloseEventType()) {
      m_rImpl.DeliverSystemClose();
    }
  }

private:
  WindowImpl& m_rImpl;
};

bool IsFieldKind(ControlKind kind) {
  return kind == ControlKind::Edit || kind == ControlKind::DropDownList || kind == ControlKind::IpAddress;
}

// What a screen reader calls a field: its label without mnemonic, colon and star.
QString AccessibleText(const QString& label) {
  // Example: "Port*:" chops ':' and then '*', leaving "Port".
  QString text = ui::WithoutMnemonic(label).trimmed();
  while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char('*'))) text.chop(1);
  return text.trimmed();
}

// The kinds whose widget is a QAbstractButton, whose clicked signal AddControl turns into
// OnCommand.
bool IsButtonKind(ControlKind kind) {
  return kind == ControlKind::Button || kind == ControlKind::DefaultButton ||
         kind == ControlKind::CheckBox || kind == ControlKind::RadioButton;
}

} // namespace

// Empties the tables first, because the same Window object can be attached to a new widget after
// the old one is gone.
void WindowImpl::Attach(QWidget* w) {
  widget = w;
  controls.clear();
  timers.clear();
  deferredTimers.clear();
  deferredClose = false;
  // Created before the lock is taken; the sink's destructor clears the receiver when the widget
  // deletes it.
  auto* sink = new EventSink(*this, w);
  std::lock_guard lock(postBox->mutex);
  postBox->receiver = sink;
  // A close posted while no window existed is handed on once, then the flag is reset.
  if (postBox->pendingClose) {
    postBox->pendingClose = false;
    QCoreApplication::postEvent(sink, new QEvent(SystemCloseEventType()));
  }
}

void WindowImpl::BuildControls(QWidget* parent, const DialogTemplate& dialogTemplate) {
  QButtonGroup* radioGroup = nullptr;
  bool previousWasRadio = false;
  std::vector<QWidget*> groupBoxes;
  for (const ControlTemplate& c : dialogTemplate.controls) {
    QWidget* w = CreateControl(c, parent);
    if (c.kind == ControlKind::RadioButton) {
      // A radio button starts a new exclusive group when it follows a non-radio control or carries
      // style::Group; e.g. radios R1 R2, a static, then R3 gives the groups {R1, R2} and {R3}.
      if (!previousWasRadio || (c.style & style::Group)) {
        radioGroup = new QButtonGroup(parent);
      }
      radioGroup->addButton(static_cast<QRadioButton*>(w));
    }
    previousWasRadio = c.kind == ControlKind::RadioButton;
    if (c.kind == ControlKind::GroupBox) {
      groupBoxes.push_back(w);
    }
    AddControl(c.id, c.kind, c.style, w);
  }
  // Group boxes frame the controls placed over them.
  for (QWidget* g : groupBoxes) {
    // lower() puts each frame beneath all its siblings, including controls created before it, so
    // the frame never covers them.
    g->lower();
  }
  // Runs once the whole table exists, since it pairs neighbouring records.
  LinkLabels();
  for (const ControlRecord& r : controls) {
    if (r.widget) FitText(r.widget);
  }
}

void WindowImpl::LinkLabels() {
  QLabel* label = nullptr;   // the static just before, if any
  QWidget* labelled = nullptr;
  // Only a static directly before a field counts: any other record resets label, so a static
  // followed by a button labels nothing.
  for (const ControlRecord& r : controls) {
    if (!r.widget) continue;
    if (r.kind == ControlKind::Static) {
      // With several statics in a row, the last one is kept.
      label = static_cast<QLabel*>(r.widget.data());
      continue;
    }
    if (IsFieldKind(r.kind)) {
      if (label != nullptr) {
        label->setBuddy(r.widget);
        labelled = r.widget;
      }
      // A field without a label of its own shares the one of the field it stands
      // in for at the same place (the address shown as text).
      const QWidget* named = label != nullptr ? r.widget.data() : labelled;
      if (label != nullptr) r.widget->setAccessibleName(AccessibleText(label->text()));
      else if (named != nullptr && named->geometry() == r.widget->geometry())
        r.widget->setAccessibleName(named->accessibleName());
    } else if (r.kind == ControlKind::ProgressBar && widget) {
      // The title is read at link time; SetWindowText later does not rename the bar.
      r.widget->setAccessibleName(widget->windowTitle());
    }
    label = nullptr;
  }
}

// Each connection uses the control as its context, so it ends when the control is destroyed; the
// lambdas capture this, which the widget's lifetime must not outlast.
void WindowImpl::AddControl(int id, ControlKind kind, std::uint32_t style, QWidget* control) {
  controls.push_back(ControlRecord{id, kind, style, control});
  if (IsButtonKind(kind)) {
    QObject::connect(static_cast<QAbstractButton*>(control), &QAbstractButton::clicked, control,
                     [this, id] { owner.OnCommand(id); });
  } else if (kind == ControlKind::Edit) {
    QObject::connect(static_cast<QLineEdit*>(control), &QLineEdit::textChanged, control,
                     [this, id] { owner.OnChange(id); });
  } else if (kind == ControlKind::DropDownList) {
    // activated fires only on a user choice, not on setCurrentIndex, unlike the edit's
    // textChanged.
    QObject::connect(static_cast<QComboBox*>(control), &QComboBox::activated, control,
                     [this, id] { owner.OnChange(id); });
  } else if (kind == ControlKind::IpAddress) {
    // A callback member instead of a signal; assigning it replaces any earlier handler.
    static_cast<IpAddressEdit*>(control)->onFieldChanged = [this, id] { owner.OnChange(id); };
  }
}

// The first record with the id wins, so a duplicate id is unreachable; a first match whose widget
// was deleted returns null and does not fall through to a later duplicate.
const ControlRecord* WindowImpl::Find(int id) const {
  if (!widget) {
    return nullptr;
  }
  for (const ControlRecord& r : controls) {
    if (r.id == id) {
      return r.widget ? &r : nullptr;
    }
  }
  return nullptr;
}

QWidget* WindowImpl::FindWidget(int id) const {
  const ControlRecord* r = Find(id);
  return r ? r->widget.data() : nullptr;
}

// The timer is looked up again because a deferred call can run after KillTimer, after
// KillAllTimers, or after the widget is gone.
void WindowImpl::FireTimer(int number) {
  auto it = timers.find(number);
  if (!widget || it == timers.end() || !it->second || !it->second->isActive()) {
    return;  // killed meanwhile
  }
  if (IsBlockedByBusyRun(widget)) {
    // Like a timer message waiting in the queue: one notification, delivered later.
    if (deferredTimers.insert(number).second) {
      DeferUntilIdle(widget, [this, number] {
        deferredTimers.erase(number);
        FireTimer(number);
      });
    }
    return;
  }
  owner.OnTimer(number);
}

// Several closes posted during one busy run collapse into one OnSystemClose, guarded by
// deferredClose just as timers are guarded by deferredTimers.
void WindowImpl::DeliverSystemClose() {
  if (!widget) {
    return;
  }
  if (IsBlockedByBusyRun(widget)) {
    if (!deferredClose) {
      deferredClose = true;
      DeferUntilIdle(widget, [this] {
        deferredClose = false;
        DeliverSystemClose();
      });
    }
    return;
  }
  owner.OnSystemClose();
}

// The impl keeps a reference back to this object, so it is built here and lives as long as the
// Window.
Window::Window() : m_pImpl(std::make_unique<WindowImpl>(*this)) {}

Window::~Window() {
  // The widget is deleted while m_pImpl still exists, so the EventSink destructor and signal
  // handlers reach a live WindowImpl; a null QPointer makes this a no-op.
  delete m_pImpl->widget.data();
}

bool Window::IsCreated() const { return !m_pImpl->widget.isNull(); }
QWidget* Window::Widget() const { return m_pImpl->widget.data(); }
QWidget* Window::Control(int id) const { return m_pImpl->FindWidget(id); }

// Records whose widget has already been deleted are skipped.
std::vector<int> Window::ControlIds() const {
  std::vector<int> ids;
  if (m_pImpl->widget) {
    for (const ControlRecord& r : m_pImpl->controls) {
      if (r.widget) {
        ids.push_back(r.id);
      }
    }
  }
  return ids;
}

bool Window::SetWindowText(std::string_view text) {
  if (!m_pImpl->widget) {
    return false;
  }
  // Built from the explicit size, so the view need not be null-terminated.
  m_pImpl->widget->setWindowTitle(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

std::string Window::GetWindowText() const {
  // toStdString encodes as UTF-8, matching the fromUtf8 in SetWindowText.
  return m_pImpl->widget ? m_pImpl->widget->windowTitle().toStdString() : std::string();
}

bool Window::SetDlgItemText(int id, std::string_view text) {
  const ControlRecord* r = m_pImpl->Find(id);
  if (!r) {
    return false;
  }
  const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QWidget* w = r->widget;
  switch (r->kind) {
  case ControlKind::Static: {
    auto* label = static_cast<QLabel*>(w);
    label->setText(q);
    // Renames the buddy field for screen readers as well, keeping it in step with what LinkLabels
    // set.
    if (label->buddy() != nullptr) label->buddy()->setAccessibleName(AccessibleText(q));
    FitText(w);
    return true;
  }
  case ControlKind::Edit:
    // setText emits textChanged, so OnChange runs for text the program sets.
    static_cast<QLineEdit*>(w)->setText(q);
    return true;
  case ControlKind::Button:
  case ControlKind::DefaultButton:
  case ControlKind::CheckBox:
  case ControlKind::RadioButton:
    static_cast<QAbstractButton*>(w)->setText(q);
    FitText(w);
    return true;
  case ControlKind::GroupBox:
    static_cast<QGroupBox*>(w)->setTitle(q);
    FitText(w);
    return true;
  case ControlKind::DropDownList:
  case ControlKind::IpAddress:
  case ControlKind::ProgressBar:
    return false;  // their text is their value
  }
  return false;
}

std::string Window::GetDlgItemText(int id) const {
  const ControlRecord* r = m_pImpl->Find(id);
  if (!r) {
    return {};
  }
  QWidget* w = r->widget;
  switch (r->kind) {
  case ControlKind::Static:
    return static_cast<QLabel*>(w)->text().toStdString();
  case ControlKind::Edit:
    return static_cast<QLineEdit*>(w)->text().toStdString();
  case ControlKind::Button:
  case ControlKind::DefaultButton:
  case ControlKind::CheckBox:
  case ControlKind::RadioButton:
    return static_cast<QAbstractButton*>(w)->text().toStdString();
  case ControlKind::GroupBox:
    return static_cast<QGroupBox*>(w)->title().toStdString();
  case ControlKind::DropDownList:
    return static_cast<QComboBox*>(w)->currentText().toStdString();
  case ControlKind::IpAddress:
    return static_cast<IpAddressEdit*>(w)->Text().toStdString();
  case ControlKind::ProgressBar:
    return {};
  }
  return {};
}

bool Window::ShowItem(int id, bool show) {
  QWidget* w = m_pImpl->FindWidget(id);
  if (!w) {
    return false;
  }
  w->setVisible(show);
  return true;
}

bool Window::EnableItem(int id, bool enable) {
  QWidget* w = m_pImpl->FindWidget(id);
  if (!w) {
    return false;
  }
  w->setEnabled(enable);
  return true;
}

bool Window::IsItemVisible(int id) const {
  QWidget* w = m_pImpl->FindWidget(id);
  // isHidden reads the control's own flag, so the answer holds even before the window is shown,
  // unlike isVisible.
  return w && !w->isHidden();
}

bool Window::IsItemEnabled(int id) const {
  QWidget* w = m_pImpl->FindWidget(id);
  // WA_ForceDisabled is set only by the widget's own setEnabled(false), so a control under a
  // disabled parent still counts as enabled.
  return w && !w->testAttribute(Qt::WA_ForceDisabled);
}

bool Window::CheckItem(int id, bool checked) {
  const ControlRecord* r = m_pImpl->Find(id);
  if (!r || (r->kind != ControlKind::CheckBox && r->kind != ControlKind::RadioButton)) {
    return false;
  }
  auto* b = static_cast<QAbstractButton*>(r->widget.data());
  QButtonGroup* group = b->group();
  // Example: unchecking the selected radio button leaves the whole group with none checked.
  if (group && !checked && group->exclusive()) {
    // An exclusive group refuses to uncheck its checked button.
    group->setExclusive(false);
    b->setChecked(false);
    group->setExclusive(true);
  } else {
    b->setChecked(checked);
  }
  return true;
}

bool Window::IsItemChecked(int id) const {
  const ControlRecord* r = m_pImpl->Find(id);
  if (!r || (r->kind != ControlKind::CheckBox && r->kind != ControlKind::RadioButton)) {
    return false;
  }
  return static_cast<QAbstractButton*>(r->widget.data())->isChecked();
}

bool Window::SetItemFocus(int id) {
  QWidget* w = m_pImpl->FindWidget(id);
  if (!w) {
    return false;
  }
  w->setFocus(Qt::OtherFocusReason);
  return true;
}

bool Window::SetTimer(int number, int milliseconds) {
  WindowImpl& impl = *m_pImpl;
  if (!impl.widget || milliseconds < 0) {
    return false;
  }
  // operator[] adds an empty entry for a new number; a null pointer, new or deleted, gets a fresh
  // timer parented to the widget, so timers die with it.
  QPointer<QTimer>& timer = impl.timers[number];
  if (!timer) {
    timer = new QTimer(impl.widget);
    QObject::connect(timer, &QTimer::timeout, timer, [&impl, number] { impl.FireTimer(number); });
  }
  // start() on a running timer restarts its interval from now.
  timer->start(milliseconds);
  return true;
}

void Window::KillAllTimers() {
  // Stopped timers stay in the map, so SetTimer reuses them.
  for (auto& [number, timer] : m_pImpl->timers) {
    if (timer) timer->stop();
  }
  // Callbacks already queued still run, but FireTimer finds the timer stopped and returns.
  m_pImpl->deferredTimers.clear();
}

bool Window::KillTimer(int number) {
  auto it = m_pImpl->timers.find(number);
  // An unknown, deleted or already stopped timer returns false.
  if (it == m_pImpl->timers.end() || !it->second || !it->second->isActive()) {
    return false;
  }
  it->second->stop();
  return true;
}

void Window::PostSystemClose() {
  PostBox& box = *m_pImpl->postBox;
  // The lock orders this against Attach and ~EventSink, so the close reaches either a live sink or
  // the next Attach, never a deleted receiver.
  std::lock_guard lock(box.mutex);
  if (box.receiver) {
    QCoreApplication::postEvent(box.receiver, new QEvent(SystemCloseEventType()));
  } else {
    box.pendingClose = true;
  }
}

// The default reports the command as not handled.
bool Window::OnCommand(int) { return false; }
void Window::OnChange(int) {}
void Window::OnTimer(int) {}
void Window::OnSystemClose() {}

} // namespace ui
