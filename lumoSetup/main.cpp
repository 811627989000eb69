// lumo_Wizard: the setup wizard of the lumo service.
#include <QApplication>

#include <cstdio>
#include <string>

#include "lumoSetup/CNorvelDvrLumoSetupApp.h"
#include "lumoSetup/WizardOptions.h"

int main(int argc, char* argv[]) {
  // Answered before any window system is asked, so they work without a display.
  if (const std::optional<std::string> text = WizardInfoText(argc, argv)) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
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
