// The application: start-up (trace log, firewall entry, command line), the
// sheet run modally, and the exit. The program ends when the sheet closes.
#pragma once

#include <string>
#include <string_view>

struct WizardCommandLine {
  bool dbgPages = false;
  bool dbgSleep = false;
  std::string caption;
};

// "-DbgPages" and "-DbgSleep" anywhere in the command line (case-sensitive,
// also inside other words); the page-debug mode wins over the sleep mode.
WizardCommandLine ParseWizardCommandLine(std::string_view commandLine);

class CNorvelDvrLumoSetupApp {
public:
  explicit CNorvelDvrLumoSetupApp(std::string commandLine);

  // Runs the wizard; false, so that the program ends afterwards.
  bool InitInstance();
  // The program's exit status: 0 after Finish, 1 when the wizard was left
  // without storing.
  int ExitInstance();

  // Tells the settings layer the localiser's language and the display's screens.
  static void RegisterSystemFacts();

  // The trace log file: lumo_Wizard.log in the per-user log folder ("" without one).
  static std::string LogFilePath();

private:
  std::string m_strCommandLine;
  int m_nSheetResult = 0;
};
