/*
 * Drives a three-page wizard sheet through modal runs and checks how pages move, share the sheet's
 * buttons, save and restore their fields, and end or cancel the sheet. RegisterPages sets up the
 * page templates once per suite. ScriptedPage turns each wizard callback into a settable answer
 * plus a counter, and TestSheet holds the three pages in table order and counts the help commands
 * and close-box closes that reach the sheet itself. Each test sets the answers before
 * uit::RunModal, acts on the open sheet inside the callback, and checks the counters and the
 * result after the run ends.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "ui/Ids.h"
#include "ui/PropertySheet.h"
#include "ui/testing/UiTest.h"

using namespace ui;
namespace uit = ui::testing;

namespace {

// Template numbers for the three pages, and the control id of the edit box that only the middle
// and last templates contain.
constexpr int kIntro = 301, kMiddle = 302, kLast = 303;
constexpr int kEdit = 500;

// The intro template has only a static control, so DoDataExchange must skip it; the middle and
// last pages share one control layout under two template numbers.
void RegisterPages() {
  RegisterTemplate({kIntro, "", 317, 193, {{900, ControlKind::Static, {115, 8, 190, 100}, "_intro"}}});
  for (int t : {kMiddle, kLast}) {
    RegisterTemplate({t, "", 317, 143, {
        {kEdit, ControlKind::Edit, {10, 10, 120, 12}, ""},
        {501, ControlKind::Static, {10, 30, 200, 8}, "_page"},
    }});
  }
}

// Wizard page whose navigation answers come from public fields and whose callbacks bump counters,
// so a test can script a path and afterwards check how often each hook ran.
class ScriptedPage : public PropertyPage {
public:
  explicit ScriptedPage(int templateNumber) : PropertyPage(templateNumber) {}

  // Target page for Next and Back; kNextInTable follows the sheet's page order, and a template
  // number jumps straight to that page.
  int next = kNextInTable;
  int back = kNextInTable;
  bool handlesHelp = false;
  bool allowFinish = true;
  bool allowCancel = true;
  std::function<void()> onInit, onActive, onNext;
  int inits = 0, activations = 0, helps = 0, finishes = 0, cancels = 0;
  // Exchanged with the kEdit control when the page is left and entered again.
  std::string m_strText;

protected:
  // The hook runs after the base initialization, so onInit can already change the sheet's buttons,
  // as the first test does with Back.
  bool OnInitDialog() override {
    ++inits;
    PropertyPage::OnInitDialog();
    if (onInit) {
      onInit();
    }
    return true;
  }
  void DoDataExchange(DataExchange& dx) override {
    // Binding kEdit on the intro page would name a control its template does not have.
    if (TemplateNumber() != kIntro) {
      dx.Text(kEdit, m_strText);
    }
  }
  bool OnSetActive() override {
    ++activations;
    if (onActive) {
      onActive();
    }
    return PropertyPage::OnSetActive();
  }
  // onNext runs before the answer is returned, which lets a test end the sheet from inside Next.
  int OnWizardNext() override {
    if (onNext) {
      onNext();
    }
    return next;
  }
  int OnWizardBack() override { return back; }
  // Every attempt counts, including refused ones, which return false and keep the sheet open.
  bool OnWizardFinish() override {
    ++finishes;
    return allowFinish;
  }
  bool OnQueryCancel() override { return allowCancel; }
  void OnCancel() override { ++cancels; }
  // Help is claimed only when handlesHelp is set; otherwise the base handling lets the command
  // reach the sheet, where sheetHelps counts it.
  bool OnCommand(int id) override {
    if (id == kCommandHelp && handlesHelp) {
      ++helps;
      return true;
    }
    return PropertyPage::OnCommand(id);
  }
};

class TestSheet : public PropertySheet {
public:
  // Pages are added as intro, middle, last; that order is the table kNextInTable walks, and every
  // page gets a Help button.
  TestSheet() : PropertySheet("Caption") {
    intro.SetExterior(true);
    middle.SetHeaderTitle("Header");
    middle.SetHeaderSubTitle("Sub");
    for (ScriptedPage* p : {&intro, &middle, &last}) {
      p->SetHasHelp(true);
      AddPage(p);
    }
  }
  ScriptedPage intro{kIntro}, middle{kMiddle}, last{kLast};
  int sheetHelps = 0, systemCloses = 0;

protected:
  // Reached only when the active page did not claim Help first.
  bool OnCommand(int id) override {
    if (id == kCommandHelp) {
      ++sheetHelps;
      return true;
    }
    return PropertySheet::OnCommand(id);
  }
  // Counted after the base handling; Cancel and Escape do not come through here, only closing the
  // window does.
  void OnSystemClose() override {
    PropertySheet::OnSystemClose();
    ++systemCloses;
  }
};

// Returns the named label's text, or an empty string when the frame has no such label or it is
// hidden within the sheet window.
QString HeaderText(const PropertyPage& page, const char* name) {
  // The header sits in the page's frame, beside the page's own widget.
  auto* label = page.Widget()->parentWidget()->parentWidget()->findChild<QLabel*>(name);
  return label && label->isVisibleTo(page.Widget()->window()) ? label->text() : QString();
}

class SheetTest : public ::testing::Test {
protected:
  // Runs once before any test in the suite builds a sheet, so templates exist when pages are
  // created.
  static void SetUpTestSuite() {
    uit::EnsureApplication();
    RegisterPages();
  }
};

TEST_F(SheetTest, PagesMoveByTemplateNumberAndOwnTheButtons) {
  TestSheet sheet;
  QTemporaryDir dir;
  const QString picture = dir.filePath("banner.bmp");
  QImage(164, 314, QImage::Format_RGB32).save(picture);
  EXPECT_TRUE(sheet.SetWatermark(picture.toStdString()));
  // A missing file makes SetHeaderBitmap fail and leaves no header bitmap behind.
  EXPECT_FALSE(sheet.SetHeaderBitmap(dir.filePath("missing.bmp").toStdString()));
  EXPECT_FALSE(sheet.HasHeaderBitmap());

  sheet.intro.onInit = [&] {
    sheet.ShowItem(kIdWizBack, false);
    sheet.EnableItem(kIdWizBack, false);
  };
  sheet.intro.next = kLast;  // skips the middle page
  sheet.last.back = kMiddle;
  sheet.middle.back = kStayOnPage;
  sheet.middle.handlesHelp = true;
  sheet.last.allowFinish = false;

  // Path traced: intro Next jumps to last, so middle stays uncreated; last Back goes to middle;
  // middle Back stays put; middle Next follows the table to last, its second activation.
  auto run = uit::RunModal(sheet, [&] {
    EXPECT_EQ(sheet.GetActivePage(), &sheet.intro);
    EXPECT_EQ(sheet.GetWindowText(), "Caption");
    EXPECT_TRUE(sheet.IsItemVisible(kIdWizNext));
    EXPECT_FALSE(sheet.IsItemVisible(kIdWizFinish));
    // intro.onInit hid and disabled Back, so the click does nothing.
    EXPECT_FALSE(uit::Click(sheet, kIdWizBack));

    ASSERT_TRUE(uit::Click(sheet, kIdWizNext));
    EXPECT_EQ(sheet.GetActivePage(), &sheet.last);
    EXPECT_EQ(sheet.middle.inits, 0);
    // Moving on changed no button: the intro's hidden Back stays hidden.
    EXPECT_FALSE(sheet.IsItemVisible(kIdWizBack));
    EXPECT_FALSE(sheet.IsItemEnabled(kIdWizBack));
    sheet.ShowItem(kIdWizBack, true);
    sheet.EnableItem(kIdWizBack, true);
    // The typed text reaches last.m_strText only through the exchange when the page is left.
    uit::TypeText(sheet.last, kEdit, "kept");

    ASSERT_TRUE(uit::Click(sheet, kIdWizBack));
    EXPECT_EQ(sheet.GetActivePage(), &sheet.middle);
    EXPECT_EQ(sheet.last.m_strText, "kept");  // leaving a page saves its fields
    EXPECT_EQ(HeaderText(sheet.middle, "HeaderTitle"), "Header");
    EXPECT_EQ(HeaderText(sheet.middle, "HeaderSubTitle"), "Sub");
    ASSERT_TRUE(uit::Click(sheet, kIdWizBack));
    EXPECT_EQ(sheet.GetActivePage(), &sheet.middle);  // kStayOnPage

    // middle claims Help, so the sheet's counter stays at zero.
    ASSERT_TRUE(uit::Click(sheet, kIdHelp));
    EXPECT_EQ(sheet.middle.helps, 1);
    EXPECT_EQ(sheet.sheetHelps, 0);

    sheet.last.m_strText = "from the field";
    ASSERT_TRUE(uit::Click(sheet, kIdWizNext));  // next in the page table
    EXPECT_EQ(sheet.GetActivePage(), &sheet.last);
    // A later activation puts the fields back into the controls.
    EXPECT_EQ(sheet.last.GetDlgItemText(kEdit), "from the field");
    ASSERT_TRUE(uit::Click(sheet, kIdHelp));
    EXPECT_EQ(sheet.sheetHelps, 1);  // the page left the help command to the sheet

    sheet.ShowItem(kIdWizNext, false);
    sheet.ShowItem(kIdWizFinish, true);
    EXPECT_TRUE(sheet.SetDlgItemText(kIdWizFinish, "Fertig"));
    EXPECT_EQ(sheet.GetDlgItemText(kIdWizFinish), "Fertig");
    QTest::keyClick(sheet.Widget(), Qt::Key_Return);  // Enter presses the shown Finish
    EXPECT_EQ(sheet.last.finishes, 1);
    EXPECT_TRUE(sheet.IsCreated());                    // the page refused to finish
    sheet.last.allowFinish = true;
    uit::Click(sheet, kIdWizFinish);
  });
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.result, kIdWizFinish);
  EXPECT_EQ(sheet.intro.inits, 1);
  EXPECT_EQ(sheet.middle.inits, 1);
  EXPECT_EQ(sheet.last.inits, 1);
  // last was entered twice, first from intro and again from middle.
  EXPECT_EQ(sheet.last.activations, 2);
  EXPECT_EQ(sheet.systemCloses, 0);
  EXPECT_EQ(sheet.last.cancels, 0);
}

// Pictures are read as their suffix says first; the content decides when it misleads.
TEST_F(SheetTest, PicturesLoadWhateverTheirSuffixSays) {
  // Every case builds a fresh TestSheet, so a load in an earlier case cannot make a later Has
  // check pass.
  QTemporaryDir dir;
  const QImage picture(20, 30, QImage::Format_RGB32);
  struct Case {
    const char* name;
    const char* format;  // nullptr: not a picture
    bool loads;
  };
  // Matching, upper-case, absent, unknown and misleading suffixes all load; only a file whose
  // content is no picture fails.
  const Case cases[] = {
      {"banner.bmp", "BMP", true},      {"banner.BMP", "BMP", true}, {"header.png", "PNG", true},
      {"misnamed.bmp", "PNG", true},    {"no-suffix", "BMP", true},  {"unknown.xyz", "PNG", true},
      {"broken.bmp", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(c.name);
    if (c.format) {
      ASSERT_TRUE(picture.save(path, c.format));
    } else {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("BM not a picture");
    }
    TestSheet sheet;
    EXPECT_EQ(sheet.SetWatermark(path.toStdString()), c.loads);
    EXPECT_EQ(sheet.HasWatermark(), c.loads);
    EXPECT_EQ(sheet.SetHeaderBitmap(path.toStdString()), c.loads);
    EXPECT_EQ(sheet.HasHeaderBitmap(), c.loads);
  }
}

TEST_F(SheetTest, CancelAskTheActivePageAndCloseBoxCancels) {
  TestSheet sheet;
  sheet.intro.allowCancel = false;
  auto run = uit::RunModal(sheet, [&] {
    // intro refuses to cancel, so OnCancel is not called and the sheet stays open.
    ASSERT_TRUE(uit::Click(sheet, kIdCancel));
    EXPECT_TRUE(sheet.IsCreated());
    EXPECT_EQ(sheet.intro.cancels, 0);
    // Escape only works like Cancel while Cancel can be pressed.
    sheet.intro.allowCancel = true;
    sheet.EnableItem(kIdCancel, false);
    QTest::keyClick(sheet.Widget(), Qt::Key_Escape);
    EXPECT_TRUE(sheet.IsCreated());
    // Closing the window goes through OnSystemClose and ends the run as Cancel.
    sheet.Widget()->close();
  });
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.result, kIdCancel);
  EXPECT_EQ(sheet.systemCloses, 1);
  EXPECT_EQ(sheet.intro.cancels, 1);
  EXPECT_EQ(sheet.middle.cancels, 0);  // never created

  TestSheet escaped;
  // With Cancel enabled, Escape ends the sheet as Cancel without passing through the close box.
  run = uit::RunModal(escaped, [&] { QTest::keyClick(escaped.Widget(), Qt::Key_Escape); });
  EXPECT_EQ(run.result, kIdCancel);
  EXPECT_EQ(escaped.systemCloses, 0);
}

TEST_F(SheetTest, PageEndingTheSheetFromNextStopsThere) {
  TestSheet sheet;
  // EndDialog inside OnWizardNext must stop the move: middle is never initialized, and both sheet
  // and intro are gone when the run returns.
  sheet.intro.onNext = [&] { sheet.EndDialog(0); };
  sheet.intro.next = kMiddle;
  auto run = uit::RunModal(sheet, [&] { uit::Click(sheet, kIdWizNext); });
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(sheet.middle.inits, 0);
  EXPECT_FALSE(sheet.IsCreated());
  EXPECT_FALSE(sheet.intro.IsCreated());
}

} // namespace
