// Control and command numbers that the framework itself gives meaning to.
#pragma once

namespace ui {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdHelp = 9;              // the sheet's Help button
constexpr int kIdWizBack = 12323;
constexpr int kIdWizNext = 12324;
constexpr int kIdWizFinish = 12325;
constexpr int kCommandHelp = 0xE146;    // the help command a Help button sends

// OnWizardNext/OnWizardBack: stay on the page, or go to the neighbour in the page table.
constexpr int kStayOnPage = -1;
constexpr int kNextInTable = 0;

} // namespace ui
