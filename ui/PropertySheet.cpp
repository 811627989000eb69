/*
 * Builds and drives a wizard dialog: a fixed-size stack with one frame per page, a line, and a row
 * of five buttons. Each page is built on its first activation inside its frame, under a white
 * header (interior) or on a white background with a watermark (exterior). SheetImpl holds the
 * frames, the active index and the pictures, which creation, activation and ApplyPictures share.
 * Buttons and keys reach OnCommand, which consults the active page's hooks before navigating,
 * finishing or cancelling.
 */
#include "ui/PropertySheet.h"

#include <QFrame>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "support/trace/RVTrace.h"
#include "ui/DialogWidget.h"
#include "ui/Ids.h"
#include "ui/TabOrder.h"
#include "ui/WindowImpl.h"

namespace ui {
namespace {

// Pixel sizes of the header band and its square bitmap, and the page margins inside an interior
// frame.
constexpr int kHeaderHeight = 58;
constexpr int kHeaderBitmapSize = 49;
constexpr int kPageMarginX = 11;
constexpr int kPageMarginY = 8;

struct ButtonSpec {
  int id;
  const char* caption;
};
// Left-to-right order of the button row, which is also the order the buttons join the tab chain.
constexpr ButtonSpec kButtons[] = {
    {kIdWizBack, "< &Back"}, {kIdWizNext, "&Next >"}, {kIdWizFinish, "Finish"},
    {kIdCancel, "Cancel"},   {kIdHelp, "&Help"},
};

// An empty size when no template exists, so expandedTo below leaves the running maximum unchanged.
QSize TemplateSize(const PropertyPage* page) {
  const DialogTemplate* t = FindTemplate(page->TemplateNumber());
  return t ? QSize(DialogUnitsToPixelsX(t->width), DialogUnitsToPixelsY(t->height)) : QSize();
}

QFrame* HorizontalLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  return line;
}

void MakeWhite(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, Qt::white);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// Read as the format its suffix names first: left to guess, Qt loads every image
// plugin to ask whether it reads the file, which is most of the time of showing
// the first page. A file whose suffix does not match its content is guessed.
QImage LoadPicture(const std::string& imageFile) {
  if (imageFile.empty()) return {};
  const QString path = QString::fromStdString(imageFile);
  // Lower-casing lets an upper-case suffix pick the same reader as a lower-case one.
  QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  if (image.isNull()) image.load(path);
  return image;
}

} // namespace

// The widgets that show one page: the header above an interior page, the
// watermark behind an exterior one.
struct PageFrame {
  QPointer<QWidget> frame;
  // Where the page widget goes: the frame itself for an exterior page, the area under the header
  // line for an interior one.
  QPointer<QWidget> pageParent;
  QPointer<QLabel> title;
  QPointer<QLabel> subTitle;
  QPointer<QLabel> headerBitmap;
  QPointer<QLabel> watermark;
};

// frames is index-aligned with m_pages, one slot per added page; active is -1 until a page is
// shown, and again once the sheet widget is destroyed.
struct SheetImpl {
  QPointer<QStackedWidget> stack;
  std::vector<PageFrame> frames;
  int active = -1;
  QImage watermark;
  QImage headerBitmap;
  QSize contentSize;

  // Refreshes every built frame's labels from the current pictures; unbuilt frames have null
  // labels and get theirs when CreatePage calls this, so a picture may be set before or after
  // creation.
  void ApplyPictures() {
    for (PageFrame& f : frames) {
      if (f.headerBitmap) {
        f.headerBitmap->setPixmap(
            headerBitmap.isNull()
                ? QPixmap()
                : QPixmap::fromImage(headerBitmap.scaled(kHeaderBitmapSize, kHeaderBitmapSize,
                                                         Qt::KeepAspectRatio, Qt::SmoothTransformation)));
      }
      if (f.watermark) {
        f.watermark->setVisible(!watermark.isNull());
        if (!watermark.isNull()) {
          // Scaled to the stack height, keeping the aspect ratio; adjustSize fits the label, which
          // no layout manages, to the new pixmap.
          f.watermark->setPixmap(QPixmap::fromImage(
              watermark.scaledToHeight(contentSize.height(), Qt::SmoothTransformation)));
          f.watermark->adjustSize();
        }
      }
    }
  }
};

class SheetWidget : public DialogWidget {
public:
  SheetWidget(PropertySheet& owner, QWidget* parent) : DialogWidget(owner, parent), m_rSheet(owner) {}

protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Reached only when no focused push button took the key itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      m_rSheet.OnEnter();
      return;
    }
    if (event->key() == Qt::Key_F1) {
      if (m_rSheet.IsItemVisible(kIdHelp) && m_rSheet.IsItemEnabled(kIdHelp)) m_rSheet.OnCommand(kIdHelp);
      return;
    }
    DialogWidget::keyPressEvent(event);
  }

private:
  PropertySheet& m_rSheet;
};

PropertySheet::PropertySheet(std::string caption, Window* parent, int startPage)
    : Dialog(0, parent), m_strCaption(std::move(caption)), m_nStartPage(startPage),
      m_pSheetImpl(std::make_unique<SheetImpl>()) {}

// Deleting the widget also deletes the page widgets inside its frames; the pages themselves stay
// with their owner.
PropertySheet::~PropertySheet() { delete Widget(); }

void PropertySheet::AddPage(PropertyPage* page) {
  // frames grows with m_pages so each index has a slot before its page is built.
  page->m_pSheet = this;
  page->SetParent(this);
  m_pages.push_back(page);
  m_pSheetImpl->frames.resize(m_pages.size());
}

int PropertySheet::GetPageCount() const { return static_cast<int>(m_pages.size()); }

PropertyPage* PropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

PropertyPage* PropertySheet::GetActivePage() const { return GetPage(m_pSheetImpl->active); }
int PropertySheet::GetActiveIndex() const { return m_pSheetImpl->active; }

int PropertySheet::FindPageByTemplate(int templateNumber) const {
  for (int i = 0; i < GetPageCount(); ++i) {
    if (m_pages[static_cast<std::size_t>(i)]->TemplateNumber() == templateNumber) {
      return i;
    }
  }
  return -1;
}

void PropertySheet::SetCaption(std::string caption) {
  m_strCaption = std::move(caption);
  if (IsCreated()) {
    ShowActivePage();
  }
}

bool PropertySheet::SetWatermark(const std::string& imageFile) {
  // A failed load replaces the old picture with a null one, which removes it.
  m_pSheetImpl->watermark = LoadPicture(imageFile);
  const bool loaded = !m_pSheetImpl->watermark.isNull();
  m_pSheetImpl->ApplyPictures();
  return loaded;
}

bool PropertySheet::SetHeaderBitmap(const std::string& imageFile) {
  m_pSheetImpl->headerBitmap = LoadPicture(imageFile);
  const bool loaded = !m_pSheetImpl->headerBitmap.isNull();
  m_pSheetImpl->ApplyPictures();
  return loaded;
}

bool PropertySheet::HasWatermark() const { return !m_pSheetImpl->watermark.isNull(); }
bool PropertySheet::HasHeaderBitmap() const { return !m_pSheetImpl->headerBitmap.isNull(); }

QWidget* PropertySheet::CreateWindowWidget(QWidget* parentWidget) {
  SheetImpl& s = *m_pSheetImpl;
  auto* w = new SheetWidget(*this, parentWidget);
  Impl().Attach(w);
  ApplyDialogFont(w);
  w->setObjectName("PropertySheet");
  s.active = -1;
  s.frames.assign(m_pages.size(), PageFrame{});
  // Capturing SheetImpl by reference holds because the destructor deletes this widget before
  // m_pSheetImpl is released; the reset keeps GetActivePage from naming a page once the widget is
  // gone.
  QObject::connect(w, &QObject::destroyed, [&s] { s.active = -1; });

  // Room for the largest page, interior ones below the header.
  QSize interior, exterior;
  for (const PropertyPage* page : m_pages) {
    QSize& size = page->IsExterior() ? exterior : interior;
    size = size.expandedTo(TemplateSize(page));
  }
  // Example: an interior page of 300x200 pixels needs 322x275 (300+22, 200+58+1+16); with an
  // exterior page of 320x250 the stack becomes 322x275, the larger value on each axis.
  s.contentSize = exterior.expandedTo(
      QSize(interior.width() + 2 * kPageMarginX,
            interior.height() + kHeaderHeight + 1 + 2 * kPageMarginY));

  auto* outer = new QVBoxLayout(w);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->setSizeConstraint(QLayout::SetFixedSize);
  s.stack = new QStackedWidget(w);
  s.stack->setFixedSize(s.contentSize);
  outer->addWidget(s.stack);
  outer->addWidget(HorizontalLine(w));

  auto* row = new QHBoxLayout();
  row->setContentsMargins(11, 11, 11, 11);
  row->setSpacing(6);
  row->addStretch(1);
  for (const ButtonSpec& b : kButtons) {
    auto* button = new QPushButton(QString::fromUtf8(b.caption), w);
    button->setObjectName(QString::number(b.id));
    // 50 dialog units give (50*7+2)/4 = 88 pixels.
    button->setMinimumWidth(DialogUnitsToPixelsX(50));
    // Enter always means Next or Finish (OnEnter), whichever button has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    // Finish starts hidden and the others shown; pages change this through the Window calls by id.
    button->setVisible(b.id != kIdWizFinish);
    row->addWidget(button);
    Impl().AddControl(b.id, ControlKind::Button, 0, button);
  }
  outer->addLayout(row);
  return w;
}

// Builds one page's frame and widget the first time they are needed; a page that is already
// created is left as it is. A frame left by an earlier failed attempt is deleted first, so the
// stack never holds two frames for one index.
bool PropertySheet::CreatePage(int index) {
  PropertyPage* page = GetPage(index);
  SheetImpl& s = *m_pSheetImpl;
  if (!page || !s.stack) {
    return false;
  }
  if (page->IsCreated()) {
    return true;
  }
  PageFrame& f = s.frames[static_cast<std::size_t>(index)];
  delete f.frame.data();
  f = PageFrame{};
  f.frame = new QWidget(s.stack);
  // The exterior page covers the whole white frame; the watermark label in the top-left corner
  // stays beneath the page widget, which is raised.
  if (page->IsExterior()) {
    MakeWhite(f.frame);
    f.watermark = new QLabel(f.frame);
    f.watermark->move(0, 0);
    f.pageParent = f.frame;
  } else {
    auto* v = new QVBoxLayout(f.frame);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* header = new QWidget(f.frame);
    MakeWhite(header);
    header->setFixedHeight(kHeaderHeight);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(22, 8, 8, 4);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    f.title = new QLabel(header);
    f.title->setObjectName("HeaderTitle");
    QFont bold = f.title->font();
    bold.setBold(true);
    f.title->setFont(bold);
    f.subTitle = new QLabel(header);
    f.subTitle->setObjectName("HeaderSubTitle");
    f.subTitle->setIndent(22);
    f.subTitle->setWordWrap(true);
    for (QLabel* l : {f.title.data(), f.subTitle.data()}) {
      l->setTextFormat(Qt::PlainText);
      texts->addWidget(l);
    }
    texts->addStretch(1);
    h->addLayout(texts, 1);
    f.headerBitmap = new QLabel(header);
    f.headerBitmap->setFixedSize(kHeaderBitmapSize, kHeaderBitmapSize);
    h->addWidget(f.headerBitmap, 0, Qt::AlignTop);
    v->addWidget(header);
    v->addWidget(HorizontalLine(f.frame));
    f.pageParent = new QWidget(f.frame);
    v->addWidget(f.pageParent, 1);
  }
  s.stack->addWidget(f.frame);
  s.ApplyPictures();

  QWidget* pageWidget = page->CreateWindowWidget(f.pageParent);
  if (!pageWidget) {
    TracePrint(2, RVDEBUG_CTX_WIZARD, "ui::PropertySheet::CreatePage() - no dialog template %d\n",
               page->TemplateNumber());
    return false;
  }
  pageWidget->move(page->IsExterior() ? 0 : kPageMarginX, page->IsExterior() ? 0 : kPageMarginY);
  pageWidget->raise();
  // OnInitDialog runs here, before the sheet's OnSetActive; the result is whether the page is
  // still created after it.
  page->OnInitDialog();
  return page->IsCreated();
}

bool PropertySheet::SetActivePage(int index) {
  SheetImpl& s = *m_pSheetImpl;
  // Before the sheet exists only the start page is recorded; the result just tells whether that
  // index names a page.
  if (!IsCreated()) {
    m_nStartPage = index;
    return GetPage(index) != nullptr;
  }
  PropertyPage* page = GetPage(index);
  if (!page) {
    return false;
  }
  if (index == s.active) {
    return true;
  }
  PropertyPage* old = GetActivePage();
  // A page that refuses to be left keeps the sheet where it is, with nothing changed.
  if (old && !old->OnKillActive()) {
    return false;
  }
  if (old) {
    old->KillAllTimers();  // what a page meant to do later is not for the next page
  }
  if (!CreatePage(index)) {
    return false;
  }
  const int previous = s.active;
  // active changes before OnSetActive so the page finds itself as the sheet's active page; on
  // refusal the previous index returns and, since ShowActivePage is skipped, the old frame stays
  // shown.
  s.active = index;
  if (!page->OnSetActive()) {
    s.active = previous;
    return false;
  }
  ShowActivePage();
  return true;
}

// Applies the active page to the sheet: header texts, visible frame, title (the page title, else
// the caption), Help state, tab order and first focus.
void PropertySheet::ShowActivePage() {
  SheetImpl& s = *m_pSheetImpl;
  PropertyPage* page = GetActivePage();
  if (!page || !s.stack) {
    return;
  }
  PageFrame& f = s.frames[static_cast<std::size_t>(s.active)];
  if (f.title) {
    f.title->setText(QString::fromStdString(page->HeaderTitle()));
    f.subTitle->setText(QString::fromStdString(page->HeaderSubTitle()));
  }
  s.stack->setCurrentWidget(f.frame);
  SetWindowText(page->Title().empty() ? m_strCaption : page->Title());
  EnableItem(kIdHelp, page->HasHelp());

  // The page's fields in reading order, then the button row; the first field
  // has the focus, else the button that goes on.
  std::vector<QWidget*> controls;
  for (int id : page->ControlIds()) controls.push_back(page->Control(id));
  std::vector<QWidget*> buttons;
  for (const ButtonSpec& b : kButtons) buttons.push_back(Control(b.id));
  SetTabOrder(controls, buttons);
  QWidget* focus = FirstField(controls, page->Widget());
  // Finish is tried before Next, so when both are available Finish gets the focus.
  for (int id : {kIdWizFinish, kIdWizNext}) {
    if (focus == nullptr && IsItemVisible(id) && IsItemEnabled(id)) focus = Control(id);
  }
  if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);  // no text selected by it
}

// An unusable start page falls back to page 0, unless 0 was already the start page.
bool PropertySheet::OnInitDialog() {
  Dialog::OnInitDialog();
  if (!SetActivePage(m_nStartPage) && m_nStartPage != 0) {
    SetActivePage(0);
  }
  return true;
}

// target comes from OnWizardNext or OnWizardBack: kStayOnPage does nothing, kNextInTable moves by
// step from the active index, and any other value is a template number. Example: on index 2, Back
// with kNextInTable asks for index 1; Next on the last page finds no page and only traces.
void PropertySheet::Navigate(int target, int step) {
  if (m_bEndRequested || target == kStayOnPage) {
    return;
  }
  const int index = target == kNextInTable ? GetActiveIndex() + step : FindPageByTemplate(target);
  if (!GetPage(index)) {
    TracePrint(2, RVDEBUG_CTX_WIZARD, "ui::PropertySheet::Navigate() - no page for %d\n", target);
    return;
  }
  SetActivePage(index);
}

// The active page may veto; otherwise every page whose window exists, not only the active one,
// gets OnCancel before the dialog ends.
void PropertySheet::Cancel() {
  PropertyPage* page = GetActivePage();
  if (page && !page->OnQueryCancel()) {
    return;
  }
  for (PropertyPage* p : m_pages) {
    if (p->IsCreated()) {
      p->OnCancel();
    }
  }
  EndDialog(kIdCancel);
}

bool PropertySheet::OnCommand(int id) {
  PropertyPage* page = GetActivePage();
  switch (id) {
  case kIdWizBack:
    if (page) {
      Navigate(page->OnWizardBack(), -1);
    }
    return true;
  case kIdWizNext:
    if (page) {
      Navigate(page->OnWizardNext(), +1);
    }
    return true;
  case kIdWizFinish:
    if (!page || page->OnWizardFinish()) {
      EndDialog(kIdWizFinish);
    }
    return true;
  case kIdCancel:
    Cancel();
    return true;
  case kIdHelp:
    // Help is offered to the page as kCommandHelp; if the page returns false, the same command
    // goes through this virtual OnCommand, where a sheet subclass can take it.
    if (!page || !page->OnCommand(kCommandHelp)) {
      OnCommand(kCommandHelp);
    }
    return true;
  default:
    return false;
  }
}

void PropertySheet::OnSystemClose() { Cancel(); }

void PropertySheet::OnEscape() {
  if (IsItemVisible(kIdCancel) && IsItemEnabled(kIdCancel)) {
    OnCommand(kIdCancel);
  }
}

// Enter presses Finish when it is shown and enabled, else Next under the same test, else nothing.
void PropertySheet::OnEnter() {
  for (int id : {kIdWizFinish, kIdWizNext}) {
    if (IsItemVisible(id) && IsItemEnabled(id)) {
      OnCommand(id);
      return;
    }
  }
}

} // namespace ui
