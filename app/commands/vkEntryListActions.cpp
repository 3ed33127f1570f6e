#include "commands/vkEntryListActions.h"
#include "commands/vkEntryExportActions.h"

#include "corpus/CorpusManager.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "model/vkNodeSet.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkTextFile.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "services/vkSectionFace.h"
#include "services/vkSnapshotStore.h"
#include "services/vkLoadGuards.h"
#include "services/vkTextInput.h"

#include <wx/defs.h>
#include <wx/string.h>

namespace
{
// The drivers now holding the entry events quiet.
int g_nQuietEntryRuns = 0;

// Puts the change-stamp switch back however the scope is left.
class tcNoTimestampsScope
{
public:
    tcNoTimestampsScope() : m_bOld(g_bAdminNoUpdateTimestamps) { g_bAdminNoUpdateTimestamps = true; }
    ~tcNoTimestampsScope() { g_bAdminNoUpdateTimestamps = m_bOld; }
    tcNoTimestampsScope(const tcNoTimestampsScope&) = delete;
    tcNoTimestampsScope& operator=(const tcNoTimestampsScope&) = delete;

private:
    bool m_bOld;
};

// Keeps the document-load events and the removal event quiet while on.
// Each entry sees the counts it saw when every quiet entry was wrapped on
// its own; the gaps between quiet entries, where nothing fires them, stay
// quiet too, which spares suppressing and allowing eight events per entry.
class tcQuietEntries
{
public:
    tcQuietEntries() = default;
    ~tcQuietEntries() { Off(); }
    tcQuietEntries(const tcQuietEntries&) = delete;
    tcQuietEntries& operator=(const tcQuietEntries&) = delete;

    void On()
    {
        if (m_bOn)
            return;
        tDocLoadEventsSuppress();
        Evt_NodeRemoved.Suppress();
        m_bOn = true;
        ++g_nQuietEntryRuns;
    }
    void Off()
    {
        if (!m_bOn)
            return;
        --g_nQuietEntryRuns;
        Evt_NodeRemoved.Allow();
        tDocLoadEventsAllow();
        m_bOn = false;
    }

private:
    bool m_bOn = false;
};

// A database or served document knows entries it has not read yet.
bool EntryLoadedNow(tcIO* pIO, tcEntry* pEntry)
{
    return !pIO || pIO->IsEntryAvailable(pEntry->GetID());
}

std::wstring DriverMessage(const std::wstring& sName, unsigned nDone, unsigned nTotal)
{
    return wxString::Format(L"%s: %u/%u", sName, nDone, nTotal).ToStdWstring();
}

// The dangerous-operation question; without a user the answer is yes.
bool ConfirmDangerous(const std::wstring& sText)
{
    if (tAppNoUserInteraction())
        return true;
    return tPromptMessageBox(sText, tLocText("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                             wxNO) == wxYES;
}

std::wstring SnapshotPlainText(const std::wstring& sHTML)
{
    std::wstring sText;
    tHTMLStringToTextString(sHTML, sText);
    return tNormaliseLineBreaks(sText);
}
} // namespace

bool tEntryEventsQuiet() { return g_nQuietEntryRuns > 0; }

std::wstring tNormaliseLineBreaks(const std::wstring& s)
{
    std::wstring sOut;
    sOut.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == L'\r')
        {
            sOut += L'\n';
            if (i + 1 < s.size() && s[i + 1] == L'\n')
                ++i;
        }
        else
            sOut += s[i];
    }
    return sOut;
}

namespace
{
// An action walks each entry's tree, and a walk waits on each node's memory
// in turn. The upper levels of the entries ahead are asked for in stages,
// each stage reading only what the one before asked for, so that the walk
// of each entry finds them at hand.
void PrefetchAhead(const std::vector<tcEntry*>& apEntries, size_t nAt)
{
    const size_t n = apEntries.size();
    auto at = [&](size_t k) -> tcNode* { return nAt + k < n ? apEntries[nAt + k] : nullptr; };
    if (tcNode* p = at(5))
        __builtin_prefetch(p);
    if (tcNode* p = at(4))
        __builtin_prefetch(p->GetChildren().data());
    if (tcNode* p = at(3))
        for (tcNode* pChild : p->GetChildren())
            __builtin_prefetch(pChild);
    if (tcNode* p = at(2))
        for (tcNode* pChild : p->GetChildren())
            if (pChild)
                __builtin_prefetch(pChild->GetChildren().data());
    if (tcNode* p = at(1))
        for (tcNode* pChild : p->GetChildren())
            if (pChild)
                for (tcNode* pGrand : pChild->GetChildren())
                    __builtin_prefetch(pGrand);
}
} // namespace

void tDoStuff_Generic(tcDocument* pDoc, std::vector<tcEntry*>& apEntries, tcActionEntries* pAction,
                      tcEntry* pCurrent, tcProgress* pProgress)
{
    tcDebugInfo scope("tDoStuff_Generic");
    if (!pDoc || !pAction || apEntries.empty())
        return;
    tcIO* pIO = g_App.GetCurrentIO();
    const int nLimit = pIO ? pIO->GetMaximumEntriesAllowedInMemory() : -1;
    int nFresh = 0;
    tcNoTimestampsScope noStamps;

    const std::wstring sName = pAction->GetName();
    const unsigned nTotal = static_cast<unsigned>(apEntries.size());
    tcProgressDialog dialog;
    tcProgress& progress = pProgress ? *pProgress : dialog;
    progress.Init(tLocText("GENERIC_PLEASEWAIT"), DriverMessage(sName, 0, nTotal) + std::wstring(69, L' '), nTotal,
                  0xEF);
    tcStopWatch sw;
    sw.Reset();
    sw.Resume();

    if (pAction->Begin(pDoc))
    {
        unsigned nDone = 0;
        tcQuietEntries quiet;
        const size_t nCount = apEntries.size();
        for (size_t nAt = 0; nAt < nCount; ++nAt)
        {
            tcEntry* pEntry = apEntries[nAt];
            PrefetchAhead(apEntries, nAt);
            if (!pEntry)
                continue;
            if (progress.ShouldUpdate())
            {
                // The dialog runs the event loop: its handlers see the
                // events as outside the run.
                quiet.Off();
                std::wstring sMessage = DriverMessage(sName, nDone, nTotal);
                const uint64_t nMs = sw.GetTime();
                if (nMs > 999)
                    sMessage += wxString::Format(L" %.1f/s", nDone * 1000.0 / static_cast<double>(nMs)).ToStdWstring();
                sMessage += L" [" + std::wstring(pEntry->GetLemmaSign()) + L"]";
                if (!progress.Update(nDone, sMessage))
                    break;
            }
            // The shown entry keeps its events; others load and change quietly.
            if (pEntry != pCurrent)
                quiet.On();
            else
                quiet.Off();
            const bool bWasLoaded = EntryLoadedNow(pIO, pEntry);
            pAction->DoStuffPreEntry(pDoc, pEntry);
            const unsigned nPasses = pAction->GetNumPasses();
            for (unsigned nPass = 0; nPass < nPasses; ++nPass)
                if (tRequestLoadSafe(pEntry))
                    pAction->DoStuffToEntry(pDoc, pEntry, static_cast<int>(nPass));
            pAction->DoStuffPostEntry(pDoc, pEntry);
            if (!bWasLoaded && EntryLoadedNow(pIO, pEntry))
            {
                if (nFresh + 1 < nLimit || nLimit < 1)
                    ++nFresh;
                else
                {
                    nFresh = 0;
                    if (pIO)
                    {
                        std::vector<tcEntry*> apNone;
                        pIO->Save(apNone);
                    }
                }
            }
            ++nDone;
        }
        quiet.Off();
        if (nLimit > 0 && pIO)
        {
            std::vector<tcEntry*> apNone;
            pIO->Save(apNone);
        }
    }
    pAction->Finish(pDoc);
    if (!pProgress)
        dialog.Done();
}

// ---- save tag set ----

tcActionEntriesSaveTagset::~tcActionEntriesSaveTagset()
{
    if (m_pFile)
        tCloseTextFile(m_pFile);
}

bool tcActionEntriesSaveTagset::InitialConfigure(tcDocument*, tcProperties*)
{
    m_sPath = tDlgFileSave(L"*.txt", L"", L"Tagset.txt", L"", true);
    return !m_sPath.empty();
}

bool tcActionEntriesSaveTagset::Begin(tcDocument*)
{
    m_pFile = tCreateUTF8TextFile(wxString(m_sPath), false);
    return m_pFile != nullptr;
}

void tcActionEntriesSaveTagset::DoStuffToEntry(tcDocument*, tcEntry* pEntry, int)
{
    if (m_pFile && pEntry)
        fprintf(m_pFile, "%u\n", pEntry->GetID());
}

void tcActionEntriesSaveTagset::Finish(tcDocument*)
{
    if (m_pFile)
        tCloseTextFile(m_pFile);
    m_pFile = nullptr;
}

// ---- tags and snapshots of a window ----

void tcActionEntriesTag::DoStuffToEntry(tcDocument*, tcEntry* pEntry, int)
{
    if (!m_pSection)
        return;
    m_pSection->Tag(pEntry);
    m_pSection->RefreshPreview();
    m_pSection->SetRefreshListRows();
}

void tcActionEntriesUntag::DoStuffToEntry(tcDocument*, tcEntry* pEntry, int)
{
    if (!m_pSection)
        return;
    m_pSection->Untag(pEntry);
    m_pSection->RefreshPreview();
    m_pSection->SetRefreshListRows();
}

void tcActionEntriesCreateSnapshot::DoStuffToEntry(tcDocument*, tcEntry* pEntry, int)
{
    if (m_pSection)
        m_pSection->CreateSnapshotOfEntry(pEntry);
}

void tcActionEntriesClearSnapshot::DoStuffToEntry(tcDocument*, tcEntry* pEntry, int)
{
    if (!m_pSection)
        return;
    if (tsSnapshotStore* pStore = m_pSection->GetSnapshots())
        if (pEntry)
            pStore->m_mapSnapshots.erase(pEntry->GetID());
    m_pSection->SetRefreshListRows();
}

void tcEntryListActionTagHaveDifferencesTxt::DoStuffToEntry(tcDocument*, tcEntry* pEntry, int)
{
    tsSnapshotStore* pStore = m_pSection ? m_pSection->GetSnapshots() : nullptr;
    if (!pStore || !pEntry)
        return;
    auto it = pStore->m_mapSnapshots.find(pEntry->GetID());
    if (it == pStore->m_mapSnapshots.end())
        return;
    const std::wstring sOld = SnapshotPlainText(wxString::FromUTF8(it->second.data(), it->second.size()).ToStdWstring());
    const std::wstring sNew = SnapshotPlainText(m_pSection->GetEntryHTML(pEntry, true));
    if (sOld == sNew)
        return;
    m_pSection->Tag(pEntry);
    m_pSection->SetRefreshListRows();
    if (pEntry == m_pSection->GetSelectedEntry())
        m_pSection->RefreshPreview();
}

// ---- XML re-parse and replace ----

bool tcActionEntriesReparseXML::InitialConfigure(tcDocument*, tcProperties*)
{
    return ConfirmDangerous(tLocText("GENERIC_CONFIRM_DANGEROUS"));
}

void tcActionEntriesReparseXML::DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int)
{
    if (!pEntry || !pDoc || !pDoc->RequestModify3(pEntry, true, nullptr))
        return;
    const std::wstring sText = pEntry->GenerateXMLChildren(true, true);
    pEntry->ParseXML(wxString(sText), pDoc, 0, nullptr);
    pEntry->SetChanged(true, false);
}

bool tcActionEntriesXMLRegexReplace::InitialConfigure(tcDocument*, tcProperties*)
{
    tcDebugInfo scope("InitialConfigure");
    std::vector<tsTextInputField> aFields;
    aFields.emplace_back(L"Search for regular expression", L"");
    aFields.emplace_back(L"Replace with (you may use \\1 \\2 etc. for bracketed match substitutions)", L"");
    if (!tShowTextInputDialog(
            nullptr, aFields,
            L"Enter options (Note it is recommended you use this command together with 'All With Diffs' snapshot "
            L"command afterwards to help check changes and check for errors, as well as using Compare/Merge against "
            L"the original to check what is changed and to check for errors; also be sure to try on a backup of your "
            L"data first as dry run)",
            L"Enter options"))
        return false;
    m_sPattern = aFields[0].m_sResult;
    m_sReplacement = aFields[1].m_sResult;
    // Refused here, before any entry: a pattern that cannot compile would
    // re-parse (and check out) every entry for nothing.
    std::unique_ptr<tcRegEx> pRegEx(tAllocRegEx(m_sPattern, false));
    if (m_sPattern.empty() || !pRegEx->IsValid())
    {
        const std::wstring sWhy = m_sPattern.empty() ? std::wstring(L"empty pattern") : pRegEx->m_sError;
        vkLog(L"XMLRegexReplace: invalid pattern: %s", sWhy.c_str());
        tPromptMessageBox(tLocText("XMLREGEX_INVALID_PATTERN") + L" " + sWhy, tLocText("MESSAGETITLE_WARNING"),
                          wxOK | wxICON_ERROR, wxOK);
        return false;
    }
    if (tAppNoUserInteraction())
        return true;
    return ConfirmDangerous(tLocText("GENERIC_CONFIRM_DANGEROUS") + L"\nReview settings:\n\nSearch for regular "
                                                                    L"expression: " +
                            m_sPattern + L"\nReplace with: " + m_sReplacement);
}

void tcActionEntriesXMLRegexReplace::DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int)
{
    if (!pEntry || !pDoc)
        return;
    tcNoTimestampsScope noStamps;
    const std::wstring sText = pEntry->GenerateXMLChildren(false, true);
    const std::wstring sNew = tRegReplaceW(sText, m_sPattern, m_sReplacement, false);
    // An entry the replacement leaves as it was is not re-parsed: it keeps
    // its nodes and marks, and is neither checked out nor saved again.
    if (sNew == sText || !pDoc->RequestModify3(pEntry, true, nullptr))
        return;
    tcNodeSet set;
    set.AddNode(pEntry);
    pEntry->ParseXML(wxString(sNew), pDoc, 0, nullptr);
    if (set.NodeInSet(pEntry))
        pEntry->SetChanged(true, false);
}

// ---- batch ----

std::wstring tcActionEntriesBatch::GetName() const { return L"Batch"; }

void tcActionEntriesBatch::DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass)
{
    for (auto& p : m_apActions)
        p->DoStuffToEntry(pDoc, pEntry, nPass);
}

void tcActionEntriesBatch::Finish(tcDocument* pDoc)
{
    for (auto& p : m_apActions)
        p->Finish(pDoc);
}

// ---- the section interface's actions by name ----

std::unique_ptr<tcActionEntries> tMakeSectionEntryAction(const std::wstring& sName, tiSectionFace* pSection)
{
    if (sName == L"Tag")
        return std::make_unique<tcActionEntriesTag>(pSection);
    if (sName == L"Untag")
        return std::make_unique<tcActionEntriesUntag>(pSection);
    if (sName == L"SaveTagset")
        return std::make_unique<tcActionEntriesSaveTagset>();
    if (sName == L"CreateSnapshotNow")
        return std::make_unique<tcActionEntriesCreateSnapshot>(pSection);
    if (sName == L"ClearSnapshot")
        return std::make_unique<tcActionEntriesClearSnapshot>(pSection);
    if (sName == L"TagHaveDifferencesTxt")
        return std::make_unique<tcEntryListActionTagHaveDifferencesTxt>(pSection);
    if (sName == L"ReparseXML")
        return std::make_unique<tcActionEntriesReparseXML>();
    if (sName == L"XMLRegexReplace")
        return std::make_unique<tcActionEntriesXMLRegexReplace>();
    if (sName == L"ExportSnapshots")
        return std::make_unique<tcEntryListActionExport>(pSection, 0, true);
    if (sName == L"ExportSnapshotsHTML")
        return std::make_unique<tcEntryListActionExport>(pSection, 1, true);
    if (sName == L"ExportInstaSnapshots")
        return std::make_unique<tcEntryListActionExportInsta>(pSection, true, true, true);
    if (sName == L"ExportInstaSnapshotsTxt")
        return std::make_unique<tcEntryListActionExportInsta>(pSection, false, true, false);
    return nullptr;
}
