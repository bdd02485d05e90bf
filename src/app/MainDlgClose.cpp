// The main window's side of ending: a close from the window system asks about an unsaved take
// first; an end nobody asked for (a signal, the display gone) is the session's, and the window
// tells on stderr where the take went.
#include "app/MainDlg.h"

#include "app/UnsavedTakePrompt.h"
#include "platform/QtTexts.h"
#include "platform/Texts.h"
#include "record/TransportMode.h"

#include <QCloseEvent>

#include <cstdio>
#include <optional>

void CMainDlg::closeEvent(QCloseEvent* event)
{
    if (!m_session.EndedUnattended()) {
        // A take being recorded ends first, so that what is asked about is the whole take.
        if (GetTransportMode() == kTransportRecording) m_session.Stop();
        if (m_session.Unsaved()) {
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
    if (m_session.EndedUnattended()) return;
    m_exitStatus = status;
    // The keys that are down are forgotten here; the session ends their notes.
    m_keyReader.ForgetKeys();
    const std::optional<RecoveryWrite> written = m_session.EndUnattended();
    if (!written) return;
    const QString line =
        written->path.empty()
            ? TranslateText(
                  PLINKOR_TEXT("Plinkor", "保存されていないテイクを書き出せませんでした: %1"))
                  .arg(QString::fromStdString(written->error))
            : TranslateText(PLINKOR_TEXT("Plinkor", "保存されていないテイクを %1 に書き出しました。"))
                  .arg(QString::fromStdString(written->path.string()));
    std::fprintf(stderr, "Plinkor: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}
