// The wizard's start as lumo_Wizard runs it, ending when its first page shows.
#include <QApplication>

#include "ProbeClock.h"
#include "lumoSetup/CNorvelDvrLumoSetupApp.h"
#include "lumoSetup/Resource.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  FirstShowExit exitOnShow("140");  // the intro page
  application.installEventFilter(&exitOnShow);
  CNorvelDvrLumoSetupApp app("lumo_Wizard");
  app.InitInstance();
  return app.ExitInstance() == 0 ? 1 : 2;  // reached only when no page was shown
}
