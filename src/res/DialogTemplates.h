#pragma once

#include "platform/DialogTemplate.h"

// The program's dialog templates, by resource id: 100 the about box, 102 the main window.
const DialogTemplate& FindDialogTemplate(int id);

enum DialogId : int { kIddAbout = 100, kIddMain = 102 };

// Control ids of the main window.
enum MainControlId : int {
    kIdcOctave0 = 500, // "+2"; 501 to 504 follow
    kIdcDevice = 1010,
    kIdcVolume = 1038,
    kIdcPitch = 1039,
    kIdcProgram = 1049,
    kIdcPan = 1050,
    kIdcChannel = 1051,
    kIdcBankMsb = 1052,
    kIdcBankLsb = 1054,
    kIdcVelocityBox = 1055,
    kIdcPitchReset = 1056,
    kIdcShiftBox = 1057,
    kIdcVelocity = 1059,
    kIdcShift = 1060,
    kIdcReverb = 1061,
    kIdcChorus = 1062,
};

// Command ids of the tool bars and the menu.
enum CommandId : int {
    kIdAllNotesOff = 1040,
    kIdRecord = 1041,
    kIdSave = 1042,
    kIdStayOnTop = 1064,
    kIdSetup = 32772,
    kIdPlay = 32779,
    kIdStop = 32780,
};
