#pragma once

#include "app/MainDlg.h"

// What a test arranges in a main window without going the whole way a player goes: a take
// already recorded, recording settings as the setup sheet would leave them, keys lit in the
// keyboard view, a voice, a save folder. Everything a test checks it reads through the
// window's own read-only accessors, its controls or the MIDI that reached the back end.
class CMainDlgTestAccess {
public:
    static VoiceSettings& Voice(CMainDlg& dlg) { return dlg.m_voice; }
    static RecordSettings& Record(CMainDlg& dlg) { return dlg.m_record; }
    static CRecordBuffer& Take(CMainDlg& dlg) { return dlg.m_recBuffer; }
    static KeyStateTable& HeldKeys(CMainDlg& dlg) { return dlg.m_keyState; }
    static std::string& SavePath(CMainDlg& dlg) { return dlg.m_savePath; }
    // The output port, for a test that opens a device the device list does not name by
    // position (a JACK sink's port, found by its name).
    static CMidiOut& Port(CMainDlg& dlg) { return dlg.m_midiOut; }
};
