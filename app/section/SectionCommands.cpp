// The section window's numbered commands, stepping through filter matches,
// the clipboard and web-search commands, the statistics page, the corpus
// search and the user's entry script. Main thread only.
#include "section/Section.h"

#include "commands/vkController.h"
#include "corpus/DlgCorpSearch.h"
#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkSortedEntry.h"
#include "export/vkTextGenerator.h"
#include "model/vkNodeXML.h"
#include "model/vkFilter.h"
#include "model/vkHighlight.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkWebSearch.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkAttribute.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "model/vkValueHelpers.h"
#include "options/vkDlgProperties.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkOptions.h"
#include "preview/vkHtmlProvider.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkLuaExecute.h"
#include "services/vkMessageBox.h"
#include "services/vkUsageLog.h"
#include "services/vkWindowList.h"
#include "tree/LemmaTree.h"

#include <wx/clipbrd.h>
#include <wx/filefn.h>
#include <wx/mstream.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
void CommandUsage(const char* sKind, const char* sName)
{
    if (tcImprovementProgram* pUsage = tGetUsageLog())
        pUsage->Log((std::string(sKind) + "," + sName).c_str());
}

bool PutTextOnClipboard(const std::wstring& sText)
{
    if (!wxTheClipboard || !wxTheClipboard->Open())
        return false;
    wxTheClipboard->SetData(new wxTextDataObject(wxString(sText)));
    wxTheClipboard->Close();
    return true;
}
} // namespace

void (*g_pfSectionSeamHook)(CSection* pWindow, const char* sOperation, int nArg) = nullptr;

void tSectionSeam(CSection* pWindow, const char* sOperation, int nArg)
{
    vkLog(L"Section: %S (%d) not available yet", sOperation, nArg);
    if (g_pfSectionSeamHook)
        g_pfSectionSeamHook(pWindow, sOperation, nArg);
}

void tRunScriptInHTMLView(CHtmlProvider* pView, const std::wstring& sScript, const std::wstring& sTag)
{
    if (!pView || !pView->SupportsScripts())
        return;
    pView->RunScript(wxString(sScript).utf8_string(), wxString(sTag).utf8_string().c_str());
}

// ---- stepping through filter matches ----

void CSection::SelectNextFilterMatch(tcFilter* pFilter, bool bFocus)
{
    tcDebugInfo trace("tCMD_SELECT_NEXT_FILTER_MATCH");
    vkLog(L"tCMD_SELECT_NEXT_FILTER_MATCH");
    CommandUsage("cmd", "tCMD_SELECT_NEXT_FILTER_MATCH");
    if (tIsXMLTypeDocument(m_pDoc))
        return;
    if (!pFilter)
    {
        Filter_Goto();
        return;
    }
    if (m_apSorted.empty())
        return;
    tcEntry* pEntry = m_pSelectedEntry;
    tcNode* pNode = m_pSelectedNode;
    int nRow = GetCurrentEntryListIndex();
    if (!pEntry)
    {
        vkLog(L"Select first");
        pEntry = GetLemmaListEntry(0);
        if (!pEntry || !SetNodeSelection(pEntry, pEntry, 0, bFocus, true))
        {
            vkLogVisibleWarning(L"Next-filter-match: Skipping, please try again");
            return;
        }
        pNode = pEntry;
        nRow = 0;
    }
    tcNode* pPosition = pNode ? pNode : pEntry;
    if (pPosition->GetNumChildren() == 1)
    {
        tcNode* pOnly = pPosition->GetChild(0);
        if (pOnly && (pOnly->GetClassType() == 13 || pOnly->GetClassType() == 15))
            pPosition = pOnly;
    }
    tcNode* pMatch = nullptr;
    unsigned nMatchAttr = 0;
    tcEntry* pMatchEntry = nullptr;
    std::vector<tsHighlight> aHighlights;
    if (pFilter->Pass(pEntry, &aHighlights) && !aHighlights.empty())
    {
        std::vector<tcNode*> apOrder{pEntry};
        pEntry->GetAllDescendants(apOrder);
        const auto itPos = std::find(apOrder.begin(), apOrder.end(), pPosition);
        const long nPos = itPos == apOrder.end() ? -1 : static_cast<long>(itPos - apOrder.begin());
        for (const tsHighlight& h : aHighlights)
        {
            const auto it = std::find(apOrder.begin(), apOrder.end(), h.pNode);
            if (it != apOrder.end() && static_cast<long>(it - apOrder.begin()) > nPos)
            {
                pMatch = h.pNode;
                nMatchAttr = h.pAttribute ? h.pAttribute->GetID() : 0;
                pMatchEntry = pEntry;
                break;
            }
        }
    }
    const int nRows = static_cast<int>(m_apSorted.size());
    for (int nTry = 0; !pMatch && nTry < nRows; ++nTry)
    {
        nRow = nRow + 1 >= nRows ? 0 : std::max(nRow + 1, 0);
        tcEntry* pRowEntry = GetLemmaListEntry(nRow);
        if (!pRowEntry)
            continue;
        aHighlights.clear();
        if (!pFilter->Pass(pRowEntry, &aHighlights))
            continue;
        if (aHighlights.empty())
        {
            pMatch = pRowEntry;
            nMatchAttr = 0;
        }
        else if (aHighlights[0].pNode)
        {
            pMatch = aHighlights[0].pNode;
            nMatchAttr = aHighlights[0].pAttribute ? aHighlights[0].pAttribute->GetID() : 0;
        }
        if (pMatch)
            pMatchEntry = pRowEntry;
    }
    if (!pMatch)
    {
        vkLog(L"Infinite loop protection");
        return;
    }
    vkLog(L"Set next match: %d %d %d", pMatchEntry->GetID(), pMatch->GetID(), nMatchAttr);
    if (!SetNodeSelection(pMatchEntry, pMatch, nMatchAttr, bFocus, true))
        vkLogVisibleWarning(L"Next-filter-match: Unselecting entry due to remote changes, please try again");
    SoftHighlightNode(pMatch, false);
}

// ---- numbered commands ----

void CSection::DoCommand1(int nCommand)
{
    vkLog(L"DoCommand1: %d", nCommand);
    switch (nCommand)
    {
    case 0:
    {
        const int nIndex = m_pSectionNode ? m_pSectionNode->FindOurIndex() : 0;
        SelectNextFilterMatch(m_pDoc ? m_pDoc->GetCurrentFilter(nIndex < 0 ? 0 : nIndex) : nullptr, true);
        break;
    }
    case 1:
    {
        std::wstring sText;
        for (size_t i = 0; i < m_apSorted.size(); ++i)
        {
            wxString sRow;
            if (m_apSorted[i])
                m_apSorted[i]->GetVal(sRow);
            if (i > 0)
                sText += L"\n";
            sText += sRow.ToStdWstring();
        }
        PutTextOnClipboard(sText);
        break;
    }
    case 3:
        if (m_pSelectedEntry)
        {
            tcDebugInfo trace("tCMD_COPY_ENTRY_XML");
            vkLog(L"tCMD_COPY_ENTRY_XML");
            tCopyTextToClipboard(tStandaloneEntryXML(m_pSelectedEntry, false, false).c_str());
        }
        break;
    case 5:
    {
        tcDebugInfo trace("tCMD_PASTE_WQCORPUS_EXAMPLES");
        vkLog(L"tCMD_PASTE_WQCORPUS_EXAMPLES");
        CommandUsage("cmd", "tCMD_PASTE_WQCORPUS_EXAMPLES");
        const std::wstring sText = tCopyTextFromClipboard();
        if (sText.compare(0, 10, L"<wqCorpus>") == 0)
        {
            vkLog(L"Clipboard: %s", sText.c_str());
            AddExampleFromXML(sText);
        }
        else if (!tPromptNoUserInteraction())
            tMessageBox(L"Clipboard data not found. This tool works in conjunction with the wqCorpus 'Copy Example "
                        L"Sentence For Vantor' command.",
                        tLocText("MESSAGETITLE_INFO").c_str(), wxOK | wxICON_INFORMATION);
        break;
    }
    default:
        break;
    }
}

void CSection::OnCommand(wxCommandEvent& event) { DoCommand2(event.GetId()); }

void CSection::DoCommand2(int nID)
{
    vkLog(L"DoCommand2");
    if (nID >= 12160 && nID <= 12180)
    {
        tcDebugInfo trace("ENTRYLIST_RIGHTCLICK_QUICKFILTERS");
        DoQuickFilter(static_cast<unsigned>(nID - 12160));
        return;
    }
    switch (nID)
    {
    case 12298:
        Preview_TerminologySynonymsAsXRefs();
        break;
    case 12300:
    case 12301:
    case 12302:
    {
        static const wchar_t* const asArrows[] = {L" \u2192 ", L" \u21D2 ", L" \u21E8 "};
        tGetOptions()->SetProperty(tTYPE_STRING, L"/TermDisplay", L"ReferenceArrowString", asArrows[nID - 12300]);
        m_bRefreshPreview = true;
        break;
    }
    case 12303:
        if (tPromptMayShowModal())
        {
            CDlgProperties dlg(this, tGetOptions(), L"Terminology Display Settings", L"/TermDisplay", std::wstring(),
                               std::wstring());
            dlg.ShowModal();
        }
        m_bRefreshPreview = true;
        break;
    case 12304:
        Preview_TerminologyToggleColumnsMode();
        break;
    case 12305:
        g_bShowSenseNumbersIfAllSensesReferenced = !g_bShowSenseNumbersIfAllSensesReferenced;
        tGetOptions()->SetProperty(tTYPE_BOOL, L"/Output", L"ShowSenseNumbersIfAllSensesReferenced",
                                   g_bShowSenseNumbersIfAllSensesReferenced ? L"true" : L"false");
        m_bRefreshPreview = true;
        break;
    case 12307:
        ICallMethod_Preview("toggle_show_timestamps", {});
        break;
    case 12308:
        ICallMethod_Preview("toggle_show_usernames", {});
        break;
    case 12309:
        Preview_Print();
        break;
    case 12306:
        if (CController* pController = tController())
            pController->Preview_SettingsDialog();
        break;
    case 12310:
        if (CController* pController = tController())
            pController->TreeViewSettingsDialog();
        break;
    case 12311:
        if (CController* pController = tController())
            pController->AttributesWindowSettingsDialog();
        break;
    case 26072:
        CommandUsage("cmd", "View_TreeView");
        if (!m_pTree)
        {
            TreeCreate();
            RecreateLemmaTree();
            UpdateLayout();
        }
        if (m_pTree)
            m_pTree->SetFocus();
        break;
    case 26073:
        CommandUsage("cmd", "View_FocusPreview");
        if (m_pHtml && m_pHtml->GetWindow())
            m_pHtml->GetWindow()->SetFocus();
        break;
    default:
        break;
    }
}

// ---- entry text, clipboard, web ----

std::wstring CSection::GetEntryAsText(tcEntry* pEntry)
{
    if (!pEntry)
        return std::wstring();
    SExportOptions options = m_FormatSettings.ExportOptions;
    wxMemoryOutputStream stream;
    tcTextGenerator generator;
    tcExportFormatted* pExporter = tAllocExporter();
    pExporter->Init(&stream, &options, &generator);
    pExporter->SetLanguage(m_pLanguage);
    pExporter->WriteArticle(pEntry);
    const char aZeros[4] = {0, 0, 0, 0};
    stream.Write(aZeros, sizeof aZeros);
    tDelExporter(pExporter);
    const size_t nSize = static_cast<size_t>(stream.GetLength());
    std::string sBytes(nSize, '\0');
    stream.CopyTo(&sBytes[0], nSize);
    return vkMBToWC(29, sBytes.c_str()).ToStdWstring();
}

void CSection::CopySelectedArticleToClipboard()
{
    if (m_pSelectedEntry)
        PutTextOnClipboard(GetEntryAsText(m_pSelectedEntry));
}

std::wstring CSection::SelectedRowSearchText()
{
    const int nRow = GetCurrentEntryListIndex();
    if (!m_pSelectedEntry || nRow < 0 || nRow >= static_cast<int>(m_apSorted.size()) || !m_apSorted[nRow])
        return std::wstring();
    wxString sRow;
    m_apSorted[static_cast<size_t>(nRow)]->GetVal(sRow);
    const std::wstring sExpanded = tExpandEntities(m_pDoc ? m_pDoc->GetDTD() : nullptr, sRow.wc_str());
    return tStripMarkup(sExpanded.c_str());
}

void CSection::EntryWebSearch()
{
    vkLog(L"EntryWebSearch");
    const std::wstring sText = SelectedRowSearchText();
    if (!sText.empty())
        tWebSearch(wxString(sText));
}

void CSection::EntryWebImageSearch()
{
    vkLog(L"EntryWebImageSearch");
    const std::wstring sText = SelectedRowSearchText();
    if (!sText.empty())
        tWebImageSearch(wxString(sText));
}

void CSection::DoCorpusSearch(const std::wstring& sQuery)
{
    if (CorpusSearchPage())
        CorpusSearchPage()->StartSearch(wxString(sQuery));
}

// ---- the user's entry script ----

void CSection::OnEntryLua(wxCommandEvent&)
{
    vkLog(L"OnEntryLua");
    CommandUsage("ui", "OnEntryLua");
    tcDebugInfo trace("EntryLua");
    if (!m_pSelectedEntry)
        return;
    const wxString sPath = g_sAppPath + "/Entry.lua";
    if (!wxFileExists(sPath))
        return;
    gCurrentNode = m_pSelectedNode ? m_pSelectedNode : m_pSelectedEntry;
    gCurrentEntry = m_pSelectedEntry;
    wxString sResult;
    tLuaExecuteScriptFromFile(sPath, sResult, "main", 0);
    gCurrentNode = nullptr;
    gCurrentEntry = nullptr;
}
