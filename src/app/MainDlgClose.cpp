// The main window's side of ending: a close from the window system asks about an unsaved take
// first, and an end nobody asked for (a signal, the display gone) still ends every note and
// keeps the take.
#include "app/MainDlg.h"

#include "app/UnsavedTakePrompt.h"
#include "platform/QtTexts.h"
#include "platform/Texts.h"
#include "record/TransportMode.h"
#include "recovery/TakeRecovery.h"

#include <QCloseEvent>

#include <cstdio>
#include <ctime>

void CMainDlg::closeEvent(QCloseEvent* event)
{
    if (!m_endedUnattended) {
        // A take being recorded ends first, so that what is asked about is the whole take.
        if (GetTransportMode() == kTransportRecording) OnStop();
        if (m_recBuffer.Unsaved()) {
            switch (AskAboutUnsavedTake(this)) {
            case UnsavedTakeAnswer::kCancel:
                event->ignore();
                return;
            case UnsavedTakeAnswer::kSave:
                // A save dialog cancelled, or a save that failed, keeps the program running.
                if (!SaveTake()) {
                    event->ignore();
                    return;
                }
                break;
            case UnsavedTakeAnswer::kDiscard:
                break;
            }
        }
    }
    QDialog::closeEvent(event);
}

void CMainDlg::EndUnattended(int status)
{
    if (m_endedUnattended) return;
    m_endedUnattended = true;
    m_exitStatus = status;
    // Held keys end their notes (into the take while one records), the transport stops with
    // its metronome and playback's clean-up goes out.
    m_keyReader.ForgetKeys();
    m_player.ReleaseAll();
    if (GetTransportMode() != kTransportIdle) m_transport.Stop();
    if (m_recBuffer.Unsaved()) {
        const RecoveryWrite written = WriteRecoveredTake(m_recBuffer, std::time(nullptr));
        const QString line =
            written.path.empty()
                ? TranslateText(PLINKOR_TEXT("Plinkor",
                                             "保存されていないテイクを書き出せませんでした: %1"))
                      .arg(QString::fromStdString(written.error))
                : TranslateText(PLINKOR_TEXT("Plinkor", "保存されていないテイクを %1 に書き出しました。"))
                      .arg(QString::fromStdString(written.path.string()));
        std::fprintf(stderr, "Plinkor: %s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    // The reset ends with a note-off whatever still sounds, playback's notes among them, before
    // any clean-up could make the device forget them; then the port is closed.
    m_midiOut.Close();
    m_transport.Close();
}
