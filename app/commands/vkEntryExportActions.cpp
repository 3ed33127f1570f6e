#include "commands/vkEntryExportActions.h"

#include "foundation/vkAssert.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkUser.h"
#include "settings/vkAppProperties.h"
#include "options/vkDlgProperties.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkOptions.h"
#include "services/vkSectionFace.h"
#include "services/vkTextInput.h"

#include <wx/datetime.h>
#include <cstdint>
#include <wx/filename.h>
#include <wx/string.h>

namespace
{
// Appends the text as UTF-8; an invalid code point becomes U+FFFD.
void AppendUTF8(std::string& sOut, const std::wstring& s) { tAppendUTF8Replacing(sOut, s.data(), s.size()); }

std::string ToUTF8(const std::wstring& s)
{
    std::string sOut;
    AppendUTF8(sOut, s);
    return sOut;
}

void ReplaceAll(std::wstring& s, const std::wstring& sFrom, const std::wstring& sTo)
{
    for (size_t n = s.find(sFrom); n != std::wstring::npos; n = s.find(sFrom, n + sTo.size()))
        s.replace(n, sFrom.size(), sTo);
}

// One record per line: a line break inside a rendering would split it.
std::wstring FoldHTMLLineBreaks(std::wstring s)
{
    size_t j = 0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == L'\r' && i + 1 < s.size() && s[i + 1] == L'\n')
            ++i;
        s[j++] = (s[i] == L'\r' || s[i] == L'\n') ? L' ' : s[i];
    }
    s.resize(j);
    return s;
}

std::wstring FoldXMLLineBreaks(std::wstring s)
{
    ReplaceAll(s, L"\r", L"&#13;");
    ReplaceAll(s, L"\n", L"&#10;");
    return s;
}

std::wstring JoinPath(const std::wstring& sFolder, const std::wstring& sName)
{
    return wxFileName(wxString(sFolder), wxString(sName)).GetFullPath().ToStdWstring();
}

// A valid file name that cannot name the folder itself or its parent.
std::wstring SafeFolderName(const std::wstring& sText)
{
    std::wstring s = tMakeValidFilenameW(sText);
    if (!s.empty() && s.find_first_not_of(L'.') == std::wstring::npos)
        s = L"_";
    return s;
}
} // namespace

std::wstring tFoldExportText(const std::wstring& sText)
{
    std::wstring s = FoldHTMLLineBreaks(sText);
    const size_t a = s.find_first_not_of(L" \t");
    if (a == std::wstring::npos)
        return std::wstring();
    s.erase(s.find_last_not_of(L" \t") + 1);
    s.erase(0, a);
    // Three passes, each turning every pair of spaces into one, in place.
    for (int nPass = 0; nPass < 3; ++nPass)
    {
        size_t j = 0;
        for (size_t i = 0; i < s.size(); ++i)
        {
            s[j++] = s[i];
            if (s[i] == L' ' && i + 1 < s.size() && s[i + 1] == L' ')
                ++i;
        }
        s.resize(j);
    }
    return s;
}

// ---- line files ----

tcEntryListActionExport::~tcEntryListActionExport()
{
    if (m_pFile)
        tCloseTextFile(m_pFile);
}

std::wstring tcEntryListActionExport::GetName() const { return L"Export"; }

bool tcEntryListActionExport::OpenFile(const std::wstring& sPath)
{
    if (m_pFile)
        tCloseTextFile(m_pFile);
    m_sPath = sPath;
    m_pFile = sPath.empty() ? nullptr : tCreateUTF8TextFile(wxString(sPath), false);
    return m_pFile != nullptr;
}

bool tcEntryListActionExport::InitialConfigure(tcDocument*, tcProperties*)
{
    // The save dialog asks before an existing file is replaced; without a
    // user nothing is chosen.
    if (tAppNoUserInteraction())
        return false;
    const bool bText = m_nKind == EXPORT_LINE_TEXT;
    const std::wstring sPath =
        tDlgFileSave(bText ? L"*.txt" : L"*.html", L"", bText ? L"Output.txt" : L"Output.html", L"", true);
    return OpenFile(sPath);
}

bool tcEntryListActionExport::RenderLine(tcEntry* pEntry, std::string& sLine)
{
    std::wstring s;
    if (m_nKind == EXPORT_LINE_TEXT)
        s = tFoldExportText(tExportNodeAsText(tGetNodeLanguage(pEntry), pEntry));
    else if (m_nKind == EXPORT_LINE_XML)
        s = FoldXMLLineBreaks(pEntry->GenerateXML(true, false, true));
    else
    {
        if (tSoftAssert(m_pSection != nullptr, "Section_Interface", 287, "m_pSectionBadDep != NULL"))
            return false;
        s = FoldHTMLLineBreaks(m_pSection->GetEntryHTML(pEntry, true));
    }
    sLine.clear();
    if (m_bOutputEntryID)
        sLine = std::to_string(pEntry->GetID()) + "\t";
    AppendUTF8(sLine, s);
    return true;
}

void tcEntryListActionExport::DoStuffToEntry(tcDocument*, tcEntry* pEntry, int)
{
    std::string sLine;
    if (!m_pFile || !pEntry || !RenderLine(pEntry, sLine))
        return;
    sLine += '\n';
    fwrite(sLine.data(), 1, sLine.size(), m_pFile);
}

void tcEntryListActionExport::Finish(tcDocument*)
{
    if (m_pFile)
        tCloseTextFile(m_pFile);
    m_pFile = nullptr;
}

// ---- instant snapshot backup ----

std::wstring tSnapshotDateText(const wxDateTime& when)
{
    if (!when.IsValid())
        return L"-";
    return (when.FormatISODate() + L" " + when.FormatISOTime()).ToStdWstring();
}

std::wstring tSnapshotBackupSubfolder(const std::wstring& sDocumentName, const wxDateTime& when,
                                      const std::wstring& sLabel)
{
    std::wstring sMoment = tSnapshotDateText(when);
    if (!sLabel.empty())
        sMoment += L" " + sLabel;
    const std::wstring sDoc = SafeFolderName(sDocumentName);
    const std::wstring sLast = SafeFolderName(sMoment);
    return sDoc.empty() ? sLast : sDoc + L"/" + sLast;
}

std::map<std::wstring, std::wstring> tSnapshotMetadata(tcDocument* pDoc, const wxDateTime& when)
{
    std::map<std::wstring, std::wstring> map;
    map[L"Comments"] = L"";
    tcUser* pUser = pDoc ? pDoc->GetCurrentUser() : nullptr;
    map[L"CreatedBy"] = pUser ? pUser->m_sName : std::wstring();
    map[L"Description"] = L"";
    map[L"DocumentLastModifiedDate"] = tSnapshotDateText(pDoc ? pDoc->GetTimestamp() : wxDateTime());
    map[L"HistoryDate"] = L"";
    map[L"SnapshotCreatedDate"] = tSnapshotDateText(when);
    return map;
}

std::wstring tcEntryListActionExportInsta::GetName() const { return L"ExportInsta"; }

bool tcEntryListActionExportInsta::InitialConfigure(tcDocument* pDoc, tcProperties* pProperties)
{
    tcDebugInfo scope("InitialConfigure");
    vkLog(L"InitialConfigure");
    if (!tAppNoUserInteraction() && pProperties)
    {
        CDlgProperties dlg(nullptr, pProperties, L"Settings", L"/Exporters/Options", L"", L"");
        dlg.ShowModal();
    }
    std::wstring sLabel;
    if (!vkGetTextFromUser(sLabel,
                           L"Enter optional descriptive label to add to output folder name (or press enter to continue)",
                           L"Enter optional descriptive label for output folder name", L"label"))
        return false;
    sLabel = tMakeValidFilenameW(sLabel);

    const std::wstring sRoot = JoinPath(GetDefaultAppDocumentsFolder(), L"Snapshots");
    if (!tEnsureFolderTreeExists(sRoot))
        return false;
    const wxDateTime now = wxDateTime::Now();
    const wchar_t* sName = pDoc && pDoc->GetDictionary() ? pDoc->GetDictionary()->GetAttributeSByID(1) : nullptr;
    const std::wstring sSub = tSnapshotBackupSubfolder(sName ? sName : L"", now, sLabel);
    m_sFolder = sRoot;
    size_t nStart = 0;
    while (nStart <= sSub.size())
    {
        const size_t nSlash = sSub.find(L'/', nStart);
        m_sFolder = JoinPath(m_sFolder, sSub.substr(nStart, nSlash == std::wstring::npos ? nSlash : nSlash - nStart));
        if (nSlash == std::wstring::npos)
            break;
        nStart = nSlash + 1;
    }
    if (!tEnsureFolderTreeExists(m_sFolder))
        return false;

    vkLog(L"Writing metadata");
    {
        std::unique_ptr<tcReadersWriterReadLock> pLock;
        if (pDoc && pDoc->GetReadersWriter())
            pLock = std::make_unique<tcReadersWriterReadLock>(pDoc->GetReadersWriter());
        if (FILE* pFile = tCreateUTF8TextFile(wxString(JoinPath(m_sFolder, L"HistoryMetadata.txt")), false))
        {
            for (const auto& kv : tSnapshotMetadata(pDoc, now))
            {
                const std::string sLine = ToUTF8(kv.first) + "=" + ToUTF8(kv.second) + "\n";
                fwrite(sLine.data(), 1, sLine.size(), pFile);
            }
            tCloseTextFile(pFile);
        }
    }

    const bool bOutputID = tGetOptions()->GetBool(L"/Exporters/Options", L"OutputEntryID", false);
    struct tsFormat
    {
        bool bOn;
        const wchar_t* sLog;
        int nKind;
        const wchar_t* sFile;
    };
    const tsFormat aFormats[] = {{m_bXML, L"Write XML", EXPORT_LINE_XML, L"Snapshots.xml"},
                                 {m_bText, L"Write text", EXPORT_LINE_TEXT, L"Snapshots.txt"},
                                 {m_bHTML, L"Write HTML", EXPORT_LINE_HTML, L"Snapshots.html"}};
    for (const tsFormat& f : aFormats)
    {
        if (!f.bOn)
            continue;
        vkLog(f.sLog);
        auto pMember = std::make_unique<tcEntryListActionExport>(m_pSection, f.nKind, bOutputID);
        if (pMember->OpenFile(JoinPath(m_sFolder, f.sFile)))
            m_apActions.push_back(std::move(pMember));
    }
    return !m_apActions.empty();
}
