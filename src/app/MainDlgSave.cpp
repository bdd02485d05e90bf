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
    request.startFolder = m_session.SavePath();
    const std::optional<std::string> path = ChooseSaveFile(this, request);
    if (!path) return false;
    // On a failure the file that was there stays as it was.
    const SessionResult result = m_session.Save(*path);
    ShowResult(result);
    return result.Ok();
}
