/*
 * Lets the user pick the LCD colour and the default save folder. The handlers change the members
 * and write them back to the controls, while the panel itself is touched only in OnApply. Since
 * every write-back covers all controls, a handler that wants to keep typed text has to read the
 * controls first.
 */
#include "settings/SetupPage1.h"

#include "panels/LcdWnd.h"
#include "platform/QtTexts.h"
#include "platform/Texts.h"
#include "res/SetupTemplates.h"
#include "settings/ColorChooser.h"
#include "settings/SelectFolder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

namespace {

constexpr const char* kSelectFolderTitle = PLINKOR_TEXT("Plinkor", "フォルダを選択してください");

} // namespace

CSetupPage1::CSetupPage1(CLcdWnd* lcd, const std::string& folder)
    : CPropertyPage(FindSetupTemplate(kIddSetupGeneral)), m_color(lcd->BackColor()), m_pLcd(lcd),
      m_customColor(lcd->BackColor()), m_strFolder(folder)
{
}

bool CSetupPage1::DoDataExchange(bool saveAndValidate)
{
    ExchangeText(kIdcRgbText, m_strRgb, saveAndValidate);
    ExchangeRadio(kIdcOrange, m_nColor, saveAndValidate);
    ExchangeText(kIdcFolder, m_strFolder, saveAndValidate);
    return true;
}

bool CSetupPage1::OnInitDialog()
{
    for (int id : {kIdcOrange, kIdcGreen, kIdcOtherColor})
        connect(m_controls.Get<QRadioButton>(id), &QRadioButton::clicked, this,
                [this] { OnColorRadio(); });
    connect(m_controls.Get<QPushButton>(kIdcChooseColor), &QPushButton::clicked, this,
            [this] { OnChooseColor(); });
    connect(m_controls.Get<QPushButton>(kIdcBrowseFolder), &QPushButton::clicked, this,
            [this] { OnBrowseFolder(); });
    connect(m_controls.Get<QLineEdit>(kIdcFolder), &QLineEdit::textEdited, this,
            [this] { OnChangeField(); });

    CPropertyPage::OnInitDialog();
    // The preset is recognised by its exact value, so 0x0080FF checks button 0, 0x1EDCB4 button 1
    // and any other colour button 2.
    m_nColor = m_color == kOrangeColor ? 0 : m_color == kGreenColor ? 1 : 2;
    ShowColor();
    return true;
}

void CSetupPage1::ShowColor()
{
    // Red is the lowest byte: 0x0080FF shows as "R:255 G:128 B:  0".
    m_strRgb = QString::asprintf("R:%3d G:%3d B:%3d", m_color & 0xFF, (m_color >> 8) & 0xFF,
                                 (m_color >> 16) & 0xFF)
                   .toStdString();
    UpdateData(false);
    // OnInitDialog comes through here too, so the page counts as changed from its first showing.
    SetModified(true);
}

void CSetupPage1::OnColorRadio()
{
    // Fetches the new radio index, and also the typed folder, which ShowColor would otherwise
    // overwrite.
    UpdateData(true);
    m_color = m_nColor == 0 ? kOrangeColor : m_nColor == 1 ? kGreenColor : m_customColor;
    ShowColor();
}

void CSetupPage1::OnChooseColor()
{
    std::uint32_t chosen = 0;
    if (!ChooseColor(window(), m_color, chosen)) return;
    // Remembering the choice as the custom colour lets the third button bring it back after a
    // preset was tried.
    m_customColor = m_color = chosen;
    m_nColor = 2;
    // The controls were not read first: the folder edit gets the page's folder back.
    ShowColor();
}

void CSetupPage1::OnBrowseFolder()
{
    // The browser then opens on the folder as typed, even if it was not applied yet.
    UpdateData(true);
    std::string chosen;
    if (SelectFolder(window(), m_strFolder, TranslateText(kSelectFolderTitle).toStdString(),
                     chosen) != kFolderChosen)
        return;
    m_strFolder = chosen;
    UpdateData(false);
    SetModified(true);
}

void CSetupPage1::OnChangeField()
{
    SetModified(true);
}

bool CSetupPage1::OnApply()
{
    // The panel gets m_color, not the radio index, so a custom colour needs no special case.
    m_pLcd->SetBackColor(m_color);
    m_pLcd->update();
    SetModified(false);
    UpdateData(true);
    return CPropertyPage::OnApply();
}
