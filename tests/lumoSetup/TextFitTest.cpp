// Every page and dialog in every shipped language: no control cuts its text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

#include <filesystem>

#include "WizardTestSupport.h"
#include "lumoSetup/CPageProxy.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardText.h"
#include "support/text/Text.h"
#include "platform/folders/Folders.h"
#include "support/localize/RVLocalize.h"
#include "ui/ControlFit.h"

using namespace wizardtest;
namespace uit = ui::testing;
namespace fs = std::filesystem;

namespace {

// The text a control shows, used only in failure messages: label text, button text or group box
// title, and empty for any other widget.
std::string Shown(const QWidget* w) {
  if (const auto* label = qobject_cast<const QLabel*>(w)) return label->text().toStdString();
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text().toStdString();
  if (const auto* group = qobject_cast<const QGroupBox*>(w)) return group->title().toStdString();
  return {};
}

// For each control, checks that its text fits, that it lies inside its parent's rectangle and that
// it does not intersect a control with a higher id.
void ExpectFits(const ui::Window& window, const std::string& where) {
  for (int id : window.ControlIds()) {
    const QWidget* w = window.Control(id);
    EXPECT_TRUE(ui::TextFits(w)) << where << ", control " << id << " (" << w->width() << "x" << w->height()
                                 << "): \"" << Shown(w) << "\"";
    // Grown, it stays inside its window and off the other controls.
    EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << where << ", control " << id;
    for (int other : window.ControlIds()) {
      const QWidget* o = window.Control(other);
      // A group box frames controls; two controls in one place take turns.
      if (other <= id || w->inherits("QGroupBox") || o->inherits("QGroupBox") || o->geometry() == w->geometry()) continue;
      EXPECT_FALSE(w->geometry().intersects(o->geometry()))
          << where << ": control " << id << " \"" << Shown(w) << "\" overlaps control " << other << " \"" << Shown(o)
          << "\"";
    }
  }
}

// The languages shipped beside the program.
std::vector<std::pair<std::uint16_t, std::string>> ShippedLanguages() {
  // Keeps each .lng file in the executable folder whose name matches a row of the language table.
  // A file with no matching row is dropped, and a file matching several rows appears once per row.
  std::vector<std::pair<std::uint16_t, std::string>> languages;
  for (const auto& entry : fs::directory_iterator(platform::folders::ExecutableFolder())) {
    if (entry.path().extension() != ".lng") continue;
    const std::string file = entry.path().filename().string();
    for (const RVLanguageRow& row : RV_LanguageTable()) {
      if (file == row.fileName) languages.emplace_back(row.languageId, file);
    }
  }
  return languages;
}

// The service's longest text in the language, and the wizard's own reasons.
std::vector<std::string> LongestReasons(std::uint16_t languageId) {
  // Tries codes from 16 below RVEPG_ERR_INVALID_ARGUMENT to 255 above it and keeps the longest
  // text. Length is counted in UTF-8 bytes, and on a tie the earlier code wins.
  std::string longest;
  for (std::uint32_t code = RVEPG_ERR_INVALID_ARGUMENT - 16; code < RVEPG_ERR_INVALID_ARGUMENT + 0x100; ++code) {
    // Zeroed so that a code without text converts to an empty string.
    char16_t text[RVEPG_ERROR_TEXT_CHARS] = {};
    RVEPG_GetErrorString(code, languageId, text, RVEPG_ERROR_TEXT_CHARS);
    const std::string utf8 = textutil::Utf16ToUtf8(text);
    if (utf8.size() > longest.size()) longest = utf8;
  }
  return {longest, LoadString(IDS_CANNOT_STORE_CHARACTERS)};
}

TEST(TextFit, EveryPageAndDialogInEveryShippedLanguage) {
  Environment env;
  CountingService service;
  const auto languages = ShippedLanguages();
  // Requires at least four languages, so an empty or wrong folder cannot pass by checking nothing.
  ASSERT_GE(languages.size(), 4u);
  for (const auto& [languageId, file] : languages) {
    RV_GetLocalizer().SetLanguage(languageId);
    Wizard w;
    w.sheet.m_bDbgPages = true;
    w.Run([&] {
      for (int i = 0; i < w.sheet.GetPageCount(); ++i) {
        ASSERT_TRUE(w.sheet.SetActivePage(i));
        ExpectFits(*w.sheet.GetPage(i), file + ", page " + std::to_string(w.sheet.GetPage(i)->TemplateNumber()));
      }
      for (const char* header : {"HeaderTitle", "HeaderSubTitle"}) {
        // The header labels are found by object name, since they are not numbered controls.
        for (const QLabel* label : w.sheet.Widget()->findChildren<QLabel*>(header)) {
          EXPECT_TRUE(ui::TextFits(label)) << file << ": \"" << label->text().toStdString() << "\"";
        }
      }
      for (int id : {ui::kIdWizBack, ui::kIdWizNext, ui::kIdWizFinish, ui::kIdCancel, ui::kIdHelp}) {
        EXPECT_TRUE(ui::TextFits(w.sheet.Control(id))) << file << ", button " << id;
      }
      // The boxes that show what went wrong, with the longest text each may get.
      const std::vector<std::string> reasons = LongestReasons(languageId);
      const std::pair<ui::Window*, int> boxes[] = {{&w.sheet.m_PageTargets, IDC_TARGETS_ERROR},
                                                   {&w.sheet.m_Page20, IDC_PAGE20_ERROR},
                                                   {&w.sheet.m_Page21, IDC_PAGE21_ERROR},
                                                   {&w.sheet.m_Page30, IDC_PAGE30_ERROR}};
      // Each error box is filled with each reason in turn and then cleared, so the next box is
      // checked next to an empty one.
      for (const auto& [page, box] : boxes) {
        for (const std::string& reason : reasons) {
          page->SetDlgItemText(box, reason);
          ExpectFits(*page, file + ", error box " + std::to_string(box));
        }
        page->SetDlgItemText(box, "");
      }
      // The finish page is checked with the store-failure text, which includes the DVR name.
      w.sheet.m_Page31.SetDlgItemText(IDC_FINISH_TEXT, LoadStringWithDvrName(IDS_STORE_FAILED));
      ExpectFits(w.sheet.m_Page31, file + ", finish text");
      CPageProxy dialog(w.sheet.m_LumoSettings.szProxy, LUMO_TEXT_CHARS, &w.sheet.m_PageTargets);
      uit::RunModal(dialog, [&] {
        ExpectFits(dialog, file + ", proxy dialog");
        // The proxy message is built around the user field's label text, so its length grows with
        // that label in each language.
        dialog.SetDlgItemText(IDC_PAGEPROXY_TEXT, FormatText(LoadString(IDS_PROXY_FIELD_INVALID),
                                                             dialog.GetDlgItemText(IDC_PAGEPROXY_USER_LABEL)));
        ExpectFits(dialog, file + ", proxy dialog naming a field");
        dialog.EndDialog(ui::kIdCancel);
      });
      w.Cancel();
    });
    EXPECT_FALSE(w.timedOut);
  }
  // Restores 0x0409 so later tests start from the same language.
  RV_GetLocalizer().SetLanguage(0x0409);
}

} // namespace
