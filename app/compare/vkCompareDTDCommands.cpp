// The DTD page's buttons of the compare dialog.
#include "compare/vkCompareDTD.h"
#include "compare/vkDTDMerge.h"
#include "compare/vkDlgCompare.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"

#include <wx/defs.h>
#include <wx/event.h>

// Serves several buttons with one handler, telling them apart by the control name that
// m_ControlMap gives for the event's ID; a name it does not know does nothing. Both documents must
// be loaded.
void CDlgCompare::OnCompareMergeDTDCommand(wxCommandEvent& event)
{
    tcDebugInfo debug("OnCompareMergeDTDCommand");
    vkLog(L"OnCompareMergeDTDCommand");
    const std::wstring sName = m_ControlMap.GetControlNameFromID(event.GetId());
    tcDocument* pCurrent = m_Engine.m_CompareState.pDocLeft;
    tcDocument* pOther = m_Engine.m_CompareState.pDocRight;
    if (!pCurrent || !pOther)
        return;
    if (sName == L"comparedtd")
        DoCompareDTD(pCurrent, pOther);
    else if (sName == L"mergedtd")
    {
        // The || skips the prompt when user interaction is off, so the merge then starts unasked.
        // Otherwise just a Yes goes on, and No is the preset answer.
        if (g_App.GetNoUserInteraction() ||
            tPromptMessageBox(L"NB: Make sure you have a backup of your data before proceeding. Are you sure you "
                              L"wish to proceed?",
                              tLocText("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                              wxNO) == wxYES)
            DoMergeDTD(pCurrent, pOther);
    }
    else if (sName == L"mergeusers")
        tMergeUsers(pCurrent, pOther);
}
