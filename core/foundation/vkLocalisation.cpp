#include "foundation/vkLocalisation.h"

#include "foundation/vkCSV.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"

#include <wx/string.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Constant-initialised (constexpr constructor, null impl): no construction
// order to respect.
tcLocalisationEngine g_LocEngine;

namespace
{
// A look-up writes too (the index is built as keys are asked for, counts,
// unknown keys), and threads other than the main one look texts up: every
// use of an engine's tables takes this lock. Recursive: loading looks up.
std::recursive_mutex& tLocLock()
{
    static std::recursive_mutex* p = new std::recursive_mutex;
    return *p;
}
}

std::wstring tLocText(const char* sKey)
{
    // Copied under the lock: once it is released, a catalogue change on
    // another thread may free the engine's text.
    std::lock_guard<std::recursive_mutex> lock(tLocLock());
    return g_LocEngine.FindTranslation(sKey);
}

struct tcLocalisationEngine::tsImpl
{
    std::vector<tsRecord> aRecords;
    std::map<std::string, int> Index;
    std::vector<std::unique_ptr<tsRecord>> aUnknown;
    std::wstring sDuplicates;
};

tcLocalisationEngine::~tcLocalisationEngine()
{
    delete m_pImpl;
    m_pImpl = nullptr;
}

tcLocalisationEngine::tsImpl& tcLocalisationEngine::Impl()
{
    if (!m_pImpl)
        m_pImpl = new tsImpl;
    return *m_pImpl;
}

size_t tcLocalisationEngine::GetNumRecords() const { return m_pImpl ? m_pImpl->aRecords.size() : 0; }

const tcLocalisationEngine::tsRecord* tcLocalisationEngine::GetRecord(size_t n) const
{
    return n < GetNumRecords() ? &m_pImpl->aRecords[n] : nullptr;
}

const std::wstring& tcLocalisationEngine::GetDuplicateReport() const
{
    static const std::wstring s_sEmpty;
    return m_pImpl ? m_pImpl->sDuplicates : s_sEmpty;
}

void tcLocalisationEngine::ResetLocStrings()
{
    std::lock_guard<std::recursive_mutex> lock(tLocLock());
    tsImpl& d = Impl();
    for (tsRecord& r : d.aRecords)
        r.m_sTranslation.clear();
    d.Index.clear();
}

void tcLocalisationEngine::SetLocString(const char* sKey, const wchar_t* sText)
{
    std::lock_guard<std::recursive_mutex> lock(tLocLock());
    tsImpl& d = Impl();
    std::string sK = sKey ? sKey : "";
    for (size_t i = 0; i < d.aRecords.size(); ++i)
        if (d.aRecords[i].m_sKey == sK)
        {
            d.aRecords[i].m_sTranslation = sText ? sText : L"";
            d.Index[sK] = static_cast<int>(i);
            return;
        }
    AddLocString(sKey, L"", sText);
}

void tcLocalisationEngine::AddLocString(const char* sKey, const wchar_t* sEnglish, const wchar_t* sTranslation)
{
    std::lock_guard<std::recursive_mutex> lock(tLocLock());
    tsImpl& d = Impl();
    tsRecord r;
    r.m_sKey = sKey ? sKey : "";
    r.m_sKeyW = tFromUTF8(r.m_sKey);
    r.m_sEnglish = sEnglish ? sEnglish : L"";
    r.m_sTranslation = sTranslation ? sTranslation : L"";
    d.aRecords.push_back(r);
    d.Index[r.m_sKey] = static_cast<int>(d.aRecords.size() - 1);
}

// ---------------------------------------------------------------------------
// Language data files

namespace
{
const teEncoding g_nUTF8Encoding = 29;
const teEncoding g_nLatin1Encoding = 0;
// Longest line kept; the rest of a longer line is cut.
const size_t g_nMaxLine = 0x20000;
}

FILE* tOpenLanguageTextFile(const std::wstring& sPath, int& nKind, teEncoding& nEncoding)
{
    nEncoding = g_nEncoding;
    FILE* f = sPath.empty() ? nullptr : tOpenTextFile(sPath, nKind, nEncoding);
    // Kinds 0 and 3 at offset 0 had no mark.
    if (!f || (nKind != 0 && nKind != 3) || std::ftell(f) != 0)
        return f;
    std::string sBytes;
    char aBuf[65536];
    size_t n;
    while ((n = std::fread(aBuf, 1, sizeof aBuf, f)) > 0)
        sBytes.append(aBuf, n);
    std::wstring sDecoded;
    if (tUTF8AppendTo(sBytes.c_str(), sDecoded))
        nKind = 3;
    else
    {
        nKind = 0;
        if (nEncoding == g_nUTF8Encoding)
            nEncoding = g_nLatin1Encoding;
    }
    tResetTextFilePointer(f, 0);
    return f;
}

bool tReadLanguageTextLine(tcTextFileLineReader& reader, std::wstring& sLine)
{
    reader.ReadLineIntoStr(sLine);
    // An empty line read at the end is no line: the file ended with a line end.
    if (sLine.empty() && (!reader.m_pFile || std::feof(reader.m_pFile) || std::ferror(reader.m_pFile)))
        return false;
    if (sLine.size() > g_nMaxLine - 1)
        sLine.resize(g_nMaxLine - 1);
    return true;
}

// ---------------------------------------------------------------------------
// Catalogue files: one entry a line, fields split at commas outside double
// quotes; inside a field backslash-quote, backslash-backslash, backslash-n and
// backslash-t stand for a quote, a backslash, a line feed and a tab.

namespace
{
// Pieces between commas outside quotes. A doubled quote inside quotes is one
// quote; a piece that is a quote alone is empty; a piece that begins and ends
// with a quote loses both. Not tStrTokW: that one also joins doubled quotes
// outside quotes, which splits hand-written lines differently.
std::vector<std::wstring> tSplitFields(const std::wstring& s)
{
    std::vector<std::wstring> out;
    if (s.empty())
        return out;
    std::wstring sPiece;
    bool bQuoted = false;
    for (size_t i = 0; i < s.size(); ++i)
    {
        wchar_t c = s[i];
        if (c == L'"')
        {
            if (bQuoted && i + 1 < s.size() && s[i + 1] == L'"')
            {
                sPiece += L'"';
                ++i;
                continue;
            }
            bQuoted = !bQuoted;
            sPiece += c;
        }
        else if (c == L',' && !bQuoted)
        {
            out.push_back(sPiece);
            sPiece.clear();
        }
        else
            sPiece += c;
    }
    out.push_back(sPiece);
    for (std::wstring& p : out)
    {
        if (p == L"\"")
            p.clear();
        else if (p.size() >= 2 && p.front() == L'"' && p.back() == L'"')
            p = p.substr(1, p.size() - 2);
    }
    return out;
}

std::wstring tDecodeField(const std::wstring& s)
{
    std::wstring sUnq = tUnEscapeCSVString(wxString(s)).ToStdWstring();
    std::wstring out;
    for (size_t i = 0; i < sUnq.size(); ++i)
    {
        wchar_t c = sUnq[i];
        if (c != L'\\' || i + 1 >= sUnq.size())
        {
            out += c;
            continue;
        }
        wchar_t n = sUnq[i + 1];
        if (n == L'"' || n == L'\\')
            out += n;
        else if (n == L'n')
            out += L'\n';
        else if (n == L't')
            out += L'\t';
        else
        {
            out += c;
            out += n;
        }
        ++i;
    }
    return out;
}

std::string tEncodeField(const std::wstring& s)
{
    std::wstring e;
    for (wchar_t c : s)
    {
        if (c == L'\\')
            e += L"\\\\";
        else if (c == L'\t')
            e += L"\\t";
        else if (c == L'\n')
            e += L"\\n";
        else if (c == L'"')
            e += L"\\\"";
        else
            e += c;
    }
    return tToUTF8(tEscapeCSVString(wxString(e)).ToStdWstring());
}
}

void tcLocalisationEngine::LoadLocStrings(const wchar_t* sPath, bool bBase, bool bCheckDuplicates)
{
    std::lock_guard<std::recursive_mutex> lock(tLocLock());
    tcDebugInfo dbg("LoadLocStrings");
    std::wstring sFile = sPath ? sPath : L"";
    vkLog(L"LoadLocStrings(%s)", sFile.c_str());
    tsImpl& d = Impl();
    d.Index.clear();
    int nKind = 0;
    teEncoding nEncoding = g_nEncoding;
    FILE* f = tOpenLanguageTextFile(sFile, nKind, nEncoding);
    if (!f)
        return;
    tcTextFileLineReader reader(f, nKind, nEncoding);

    std::wstring sComment;
    std::vector<std::string> asDuplicates;
    std::wstring sLine;
    while (tReadLanguageTextLine(reader, sLine))
    {
        if (!sLine.empty() && sLine[0] == L'#')
        {
            sComment = sLine.substr(1);
            tStrTrim(sComment);
        }
        std::vector<std::wstring> asFields = tSplitFields(sLine);
        if (asFields.size() != 2 && asFields.size() != 3)
            continue;
        for (std::wstring& f : asFields)
            f = tDecodeField(f);
        std::string sKey = tToUTF8(asFields[0]);
        tsRecord* pRec = nullptr;
        for (tsRecord& r : d.aRecords)
            if (r.m_sKey == sKey)
            {
                pRec = &r;
                break;
            }
        if (pRec)
        {
            if (bCheckDuplicates)
                asDuplicates.push_back(sKey);
        }
        else
        {
            d.aRecords.emplace_back();
            pRec = &d.aRecords.back();
            pRec->m_sKey = sKey;
            pRec->m_sKeyW = tFromUTF8(sKey);
        }
        if (asFields.size() == 2)
            (bBase ? pRec->m_sEnglish : pRec->m_sTranslation) = asFields[1];
        else
        {
            pRec->m_sEnglish = asFields[1];
            pRec->m_sTranslation = asFields[2];
        }
        pRec->m_sComment = sComment;
    }
    tCloseTextFile(f);

    d.sDuplicates.clear();
    if (!asDuplicates.empty())
    {
        d.sDuplicates = L"Error - duplicate string keys from language catalog:\n\n";
        for (size_t i = 0; i < asDuplicates.size() && i < 11; ++i)
            d.sDuplicates += tFromUTF8(asDuplicates[i]) + L"\n";
        if (asDuplicates.size() > 11)
            d.sDuplicates += L"...";
        vkLogError(L"%s", d.sDuplicates.c_str());
    }

    vkLog(L"LoadLocStrings:Map");
    d.Index.clear();
    for (size_t i = 0; i < d.aRecords.size(); ++i)
        d.Index[d.aRecords[i].m_sKey] = static_cast<int>(i);
    vkLog(L"LoadLocStrings:LoadDone");
}

bool tcLocalisationEngine::SaveLocStrings(const wchar_t* sPath, bool bAllColumns)
{
    tcDebugInfo dbg("SaveLocStrings");
    if (!sPath || !*sPath)
        return false;
    vkLog(L"SaveLocStrings(%s)", sPath);
    std::string sBody;
    if (m_pImpl)
        for (const tsRecord& r : m_pImpl->aRecords)
        {
            if (bAllColumns)
                sBody += tEncodeField(r.m_sComment) + "," + tEncodeField(r.m_sKeyW) + "," + tEncodeField(r.m_sEnglish) +
                         "," + tEncodeField(r.m_sTranslation) + "\n";
            else if (!r.m_sTranslation.empty())
                sBody += tEncodeField(r.m_sKeyW) + "," + tEncodeField(r.m_sTranslation) + "\n";
        }
    // Written beside the target and renamed over it, so a failure keeps the
    // old catalogue.
    std::wstring sTarget = sPath;
    std::wstring sTemp = sTarget + L".tmp";
    FILE* f = tCreateUTF8TextFile(sTemp, false);
    if (!f)
        return false;
    bool bOk = std::fwrite(sBody.data(), 1, sBody.size(), f) == sBody.size();
    bOk = tCloseTextFile(f) == 0 && bOk;
    bOk = bOk && std::rename(tToUTF8(sTemp).c_str(), tToUTF8(sTarget).c_str()) == 0;
    if (!bOk)
        tRmFile(sTemp.c_str());
    return bOk;
}

const wchar_t* tcLocalisationEngine::FindTranslation(const char* sKey)
{
    std::lock_guard<std::recursive_mutex> lock(tLocLock());
    if (!sKey || !*sKey)
        return L"";
    tsImpl& d = Impl();
    tsRecord* pRec = nullptr;
    auto it = d.Index.find(sKey);
    if (it != d.Index.end() && it->second >= 0 && static_cast<size_t>(it->second) < d.aRecords.size() &&
        d.aRecords[it->second].m_sKey == sKey)
        pRec = &d.aRecords[it->second];
    else
    {
        if (it != d.Index.end())
            d.Index.clear();
        for (size_t i = 0; i < d.aRecords.size(); ++i)
        {
            d.Index[d.aRecords[i].m_sKey] = static_cast<int>(i);
            if (d.aRecords[i].m_sKey == sKey)
            {
                pRec = &d.aRecords[i];
                break;
            }
        }
    }
    if (pRec)
    {
        ++pRec->m_nCount;
        if (m_bShowKeys)
            return pRec->m_sKeyW.c_str();
        if (m_bTranslationsShown && !pRec->m_sTranslation.empty())
            return pRec->m_sTranslation.c_str();
        return pRec->m_sEnglish.c_str();
    }
    std::wstring sKeyW = tFromUTF8(sKey);
    vkLogError(L"FindTranslation:Not found:%s", sKeyW.c_str());
    for (const auto& p : d.aUnknown)
        if (p->m_sKey == sKey)
            return p->m_sKeyW.c_str();
    std::unique_ptr<tsRecord> p(new tsRecord);
    p->m_sKey = sKey;
    p->m_sKeyW = sKeyW;
    d.aUnknown.push_back(std::move(p));
    return d.aUnknown.back()->m_sKeyW.c_str();
}
