#pragma once

#include "platform/DialogBuilder.h"

#include <QDialog>
#include <QWidget>

#include <string>
#include <vector>

class CPropertySheet;
class QPushButton;
class QTabWidget;

// One page of a property sheet, built from its dialog template. The page object exists before
// its controls: they are made, and OnInitDialog runs, the first time the sheet shows the page.
// A page exchanges its members with its controls in DoDataExchange; reading stops at the first
// value that is refused, after telling the user and putting the focus on that control.
class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit CPropertyPage(const DialogTemplate& dialogTemplate);
    ~CPropertyPage() override;

    // Members to controls (false) or controls to members (true). False when a value is refused.
    virtual bool DoDataExchange(bool saveAndValidate) = 0;
    // After the controls are made: writes the members into them. The result says nothing here.
    virtual bool OnInitDialog();
    // The sheet's OK or Apply, for every page that has been shown. False keeps the sheet open.
    virtual bool OnApply();

    bool UpdateData(bool saveAndValidate);
    // Marks the page as changed or unchanged; the sheet enables Apply while any page is changed.
    void SetModified(bool changed = true);
    bool IsModified() const { return m_modified; }
    bool IsCreated() const { return m_created; }

    const DialogTemplate& Template() const { return m_template; }
    const CDialogControls& Controls() const { return m_controls; }

protected:
    // Exchange helpers for DoDataExchange.
    void ExchangeText(int id, std::string& value, bool saveAndValidate);
    void ExchangeCheck(int id, int& value, bool saveAndValidate);
    void ExchangeRadio(int firstId, int& index, bool saveAndValidate);
    // A decimal integer; on reading, text that is not one is refused, and so is a value outside
    // low to high (the member has then already taken it).
    bool ExchangeInt(int id, int& value, int low, int high, bool saveAndValidate);

    CDialogControls m_controls;

private:
    friend class CPropertySheet;
    void Create();
    // Tells the user why the value of a control is refused and puts the focus on it.
    void Refuse(int id, const std::string& text);

    const DialogTemplate& m_template;
    CPropertySheet* m_sheet = nullptr;
    bool m_created = false;
    bool m_modified = false;
};

// A modal sheet of tabbed pages with OK, Cancel and Apply. OK reads the page shown, then
// applies every page that has been shown, in page order, and closes; Apply does the same and
// stays open; Cancel, Esc and the close box close without applying. Leaving a page for another
// tab reads it, and a refused value keeps the sheet on it. The pages are not owned.
class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    CPropertySheet(const char* caption, QWidget* owner, int selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    // Runs the sheet modally; QDialog::Accepted after OK.
    int DoModal();

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const { return m_pages.at(index); }
    int GetActiveIndex() const { return m_active; }
    // Leaves the page shown for another, as a click on its tab does. False when refused.
    bool SetActivePage(int index);

    QTabWidget* TabControl() const { return m_tabs; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* ApplyButton() const { return m_apply; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class CPropertyPage;
    void OnTabChanged(int index);
    void OnOK();
    void OnApplyNow();
    bool ApplyAll();
    void Activate(int index);
    void UpdateApplyButton();
    void DetachPage(CPropertyPage* page);

    std::vector<CPropertyPage*> m_pages;
    QTabWidget* m_tabs;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_apply;
    int m_startPage;
    int m_active = -1;
};
