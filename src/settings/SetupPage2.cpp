/*
 * Edits the recorder's tempo, beat and metronome settings in int members and copies them to the
 * live record on apply. Opening the page fills the members from the record and the controls from
 * the members. The check box handlers also decide which metronome and accent fields can be edited,
 * the accent depending on both boxes.
 */
#include "settings/SetupPage2.h"

#include "record/RecordSettings.h"
#include "res/SetupTemplates.h"

#include <QCheckBox>
#include <QLineEdit>

#include <cstdint>

// Only a pointer is kept, so the record must outlive the page.
CSetupPage2::CSetupPage2(RecordSettings& record)
    : CPropertyPage(FindSetupTemplate(kIddSetupRecord)), m_pRecord(&record)
{
}

bool CSetupPage2::DoDataExchange(bool save)
{
    // The order matters: reading stops at the first refused value, and the boxes come last.
    if (!ExchangeInt(kIdcResolution, m_nResolution, 1, 480, save)) return false;
    // A beat of 20 is refused here and none of the controls below is read, so their members keep
    // their previous values.
    if (!ExchangeInt(kIdcBeat, m_nBeat, 1, 16, save)) return false;
    if (!ExchangeInt(kIdcMetroChannel, m_nChannel, 1, 16, save)) return false;
    if (!ExchangeInt(kIdcMetroProgram, m_nProgram, 1, 128, save)) return false;
    if (!ExchangeInt(kIdcClickNote, m_nTone, 1, 127, save)) return false;
    if (!ExchangeInt(kIdcClickVelocity, m_nVelocity, 0, 127, save)) return false;
    if (!ExchangeInt(kIdcTempo, m_nTempo, 1, 480, save)) return false;
    if (!ExchangeInt(kIdcAttackNote, m_nAttackTone, 1, 127, save)) return false;
    if (!ExchangeInt(kIdcAttackVelocity, m_nAttackVel, 0, 127, save)) return false;
    ExchangeCheck(kIdcAttack, m_bAttack, save);
    ExchangeCheck(kIdcMetroOff, m_bMetroOff, save);
    ExchangeCheck(kIdcDouble, m_bDouble, save);
    return true;
}

bool CSetupPage2::OnInitDialog()
{
    // textEdited and clicked come from the user's actions, not from setText or setChecked, so
    // filling the page does not mark it as changed.
    for (int id : {kIdcTempo, kIdcBeat, kIdcResolution, kIdcMetroChannel, kIdcMetroProgram,
                   kIdcClickVelocity, kIdcClickNote, kIdcAttackVelocity, kIdcAttackNote})
        connect(m_controls.Get<QLineEdit>(id), &QLineEdit::textEdited, this,
                [this] { OnChangeField(); });
    connect(m_controls.Get<QCheckBox>(kIdcDouble), &QCheckBox::clicked, this,
            [this] { OnChangeField(); });
    connect(m_controls.Get<QCheckBox>(kIdcMetroOff), &QCheckBox::clicked, this,
            [this] { OnMetroOff(); });
    connect(m_controls.Get<QCheckBox>(kIdcAttack), &QCheckBox::clicked, this,
            [this] { OnAttack(); });

    // The base class writes the members while they are still zero; the UpdateData after the copy
    // below puts the real values on screen.
    CPropertyPage::OnInitDialog();
    const RecordSettings& r = *m_pRecord;
    m_nTempo = r.tempo;
    m_nResolution = r.resolution;
    m_nBeat = r.beatsPerBar;
    m_bDouble = r.doubleSpeed;
    m_nChannel = r.metroChannel;
    m_nProgram = r.metroProgram;
    m_nVelocity = r.clickVelocity;
    m_nTone = r.clickNote;
    m_bMetroOff = r.metroOff;
    m_bAttack = r.accentOn;
    m_nAttackVel = r.accentVelocity;
    m_nAttackTone = r.accentNote;
    UpdateData(false);
    if (m_bAttack == 0) EnableAttack(false);
    // This also disables the accent fields, so a record with both the accent and metronome-off set
    // still opens with them greyed.
    if (m_bMetroOff == 1) EnableMetronome(false);
    return true;
}

void CSetupPage2::EnableMetronome(bool enable)
{
    for (int id :
         {kIdcAttack, kIdcMetroChannel, kIdcMetroProgram, kIdcClickVelocity, kIdcClickNote})
        m_controls.Get(id)->setEnabled(enable);
    // Turning the metronome back on must not wake the accent fields while the accent box is
    // unchecked. Turning it off greys them whatever that box says.
    if (!enable)
        EnableAttack(false);
    else if (m_bAttack == 1)
        EnableAttack(true);
}

void CSetupPage2::EnableAttack(bool enable)
{
    for (int id : {kIdcAttackVelocity, kIdcAttackNote})
        m_controls.Get(id)->setEnabled(enable);
}

void CSetupPage2::OnMetroOff()
{
    UpdateData(true);
    // Written to the live record at once, so cancelling the sheet does not take it back.
    m_pRecord->metroOff = m_bMetroOff;
    EnableMetronome(m_bMetroOff != 1);
    SetModified(true);
}

void CSetupPage2::OnAttack()
{
    UpdateData(true);
    m_pRecord->accentOn = m_bAttack;
    // The accent's velocity and note can be edited only while its box is checked.
    EnableAttack(m_bAttack == 1);
    SetModified(true);
}

void CSetupPage2::OnChangeField()
{
    SetModified(true);
}

bool CSetupPage2::OnApply()
{
    UpdateData(true); // the sheet has read this page already, so nothing is refused here
    RecordSettings& r = *m_pRecord;
    r.tempo = m_nTempo;
    r.resolution = m_nResolution;
    r.beatsPerBar = static_cast<std::int8_t>(m_nBeat);
    r.doubleSpeed = m_bDouble;
    r.metroChannel = static_cast<std::int8_t>(m_nChannel);
    r.metroProgram = static_cast<std::int8_t>(m_nProgram);
    // Velocities and notes are limited to 127 by DoDataExchange, the largest value a signed byte
    // holds.
    r.clickVelocity = static_cast<std::int8_t>(m_nVelocity);
    r.clickNote = static_cast<std::int8_t>(m_nTone);
    r.metroOff = m_bMetroOff;
    r.accentOn = m_bAttack;
    r.accentVelocity = static_cast<std::int8_t>(m_nAttackVel);
    r.accentNote = static_cast<std::int8_t>(m_nAttackTone);
    // Clearing the flag comes after the copy and lets the sheet grey its Apply button.
    SetModified(false);
    return CPropertyPage::OnApply();
}
