// The section window's link commands: the click script, the dispatcher over
// the one table of link commands, and the handlers of the rows. Commands
// that run code or change data need the process's link token; a link
// without it is refused with a log line. Main thread only.
#include "section/Section.h"
#include "section/vkSectionLinkParse.h"

#include "commands/vkController.h"
#include "commands/vkDocController.h"
#include "commands/vkSimilarSubtrees.h"
#include "commands/vkTagCommands.h"
#include "export/vkExportBusy.h"
#include "filters/vkFilterCheck.h"
#include "filters/vkFilterElement.h"
#include "filters/vkFilterPattern.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProperties.h"
#include "foundation/vkReplacingFile.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyleSetHelpers.h"
#include "panels/Section_Search.h"
#include "panels/vkSpecialFilters.h"
#include "preview/vkHTMLPage.h"
#include "scripting/vkInterfaces.h"
#include "scripting/vkLuaExecute.h"
#include "statistics/vkStatsController.h"
#include "scripting/vkScriptTrust.h"
#include "services/vkFrameFace.h"
#include "statistics/vkStatsCalc.h"
#include "statistics/vkStatsClick.h"
#include "statistics/vkStatsView.h"
#include "tools/vkErrCheck.h"
#include "services/vkPrivileges.h"

#include <wx/process.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
// The text after the first occurrence of c; empty when there is none.
std::wstring LinkTextAfter(const std::wstring& s, wchar_t c)
{
    // LinkTextAfter cuts at the first match, so later separators stay in the result: "A:1:2" with
    // ':' gives "1:2". The handlers chain it to walk through a link. A missing separator gives an
    // empty text, which LinkSplit then turns into no pieces.
    const size_t n = s.find(c);
    return n == std::wstring::npos ? std::wstring() : s.substr(n + 1);
}

// The pieces between commas; none for an empty text.
std::vector<std::wstring> LinkSplit(const std::wstring& s)
{
    std::vector<std::wstring> a;
    // Without this test an empty text would come back as one empty piece, and the handlers'
    // aParts.empty() checks would not notice a link without arguments.
    if (s.empty())
        return a;
    size_t nFrom = 0;
    for (;;)
    {
        const size_t n = s.find(L',', nFrom);
        // Empty pieces are kept so that positions stay fixed: "5,,7" gives "5", "" and "7", and
        // "5," gives "5" and "".
        a.push_back(s.substr(nFrom, n == std::wstring::npos ? std::wstring::npos : n - nFrom));
        if (n == std::wstring::npos)
            return a;
        nFrom = n + 1;
    }
}

// Several handlers pass text that still has more behind the number, such as "12.34,5", and count
// on the conversion to read just the leading number.
unsigned LinkID(const std::wstring& s) { return static_cast<unsigned>(tStringToID(s.c_str())); }
int LinkInt(const std::wstring& s) { return tStringToInt(s.c_str()); }

// The node of that ID: the start node itself or one below it.
tcNode* LinkNodeBelow(tcNode* pStart, unsigned nID)
{
    // ID 0 counts as "no node" here, so a zero in a link selects nothing.
    if (!pStart || nID == 0)
        return nullptr;
    if (pStart->GetID() == nID)
        return pStart;
    return pStart->FindDescendantByID(nID);
}

// True means the condition failed, so callers write "if (LINK_SOFT_ASSERT(...)) return;". It has
// to be a macro: in a function, __FILE__ and __LINE__ would name the function instead of the
// failing check.
#define LINK_SOFT_ASSERT(cond, text) tSoftAssert((cond), __FILE__, __LINE__, text)

// The player of sound and video links on this platform.
const wchar_t* const MEDIA_OPENER = L"xdg-open";

// Starts the player without waiting for it. True says that the process was started, not that the
// file could be played.
bool LinkOpenMedia(const std::wstring& sPath)
{
    // A path beginning with '-' would be read by the player as an option instead of a file name.
    if (sPath.empty() || sPath[0] == L'-')
    {
        vkLog(L"Media link refused: %s", sPath.c_str());
        return false;
    }
    vkLog(L"sStr = %s %s", MEDIA_OPENER, sPath.c_str());
    // Holds back wxWidgets' own log messages until the function returns, so a player that cannot
    // be started shows up just as a false result.
    wxLogNull noLog;
    // The path travels as one element of a null-terminated argument array, so spaces and quotes in
    // it are not split or interpreted by a shell.
    const wchar_t* apArgv[] = {MEDIA_OPENER, sPath.c_str(), nullptr};
    return wxExecute(apArgv, wxEXEC_ASYNC) > 0;
}

bool LinkIsOpenableAddress(const std::wstring& s)
{
    for (const wchar_t* sScheme : {L"http://", L"https://", L"mailto:"})
    {
        const size_t n = std::wcslen(sScheme);
        if (s.size() > n && s.compare(0, n, sScheme) == 0)
            return true;
    }
    return false;
}

// A prepared filter of that class among the window's conditions that the
// test accepts; null when none.
template <class T>
T* LinkFindPrepared(CSection* pWindow, const std::function<bool(T*)>& fTest)
{
    // The first match in list order wins. The dynamic_cast passes over null filters and filters of
    // other classes, so fTest gets a valid T. The returned filter still belongs to the window's
    // condition list and must not be deleted by the caller.
    for (const tsFilterCondition& c : pWindow->m_aFilterConditions)
        if (T* p = dynamic_cast<T*>(c.pFilter))
            if (fTest(p))
                return p;
    return nullptr;
}
} // namespace

// ---- receiving ----

bool CSection::SectionLinkClick(void* pOwner, const wchar_t* sAddress)
{
    // Entry point for clicks on a page. The language's click script, if there is one, decides
    // first; a link it lets through goes on to OnLinkClicked, which does the token check and the
    // dispatch.
    tcDebugInfo trace("SectionLinkClick");
    if (!sAddress)
        return false;
    // The cast from void* is unchecked, so the page must have been given exactly a CSection* as
    // its owner. A pointer to one of its base classes could give a wrong address here.
    auto* pWindow = static_cast<CSection*>(pOwner);
    if (!pWindow)
        return false;
    const std::wstring sLink = tReplaceLinkSeparators(sAddress);
    wxString sScript = pWindow->m_pLanguage ? pWindow->m_pLanguage->GetClickScript() : wxString();
    // Without a language or a click script nothing can veto the link, so it is dispatched
    // directly.
    if (sScript.empty())
        return pWindow->OnLinkClicked(sLink.c_str());
    // The stored script writes its line breaks as "%n"; they become real ones before it runs.
    sScript.Replace("%n", "\n");
    // The script sees the link without the token, so that it cannot learn it.
    std::wstring sShown = sLink;
    tStripLinkToken(sShown);
    wxString sResult;
    tRunDocumentScript(pWindow->m_pDoc, L"Language/ClickScript", sScript, sResult, "main", 2, L"CSection",
                       static_cast<void*>(pWindow), L"string", sShown.c_str());
    // The script has to answer exactly "true". Any other text, and also an empty result, stops the
    // link.
    if (sResult != "true")
    {
        vkLog(L"SectionLinkClick: the click script stopped the link [%s]", sResult.wc_str());
        return false;
    }
    // Passes on sLink and not sShown: OnLinkClicked still needs the token, and with the stripped
    // text it would refuse the commands that require one.
    return pWindow->OnLinkClicked(sLink.c_str());
}

bool CSection::OnLinkClicked(const wchar_t* sText)
{
    if (!sText)
        return false;
    if (m_pStatsView && StatsViewClick(m_pStatsView, tReplaceLinkSeparators(sText).c_str()))
        return true;
    tsSectionLink link;
    tParseSectionLink(sText, link);
    // The prefix "http" covers "https" as well. If the browser call answers false, the link goes
    // on to the rows, where LINKROW_FALLTHROUGH can still open it.
    if (link.sLink.compare(0, 4, L"http") == 0 && tOpenWebLinkInBrowser(wxString(link.sLink)))
        return true;
    // This check stands before RunLinkRow because that method does not repeat it. A row that runs
    // code or changes data must therefore be marked in tSectionLinkRowNeedsToken.
    if (tSectionLinkRowNeedsToken(link.nRow) && !link.bToken)
    {
        vkLog(L"Link command refused: it does not carry this program's link token: %s", link.sCommand.c_str());
        return true;
    }
    return RunLinkRow(link);
}

// Carries out the row chosen by the parser and trusts that OnLinkClicked has already checked the
// token; calling it directly bypasses that check. Rows without a case of their own go to
// LinkFilter, which ignores those it does not know, so a new row that is not a filter needs a case
// here.
bool CSection::RunLinkRow(const tsSectionLink& link)
{
    const std::wstring& s = link.sCommand;
    switch (link.nRow)
    {
    case LINKROW_FILTERED:
        if (HasNotebookPage(4))
            SelectNotebookPage(4, false);
        break;
    case LINKROW_FILTER_UNAPPLY:
        for (tiSectionFace* p : tGetTargetSectionWindows(this))
            p->UnapplyFilter();
        break;
    case LINKROW_LUA_CMD:
    {
        tcDebugInfo trace("LUA_CMD");
        tcLog::LogStr("LUA_CMD:", true);
        wxString sResult;
        // Everything behind the first colon is the script, so the Lua text may itself contain
        // colons, as in obj:Method().
        tLuaExecuteScriptFromString(wxString(LinkTextAfter(s, L':')), sResult, "main", 0);
        vkLog(L"RET[%s]", sResult.wc_str());
        break;
    }
    case LINKROW_UI_CMD:
    {
        const int nID = LinkInt(LinkTextAfter(s, L':'));
        vkLog(L"UI_CMD:%d", nID);
        tPostUICommand(nID);
        break;
    }
    case LINKROW_DOC_CMD:
    {
        tcLog::LogStr("DOC_CMD", true);
        // The first number is the command and the rest are its integer arguments: "/7,1,2" runs
        // command 7 with 1 and 2.
        const std::vector<std::wstring> aParts = LinkSplit(LinkTextAfter(s, L'/'));
        if (aParts.empty())
            break;
        const int nCommand = LinkInt(aParts[0]);
        std::vector<tcVariant> aArgs;
        for (size_t i = 1; i < aParts.size(); ++i)
            aArgs.emplace_back(static_cast<int32_t>(LinkInt(aParts[i])));
        vkLog(L"DOC_CMD:%d", nCommand);
        CController* pController = tController();
        if (CDocController* pDocController = pController ? pController->GetDocController(m_pDoc) : nullptr)
            pDocController->DoDocCommand(nCommand, aArgs);
        break;
    }
    case LINKROW_ELEMENT_COLLAPSED:
        // Looks below the selected entry and no further, unlike LINKROW_ELEMENT, which goes on to
        // search the whole language.
        if (tcNode* pNode = LinkNodeBelow(m_pSelectedEntry, LinkID(LinkTextAfter(s, L':'))))
            SetSelectedNode(pNode, true);
        break;
    case LINKROW_ELEMENT:
        LinkSelectElement(LinkID(LinkTextAfter(s, L':')));
        break;
    case LINKROW_ATTR:
    case LINKROW_SELECTTEXT:
    case LINKROW_PCATTR:
        LinkSelectInEntry(link.nRow, s);
        break;
    case LINKROW_SEARCH_SHOW_FIELDS:
        // Repeats the search with the text now on the search page, this time with the second
        // argument set; without a search page the link does nothing.
        if (SearchPage())
            DoSearch(SearchPage()->GetSearchText(), true);
        break;
    case LINKROW_SEARCH_AS_FILTER_HIDE:
        ApplySearchResultsFilter(false);
        break;
    case LINKROW_SEARCH_TAG_ENTRY:
        if (m_bIsLanguage)
            ToggleSearchResultTag(LinkID(LinkTextAfter(s, L':')));
        break;
    case LINKROW_SEARCH_RESULTS_PAGE:
        SetSearchResultsPage(LinkID(LinkTextAfter(s, L':')));
        break;
    case LINKROW_SEARCH_TAG_ALL:
    case LINKROW_SEARCH_UNTAG_ALL:
        DoSearchTag(link.nRow == LINKROW_SEARCH_TAG_ALL);
        break;
    case LINKROW_SEARCH_AS_FILTER:
    {
        // The per-field breakdown's links name one field; a colon with
        // another count of numbers searches every field.
        if (s.find(L':') == std::wstring::npos)
        {
            ApplySearchResultsFilter(true);
            break;
        }
        const std::vector<std::wstring> aParts = LinkSplit(LinkTextAfter(s, L':'));
        if (aParts.size() == 2)
            ApplySearchResultsFilter(true, SEARCHFIELDS_ONE, static_cast<unsigned>(LinkInt(aParts[0])),
                                     static_cast<unsigned>(LinkInt(aParts[1])));
        else
            ApplySearchResultsFilter(true, SEARCHFIELDS_ALL);
        break;
    }
    case LINKROW_ENTRY:
        // The first two characters are the command's prefix and the ID starts at index 2. The
        // length test keeps substr from throwing on a shorter text.
        LinkSelectEntry(LinkID(s.size() > 2 ? s.substr(2) : std::wstring()));
        break;
    case LINKROW_ALPHABET:
        SelectBySearchString(LinkTextAfter(s, L'/'));
        break;
    case LINKROW_STATS_FILTER_SUBTREE_EXCEPT:
    case LINKROW_STATS_FILTER_SUBTREE:
    {
        const int nIndex = LinkInt(LinkTextAfter(s, L'/'));
        // A negative number is dropped before the cast, since -1 would turn into the index
        // 4294967295.
        if (nIndex >= 0)
            DoFilterTest(static_cast<unsigned>(nIndex), link.nRow == LINKROW_STATS_FILTER_SUBTREE_EXCEPT);
        break;
    }
    case LINKROW_STATS_SAVE:
        LinkStatsSave();
        break;
    case LINKROW_STATS_EXTENDED:
    case LINKROW_STATS:
        // The number is the page's row-order switch (its Count heading link).
        if (m_pStatsView)
            m_pStatsView->SetSortByCount(LinkInt(LinkTextAfter(s, L':')) == 1 ? 1 : 0);
        // The page is shown after the sort order has been set, so that it can come up in the order
        // the link asked for. Any number other than 1 means 0.
        ShowStatistics(link.nRow == LINKROW_STATS_EXTENDED);
        break;
    case LINKROW_COMMANDS_HEX:
        // The controller checks the token again on its own.
        CController::ExecuteCommandsHex(LinkTextAfter(s, L'/') + tLinkTokenSuffix());
        break;
    case LINKROW_COMMAND_LAYOUT:
        // substr throws when the text is shorter than the prefix, so the parser may give this row
        // just to commands that begin with "COMMAND/layout/". The same holds for the preview row
        // below.
        GenericCommandExperimentDo_Layout(s.substr(std::wcslen(L"COMMAND/layout/")));
        break;
    case LINKROW_COMMAND_PREVIEW_AREA:
        ICallMethod_Preview(wxString(s.substr(std::wcslen(L"COMMAND/preview_area/"))).utf8_string(), {});
        break;
    case LINKROW_MEDIA:
    {
        tcDictionary* pDict = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
        // Only a file of the document's media folder is handed to the system.
        std::wstring sPath;
        if (tMediaPathInFolder(pDict ? pDict->GetDocumentSoundPath() : std::wstring(), s, sPath))
            LinkOpenMedia(sPath);
        else
            vkLog(L"Media link refused: not a file of the document's media folder: %s", s.c_str());
        break;
    }
    // An anchor is reported as not handled, which leaves it to the caller.
    case LINKROW_ANCHOR:
        return false;
    case LINKROW_FALLTHROUGH:
        if (link.sLink.compare(0, 7, L"file://") == 0)
            return false;
        // A link flagged bScheme ends here as handled, before the address test, so nothing is
        // opened for it.
        if (link.bScheme)
            return true;
        // Web addresses get here when tOpenWebLinkInBrowser did not take them; mail addresses come
        // straight from the parser.
        if (LinkIsOpenableAddress(link.sLink))
            tShellExecuteW(link.sLink, std::wstring());
        else
            vkLog(L"Link refused: only web and mail addresses are opened: %s", link.sLink.c_str());
        return true;
    case LINKROW_FIX_REDUNDANTWHITESPACE:
    case LINKROW_FIX_MISSINGCHILDRELATIONINDTD:
    case LINKROW_FIX_ELEMENTORDERINDTD:
        LinkFix(link.nRow, s);
        break;
    default:
        LinkFilter(link.nRow, s);
        break;
    }
    return true;
}

// ---- selection ----

void CSection::LinkSelectElement(unsigned nID)
{
    if (nID == 0)
        return;
    // The selected entry is tried first because it also works in a window without a language.
    // Otherwise the node is searched in the whole language and selected together with the entry
    // that holds it.
    if (tcNode* pNode = LinkNodeBelow(m_pSelectedEntry, nID))
    {
        SetNodeSelection(m_pSelectedEntry, pNode, 0, true, true);
        return;
    }
    tcNode* pNode = LinkNodeBelow(m_pLanguage, nID);
    tcEntry* pEntry = pNode ? static_cast<tcEntry*>(tGetNodeEntry(pNode)) : nullptr;
    if (pNode && pEntry)
        SetNodeSelection(pEntry, pNode, 0, true, true);
}

void CSection::LinkSelectInEntry(int nRow, const std::wstring& s)
{
    // ATTR/{entry}.{node},{attr}, SELECTTEXT/{entry}.{node},{n},
    // PCATTR:{entry}.{node},{attr},{text}
    const std::wstring sArgs = LinkTextAfter(s, nRow == LINKROW_PCATTR ? L':' : L'/');
    // Traced for "ATTR/12.34,5": sArgs is "12.34,5" and gives entry 12, sAfterDot is "34,5" and
    // gives node 34, and sThird is "5". For PCATTR, sThird holds the attribute and the text
    // together.
    const unsigned nEntryID = LinkID(sArgs);
    const std::wstring sAfterDot = LinkTextAfter(sArgs, L'.');
    const unsigned nNodeID = LinkID(sAfterDot);
    const std::wstring sThird = LinkTextAfter(sAfterDot, L',');
    // The selected entry is taken without a search, so links within it work in any window; other
    // entries can be found just in a language window.
    tcEntry* pEntry = m_pSelectedEntry && m_pSelectedEntry->GetID() == nEntryID ? m_pSelectedEntry : nullptr;
    if (!pEntry && m_bIsLanguage && m_pLanguage)
        pEntry = m_pLanguage->FindEntryByID(nEntryID);
    // Of the three rows, SELECTTEXT alone follows an entry into another section. It then selects
    // the entry there and brings its tab to the front, without going on to the text node.
    if (nRow == LINKROW_SELECTTEXT && !pEntry)
    {
        if (m_bIsLanguage && m_pDoc)
            for (int i = 0; i < m_pDoc->GetNumSections(); ++i)
            {
                auto* pOther = dynamic_cast<tcLanguage*>(m_pDoc->GetSection(i));
                // The window's own language was already searched above, so it is skipped.
                if (!pOther || pOther == m_pLanguage || !pOther->FindEntryByID(nEntryID))
                    continue;
                tiFrameFace* pFrame = tFrameFace();
                if (CSection* pWindow = pFrame ? pFrame->GetSectionWindow(pOther) : nullptr)
                {
                    pWindow->SetSelectedEntry(nEntryID, true);
                    pFrame->SetSelectedTabBySectionWindow(pWindow);
                }
                // Ends at the first section that holds the entry, even when no window exists to
                // show it.
                return;
            }
        vkLog(L"Failed to find entry");
        return;
    }
    if (!pEntry)
        return;
    if (nRow == LINKROW_ATTR)
    {
        if (LINK_SOFT_ASSERT(nNodeID != 0, "idElem!=0"))
            return;
        if (tcNode* pNode = LinkNodeBelow(pEntry, nNodeID))
            SetNodeSelection(pEntry, pNode, LinkID(sThird), true, true);
        return;
    }
    tcNode* pNode = LinkNodeBelow(pEntry, nNodeID);
    if (nRow == LINKROW_PCATTR)
    {
        // PCATTR selects the node as a whole; the attribute and text in the link are not used.
        if (pNode)
            SetNodeSelection(pEntry, pNode, 0, true, true);
        return;
    }
    // The third number picks the nth child of class type 13. If the node or that child is not
    // found, the entry itself is selected, so the click still leads to the right entry.
    tcNode* pText = pNode ? pNode->GetNthChildOfClassType(13, LinkInt(sThird)) : nullptr;
    SetNodeSelection(pEntry, pText ? pText : pEntry, 0, true, true);
}

void CSection::LinkSelectEntry(unsigned nID)
{
    tcDictionary* pDict = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
    bool bAllSections = false;
    if (m_pDoc && m_pDoc->GetProperties())
        bAllSections = m_pDoc->GetProperties()->GetBool(L"References", L"AllowRefsToAllSections", false);
    // The preset title is consulted just when the property did not already allow references into
    // all sections. Either one is enough.
    if (!bAllSections)
        bAllSections = tDocumentHasPresetTitle(m_pDoc, tGetFirstPresetTitle());
    if (bAllSections && pDict)
        for (int i = 0; i < pDict->GetNumLanguages(); ++i)
        {
            tcLanguage* pLanguage = pDict->GetLanguage(i);
            // The languages are searched in dictionary order and the first that holds the entry
            // wins; the window's own language gets no preference.
            if (!pLanguage || !pLanguage->FindEntryByID(nID))
                continue;
            tiFrameFace* pFrame = tFrameFace();
            CSection* pWindow = pFrame ? pFrame->GetSectionWindow(pLanguage) : nullptr;
            // The entry was found but its language has no window, so the click ends here without
            // falling back to this window.
            if (!pWindow)
                return;
            pWindow->SetSelectedEntry(nID, true);
            pFrame->SetSelectedTabBySectionWindow(pWindow);
            return;
        }
    // Reached when references stay within the section, or when no language of the dictionary holds
    // the ID.
    SetSelectedEntry(nID, true);
}

// ---- filters ----

void CSection::LinkFilter(int nRow, const std::wstring& s)
{
    // Without a DTD no filter link does anything, not even one that names no element.
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    if (!pDTD)
        return;
    // ID 0 and unknown IDs both give null. Each case decides for itself whether null is allowed or
    // ends the link.
    auto Element = [pDTD](unsigned nID) { return nID ? pDTD->GetElementByID(nID) : nullptr; };
    // Each target window gets a filter of its own.
    auto AddAndApply = [this](const std::function<tcFilter*()>& fMake)
    {
        for (tiSectionFace* p : tGetTargetSectionWindows(this))
        {
            tcFilter* pFilter = fMake();
            // The window is handed the raw pointer and nothing here deletes it. The filter joins
            // the temporary user filters before it is applied.
            p->AddTemporaryUserFilter(pFilter);
            p->ApplySpecialFilter(pFilter);
        }
    };
    // Creates nothing: it applies a filter that the window already has prepared. A target window
    // without a match is left as it is.
    auto Select = [this](const std::function<tcFilter*(CSection*)>& fFind)
    {
        for (tiSectionFace* pFace : tGetTargetSectionWindows(this))
            if (CSection* p = static_cast<CSection*>(pFace); tcFilter* pFilter = fFind(p))
                p->ApplySpecialFilter(pFilter);
    };
    // Holds the arguments of commands that use a colon. Rows that separate with '/' split the text
    // again themselves.
    const std::vector<std::wstring> aParts = LinkSplit(LinkTextAfter(s, L':'));
    switch (nRow)
    {
    case LINKROW_FILTER_CHILD:
    {
        if (aParts.size() < 2)
            return;
        tcElement* pParent = Element(LinkID(aParts[0]));
        tcElement* pChild = Element(LinkID(aParts[1]));
        // The class counts just when the second number names no element: "12,0,5" looks for
        // children of class 5, while "12,34,5" looks for element 34 and sets the class to 0.
        const int nClass = aParts.size() > 2 ? LinkInt(aParts[2]) : 0;
        AddAndApply([=] {
            auto* p = new tcFilterElementChild();
            p->m_pParentElement = pParent;
            p->m_pChildElement = pChild;
            p->m_nCount = -1;
            p->m_nCompare = 0;
            p->m_nChildClass = pChild ? 0 : nClass;
            return p;
        });
        return;
    }
    case LINKROW_FILTER_PARSEERRORTYPE:
    {
        const int nCode = LinkInt(LinkTextAfter(s, L':'));
        AddAndApply([=] {
            auto* p = new tcFilterDTDValidate();
            p->m_nChecks = 8;
            p->m_nParseErrorType = nCode;
            return p;
        });
        return;
    }
    case LINKROW_FILTER_CHILD_NUM:
    {
        // The four numbers are parent, child, count and comparison, in this order: "1,2,3,0" means
        // parent 1, child 2, count 3 and comparison 0.
        if (LINK_SOFT_ASSERT(aParts.size() == 4, "asToks.Count()==4"))
            return;
        tcElement* pParent = Element(static_cast<unsigned>(LinkInt(aParts[0])));
        tcElement* pChild = Element(static_cast<unsigned>(LinkInt(aParts[1])));
        const int nCount = LinkInt(aParts[2]);
        const int nCompare = LinkInt(aParts[3]);
        AddAndApply([=] {
            auto* p = new tcFilterElementChild();
            p->m_pParentElement = pParent;
            p->m_pChildElement = pChild;
            p->m_nCount = nCount;
            p->m_nCompare = nCompare;
            p->m_nChildClass = 0;
            return p;
        });
        return;
    }
    case LINKROW_FILTER_ELEMENT:
    {
        tcElement* pElem = Element(LinkID(LinkTextAfter(s, L':')));
        if (LINK_SOFT_ASSERT(pElem != nullptr, "pElem"))
            return;
        Select([=](CSection* p) -> tcFilter* {
            return LinkFindPrepared<tcFilterElement>(p, [=](tcFilterElement* f) { return f->m_pElement == pElem; });
        });
        return;
    }
    case LINKROW_FILTER_NUM_LIST_ITEMS_COUNT:
    {
        if (aParts.size() != 3)
            return;
        tcElement* pElem = Element(static_cast<unsigned>(LinkInt(aParts[0])));
        if (LINK_SOFT_ASSERT(pElem != nullptr, "pElem"))
            return;
        // Attribute IDs are looked up within their element, so the element has to be resolved
        // first.
        tcAttribute* pAttr = pElem->FindAttributeByID(static_cast<unsigned>(LinkInt(aParts[1])));
        if (LINK_SOFT_ASSERT(pAttr != nullptr, "pAttr"))
            return;
        // Counting items is accepted for ATTR_LISTN and ATTR_LISTNS. The list item filter below
        // also takes a plain ATTR_LIST.
        if (LINK_SOFT_ASSERT(pAttr->GetType() == ATTR_LISTN || pAttr->GetType() == ATTR_LISTNS,
                             "pAttr->GetType()==ATTR_LISTN || pAttr->GetType()==ATTR_LISTNS"))
            return;
        tcAttrList* pList = pAttr->GetList();
        if (LINK_SOFT_ASSERT(pList != nullptr, "pList"))
            return;
        const int nCount = LinkInt(aParts[2]);
        AddAndApply([=] {
            auto* p = new tcFilterNItemsCount();
            p->m_pElement = pElem;
            p->m_pAttribute = pAttr;
            p->m_pList = pList;
            p->m_nCount = nCount;
            return p;
        });
        return;
    }
    case LINKROW_FILTER_LIST_ITEM:
    {
        if (aParts.size() != 3)
            return;
        tcElement* pElem = Element(static_cast<unsigned>(LinkInt(aParts[0])));
        tcAttribute* pAttr = pElem ? pElem->FindAttributeByID(static_cast<unsigned>(LinkInt(aParts[1]))) : nullptr;
        if (!pAttr || !pAttr->GetList() ||
            !(pAttr->GetType() == ATTR_LIST || pAttr->GetType() == ATTR_LISTN || pAttr->GetType() == ATTR_LISTNS))
            return;
        const int nItem = LinkInt(aParts[2]);
        AddAndApply([=] {
            auto* p = new tcFilterAttrListItem();
            p->m_pElement = pElem;
            p->m_pAttribute = pAttr;
            p->m_nItemID = nItem;
            return p;
        });
        return;
    }
    case LINKROW_FILTER_NUMREFSCOUNT:
    {
        // This command separates with '/', so aParts is of no use here. The comparison comes
        // before the count, the reverse of the order in FILTER_CHILD_NUM.
        const std::vector<std::wstring> aNumbers = LinkSplit(LinkTextAfter(s, L'/'));
        if (aNumbers.size() != 2)
            return;
        const int nCompare = LinkInt(aNumbers[0]);
        const int nCount = LinkInt(aNumbers[1]);
        AddAndApply([=] {
            auto* p = new tcFilterNumRefsCount();
            p->m_nCompare = nCompare;
            p->m_nCount = static_cast<uint32_t>(nCount);
            return p;
        });
        return;
    }
    case LINKROW_FILTER_REFTYPE:
    {
        const unsigned nType = LinkID(LinkTextAfter(s, L'/'));
        Select([=](CSection* p) -> tcFilter* {
            return LinkFindPrepared<tcFilterRefType>(p, [=](tcFilterRefType* f) { return f->m_nRefTypeID == nType; });
        });
        return;
    }
    case LINKROW_FILTER_LIST:
    {
        const std::wstring sArgs = LinkTextAfter(s, L':');
        tcAttrList* pList = pDTD->FindListByID(LinkID(sArgs));
        if (LINK_SOFT_ASSERT(pList != nullptr, "pList"))
            return;
        // The item is what follows the comma: ":7,3" asks for item 3 of list 7. Both have to match
        // the prepared filter.
        const int nItem = static_cast<int>(LinkID(LinkTextAfter(sArgs, L',')));
        Select([=](CSection* p) -> tcFilter* {
            return LinkFindPrepared<tcFilterList>(
                p, [=](tcFilterList* f) { return f->m_pList == pList && f->m_nItemID == nItem; });
        });
        return;
    }
    case LINKROW_FILTER_SIBLING_PATTERN_ADJACENT:
    case LINKROW_FILTER_SIBLING_PATTERN:
    {
        const bool bAdjacent = nRow == LINKROW_FILTER_SIBLING_PATTERN_ADJACENT;
        // The adjacent form needs exactly four numbers, because the loop below reads aParts[0] to
        // aParts[3] without another check. The other form takes one or more.
        if (bAdjacent ? aParts.size() != 4 : aParts.empty())
            return;
        if (!g_pInterfaceStatsController)
        {
            tSectionSeam(this, bAdjacent ? "FilterSiblingPatternAdjacent" : "FilterSiblingPattern");
            return;
        }
        for (tiSectionFace* pFace : tGetTargetSectionWindows(this))
        {
            CSection* p = static_cast<CSection*>(pFace);
            // The controller receives the document and the target window ahead of the numbers from
            // the link, so it is called once per window.
            std::vector<tcVariant> aArgs{tcVariant(static_cast<void*>(m_pDoc)), tcVariant(static_cast<void*>(p))};
            // In the adjacent form the first and third numbers are read as plain integers and the
            // second and fourth as IDs.
            if (bAdjacent)
                for (size_t i = 0; i < 4; ++i)
                    aArgs.emplace_back(static_cast<int32_t>(i % 2 ? LinkID(aParts[i]) : LinkInt(aParts[i])));
            else
            {
                // The number of IDs goes ahead of them, so a pattern of 5, 6 and 7 is passed as 3,
                // 5, 6, 7.
                aArgs.emplace_back(static_cast<int32_t>(aParts.size()));
                for (const std::wstring& sPart : aParts)
                    aArgs.emplace_back(static_cast<int32_t>(LinkID(sPart)));
            }
            g_pInterfaceStatsController->ICallMethodNew(bAdjacent ? "FilterSiblingPatternAdjacent"
                                                                  : "FilterSiblingPattern",
                                                        aArgs);
        }
        return;
    }
    case LINKROW_FILTER_CHILD_PATTERN_MULTI:
    {
        tcElement* pElem = aParts.empty() ? nullptr : Element(LinkID(aParts[0]));
        if (!pElem)
            return;
        // A vector, because the sequence matters: order and repeated children are kept, and an
        // unknown ID holds its place as null.
        std::vector<tcElement*> apChildren;
        for (size_t i = 1; i < aParts.size(); ++i)
            apChildren.push_back(Element(LinkID(aParts[i])));
        AddAndApply([=] {
            auto* p = new tcFilterChildPatternMulti();
            p->m_pElement = pElem;
            p->m_apChildSequence = apChildren;
            return p;
        });
        return;
    }
    case LINKROW_FILTER_CHILD_PATTERN:
    {
        if (aParts.empty())
            return;
        tcElement* pElem = Element(LinkID(aParts[0]));
        // A set, because this pattern is about which children occur: "1,5,6,5" gives the element 1
        // and the children 5 and 6, whatever their order.
        std::set<tcElement*> setChildren;
        for (size_t i = 1; i < aParts.size(); ++i)
            setChildren.insert(Element(LinkID(aParts[i])));
        // Both spellings of the command share this row, and the longer one asks for a subset
        // match. 24 is the length of the compared text and has to change along with it.
        const bool bSub = s.compare(0, 24, L"FILTER_CHILD_PATTERN_SUB") == 0;
        AddAndApply([=] {
            auto* p = new tcFilterChildPattern();
            p->m_pElement = pElem;
            p->m_ChildElements = setChildren;
            p->m_bSubset = bSub;
            return p;
        });
        return;
    }
    case LINKROW_FILTER_ATTRIBUTE_PATTERN:
    {
        tcElement* pElem = aParts.empty() ? nullptr : Element(LinkID(aParts[0]));
        if (!pElem)
            return;
        std::set<tcAttribute*> setAttributes;
        // Unknown attribute IDs are left out, so the filter compares with those the element really
        // has.
        for (size_t i = 1; i < aParts.size(); ++i)
            if (tcAttribute* pAttr = pElem->FindAttributeByID(LinkID(aParts[i])))
                setAttributes.insert(pAttr);
        AddAndApply([=] {
            auto* p = new tcFilterAttrPattern();
            p->m_pElement = pElem;
            p->m_Attributes = setAttributes;
            return p;
        });
        return;
    }
    case LINKROW_FILTER_ATTRIBUTE:
    {
        const std::wstring sArgs = LinkTextAfter(s, L':');
        tcElement* pElem = Element(LinkID(sArgs));
        if (LINK_SOFT_ASSERT(pElem != nullptr, "pElem"))
            return;
        tcAttribute* pAttr = pElem->FindAttributeByID(LinkID(LinkTextAfter(sArgs, L',')));
        if (LINK_SOFT_ASSERT(pAttr != nullptr, "pAttr"))
            return;
        // A window can hold another prepared filter for the same element and attribute with
        // m_bEmpty set; that one is passed over.
        Select([=](CSection* p) -> tcFilter* {
            return LinkFindPrepared<tcFilterAttribute>(p, [=](tcFilterAttribute* f) {
                return f->m_pElement == pElem && f->m_pAttribute == pAttr && !f->m_bEmpty;
            });
        });
        return;
    }
    case LINKROW_FILTER_CLASS:
    {
        tcDebugInfo trace("FILTER");
        // The class name is matched against the two names below; any other name ends without
        // effect.
        const std::wstring sClass = LinkTextAfter(s, L'/');
        // The error check's own filters come with the error check.
        if (sClass == L"tcFilterMarkupOrBracketError" || sClass == L"tcFilterRedundantWhitespace")
        {
            // The return type is spelled out because the two branches return pointers to different
            // classes, from which the compiler could not deduce one type.
            AddAndApply([=]() -> tcFilter* {
                tcLog::LogStr("Apply filter", true);
                if (sClass == L"tcFilterMarkupOrBracketError")
                    return new tcFilterMarkupOrBracketError();
                return new tcFilterRedundantWhitespace();
            });
        }
        return;
    }
    default:
        return;
    }
}

// ---- fixes ----

bool CSection::LinkMayEditDTD(const char* sCommand)
{
    // Common gate of the two DTD fixes: the document's privilege check comes first, then the data
    // source. sCommand serves just for the log line.
    if (!m_pDoc || !tUserHasPrivilege(100, m_pDoc))
    {
        vkLog(L"%S refused: the user may not edit the DTD", sCommand);
        return false;
    }
    tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    // Without a current data source there is no lock to respect, so the edit is allowed.
    if (pIO && !pIO->CanModifyDTDWithoutLocking())
    {
        vkLog(L"%S refused: the data source locks the DTD", sCommand);
        return false;
    }
    return true;
}

void CSection::LinkFix(int nRow, const std::wstring& s)
{
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    // Handled ahead of the DTD and permission checks, which apply to the two fixes that change the
    // DTD.
    if (nRow == LINKROW_FIX_REDUNDANTWHITESPACE)
    {
        tFixRedundantWhitespaceLink(this, LinkTextAfter(s, L':'));
        return;
    }
    if (!pDTD)
        return;
    const bool bOrder = nRow == LINKROW_FIX_ELEMENTORDERINDTD;
    // Asked before the confirmation, so that a user without the right is not prompted for a change
    // that would then be refused.
    if (!LinkMayEditDTD(bOrder ? "FIX_ELEMENTORDERINDTD" : "FIX_MISSINGCHILDRELATIONINDTD"))
        return;
    const std::wstring sArgs = LinkTextAfter(s, L':');
    auto Confirm = [](const wchar_t* sQuestion)
    {
        // A run without user interaction counts as a yes, since nobody could answer the question.
        if (tPromptNoUserInteraction())
            return true;
        return tPromptMessageBox(sQuestion, tLocText("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT, wxNO) ==
               wxYES;
    };
    if (!bOrder)
    {
        tcElement* pParent = pDTD->GetElementByID(LinkID(sArgs));
        tcElement* pChild = pDTD->GetElementByID(LinkID(LinkTextAfter(sArgs, L',')));
        if (LINK_SOFT_ASSERT(pParent != nullptr, "pParent!=NULL") ||
            LINK_SOFT_ASSERT(pChild != nullptr, "pChild!=NULL"))
            return;
        if (!Confirm(L"Are you sure you want to change this child relation in the DTD?"))
            return;
        vkLog(L"FixMissingChildRelation: %d %d", pParent->GetID(), pChild->GetID());
        // A child that is already listed ends here, so clicking the link twice adds no duplicate
        // and triggers no event.
        if (pParent->FindChildByID(pChild->GetID()))
            return;
        // Zero-or-more is the widest relation: parents without this child stay valid, and so do
        // those with several.
        pParent->AddChildElement(pChild, CHILD_ZEROORMORE, 0);
        Evt_ElementChildRelationsChanged.Trigger(nullptr, nullptr);
        tDTDStructureHasChanged(m_pDoc, true, nullptr);
        return;
    }
    // The text reads parent, moved child, then the child to move it behind: "10,20-30" gives
    // parent 10, pMoveThis 20 and pAfterThis 30. Both later IDs are cut from sArgs, one at ',' and
    // the other at '-'.
    tcElement* pParent = pDTD->GetElementByID(LinkID(sArgs));
    tcElement* pAfterThis = pDTD->GetElementByID(LinkID(LinkTextAfter(sArgs, L'-')));
    tcElement* pMoveThis = pDTD->GetElementByID(LinkID(LinkTextAfter(sArgs, L',')));
    if (LINK_SOFT_ASSERT(pParent != nullptr, "pParent!=NULL") ||
        LINK_SOFT_ASSERT(pMoveThis != nullptr, "pMoveThis!=NULL") ||
        LINK_SOFT_ASSERT(pAfterThis != nullptr, "pAfterThis!=NULL"))
        return;
    // Both elements must be children of the parent; -1 says that one is not, and the swaps below
    // need real positions.
    int nCurIndex = pParent->GetChildIndexByID(pMoveThis->GetID());
    const int nOtherIndex = pParent->GetChildIndexByID(pAfterThis->GetID());
    if (LINK_SOFT_ASSERT(nCurIndex != -1, "nCurIndex!=-1") || LINK_SOFT_ASSERT(nOtherIndex != -1, "nOtherIndex!=-1"))
        return;
    if (!Confirm(L"Are you sure you want to change child element ordering in the DTD?"))
        return;
    vkLog(L"%d %d (%d)", nCurIndex, nOtherIndex, static_cast<int>(pParent->GetNumChildren()));
    // The child already stands behind the other one, so nothing changes and no event is sent. This
    // fix moves children towards the end and not back.
    if (nCurIndex >= nOtherIndex)
        return;
    // Neighbour swaps keep the order of all other children. Moving A behind C in A B C D starts
    // with 0 and 2: the swaps give B A C D, then B C A D, and the loop stops at index 2.
    while (nCurIndex < nOtherIndex)
    {
        pParent->SwopChildElements(nCurIndex, nCurIndex + 1);
        ++nCurIndex;
    }
    // So that the new order is saved and every view follows it.
    Evt_ElementChildRelationsChanged.Trigger(nullptr, nullptr);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

// ---- statistics ----

void CSection::LinkStatsSave()
{
    tcLog::LogStr("STATS_SAVE", true);
    if (!m_pDoc)
        return;
    std::vector<tsElementStats> aElements;
    {
        // The inner block ends the notice and the busy cursor before the save dialog opens.
        tcExportBusyNotice notice(tLocText("GENERIC_PLEASEWAIT"));
        wxBusyCursor busy;
        unsigned nScope = 0, nDoc = 0;
        tcNode* pRoot = m_pDoc->GetDictionary();
        for (int i = 0; i < m_pDoc->GetNumSections(); ++i)
        {
            tcNode* pSubject = m_bIsLanguage ? m_pDoc->GetSection(i) : m_pSectionNode;
            tsStatsData sectionStats;
            std::vector<tsElementStats> aSection;
            statsCalc(pRoot, pSubject, pSubject, &sectionStats, &aSection, true, &nScope, &nDoc);
            // The counts of the sections add up per element.
            for (tsElementStats& e : aSection)
            {
                // Elements are matched by pointer, which works because the sections share the
                // document's element objects.
                auto it = std::find_if(aElements.begin(), aElements.end(),
                                       [&](const tsElementStats& t) { return t.pElement == e.pElement; });
                if (it == aElements.end())
                {
                    // The first occurrence moves into the total with its attribute counts; e is
                    // not used after that.
                    aElements.push_back(std::move(e));
                    continue;
                }
                it->nCount += e.nCount;
                // Attribute counts are added by position, and the loop stops at the shorter list
                // so that neither is read past its end.
                for (size_t a = 0; a < it->aAttr.size() && a < e.aAttr.size(); ++a)
                    it->aAttr[a].nCount += e.aAttr[a].nCount;
            }
        }
    }
    const std::wstring sPath = tDlgFileSave(L"*.txt", std::wstring(), L"Statistics.txt", std::wstring(), true);
    // An empty path means the dialog was cancelled; the counts are dropped and no file is touched.
    if (sPath.empty())
        return;
    // The UTF-8 byte order mark lets editors recognise the encoding of names outside ASCII.
    std::string sText = "\xEF\xBB\xBF";
    // The file has two parts: first a line per element with name and count, then the attribute
    // lines of the loop below, as in "item::type", tab, 4, tab, 9 for an attribute counted 4 times
    // on an element counted 9 times.
    for (const tsElementStats& e : aElements)
        if (e.pElement)
            sText += tToUTF8(e.pElement->GetName()) + "\t" + std::to_string(e.nCount) + "\n";
    for (const tsElementStats& e : aElements)
    {
        tcElement* pElem = e.pElement;
        // The attribute counts carry no names of their own and are paired with the element's
        // attributes by index, so an element whose two numbers differ is left out of this part.
        if (!pElem || tIsSpecialElement(pElem->GetID()) || e.aAttr.empty() ||
            e.aAttr.size() != pElem->GetNumAttributes())
            continue;
        for (unsigned a = 0; a < pElem->GetNumAttributes(); ++a)
        {
            tcAttribute* pAttr = pElem->GetAttribute(static_cast<int>(a));
            sText += tToUTF8(pElem->GetName()) + "::" + (pAttr ? tToUTF8(pAttr->GetName()) : std::string()) + "\t" +
                     std::to_string(e.aAttr[a].nCount) + "\t" + std::to_string(e.nCount) + "\n";
        }
    }
    // A failed write keeps the file that was there.
    if (!tReplaceFileContent(tToUTF8(sPath), "stats", sText))
        vkLog(L"STATS_SAVE: cannot write %s", sPath.c_str());
}
