/*
 * Runs a modal dialog of tabbed pages that move values between their members and their controls. A
 * page gets its controls only when the sheet first activates it; from then on the sheet reads it
 * whenever the user leaves it, presses OK or presses Apply. A refused value travels back as false
 * from the exchange helper through DoDataExchange and UpdateData, and the sheet then stays where
 * it is. Sheet and page point at each other without owning, so whichever is destroyed first clears
 * the link in the other.
 */
#include "settings/PropertySheet.h"

#include "platform/MessageBox.h"
#include "platform/QtTexts.h"
#include "platform/Texts.h"
#include "settings/IntegerText.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace {

constexpr const char* kNotAnIntegerText = PLINKOR_TEXT("Plinkor", "整数を入力してください。");
constexpr const char* kOutOfRangeText =
    PLINKOR_TEXT("Plinkor", "%1 から %2 までの整数を入力してください。");

constexpr const char* kOkText = "OK";
constexpr const char* kCancelText = PLINKOR_TEXT("Plinkor", "キャンセル");
constexpr const char* kApplyText = PLINKOR_TEXT("Plinkor", "適用");

// The sheet's buttons and margins, in dialog units.
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kMargin = 4;

} // namespace

CPropertyPage::CPropertyPage(const DialogTemplate& dialogTemplate) : m_template(dialogTemplate)
{
    // The size comes from the template alone, so the sheet can lay out a page whose controls do
    // not exist yet.
    setFixedSize(DialogUnitsToPixelsX(dialogTemplate.cx), DialogUnitsToPixelsY(dialogTemplate.cy));
}

CPropertyPage::~CPropertyPage()
{
    // A page destroyed before its sheet must leave the sheet's list, or a dangling pointer would
    // stay there. If the sheet went first, its destructor has already set m_sheet to null.
    if (m_sheet) m_sheet->DetachPage(this);
}

void CPropertyPage::Create()
{
    BuildDialog(this, m_template, m_controls);
    // Controls made inside a page already on screen would stay hidden otherwise.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->show();
    // Set before OnInitDialog runs, because UpdateData does nothing while the flag is false and
    // the first filling of the controls would be lost.
    m_created = true;
    OnInitDialog();
}

bool CPropertyPage::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool CPropertyPage::OnApply()
{
    return true;
}

bool CPropertyPage::UpdateData(bool saveAndValidate)
{
    if (!m_created) return false;
    return DoDataExchange(saveAndValidate);
}

void CPropertyPage::SetModified(bool changed)
{
    m_modified = changed;
    if (m_sheet) m_sheet->UpdateApplyButton();
}

void CPropertyPage::ExchangeText(int id, std::string& value, bool saveAndValidate)
{
    QWidget* control = m_controls.Get(id);
    // Line edits and labels are the two kinds handled; for another kind of control neither the
    // value nor the control changes.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (saveAndValidate)
            value = edit->text().toStdString();
        else
            edit->setText(QString::fromStdString(value));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        if (saveAndValidate)
            value = label->text().toStdString();
        else
            label->setText(QString::fromStdString(value));
    }
}

void CPropertyPage::ExchangeCheck(int id, int& value, bool saveAndValidate)
{
    auto* box = m_controls.Get<QAbstractButton>(id);
    // Reading gives exactly 0 or 1, while writing checks the box for any non-zero value.
    if (saveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

void CPropertyPage::ExchangeRadio(int firstId, int& index, bool saveAndValidate)
{
    if (saveAndValidate)
        index = m_controls.CheckedRadioIndex(firstId);
    else
        m_controls.CheckRadioIndex(firstId, index);
}

bool CPropertyPage::ExchangeInt(int id, int& value, int low, int high, bool saveAndValidate)
{
    auto* edit = m_controls.Get<QLineEdit>(id);
    if (!saveAndValidate) {
        edit->setText(QString::number(value));
        return true;
    }
    const std::optional<int> read = ParseIntegerText(edit->text().toStdString());
    if (!read) {
        Refuse(id, TranslateText(kNotAnIntegerText).toStdString());
        return false;
    }
    // The member is assigned before the range test. With a range of 1 to 480, the text "500"
    // leaves 500 in value and returns false, whereas text that is no integer returns above with
    // value unchanged.
    value = *read;
    if (value < low || value > high) {
        Refuse(id, TranslateText(kOutOfRangeText).arg(low).arg(high).toStdString());
        return false;
    }
    return true;
}

void CPropertyPage::Refuse(int id, const std::string& text)
{
    ShowMessageBox(text);
    QWidget* control = m_controls.Get(id);
    control->setFocus(Qt::OtherFocusReason);
    // Selecting the whole text lets the next keystroke replace the refused value.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

CPropertySheet::CPropertySheet(const char* caption, QWidget* owner, int selectPage)
    : QDialog(owner), m_startPage(selectPage)
{
    // setWindowFlags replaces the whole set, so Qt::Dialog has to be named again to keep this a
    // dialog window.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(TranslateText(caption));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_ok = new QPushButton(TranslateText(kOkText), this);
    m_cancel = new QPushButton(TranslateText(kCancelText), this);
    m_apply = new QPushButton(TranslateText(kApplyText), this);
    const QSize buttonSize(DialogUnitsToPixelsX(kButtonWidth), DialogUnitsToPixelsY(kButtonHeight));
    for (QPushButton* button : {m_ok, m_cancel, m_apply})
        button->setFixedSize(buttonSize);
    m_ok->setDefault(true);
    m_apply->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(DialogUnitsToPixelsX(kMargin));
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_apply);
    auto* layout = new QVBoxLayout(this);
    // Ties the dialog to its size hint, so the user cannot resize it around the fixed-size pages.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const int marginX = DialogUnitsToPixelsX(kMargin);
    const int marginY = DialogUnitsToPixelsY(kMargin);
    layout->setContentsMargins(marginX, marginY, marginX, marginY);
    layout->setSpacing(marginY);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    // Adding the first page already emits currentChanged; OnTabChanged ignores it because m_active
    // is still -1.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApplyNow(); });
}

CPropertySheet::~CPropertySheet()
{
    for (CPropertyPage* page : m_pages) {
        // addTab made the pages children of the tab widget, which would delete them along with
        // itself. Clearing the parent prevents that, and clearing m_sheet keeps a page that lives
        // on from calling a sheet that is gone.
        page->m_sheet = nullptr;
        page->setParent(nullptr);
    }
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // The sheet speaks in the font of its first page.
    if (m_pages.empty()) setFont(DialogFont(page->Template()));
    page->m_sheet = this;
    // The list and the tabs grow together, so one index serves for both m_pages and m_tabs.
    m_pages.push_back(page);
    m_tabs->addTab(page, TranslateText(page->Template().caption));
}

void CPropertySheet::DetachPage(CPropertyPage* page)
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end()) return;
    m_pages.erase(it);
    m_active = -1; // the sheet is being taken apart
    // Removing a tab can change the current one; with signals blocked this is not taken for a
    // click by the user. removeTab does not delete the page.
    const QSignalBlocker block(m_tabs);
    m_tabs->removeTab(m_tabs->indexOf(page));
    page->m_sheet = nullptr;
    page->setParent(nullptr);
}

int CPropertySheet::DoModal()
{
    return exec();
}

void CPropertySheet::showEvent(QShowEvent* event)
{
    // A negative m_active means no page has been activated yet, so later show events skip this.
    // With two pages, a start page of 5 becomes 1 and one of -1 becomes 0; the test for an empty
    // list keeps the upper bound from falling below 0.
    if (m_active < 0 && !m_pages.empty()) Activate(std::clamp(m_startPage, 0, GetPageCount() - 1));
    QDialog::showEvent(event);
}

bool CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount()) return false;
    if (index == m_active) return true;
    // Reading comes before the switch, so a refusal leaves the old page active with the focus on
    // the offending control.
    if (m_active >= 0 && !m_pages[m_active]->UpdateData(true)) return false;
    Activate(index);
    return true;
}

void CPropertySheet::OnTabChanged(int index)
{
    if (m_active < 0 || index == m_active) return;
    // The page shown stays until it has been read without a refusal.
    {
        // Qt has already switched when this signal arrives. After a click on tab 1 from tab 0, the
        // sheet silently goes back to 0, reads page 0, and moves to 1 only if that succeeds.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_active);
    }
    SetActivePage(index);
}

void CPropertySheet::Activate(int index)
{
    CPropertyPage* page = m_pages[index];
    if (!page->IsCreated()) page->Create();
    {
        // Without the blocker, setCurrentIndex would enter OnTabChanged while m_active still holds
        // the old index, and the switch would be undone and tried again.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    m_active = index;
    UpdateApplyButton();
}

bool CPropertySheet::ApplyAll()
{
    // Only the active page can hold unread input, since the others were read when the user left
    // them.
    if (m_active >= 0 && !m_pages[m_active]->UpdateData(true)) return false;
    for (int i = 0; i < GetPageCount(); ++i) {
        // A page never shown has not loaded its members. CSetupPage2, for one, would write its
        // initial zeros over the live settings.
        if (!m_pages[i]->IsCreated()) continue;
        if (!m_pages[i]->OnApply()) {
            // Brings the refusing page to the front without reading the current one again. Pages
            // earlier in the order have already been applied and stay so.
            Activate(i);
            return false;
        }
    }
    return true;
}

void CPropertySheet::OnOK()
{
    if (ApplyAll()) accept();
}

void CPropertySheet::OnApplyNow()
{
    ApplyAll();
}

void CPropertySheet::UpdateApplyButton()
{
    // SetModified ends here, so Apply turns grey once the last changed page has cleared its flag.
    m_apply->setEnabled(std::any_of(m_pages.begin(), m_pages.end(),
                                    [](const CPropertyPage* p) { return p->IsModified(); }));
}
