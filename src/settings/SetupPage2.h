#pragma once

#include "settings/PropertySheet.h"

struct RecordSettings;

// The Recording page of the setup sheet: tempo, beats per bar, the metronome's click and its
// accent, metronome off and double speed. It edits a copy that reaches the live settings when
// the page is applied; only the metronome-off and accent boxes write the live settings at the
// moment they are clicked. Resolution, metronome channel and program are shown, not edited.
class CSetupPage2 : public CPropertyPage {
    Q_OBJECT
public:
    explicit CSetupPage2(RecordSettings& record);

    bool DoDataExchange(bool saveAndValidate) override;
    bool OnInitDialog() override;
    bool OnApply() override;

    void OnMetroOff();
    void OnAttack();
    void OnChangeField();
    // The metronome's own controls, and with them the accent's.
    void EnableMetronome(bool enable);
    // The accent's velocity and note.
    void EnableAttack(bool enable);

    RecordSettings* m_pRecord; // the live settings, not owned
    int m_nResolution = 0;
    int m_nBeat = 0;
    int m_nChannel = 0;
    int m_nProgram = 0;
    int m_nTone = 0;
    int m_nVelocity = 0;
    int m_nTempo = 0;
    int m_nAttackTone = 0;
    int m_nAttackVel = 0;
    int m_bAttack = 0;
    int m_bMetroOff = 0;
    int m_bDouble = 0;
};
