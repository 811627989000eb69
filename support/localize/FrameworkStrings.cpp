/*
 * Supplies the dialog framework's built-in button texts as a string module: one table per
 * language, each listed in ascending id order because RV_FindStringResource binary-searches it,
 * and one module that lists both tables.
 */
#include "support/localize/RVStringTable.h"

#include <iterator>

namespace {

const RVStringResource kEnglish[] = {
    {RV_IDS_FRAMEWORK_OK, "OK"},         {RV_IDS_FRAMEWORK_CANCEL, "Cancel"},  {RV_IDS_FRAMEWORK_HELP, "&Help"},
    {RV_IDS_FRAMEWORK_BACK, "< &Back"},  {RV_IDS_FRAMEWORK_NEXT, "&Next >"},   {RV_IDS_FRAMEWORK_FINISH, "Finish"},
    {RV_IDS_FRAMEWORK_CLOSE, "Close"},   {RV_IDS_FRAMEWORK_YES, "&Yes"},       {RV_IDS_FRAMEWORK_NO, "&No"},
};

const RVStringResource kGerman[] = {
    {RV_IDS_FRAMEWORK_OK, "OK"},           {RV_IDS_FRAMEWORK_CANCEL, "Abbrechen"},
    {RV_IDS_FRAMEWORK_HELP, "&Hilfe"},     {RV_IDS_FRAMEWORK_BACK, "< &Zurück"},
    {RV_IDS_FRAMEWORK_NEXT, "&Weiter >"},  {RV_IDS_FRAMEWORK_FINISH, "Fertig stellen"},
    {RV_IDS_FRAMEWORK_CLOSE, "Schließen"}, {RV_IDS_FRAMEWORK_YES, "&Ja"},
    {RV_IDS_FRAMEWORK_NO, "&Nein"},
};

const RVStringTable kTables[] = {
    {0x0409, kEnglish, std::size(kEnglish)},
    {0x0407, kGerman, std::size(kGerman)},
};

const RVStringModule kFramework = {"framework", kTables, std::size(kTables)};

} // namespace

// The module and its tables have static storage, so the returned handle stays valid for the whole
// run.
HRVMODULE RV_FrameworkStringModule() { return &kFramework; }
