#pragma once

#include "platform/DialogTemplate.h"

// The two pages of the setup sheet, by resource id: 137 the General page, 138 the Recording
// page.
const DialogTemplate& FindSetupTemplate(int id);

enum SetupDialogId : int { kIddSetupGeneral = 137, kIddSetupRecord = 138 };

// Control ids of the General page.
enum SetupGeneralControlId : int {
    kIdcOrange = 300, // the radio group: 300 orange, 301 green, 302 other
    kIdcGreen = 301,
    kIdcOtherColor = 302,
    kIdcChooseColor = 1066,
    kIdcRgbText = 1067,
    kIdcBrowseFolder = 1068,
    kIdcFolder = 1081,
};

// Control ids of the Recording page.
enum SetupRecordControlId : int {
    kIdcTempo = 1068,
    kIdcBeat = 1069,
    kIdcResolution = 1070,
    kIdcMetroChannel = 1071,
    kIdcMetroProgram = 1072,
    kIdcClickVelocity = 1073,
    kIdcClickNote = 1074,
    kIdcMetroOff = 1075,
    kIdcAttack = 1076,
    kIdcAttackVelocity = 1077,
    kIdcAttackNote = 1078,
    kIdcDouble = 1079,
};
