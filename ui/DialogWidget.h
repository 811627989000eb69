// The QDialog behind a ui::Dialog: routes the close box and Escape to the owner.
#pragma once

#include <QDialog>

namespace ui {

class Dialog;

class DialogWidget : public QDialog {
public:
  DialogWidget(Dialog& owner, QWidget* parent);

  void reject() override;  // Escape

protected:
  void closeEvent(QCloseEvent* event) override;
  Dialog& Owner() const { return m_rOwner; }

private:
  Dialog& m_rOwner;
};

} // namespace ui
