// lumo_Wizard: the setup wizard of the lumo service.
#include <QApplication>

#include <string>

#include "lumoSetup/CNorvelDvrLumoSetupApp.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("lumo_Wizard");
  QApplication::setDesktopFileName("lumo_Wizard");
  std::string commandLine;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) {
      commandLine += ' ';
    }
    commandLine += argv[i];
  }
  CNorvelDvrLumoSetupApp app(commandLine);
  app.InitInstance();
  return app.ExitInstance();
}
