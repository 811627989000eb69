// The wizard's dialog templates, registered with the dialog framework.
#pragma once

// Registers every page, the proxy dialog and the waiting dialog, once per
// process; every dialog of the wizard calls it before its window is made.
void RegisterWizardTemplates();
