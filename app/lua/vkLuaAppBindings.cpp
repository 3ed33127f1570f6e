#include "lua/vkLuaAppBindings.h"
#include "services/vkServiceHooks.h"

#include "lua/vkLuaTextHelpers.h"

#include "corpus/Corpus.h"
#include "export/vkSortedEntry.h"
#include "foundation/vkLog.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "services/vkEntryHelpers.h"
#include "options/vkFieldEditControl.h"
#include "options/vkFieldLists.h"
#include "services/vkModifyGate.h"
#include "scripting/vkLuaExecute.h"
#include "section/Section.h"
#include "services/vkDefaultDTDs.h"
#include "services/vkHTTPAccess.h"
#include "services/vkHelpTopics.h"
#include "services/vkLoadGuards.h"
#include "services/vkMenuItems.h"
#include "services/vkMessageBox.h"
#include "services/vkPopup.h"
#include "shell/KelvoniLexFrm.h"
#include "tools/vkErrCheck.h"
#include "services/vkWindowList.h"

#include <wx/bitmap.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <csignal>
#include <fstream>

namespace luaapp
{
namespace
{
// What a script assigned, and the context's document at that moment.
tcDocument* g_pAssignedDoc = nullptr;
tcDocument* g_pContextDocAtAssign = nullptr;
bool g_bDocAssigned = false;

tcLanguage* AsLanguage(tcNode* pNode)
{
    return pNode && pNode->IsKindOfClass(NODE_SECTION) ? static_cast<tcLanguage*>(pNode) : nullptr;
}

// An absent or empty pattern is no pattern.
const wchar_t* OrNull(const wchar_t* s) { return s && *s ? s : nullptr; }

bool IsHTTPURL(const std::wstring& sURL)
{
    std::wstring sLower;
    for (size_t i = 0; i < sURL.size() && i < 8; ++i)
        sLower += static_cast<wchar_t>(towlower(sURL[i]));
    return sLower.rfind(L"http://", 0) == 0 || sLower.rfind(L"https://", 0) == 0;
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

tcLuaDocPointer g_pDoc;

tcLuaDocPointer::operator tcDocument*() const
{
    tcDocument* pContext = tApp()->GetCurrentDoc();
    if (g_bDocAssigned && pContext == g_pContextDocAtAssign)
        return g_pAssignedDoc;
    g_bDocAssigned = false;
    return pContext;
}

tcLuaDocPointer& tcLuaDocPointer::operator=(tcDocument* pDoc)
{
    g_pAssignedDoc = pDoc;
    g_pContextDocAtAssign = tApp()->GetCurrentDoc();
    g_bDocAssigned = true;
    return *this;
}

void tLuaCreateDefaultDTDwqDatabase(tcDocument* pDoc)
{
    if (pDoc)
        tCreateDefaultDTDwqDatabase(pDoc);
}

tcAttribute* tLuaAddAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, int nType,
                              int nDefaultType, const wchar_t* sDefault)
{
    if (!pDoc || !pElement)
        return nullptr;
    return tAddAttribute(pDoc, pElement, sName, nType, nDefaultType, sDefault);
}

bool tLuaRequestModify(tcNode* pNode, teChangedStatus& status, bool bAuto, wxWindow* pParent)
{
    return pNode && tRequestModify(pNode, &status, bAuto, pParent);
}

bool tLuaRequestModify(tcNode* pNode, bool bAuto, wxWindow* pParent)
{
    return pNode && tRequestModify(pNode, bAuto, pParent);
}

bool tLuaDoCommand(const wchar_t* sCommand) { return tDoCommand(sCommand ? sCommand : L""); }

bool tLuaSplitField(tcDocument* pDoc, tcNode* pNode, tcElement* pElement, tcAttribute* pAttribute,
                    const wchar_t* sSeparators, const wchar_t* sSkip, tcElement* pTarget, tcAttribute* pTargetAttr,
                    bool bKeepBrackets, bool bKeepQuotes, bool bInside)
{
    if (!pDoc || !pNode || !pElement)
        return false;
    return tSplitField(pDoc, pNode, pElement, pAttribute, sSeparators ? sSeparators : L"", OrNull(sSkip), pTarget,
                       pTargetAttr, bKeepBrackets, bKeepQuotes, bInside);
}

bool tLuaSplitField(tcDocument* pDoc, tcNode* pNode, tcElement* pElement, std::vector<tcAttribute*> aAttributes,
                    const wchar_t* sSeparators, const wchar_t* sSkip, tcElement* pTarget, tcAttribute* pTargetAttr,
                    bool bKeepBrackets, bool bKeepQuotes, bool bInside)
{
    if (!pDoc || !pNode || !pElement)
        return false;
    return tSplitField(pDoc, pNode, pElement, aAttributes, sSeparators ? sSeparators : L"", OrNull(sSkip), pTarget,
                       pTargetAttr, bKeepBrackets, bKeepQuotes, bInside);
}

void tLuaAppendMenuItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp)
{
    if (pMenu)
        AppendMenuItem(pMenu, nID, sLabel, sHelp, wxString(), false, wxString());
}

void tLuaAppendMenuItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp, const wchar_t* sIcon, bool bCheck)
{
    if (pMenu)
        AppendMenuItem(pMenu, nID, sLabel, sHelp, wxString(sIcon ? sIcon : L""), bCheck, wxString());
}

void tLuaAppendMenuItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp, const wchar_t* sIcon, bool bCheck,
                        const wchar_t* sIcon2)
{
    if (pMenu)
        AppendMenuItem(pMenu, nID, sLabel, sHelp, wxString(sIcon ? sIcon : L""), bCheck,
                       wxString(sIcon2 ? sIcon2 : L""));
}

void tLuaAppendMenuItem(wxMenu* pMenu, int nID, wxString& sLabel, const wxBitmap& bitmap)
{
    if (pMenu)
        AppendMenuItem(pMenu, nID, sLabel, bitmap);
}

void tLuaAppendCheckItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp)
{
    if (pMenu)
        AppendCheckItem(pMenu, nID, sLabel, sHelp, wxString(), wxString());
}

void tLuaAppendCheckItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp, const wchar_t* sIcon)
{
    if (pMenu)
        AppendCheckItem(pMenu, nID, sLabel, sHelp, wxString(sIcon ? sIcon : L""), wxString());
}

void tLuaAppendCheckItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp, const wchar_t* sIcon,
                         const wchar_t* sIcon2)
{
    if (pMenu)
        AppendCheckItem(pMenu, nID, sLabel, sHelp, wxString(sIcon ? sIcon : L""), wxString(sIcon2 ? sIcon2 : L""));
}

void tLuaHTMLPopup(wxWindow* pWindow, const wchar_t* sTitle, const wchar_t* sHTML, int x, int y, int nWidth,
                   int nHeight)
{
    const wxString sTitleCopy(sTitle ? sTitle : L"");
    const wxString sHTMLCopy(sHTML ? sHTML : L"");
    tHTMLPopup(pWindow, sTitleCopy, sHTMLCopy, x, y, nWidth, nHeight);
}

void tLuaMessageBox(const wchar_t* sText, const wchar_t* sTitle, int nStyle, wxWindow* pParent)
{
    tMessageBox(sText ? sText : L"", sTitle ? sTitle : L"", nStyle, pParent);
}

void tLuaLogLine(const wchar_t* sText) { tLuaLog(std::wstring(sText ? sText : L"")); }

bool tLuaDebuggerAttached()
{
    std::ifstream in("/proc/self/status");
    std::string sLine;
    while (std::getline(in, sLine))
        if (sLine.rfind("TracerPid:", 0) == 0)
            return std::strtol(sLine.c_str() + 10, nullptr, 10) != 0;
    return false;
}

void tLuaBreakpointChecked(const wchar_t* sText)
{
    tLuaBreakpoint(std::wstring(sText ? sText : L""));
    // Without a debugger SIGTRAP would end the program.
    if (tLuaDebuggerAttached())
        std::raise(SIGTRAP);
    else
        vkLog(L"LuaBreakpoint: no debugger attached, going on");
}

void tLuaCURLDone()
{
    // The global clean-up is not thread-safe; the program releases HTTP
    // access itself at shut-down.
    vkLog(L"tCURLDone: HTTP access stays prepared for the program");
}

tcLuaBytes tLuaGetURL(std::wstring& sURL, std::vector<std::string>* pHeaders, int nTimeout)
{
    if (!IsHTTPURL(sURL))
    {
        vkLog(L"tGetURL: refused, only http and https addresses are fetched");
        return tcLuaBytes(std::string());
    }
    return tcLuaBytes(tGetURL(sURL, pHeaders, nTimeout));
}

CText* tLuaCorpus_AddText(CCorpus* self, std::wstring& sPath, std::wstring& sMIME, std::wstring& sPassword, bool b,
                          std::wstring& s5, std::wstring& sEncoding)
{
    return self->AddText(sPath, sMIME, sPassword, b, s5, sEncoding);
}

CText* tLuaCorpus_AddText(CCorpus* self, std::wstring& sPath, std::wstring& sMIME, std::wstring& sPassword, bool b,
                          std::wstring& s5, std::wstring& sEncoding, std::wstring& s7)
{
    return self->AddText(sPath, sMIME, sPassword, b, s5, sEncoding, s7);
}

CText* tLuaCorpus_AddText(CCorpus* self, std::wstring& sPath, std::wstring& sMIME, std::wstring& sPassword, bool b,
                          std::wstring& s5, std::wstring& sEncoding, std::wstring& s7, std::wstring& s8)
{
    return self->AddText(sPath, sMIME, sPassword, b, s5, sEncoding, s7, s8);
}

CText* tLuaCorpus_AddText(CCorpus* self, std::wstring& sPath, std::wstring& sMIME, std::wstring& sPassword, bool b,
                          std::wstring& s5, std::wstring& sEncoding, std::wstring& s7, std::wstring& s8,
                          std::wstring& s9)
{
    return self->AddText(sPath, sMIME, sPassword, b, s5, sEncoding, s7, s8, s9);
}

void tLuaCorpus_RemoveTextByIndex(CCorpus* self, int nIndex)
{
    if (nIndex >= 0 && static_cast<unsigned>(nIndex) < self->GetNumTexts())
        self->RemoveTextByIndex(nIndex);
}

void tLuaCorpus_RemoveTextByText(CCorpus* self, CText* pText)
{
    if (pText && self->ContainsText(pText))
        self->RemoveTextByText(pText);
}

unsigned int tLuaCorpus_GetNumTexts(const CCorpus* self) { return const_cast<CCorpus*>(self)->GetNumTexts(); }

CText* tLuaCorpus_GetText(const CCorpus* self, unsigned int uIndex)
{
    CCorpus* pCorpus = const_cast<CCorpus*>(self);
    return uIndex < pCorpus->GetNumTexts() ? pCorpus->GetText(uIndex) : nullptr;
}

CText* tLuaCorpus_GetTextByTextHandle(const CCorpus* self, const tTEXT_HANDLE& handle)
{
    return const_cast<CCorpus*>(self)->GetTextByTextHandle(handle);
}

void tLuaStressTestsStart()
{
    if (tServiceHooks().StressTests.fStart)
        tServiceHooks().StressTests.fStart();
    else
        vkLog(L"tStressTestsStart: this build has no stress-test system");
}

void tLuaStressTestsStop()
{
    if (tServiceHooks().StressTests.fStop)
        tServiceHooks().StressTests.fStop();
    else
        vkLog(L"tStressTestsStop: this build has no stress-test system");
}

void tLuaStressTestsAddProgrammedAction(unsigned int nAtMs, std::wstring& sAction, std::wstring& sArgument)
{
    const auto& fnAdd = tServiceHooks().StressTests.fAddAction;
    if (!fnAdd || !fnAdd(nAtMs, sAction, sArgument))
        vkLogError(L"tStressTests_AddProgrammedAction: unknown action '%s', nothing queued", sAction.c_str());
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

void tLuaFrame_ShowStatistics(CFrameWindow* self, bool bFull)
{
    tcDocument* pDoc = tApp()->GetCurrentDoc();
    if (!pDoc)
        return;
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
        if (CSection* pWindow = self->GetSectionWindow(pDoc->GetSection(i)))
            pWindow->ShowStatistics(bFull);
}

void tLuaFrame_ErrorCheck(CFrameWindow*)
{
    // The command loads every entry itself and writes its usage line even
    // without a document.
    tErrorCheck();
}

void tLuaFrame_CloseOpenDialogs(CFrameWindow* self)
{
    for (wxWindow** pp : {&self->m_pFindDialog, &self->m_pHelpWindow, &self->m_pAdminDialog,
                          &self->m_pMultiDocManager, &self->m_pCompareDialog, &self->m_pCharacterDialog})
    {
        if (*pp)
            (*pp)->Destroy();
        *pp = nullptr;
    }
}

void tLuaFrame_LoadMRUItem(CFrameWindow* self, std::wstring& sName) { self->LoadMRUItem(sName); }

bool tLuaFrame_DoSaveAs(CFrameWindow* self) { return self->DoSaveAs(std::wstring()); }

bool tLuaFrame_SaveAs(CFrameWindow* self, const _tGUID& type) { return self->SaveAs(type, std::wstring()); }

void tLuaFrame_DoExportByIOName(CFrameWindow* self, std::wstring& sName) { self->DoExportByIOName(sName); }

// ---- section window -----------------------------------------------------------

void tLuaSection_CopySelectedArticleToClipboard(CSection* self)
{
    if (self->GetSelectedEntry())
        self->CopySelectedArticleToClipboard();
}

std::wstring tLuaSection_GetEntryAsText(CSection* self, tcEntry* pEntry)
{
    return pEntry ? tExportNodeAsText(self->m_pLanguage, pEntry) : std::wstring();
}

tcEntry* tLuaSection_GetSelectedEntry(CSection* self) { return self->GetSelectedEntry(); }

bool tLuaSection_EntryDelete(CSection* self, tcEntry* pEntry, bool bNoConfirm)
{
    return pEntry && self->EntryDeleteChecked(pEntry, bNoConfirm);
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

const SFormat* tLuaSection_GetFormat(const CSection* self) { return &self->m_FormatSettings; }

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

void tLuaSection_SelectNextFilterMatch(CSection* self, tcFilter*, bool)
{
    // The section's own next-match command; it works on the applied filter.
    self->DoCommand1(0);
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
