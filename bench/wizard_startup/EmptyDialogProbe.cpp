// The baseline: a minimal Qt program that opens one empty dialog.
#include <QApplication>
#include <QDialog>

#include "ProbeClock.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  FirstShowExit exitOnShow("");
  application.installEventFilter(&exitOnShow);
  QDialog dialog;
  dialog.exec();
  return 1;  // reached only when the dialog was never shown
}
