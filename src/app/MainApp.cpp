#include "app/MainApp.h"

#include "midi/LinuxMidiBackend.h"
#include "midi/MidiOut.h"
#include "platform/QtMessageBox.h"

#include <QApplication>
#include <QDialog>

int CMainApp::Run(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plinkor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.plinkor.Plinkor"));
    InstallQtMessageBox();

    CLinuxMidiBackend backend;
    CMidiOut midiOut(backend);
    if (!midiOut.CountDevices()) return 0;
    midiOut.ListDevices();
    if (!midiOut.Open(0)) return 0;

    QDialog window;
    window.setWindowTitle(QStringLiteral("Plinkor"));
    window.resize(397, 136);
    window.exec();

    midiOut.Close();
    return 0;
}
