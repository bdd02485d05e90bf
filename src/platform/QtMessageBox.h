#pragma once

// Makes ShowMessageBox() show a real modal Qt message box.
void InstallQtMessageBox();

