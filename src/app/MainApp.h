#pragma once

// The application object: sets up the platform layer, runs the main window modally and ends
// the program when the window closes.
class CMainApp {
public:
    int Run(int argc, char** argv);
};
