#include "shell/vkShellScriptBindings.h"

#include "lua/vkLuaAPI.h"

#include "export/vkSortedEntry.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkLog.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "options/vkFieldEditControl.h"
#include "scripting/vkLuaExecute.h"
#include "section/Section.h"
#include "services/vkEntryHelpers.h"
#include "services/vkFrameFace.h"
#include "services/vkWindowList.h"
#include "shell/KelvoniLexFrm.h"
#include "tools/vkErrCheck.h"

#include <wx/timer.h>

#include <functional>
#include <vector>

// The generated registration (vkShellScriptBindings.pkg).
int tolua_shellbind_open(lua_State* L);

void tAddShellScriptBindings() { tLuaAddPackage(&tolua_shellbind_open); }

namespace shellscript
{
namespace
{
tcLanguage* AsLanguage(tcNode* pNode)
{
    return pNode && pNode->IsKindOfClass(NODE_SECTION) ? static_cast<tcLanguage*>(pNode) : nullptr;
}

// Frame calls that would delete the windows or the document under a running
// script wait until no script runs. A timer rather than a queued event: the
// event loop that tFakeIdleProcessMessageLoop runs inside a script handles
// queued events, and would run them there.
class tcDeferredFrameCalls : public wxTimer
{
public:
    void Add(std::function<void(CFrameWindow*)> fCall)
    {
        m_aCalls.push_back(std::move(fCall));
        if (!IsRunning())
            StartOnce(g_nRetryMs);
    }

    void Notify() override
    {
        if (tLuaScriptRunning())
        {
            StartOnce(g_nRetryMs);
            return;
        }
        std::vector<std::function<void(CFrameWindow*)>> aCalls;
        aCalls.swap(m_aCalls);
        // Each call may close the frame; the ones after it are then dropped.
        for (auto& fCall : aCalls)
            if (CFrameWindow* pFrame = tFrameWindow())
                fCall(pFrame);
    }

private:
    static const int g_nRetryMs = 20;
    std::vector<std::function<void(CFrameWindow*)>> m_aCalls;
};

void tDeferFrameCall(const char* sName, std::function<void(CFrameWindow*)> fCall)
{
    vkLog(L"%S: deferred until no script runs", sName);
    // Made on first use and never destroyed: it may outlive the frame.
    static tcDeferredFrameCalls* s_pCalls = new tcDeferredFrameCalls;
    s_pCalls->Add(std::move(fCall));
}
}

// ---- main frame -------------------------------------------------------------

tcLanguage* tLuaFrame_GetSelectedSection(CFrameWindow* self) { return AsLanguage(self->GetSelectedSection()); }

tcLanguage* tLuaFrame_GetCurrentLanguage(CFrameWindow* self) { return AsLanguage(self->GetCurrentLanguage()); }

CSection* tLuaFrame_GetLanguageWindow(CFrameWindow* self, tcLanguage* pLanguage)
{
    return pLanguage ? self->GetLanguageWindow(pLanguage) : nullptr;
}

void tLuaPostSectionCommand(int nID, CSection* pWindow)
{
    if (!pWindow)
        return;
    // The script may hold a window that was closed since it got it.
    for (uint32_t i = 0; i < tGetNumWQWindowsOfType(0); ++i)
        if (tGetWQWindowOfType(i, 0) == pWindow)
        {
            wxCommandEvent event(wxEVT_MENU, nID);
            event.SetEventObject(pWindow);
            pWindow->GetEventHandler()->AddPendingEvent(event);
            return;
        }
}

void tLuaFrame_OpenDocument(CFrameWindow* self, lua_State* L, const wchar_t* sName, bool bNoUserInteraction,
                            bool bUpdateRecent)
{
    // OpenDocument wipes the name it is given, which may hold a password.
    std::wstring sCopy = sName ? sName : L"";
    if (tLuaCalledFromTopLevelRun(L))
    {
        self->OpenDocument(sCopy, bNoUserInteraction, bUpdateRecent);
        return;
    }
    tDeferFrameCall("OpenDocument", [sName = std::move(sCopy), bNoUserInteraction, bUpdateRecent](
                                        CFrameWindow* pFrame) mutable {
        pFrame->OpenDocument(sName, bNoUserInteraction, bUpdateRecent);
    });
}

bool tLuaFrame_TryCloseCurrentDocument(CFrameWindow* self, lua_State* L)
{
    if (tLuaCalledFromTopLevelRun(L))
        return self->TryCloseCurrentDocument();
    vkLog(L"TryCloseCurrentDocument: refused while the script runs below a window or document operation");
    return false;
}

bool tLuaFrame_CloseApplication(CFrameWindow* self, lua_State* L)
{
    if (tLuaCalledFromTopLevelRun(L))
        return self->CloseApplication();
    if (g_bLoadAllInProgress)
    {
        vkLog(L"Abandoning CloseApplication as we are in the middle of a LoadAll and can't abandon it safely");
        return false;
    }
    tDeferFrameCall("CloseApplication", [](CFrameWindow* pFrame) { pFrame->CloseApplication(); });
    return true;
}

void tLuaFrame_OnSectionsChanged(CFrameWindow* self, lua_State* L)
{
    if (tLuaCalledFromTopLevelRun(L))
        self->OnSectionsChanged();
    else
        tDeferFrameCall("OnSectionsChanged", [](CFrameWindow* pFrame) { pFrame->OnSectionsChanged(); });
}

void tLuaFrame_ShowStatistics(CFrameWindow* self, bool bFull) { self->ShowStatistics(bFull); }

void tLuaFrame_ErrorCheck(CFrameWindow*)
{
    // The command loads every entry itself and writes its usage line even
    // without a document.
    tErrorCheck();
}

void tLuaFrame_CloseOpenDialogs(CFrameWindow* self) { self->CloseOpenDialogs(); }

void tLuaFrame_LoadMRUItem(CFrameWindow* self, std::wstring& sName) { self->LoadMRUItem(sName); }

bool tLuaFrame_DoSaveAs(CFrameWindow* self) { return self->DoSaveAs(std::wstring()); }

bool tLuaFrame_SaveAs(CFrameWindow* self, const _tGUID& type) { return self->SaveAs(type, std::wstring()); }

void tLuaFrame_DoExportByIOName(CFrameWindow* self, std::wstring& sName) { self->DoExportByIOName(sName); }

// ---- section window -----------------------------------------------------------

void tLuaSection_CopySelectedArticleToClipboard(CSection* self) { self->CopySelectedArticleToClipboard(); }

std::wstring tLuaSection_GetEntryAsText(CSection* self, tcEntry* pEntry)
{
    return pEntry ? tExportNodeAsText(self->m_pLanguage, pEntry) : std::wstring();
}

tcEntry* tLuaSection_GetSelectedEntry(CSection* self) { return self->GetSelectedEntry(); }

bool tLuaSection_EntryDelete(CSection* self, tcEntry* pEntry, bool bNoConfirm)
{
    return self->EntryDeleteChecked(pEntry, bNoConfirm);
}

void tLuaSection_EntryWebSearch(CSection* self) { self->EntryWebSearch(); }

void tLuaSection_EntryWebImageSearch(CSection* self) { self->EntryWebImageSearch(); }

std::wstring tLuaSection_GetQuickSearchText(CSection* self)
{
    return self->m_pQuickSearch ? self->m_pQuickSearch->GetValue().ToStdWstring() : std::wstring();
}

bool tLuaSection_OnLinkClicked(CSection* self, const wchar_t* sLink)
{
    return self && self->OnLinkClicked(sLink ? sLink : L"");
}

void tLuaSection_SwapLemmasInList(CSection* self, tcEntry* pEntry1, tcEntry* pEntry2)
{
    if (!pEntry1 || !pEntry2)
        return;
    int nRow1 = -1, nRow2 = -1;
    for (size_t i = 0; i < self->m_apSorted.size() && (nRow1 < 0 || nRow2 < 0); ++i)
    {
        tcEntry* pRowEntry = self->GetLemmaListEntry(static_cast<int>(i));
        if (nRow1 < 0 && pRowEntry == pEntry1)
            nRow1 = static_cast<int>(i);
        else if (nRow2 < 0 && pRowEntry == pEntry2)
            nRow2 = static_cast<int>(i);
    }
    if (nRow1 >= 0 && nRow2 >= 0)
        self->SwapLemmasInList(nRow1, nRow2);
}

void tLuaSection_DoErrorCheck(CSection* self)
{
    if (self)
        self->DoErrorCheck();
}

const tsFormatSettings* tLuaSection_GetFormat(const CSection* self) { return &self->m_FormatSettings; }

tcFilter* tLuaSection_GetCurrentFilter(CSection* self)
{
    if (!self->m_pDoc)
        return nullptr;
    int nIndex = 0;
    if (tcNode* pLanguage = self->m_pLanguage)
        if (tcNode* pParent = pLanguage->GetParent())
            for (unsigned i = 0; i < pParent->GetNumChildren(); ++i)
                if (pParent->GetChild(static_cast<int>(i)) == pLanguage)
                {
                    nIndex = static_cast<int>(i);
                    break;
                }
    return self->m_pDoc->GetCurrentFilter(nIndex);
}

void tLuaSection_SelectNextFilterMatch(CSection* self, tcFilter* pFilter, bool bFocusAttribute)
{
    self->SelectNextFilterMatch(pFilter, bFocusAttribute);
}

void tLuaSection_OnAttributeEdited(CSection* self, tcEntry*, tcNode* pNode, tcAttribute* pAttribute)
{
    self->OnAttributeEdited(pNode, pAttribute);
}

void tLuaSection_UpdateSectionUIIfEntryChanged(CSection* self, tcEntry*, const teChangedStatus& status)
{
    self->UpdateSectionUIIfEntryChanged(static_cast<int>(status));
}

void tLuaSection_DisplayHTML(CSection* self, std::string& sHTML)
{
    self->m_sPreviewHTML = sHTML;
    self->DisplayHTML();
}

tcLanguage* tLuaSection_GetLanguage(CSection* self) { return self->m_pLanguage; }

int tLuaSection_GetNumLemmaListEntries(CSection* self) { return static_cast<int>(self->m_apSorted.size()); }

std::wstring tLuaSection_GetEntryVal(CSection* self, int nRow)
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= self->m_apSorted.size() || !self->m_apSorted[nRow])
        return std::wstring();
    wxString sValue;
    self->m_apSorted[nRow]->GetVal(sValue);
    return sValue.ToStdWstring();
}

tcSortedEntry* tLuaSection_GetSortedEntry(CSection* self, unsigned int uRow)
{
    return uRow < self->m_apSorted.size() ? self->m_apSorted[uRow] : nullptr;
}

tcAttribute* tLuaSection_GetSortByAttr(CSection* self) { return self->m_pIndexByAttribute; }

unsigned int tLuaSection_GetNumTagged(const CSection* self) { return static_cast<unsigned>(self->m_anTagged.size()); }
}
