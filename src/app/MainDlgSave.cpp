// The save command: the take as a Standard MIDI File, at a name the user chooses.
#include "app/MainDlg.h"

#include "platform/SaveFileDialog.h"
#include "platform/Texts.h"

void CMainDlg::OnSave()
{
    SaveTake();
}

bool CMainDlg::SaveTake()
{
    SaveFileRequest request;
    request.filter = PLINKOR_TEXT("Plinkor", "ｽﾀﾝﾀﾞｰﾄﾞMIDIﾌｧｲﾙ(*.mid)");
    request.defaultSuffix = "mid";
    request.startFolder = m_savePath;
    const std::optional<std::string> path = ChooseSaveFile(this, request);
    if (!path) return false;
    // A failure shows its own message; the file that was there stays as it was.
    return m_recBuffer.SaveSmf(*path);
}
