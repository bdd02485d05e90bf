#pragma once

#include "settings/PropertySheet.h"

#include <cstdint>
#include <string>

class CLcdWnd;

// The colours of the backlight presets, 0x00BBGGRR.
inline constexpr std::uint32_t kOrangeColor = 0x0080FF;
inline constexpr std::uint32_t kGreenColor = 0x1EDCB4;

// The General page of the setup sheet: the LCD backlight colour (two presets, or another
// colour from the colour chooser) and the default save folder. The colour reaches the panel
// only when the page is applied; the folder is taken by whoever runs the sheet.
class CSetupPage1 : public CPropertyPage {
    Q_OBJECT
public:
    // lcd: where the colour comes from and goes to; folder: the default save folder.
    CSetupPage1(CLcdWnd* lcd, const std::string& folder);

    bool DoDataExchange(bool saveAndValidate) override;
    bool OnInitDialog() override;
    bool OnApply() override;

    void OnColorRadio();
    void OnChooseColor();
    void OnBrowseFolder();
    void OnChangeField();
    // Shows m_color as its three components and marks the page as changed.
    void ShowColor();

    std::uint32_t m_color;       // the working colour, 0x00BBGGRR
    CLcdWnd* m_pLcd;             // not owned
    std::uint32_t m_customColor; // what "その他(&O)" stands for
    std::string m_strRgb;        // the text of the components
    int m_nColor = -1;           // the checked radio button: 0 orange, 1 green, 2 other
    std::string m_strFolder;     // the default save folder
};
