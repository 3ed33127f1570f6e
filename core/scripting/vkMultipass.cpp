/*
 * Converts document entries through a chain of script passes and stores the results as
 * ConvertedEntry children of the entry. InitialConfigure settles the folder and the switches, then
 * InitProcess loads the file lists that the per-entry steps read. The calls for an entry must come
 * in the order DoStuffPreEntry, DoStuffToEntry with pass numbers counting up from 0,
 * DoStuffPostEntry. A pass reads the newest converted node, so passes are linked through the
 * document tree; the list of created nodes and two flags carry the rest of the entry's state.
 */
#include "scripting/vkMultipass.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProperties.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkRefCache.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkLuaExecute.h"
#include "io/vkExportXML.h"
#include "io/vkXSLTProc.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <functional>

namespace
{
const wchar_t* const kXSLTSettingsPath = L"/Custom/XSLT";

// Edits of the conversion do not stamp the entries.
class tcNoTimestamps
{
public:
    // The earlier value is put back on leaving the scope, early returns included, so guards can
    // nest.
    tcNoTimestamps() : m_bOld(g_bAdminNoUpdateTimestamps) { g_bAdminNoUpdateTimestamps = true; }
    ~tcNoTimestamps() { g_bAdminNoUpdateTimestamps = m_bOld; }
    tcNoTimestamps(const tcNoTimestamps&) = delete;
    tcNoTimestamps& operator=(const tcNoTimestamps&) = delete;

private:
    bool m_bOld;
};

// Out of the document and out of memory: converted nodes are not entries,
// so the document's deleted list would not free them.
void tDeleteCompletely(tcDocument* pDoc, tcNode* pNode)
{
    pDoc->DeleteTreeFromDoc(pNode);
    pDoc->DeleteTreeFromMem(pNode);
}

// Calls f with every line of a text file (byte-order mark honoured, else
// the default 8-bit encoding), the last one also without a line end.
void tForEachFileLine(const std::wstring& sPath, const std::function<void(const std::wstring&)>& f)
{
    int nKind = 0;
    FILE* pFile = tOpenTextFile(wxString(sPath), nKind, static_cast<teEncoding>(g_nEncoding));
    // A file that cannot be opened gives no lines, so callers see it as an empty one.
    if (!pFile)
        return;
    tcTextLineReader reader;
    std::wstring sLine;
    while (!feof(pFile))
    {
        sLine.clear();
        reader.ReadLineStr(sLine, pFile, nKind, g_nEncoding);
        // feof turns true only after a read has hit the end. Behind a final line end one more read
        // gives an empty string, which is dropped here; an empty line further up is still passed
        // on.
        if (sLine.empty() && feof(pFile))
            break;
        f(sLine);
    }
    tCloseTextFile(pFile);
}

// The files of a folder that match the wildcard, in the search's order.
void tListFiles(const std::wstring& sFolder, const wchar_t* sWildcard, std::vector<std::wstring>& asOut)
{
    // tFindNextFile takes no handle, so the search state is shared: finish one listing before
    // starting another.
    for (std::wstring s = tFindFirstFile(tPathCombineW(sFolder, sWildcard)); !s.empty(); s = tFindNextFile())
        asOut.push_back(s);
}

void tFillPass(const std::wstring& sFolder, tsScriptPass& pass)
{
    tListFiles(sFolder, L"*.xslt", pass.asStylesheets);
    tListFiles(sFolder, L"PostProcess*.lua", pass.asPostProcessScripts);
    tListFiles(sFolder, L"PreprocessRegEx*.txt", pass.asRegExFiles);
}

// Runs a script file's "main" on the entry and node; false on a Lua error.
bool tRunScriptMain(const std::wstring& sScript, tcEntry* pEntry, tcNode* pNode)
{
    // The script finds its entry and node through these two globals. They go back to null
    // afterwards, since the nodes may be deleted later and no stale pointer must stay behind.
    gCurrentEntry = pEntry;
    gCurrentNode = pNode;
    wxString sResult;
    const int nResult = tLuaExecuteScriptFromFile(wxString(sScript), sResult, "main", 0);
    gCurrentEntry = nullptr;
    gCurrentNode = nullptr;
    return nResult == 0;
}

void tRemoveAll(std::wstring& sText, const std::wstring& sWhat)
{
    // The search resumes at n because the text behind the match has moved up to that place. sWhat
    // must not be empty, or find would match at n without end.
    for (size_t n = sText.find(sWhat); n != std::wstring::npos; n = sText.find(sWhat, n))
        sText.erase(n, sWhat.size());
}

// Searches the direct children from the back. Results are added as last children, so this finds
// the newest one; null means there is none yet.
tcNode* tLastChildOfElement(tcNode* pNode, tcElement* pElement)
{
    const tcNodeChildren a = pNode->GetChildren();
    for (auto it = a.rbegin(); it != a.rend(); ++it)
        if ((*it)->GetElement() == pElement)
            return *it;
    return nullptr;
}
}  // namespace

// tcScriptProcess --------------------------------------------------------------

bool tcScriptProcess::SettingIsTrue(const std::wstring& sValue) { return tStrIsTrueHelper(sValue.c_str()); }

void tcScriptProcess::ApplySettingsFile(const std::wstring& sPath)
{
    tForEachFileLine(sPath, [this](const std::wstring& sLine) {
        // The split is at the first equals sign and nothing is trimmed: "KeepOriginal=0" gives n =
        // 12 and the value "0", which is false, while a blank before the sign makes an unknown
        // key. Of repeated keys the last line wins.
        const size_t n = sLine.find(L'=');
        if (n == std::wstring::npos)
            return;
        const std::wstring sKey = sLine.substr(0, n), sValue = sLine.substr(n + 1);
        if (sKey.empty() || sValue.empty())
            return;
        if (sKey == L"KeepOriginal")
            m_bKeepOriginal = SettingIsTrue(sValue);
        else if (sKey == L"KeepAllPasses")
            m_bKeepAllPasses = SettingIsTrue(sValue);
    });
}

void tcScriptProcess::ApplyRegExFile(const std::wstring& sPath, std::wstring& sText)
{
    tForEachFileLine(sPath, [&sText](const std::wstring& sLine) {
        if (sLine.empty() || sLine[0] == L'#')
            return;
        const size_t nTab = sLine.find(L'\t');
        if (nTab == std::wstring::npos)
            return;
        // A second tab ends the replacement, and what follows it is ignored. For "colou?r", a tab,
        // "color", a tab and a note, nTab is 7 and nEnd 13, so 5 characters from position 8 are
        // taken.
        const size_t nEnd = sLine.find(L'\t', nTab + 1);
        const std::wstring sPattern = sLine.substr(0, nTab);
        const std::wstring sReplacement =
            sLine.substr(nTab + 1, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - nTab - 1);
        // Works on the result of the lines before, so the order of lines in the file matters.
        sText = tRegReplaceW(sText, sPattern, sReplacement, true);
    });
}

void tcScriptProcess::InitProcess(tcDocument* pDoc, const std::wstring& sFolder)
{
    // Stays false on the early return below, which turns the per-entry steps into no-ops.
    m_bInitialised = false;
    m_pConvertedEntry = pDoc && pDoc->GetDTD() ? pDoc->GetDTD()->FindElementByName(L"ConvertedEntry") : nullptr;
    if (!m_pConvertedEntry)
        return;
    // Passes are numbered by position, not by folder name: with Pass001 and Pass005 alone, Pass005
    // becomes index 1 and is logged as pass 2.
    for (int n = 1; n <= 999; ++n)
    {
        const std::wstring sPass = tPathCombineW(sFolder, wxString::Format(L"Pass%03d", n).ToStdWstring());
        if (!tFolderExists(sPass))
            continue;
        tsScriptPass pass;
        tFillPass(sPass, pass);
        for (const std::vector<std::wstring>* pList :
             {&pass.asStylesheets, &pass.asPostProcessScripts, &pass.asRegExFiles})
            for (const std::wstring& sFile : *pList)
                vkLogVisibleWarning(L"INFO:CONFIG:%s:%s", sPass.c_str(), sFile.c_str());
        m_aPasses.push_back(pass);
    }
    // Without numbered folders the base folder itself is the one pass, even when it holds no
    // scripts, so an initialised process has at least one pass.
    if (m_aPasses.empty())
    {
        tsScriptPass pass;
        tFillPass(sFolder, pass);
        m_aPasses.push_back(pass);
    }
    const std::wstring sFinal = tPathCombineW(sFolder, L"Final");
    if (tFolderExists(sFinal))
        tListFiles(sFinal, L"*.lua", m_Final.asFinalScripts);
    m_bInitialised = true;
}

// tcActionEntriesXSLTConv ------------------------------------------------------

std::wstring tcActionEntriesXSLTConv::GetName() const { return L"XMLtoXML Multipass XSLT/Lua/RegEx"; }

unsigned tcActionEntriesXSLTConv::GetNumPasses() const { return static_cast<unsigned>(m_Process.m_aPasses.size()); }

bool tcActionEntriesXSLTConv::InitialConfigure(tcDocument* pDoc, tcProperties* pProperties)
{
    vkLog(L"InitialConfigure");
    if (g_ExternalTools[L"xsltproc"].empty())
    {
        vkLogVisibleWarning(L"Please install xsltproc helper extension/application first");
        return false;
    }
    if (!pDoc || !pDoc->GetDTD() || !pDoc->GetDTD()->FindElementByName(L"ConvertedEntry"))
    {
        vkLogVisibleWarning(L"Need a ConvertedEntry element");
        return false;
    }
    // Stands in for a null pProperties, so the code below needs no further null checks; what is
    // set in it is gone on return.
    tcProperties local;
    tcProperties* pProps = pProperties ? pProperties : &local;

    // A cancelled choice (also every batch run) answers empty: the folder
    // stored earlier stays.
    std::wstring sChosen = tDlgSelectFolder(L"");
    if (!sChosen.empty())
        pProps->SetProperty(tTYPE_STRING, kXSLTSettingsPath, L"ScriptFolder", wxString(sChosen));
    std::wstring sFolder = pProps->GetStringS(kXSLTSettingsPath, L"ScriptFolder", L"");
    if (sFolder.empty() || !tFolderExists(sFolder))
    {
        sFolder = tDlgSelectFolder(L"");
        if (!sFolder.empty())
            pProps->SetProperty(tTYPE_STRING, kXSLTSettingsPath, L"ScriptFolder", wxString(sFolder));
    }
    if (sFolder.empty() || !tFolderExists(sFolder))
    {
        vkLogVisibleWarning(L"Cannot proceed without a script folder");
        return false;
    }

    // The stored switches come first, then Settings.txt in the script folder overrides those it
    // names.
    m_Process.m_bKeepOriginal = pProps->GetBool(kXSLTSettingsPath, L"KeepOriginal", true);
    m_Process.m_bKeepAllPasses = pProps->GetBool(kXSLTSettingsPath, L"KeepAllPasses", true);
    const std::wstring sSettings = tPathCombineW(sFolder, L"Settings.txt");
    if (tFileExists(sSettings))
        m_Process.ApplySettingsFile(sSettings);

    // Skipped in unattended runs, where nobody could answer. The preset button is No, and any
    // answer but Yes stops the run.
    if (!tAppNoUserInteraction())
    {
        const std::wstring sText = tLocText("GENERIC_CONFIRM_DANGEROUS") + L"\nReview settings now:\n\n" +
                                   L"Script Base-folder: " + sFolder + L"\n" + L"KeepOriginal: " +
                                   (m_Process.m_bKeepOriginal ? L"ON" : L"OFF") + L"\n" + L"KeepAllPasses: " +
                                   (m_Process.m_bKeepAllPasses ? L"ON" : L"OFF") + L"\n" +
                                   L"Optional metadata label: " + m_sMetadataLabel;
        if (tPromptMessageBox(sText, tLocText("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                              wxNO) != wxYES)
            return false;
    }
    m_Process.InitProcess(pDoc, sFolder);
    return true;
}

void tcActionEntriesXSLTConv::DoStuffPreEntry(tcDocument* pDoc, tcEntry* pEntry)
{
    // Reset before the early returns, so nothing of the previous entry carries over.
    m_apCreated.clear();
    m_bEntryFailed = false;
    m_bSkipEntry = false;
    if (!m_Process.m_bInitialised || !pDoc || !pEntry)
        return;
    // Asked once, before anything of the entry is removed.
    if (!pDoc->RequestModify3(pEntry, true, nullptr))
    {
        m_bSkipEntry = true;
        vkLog(L"XSLTEntry:entry may not be modified, skipped");
        return;
    }
    tcNoTimestamps noStamps;
    std::vector<tcNode*> apOld;
    for (tcNode* pChild : pEntry->GetChildren())
        if (pChild->GetElement() == m_Process.m_pConvertedEntry)
            apOld.push_back(pChild);
    // A leftover of an earlier run would otherwise be taken by the first pass as its source in
    // place of the entry.
    for (tcNode* pNode : apOld)
        tDeleteCompletely(pDoc, pNode);
}

void tcActionEntriesXSLTConv::DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass)
{
    if (!m_Process.m_bInitialised || !pDoc || !pEntry || m_bSkipEntry || nPass < 0 ||
        static_cast<size_t>(nPass) >= m_Process.m_aPasses.size())
        return;
    const tsScriptPass& pass = m_Process.m_aPasses[static_cast<size_t>(nPass)];
    const std::wstring sTool = g_ExternalTools[L"xsltproc"];
    // Without the tool the pass makes no node; the failure flag then makes DoStuffPostEntry keep
    // the original content.
    if (!pass.asStylesheets.empty() && sTool.empty())
    {
        m_bEntryFailed = true;
        return;
    }
    // Also covers the Lua scripts run below, so their edits do not stamp the entry either.
    tcNoTimestamps noStamps;
    const int nNumber = nPass + 1;

    // Index 0 finds no converted node, as DoStuffPreEntry removed them, and starts from the entry;
    // index 1 reads what index 0 produced. If a pass made no node, the next one falls back to the
    // newest earlier source.
    tcNode* pSource = tLastChildOfElement(pEntry, m_Process.m_pConvertedEntry);
    if (!pSource)
        pSource = pEntry;
    std::wstring sText = pSource->GenerateXML(true, false, false);

    for (const std::wstring& sFile : pass.asRegExFiles)
        if (tFileExists(sFile))
            tcScriptProcess::ApplyRegExFile(sFile, sText);

    bool bError = false;
    for (const std::wstring& sSheet : pass.asStylesheets)
    {
        if (bError)
        {
            vkLogVisibleWarning(L"[Pass %d] XSLT:%s", nNumber, sSheet.c_str());
            vkLogVisibleWarning(L"IN:%s", sText.c_str());
        }
        // Entry XML keeps its references to the document's own entities,
        // which the stylesheet's parser reads only where they are declared.
        const std::wstring sIn = tFromUTF8(tsEntityDoctype(pDoc).DoctypeFor(tToUTF8(sText))) + sText;
        std::wstring sOut;
        if (!tXSLTProc(sIn, sOut, sSheet))
        {
            // sText keeps the last good text, which the next stylesheet receives.
            bError = true;
            vkLogVisibleWarning(L"ERROR: [Pass %d] XSLT error running: %s", nNumber, sSheet.c_str());
            continue;
        }
        sText = sOut;
        if (bError)
            vkLogVisibleWarning(L"OUT:%s", sText.c_str());
    }
    if (bError)
        vkLog(L"XSLTEntry:There were XSLT errors");

    // The text becomes the content of a new ConvertedEntry node, so the wrapper that came along
    // from the previous pass's node must go; otherwise the wrappers would nest one deeper with
    // every pass.
    tRemoveAll(sText, L"<?xml version=\"1.0\"?>");
    tRemoveAll(sText, L"<ConvertedEntry>");
    tRemoveAll(sText, L"</ConvertedEntry>");
    tStrTrim(sText);

    tcNode* pNode = pDoc->AllocateElement(m_Process.m_pConvertedEntry, true, false);
    if (!pNode)
    {
        m_bEntryFailed = true;
        return;
    }
    // In the tree before parsing and scripting, and recorded at once, so DoStuffPostEntry can find
    // it even when a later step fails.
    pEntry->AddChildLast(pNode);
    m_apCreated.push_back(pNode);
    // Empty text is no error here: the node stays without children, and DoStuffPostEntry does not
    // replace the content with a childless node.
    if (!sText.empty() && !pNode->ParseXML(wxString(sText), pDoc, 0, nullptr))
    {
        bError = true;
        vkLogVisibleWarning(L"ERROR: [Pass %d] The converted XML could not be read completely", nNumber);
    }

    for (const std::wstring& sScript : pass.asPostProcessScripts)
    {
        vkLog(L"LUA POSTPROCESS:%s", sScript.c_str());
        if (bError)
            vkLogVisibleWarning(L"[Pass %d] LUA POSTPROCESS:%s", nNumber, sScript.c_str());
        if (!tRunScriptMain(sScript, pEntry, pNode))
        {
            bError = true;
            vkLogVisibleWarning(L"ERROR: [Pass %d] Lua error running: %s", nNumber, sScript.c_str());
        }
        vkLog(L"LUA POSTPROCESS:%s:DONE", sScript.c_str());
    }
    // Set but not cleared here, so one bad pass marks the entry until the next DoStuffPreEntry.
    if (bError)
        m_bEntryFailed = true;
}

void tcActionEntriesXSLTConv::DoStuffPostEntry(tcDocument* pDoc, tcEntry* pEntry)
{
    if (!m_Process.m_bInitialised || !pDoc || !pEntry || m_bSkipEntry)
    {
        m_apCreated.clear();
        return;
    }
    tcNoTimestamps noStamps;
    // Nodes are in creation order, so removing from the front leaves the last pass: of three nodes
    // the first two go and the third stays.
    if (!m_Process.m_bKeepAllPasses)
        while (m_apCreated.size() > 1)
        {
            tDeleteCompletely(pDoc, m_apCreated.front());
            m_apCreated.erase(m_apCreated.begin());
        }
    if (!m_Process.m_bKeepOriginal && !m_apCreated.empty())
    {
        tcNode* pLast = m_apCreated.back();
        // Replacing with a broken or empty result would lose the entry's
        // content for good.
        const bool bClean = !m_bEntryFailed && pLast->GetNumChildren() > 0;
        if (!bClean)
        {
            const wchar_t* sLemma = pEntry->GetLemmaSign();
            vkLogVisibleWarning(L"KeepOriginal is off but the conversion of \"%s\" had errors or an empty result: "
                                L"its content was kept",
                                sLemma ? sLemma : L"");
        }
        else
        {
            // Its nodes are deleted or moved below after it left the tree,
            // where deleting marks no cache.
            tNoteReferencesMoved(pEntry, pLast);
            // The result must be detached first, as the next loop deletes whatever is still under
            // the entry, kept nodes of earlier passes included.
            if (pLast->GetParent())
                pLast->GetParent()->RemoveChild(pLast);
            while (pEntry->GetNumChildren() > 0)
                tDeleteCompletely(pDoc, pEntry->GetChildren().back());
            // The first child of the converted node is taken as the converted entry, and its
            // children move up. Taking from the front and adding at the end keeps their order: A,
            // B arrives as A, B.
            tcNode* pConverted = pLast->GetChildren().front();
            while (pConverted->GetNumChildren() > 0)
            {
                tcNode* pChild = pConverted->GetChildren().front();
                pConverted->RemoveChild(pChild);
                pEntry->AddChildLast(pChild);
            }
            tDeleteCompletely(pDoc, pLast);
        }
    }
    m_apCreated.clear();

    // Runs for failed entries too, and after any replacement, so the scripts see the entry as the
    // passes left it. An error is logged without undoing anything.
    for (const std::wstring& sScript : m_Process.m_Final.asFinalScripts)
    {
        vkLog(L"FINAL LUA POSTPROCESS:%s", sScript.c_str());
        if (!tRunScriptMain(sScript, pEntry, pEntry))
            vkLogVisibleWarning(L"ERROR: [Final postprocess] Lua error running: %s", sScript.c_str());
        vkLog(L"FINAL LUA POSTPROCESS:%s:DONE", sScript.c_str());
    }
    if (!m_sMetadataLabel.empty() && pEntry->GetElement())
    {
        tcAttribute* pAttr = pEntry->GetElement()->FindAttributeByName(L"_ConvertedEntryMetadata");
        if (pAttr && pAttr->GetType() == ATTR_CDATA)
            pEntry->SetAttributeS(pAttr, m_sMetadataLabel.c_str());
    }
    pEntry->SetChanged(true, false);
}
