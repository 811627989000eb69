// Internals of ui::Window: the control table, timers and the cross-thread post box.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "ui/Template.h"
#include "ui/Window.h"

namespace ui {

struct ControlRecord {
  int id = 0;
  ControlKind kind = ControlKind::Static;
  std::uint32_t style = 0;
  QPointer<QWidget> widget;
};

// Shared with other threads: they post through it while the window comes and goes.
struct PostBox {
  std::mutex mutex;
  QObject* receiver = nullptr;
  bool pendingClose = false;
};

struct WindowImpl {
  explicit WindowImpl(Window& owner) : owner(owner) {}

  // Takes `w` as the window of `owner`: the control table starts empty and a
  // close posted while no window existed is delivered now.
  void Attach(QWidget* w);
  void BuildControls(QWidget* parent, const DialogTemplate& dialogTemplate);
  // Registers a control built elsewhere and connects its notifications.
  void AddControl(int id, ControlKind kind, std::uint32_t style, QWidget* control);

  const ControlRecord* Find(int id) const;
  QWidget* FindWidget(int id) const;
  template <class T> T* FindAs(int id, ControlKind kind) const {
    const ControlRecord* r = Find(id);
    return r && r->kind == kind ? static_cast<T*>(r->widget.data()) : nullptr;
  }

  // Each field becomes the buddy of the static just before it, which also names
  // it for screen readers.
  void LinkLabels();
  void FireTimer(int number);
  void DeliverSystemClose();

  Window& owner;
  QPointer<QWidget> widget;
  std::vector<ControlRecord> controls;
  std::map<int, QPointer<QTimer>> timers;
  std::set<int> deferredTimers;
  bool deferredClose = false;
  std::shared_ptr<PostBox> postBox = std::make_shared<PostBox>();
};

QWidget* CreateControl(const ControlTemplate& c, QWidget* parent);
// The font every dialog of ours uses, whatever the desktop's.
void ApplyDialogFont(QWidget* topLevel);

} // namespace ui
