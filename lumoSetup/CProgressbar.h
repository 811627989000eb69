// The waiting dialog shown while a long service call runs: a bar that fills in
// 50 seconds and starts again, until a system close ends the dialog.
#pragma once

#include "ui/Dialog.h"

class CProgressbar : public ui::Dialog {
public:
  // textId 0 gives the default caption text.
  CProgressbar(int textId, ui::Window* parent);

  int m_nPos = 0;
  int m_nProgressTextId;
  bool m_bCloseRequested = false;

protected:
  bool OnInitDialog() override;
  void OnTimer(int number) override;
  // A close request, from the caller, the timer or the close box: remembered,
  // then it ends the dialog.
  void OnSystemClose() override;
};
