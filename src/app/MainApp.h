#pragma once

class CAppTranslations;

// The application object: sets up the platform layer, runs the main window modally and ends
// the program when the window closes.
class CMainApp {
public:
    int Run(int argc, char** argv);

    // What the program sets up once the Qt application object exists: its names, its look, its
    // language (kept in translations while the program runs) and its message box.
    static void SetUpPlatform(CAppTranslations& translations);
};
