/*
 * Turns a CEDICT text file into dictionary entries, either in a newly built document or in the
 * first section of the open one. OpenDatasource only keeps the path; LoadDictionary and LoadMerge
 * check or build the document and then share ReadEntries. That method first fills m_mapAttributes,
 * then has ReadLines pass each decoded line to ParseLine, which looks up its target attributes in
 * that map, so the map must be complete before the first line arrives. The free functions above
 * the class convert pinyin and decode bytes without touching the document, and those at the end
 * tie the importer to the I/O registry.
 */
#include "importers/ImporterCEDICT.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkTextFile.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "io/vkIORegistry.h"
#include "model/vkNode.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSpecialType.h"
#include "foundation/vkEncoding.h"

#include <cstdio>
#include <cwctype>
#include <functional>


const _tGUID g_CEDICTImporterGUID = {
    {0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, 0x22}};

namespace
{
// Encoding number of UTF-8: files without a byte-order mark are UTF-8.
const teEncoding kUTF8 = 29;

// Rows a e i o u ü, then the capitals; columns tones 1 to 4.
const wchar_t* const s_aMarked[] = {L"āáǎà", L"ēéěè", L"īíǐì", L"ōóǒò", L"ūúǔù", L"ǖǘǚǜ",
                                    L"ĀÁǍÀ", L"ĒÉĚÈ", L"ĪÍǏÌ", L"ŌÓǑÒ", L"ŪÚǓÙ", L"ǕǗǙǛ"};
// The order must stay in step with s_aMarked, since one index serves both. The second half repeats
// the first in capitals, so index % 6 gives the lower-case vowel: "O" is 9, its marked forms are
// row 9, and 9 % 6 = 3 is "o".
const wchar_t s_aVowels[] = L"aeiouüAEIOUÜ";

int VowelIndex(wchar_t c)
{
    for (int i = 0; s_aVowels[i]; ++i)
        if (s_aVowels[i] == c)
            return i;
    return -1;
}

// Takes one syllable with its tone digit last, and returns an empty string when that digit is
// missing or outside 1 to 5. A syllable without a vowel just loses its digit: "m2" becomes "m".
std::wstring MarkSyllable(std::wstring s)
{
    if (s.empty())
        return std::wstring();
    const wchar_t cTone = s.back();
    if (cTone < L'1' || cTone > L'5')
        return std::wstring();
    s.pop_back();
    // The file format writes ü as "u:".
    for (size_t p; (p = s.find(L"u:")) != std::wstring::npos;)
        s.replace(p, 2, L"ü");
    for (size_t p; (p = s.find(L"U:")) != std::wstring::npos;)
        s.replace(p, 2, L"Ü");
    // The neutral tone has no column in s_aMarked, so it must leave here; "lu:5" still gets its ü
    // and becomes "lü".
    if (cTone == L'5')
        return s;
    int nVowels = 0;
    for (wchar_t c : s)
        nVowels += VowelIndex(c) >= 0;
    // The mark goes to the first a, e or o, or to the vowel that follows an i, u or ü. "hao3"
    // marks the a at once; in "gui4" the u sets bPassOn and the i takes the mark, giving "guì". A
    // lone vowel, as in "ni3", takes it through nVowels == 1.
    bool bPassOn = false;
    for (wchar_t& c : s)
    {
        const int n = VowelIndex(c);
        if (n < 0)
            continue;
        const wchar_t cLower = s_aVowels[n % 6];
        const bool bTakes = bPassOn || cLower == L'a' || cLower == L'e' || cLower == L'o' || nVowels == 1;
        if (!bTakes)
        {
            bPassOn = true;
            continue;
        }
        // The tone is 1 to 4 here, so the column is 0 to 3: tone 3 reads column 2.
        c = s_aMarked[n][cTone - L'1'];
        break;
    }
    return s;
}
}

// Works token by token and puts one blank between tokens. "Kai1feng1" becomes "Kāifēng" and
// "xi1-an1" becomes "xī-ān".
std::wstring tCEDICTPinyinToToneMarks(const std::wstring& sNumbered)
{
    std::vector<std::wstring> a;
    tStrTokW(sNumbered.c_str(), a, L" ", nullptr);
    std::wstring s;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Syllables end at their tone digits, also where they are written
        // together ("Kai1feng1") or joined by hyphens ("xi1-an1"); what
        // stands between two of them is kept as written.
        const std::wstring& sToken = a[i];
        std::wstring sOut;
        std::wstring sSyllable;
        bool bLetter = false;
        bool bMarked = false;
        for (wchar_t c : sToken)
        {
            // A digit counts as a tone only after a letter, so a token such as "3" keeps its
            // digit. Once a syllable has begun, any other character joins it, which is how the
            // colon of "lu:4" reaches MarkSyllable and yields "lǜ".
            if (bLetter && c >= L'1' && c <= L'5')
            {
                sOut += MarkSyllable(sSyllable + c);
                sSyllable.clear();
                bLetter = false;
                bMarked = true;
            }
            else if (!bLetter && c < 0x80 && !std::iswalpha(c))
                sOut += c;
            else
            {
                sSyllable += c;
                bLetter = true;
            }
        }
        // A token without any tone number (a Latin letter, a number, a
        // punctuation mark) stands as written; the rest after a toned
        // syllable stays.
        s += bMarked ? sOut + sSyllable : sToken;
        if (i + 1 < a.size())
            s += L' ';
    }
    return s;
}

// bBad is set on a bad sequence but never cleared, so the caller must start it at false for each
// text.
std::wstring tDecodeUTF8Replacing(const std::string& sBytes, bool& bBad)
{
    std::wstring s;
    s.reserve(sBytes.size());
    const size_t n = sBytes.size();
    for (size_t i = 0; i < n;)
    {
        // The cast keeps bytes from 0x80 up positive where char is signed; otherwise the range
        // tests below would go wrong.
        const unsigned c = static_cast<unsigned char>(sBytes[i]);
        if (c < 0x80)
        {
            s += static_cast<wchar_t>(c);
            ++i;
            continue;
        }
        unsigned nMore = 0, nCode = 0;
        if (!tUTF8Lead(c, nMore, nCode))
        {
            s += L'\uFFFD';
            bBad = true;
            ++i;
            continue;
        }
        // The second byte's range excludes overlong forms, surrogates and
        // values above U+10FFFF.
        const unsigned nLow = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
        // ED A0 would begin the surrogate U+D800 and F4 90 would begin at U+110000, so these two
        // leads get a lower upper bound for their second byte.
        const unsigned nHigh = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
        size_t k = 1;
        // Only a complete sequence leaves k at nMore + 1; a wrong byte or the end of the text
        // stops it earlier. For E4 BD 41 the loop stops at k = 2, so E4 BD become one U+FFFD and
        // 41 is then read as "A".
        for (; k <= nMore && i + k < n; ++k)
        {
            const unsigned b = static_cast<unsigned char>(sBytes[i + k]);
            if (k == 1 ? (b < nLow || b > nHigh) : (b & 0xC0) != 0x80)
                break;
            nCode = nCode << 6 | (b & 0x3F);
        }
        if (k <= nMore)
        {
            // One replacement for the bad sequence; the byte that broke it
            // is read again.
            s += L'\uFFFD';
            bBad = true;
            i += k;
            continue;
        }
        s += static_cast<wchar_t>(nCode);
        i += k;
    }
    return s;
}

// Nothing is opened or tested here and the result is 1 for any path, null included (kept as
// empty). A missing file shows up only when one of the load methods runs.
int CImporterCEDICT::OpenDatasource(const wchar_t* sPath)
{
    m_sDatasource = sPath ? sPath : L"";
    return 1;
}

wxString CImporterCEDICT::GetDatasource() { return wxString(m_sDatasource); }

int CImporterCEDICT::LoadDictionary(int&, wchar_t*)
{
    if (!m_pDoc || m_pDoc->GetDictionary())
        return -1;
    // Tested before anything is built, so a missing file leaves the document as it was.
    if (!tFileExists(m_sDatasource))
        return Refuse(L"the file does not exist");
    // The element types must exist before AllocateElementByID can make the root below from its
    // type number.
    CreateDefaultVantorDTD(m_pDoc);
    CreateDefaultEntities(m_pDoc);
    m_pDoc->SetupDefaultSorting();
    tcNode* pRootNode = m_pDoc->AllocateElementByID(1, true, false);
    // The class is tested before the cast, because the node is made from a bare type number; a
    // node of another class belongs to no tree yet and is deleted here.
    if (!pRootNode || !pRootNode->IsKindOfClass(NODE_DICTIONARY))
    {
        if (pRootNode)
            m_pDoc->DeleteTreeFromMem(pRootNode);
        return -1;
    }
    tcDictionary* pRoot = static_cast<tcDictionary*>(pRootNode);
    // The root must be attached before ReadEntries, since CountEntries and ParseLine both reach
    // the section through the document's dictionary.
    m_pDoc->SetDictionary(pRoot);
    pRoot->SetDoc(m_pDoc);
    pRoot->Create(L"CEDICT", L"Chinese", 0, L"English", 0, L"CEDICT", L"Vantor CEDICT importer");
    // The result is held back so that the label sets are created even when reading fails. The
    // whole file is read in this one call, and 0 tells the caller there is no further step.
    const int n = ReadEntries(true);
    CreateDefaultLabelSets(m_pDoc);
    return n;
}

// All conditions are tested before ReadEntries, which may add attributes to the entry type, so a
// merge refused here has altered nothing.
int CImporterCEDICT::LoadMerge(int&, wchar_t*)
{
    if (!m_pDoc)
        return -1;
    // Said, so that the window and a batch run's standard error tell why.
    if (!m_pDoc->GetDictionary() || !m_pDoc->GetDictionary()->GetLanguage(0) ||
        !m_pDoc->GetDTD() || !m_pDoc->GetDTD()->GetElementByID(4))
    {
        return Refuse(L"the open document has no section with entries to merge into (a document read as "
                      L"generic XML has none)");
    }
    if (!tFileExists(m_sDatasource))
        return Refuse(L"the file does not exist");
    // The glosses go into senses of the section's translation role; a
    // document without them would keep the headwords and lose the rest.
    tcDTD* pDTD = m_pDoc->GetDTD();
    tcLanguage* pSection = m_pDoc->GetDictionary()->GetLanguage(0);
    tcElement* pEntry = pDTD->GetElementByID(4);
    tcElement* pSense = pDTD->GetElementByID(5);
    if (pEntry->GetClass() != NODE_ENTRY || !pSense || pSection->m_aTEDesc.empty() ||
        !pDTD->GetElementByID(pSection->m_aTEDesc[0].idElement))
    {
        return Refuse(L"a CEDICT file can be imported only into a dictionary whose entries hold senses with "
                      L"translations, and this document has none; nothing was changed");
    }
    return ReadEntries(false);
}

int CImporterCEDICT::ReadEntries(bool bNewDocument)
{
    // The pointers belong to the element type of the document loaded before, so they must not
    // survive into this run.
    m_mapAttributes.clear();
    tcElement* pEntry = m_pDoc->GetDTD()->GetElementByID(4);
    if (tSoftAssert(pEntry != nullptr, __FILE__, __LINE__, "pEntry", L"CEDICT import: no entry element type"))
        return -1;
    static const wchar_t* const s_aFields[] = {L"Pinyin", L"PinyinNum", L"Simplified", L"Traditional"};
    for (const wchar_t* s : s_aFields)
        if (tcAttribute* p = pEntry->FindAttributeByName(s))
            m_mapAttributes[s] = p;
    if (!m_mapAttributes.count(L"Simplified"))
    {
        // A merge keeps the document's headword field and its name.
        tcAttribute* p = pEntry->FindAttributeByName(L"LemmaSign");
        if (p && bNewDocument)
            p->SetName(L"Simplified");
        else if (!p)
            p = tCreateAttribute(m_pDoc, pEntry, L"Simplified", ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        // The key names the role, not necessarily the attribute: in a merge it may lead to an
        // attribute still called LemmaSign. ParseLine must therefore go through the map and not
        // search by name.
        m_mapAttributes[L"Simplified"] = p;
    }
    for (const wchar_t* s : {L"Traditional", L"Pinyin", L"PinyinNum"})
        if (!m_mapAttributes.count(s))
            m_mapAttributes[s] = tCreateAttribute(m_pDoc, pEntry, s, ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
    // Compared with the count after reading, so a file of comments alone does not mark the
    // document as changed.
    const size_t nEntriesBefore = CountEntries();
    std::vector<long long> aBadLines;
    long long nBadLines = 0;
    // The callback runs only inside this call, so capturing the local counters by reference is
    // valid. At most ten line numbers are kept while nBadLines counts on.
    const bool bRead = ReadLines([&](const std::wstring& sLine, long long nLine, bool bBad) {
        if (bBad)
        {
            if (aBadLines.size() < 10)
                aBadLines.push_back(nLine);
            ++nBadLines;
        }
        if (!sLine.empty())
        {
            // The line is passed as an argument, not as the format, so a percent sign in a gloss
            // is not taken for a conversion.
            vkLog(L"%s", sLine.c_str());
            ParseLine(sLine);
        }
    });
    if (!bRead)
        return Refuse(L"the file could not be read to its end");
    if (nBadLines > 0)
    {
        // Said once for the file, with the lines to look at.
        std::wstring sLines;
        for (long long n : aBadLines)
            sLines += (sLines.empty() ? L"" : L", ") + std::to_wstring(n);
        // With 13 bad lines the text lists ten numbers and ends in " and 3 more".
        if (nBadLines > static_cast<long long>(aBadLines.size()))
            sLines += L" and " + std::to_wstring(nBadLines - static_cast<long long>(aBadLines.size())) + L" more";
        AddLoadError(wxString::Format(L"CEDICT import: %lld line(s) are not valid UTF-8 (line %ls); they were "
                                      L"imported with U+FFFD in place of the bad bytes.",
                                      nBadLines, sLines.c_str()));
    }
    // What was imported is not yet saved anywhere: closing must ask.
    if (CountEntries() != nEntriesBefore)
        m_pDoc->SetDirty();
    return 0;
}

int CImporterCEDICT::Refuse(const std::wstring& sReason)
{
    const std::wstring sText = L"CEDICT import of " + m_sDatasource + L" not done: " + sReason;
    AddLoadError(wxString(sText));
    // Where the caller of a batch run looks.
    vkLogVisibleWarningStr(sText);
    return -1;
}

// Gives 0 when the document, its dictionary or its first section is absent, so callers need no
// test of their own.
size_t CImporterCEDICT::CountEntries() const
{
    tcDictionary* pRoot = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
    tcLanguage* pSection = pRoot ? pRoot->GetLanguage(0) : nullptr;
    return pSection ? static_cast<size_t>(pSection->GetNumEntries()) : 0;
}

bool CImporterCEDICT::ReadLines(const std::function<void(const std::wstring&, long long, bool)>& fLine)
{
    FILE* f = std::fopen(wxString(m_sDatasource).utf8_str(), "rb");
    if (!f)
        return false;
    unsigned char aMark[3] = {0, 0, 0};
    const size_t nMark = std::fread(aMark, 1, 3, f);
    // Two bytes are enough for this mark, in either byte order. The file is closed first because
    // the other reader opens it again by its path.
    if (nMark >= 2 && ((aMark[0] == 0xFF && aMark[1] == 0xFE) || (aMark[0] == 0xFE && aMark[1] == 0xFF)))
    {
        // UTF-16 files go through the text-file reader, which knows them.
        std::fclose(f);
        long long nLine = 0;
        return tForEachTextFileLine(wxString(m_sDatasource), kUTF8, [&](const std::wstring& sLine) {
            fLine(sLine, ++nLine, false);
            return true;
        });
    }
    // Read as bytes, so that a line that is not valid UTF-8 is kept (with
    // U+FFFD for its bad bytes) instead of lost.
    if (!(nMark == 3 && aMark[0] == 0xEF && aMark[1] == 0xBB && aMark[2] == 0xBF))
        std::rewind(f);
    // Kept across buffer reads, so a line, or a character of several bytes, that crosses the
    // 65536-byte edge is decoded whole. Splitting at the newline byte before decoding works
    // because UTF-8 never uses that byte inside a longer character.
    std::string sBytes;
    long long nLine = 0;
    char aBuf[65536];
    // Marks bytes after the last newline: "a\nb" gives two lines, while "a\n" gives one and no
    // empty line after it.
    bool bPending = false;
    for (;;)
    {
        const size_t nRead = std::fread(aBuf, 1, sizeof aBuf, f);
        for (size_t i = 0; i < nRead; ++i)
        {
            if (aBuf[i] != '\n')
            {
                sBytes += aBuf[i];
                bPending = true;
                continue;
            }
            if (!sBytes.empty() && sBytes.back() == '\r')
                sBytes.pop_back();
            bool bBad = false;
            const std::wstring sLine = tDecodeUTF8Replacing(sBytes, bBad);
            fLine(sLine, ++nLine, bBad);
            sBytes.clear();
            bPending = false;
        }
        if (nRead < sizeof aBuf)
            break;
    }
    // A short read means either the end or a failure; only ferror tells which, and it must be
    // asked before the file is closed.
    const bool bError = std::ferror(f) != 0;
    std::fclose(f);
    if (bPending)
    {
        if (!sBytes.empty() && sBytes.back() == '\r')
            sBytes.pop_back();
        bool bBad = false;
        const std::wstring sLine = tDecodeUTF8Replacing(sBytes, bBad);
        fLine(sLine, ++nLine, bBad);
    }
    return !bError;
}

// "中國 中国 [Zhong1 guo2] /China/" gives traditional 中國, simplified 中国, PinyinNum "Zhong1 guo2",
// Pinyin "Zhōng guó" and the gloss "China". Blank lines and lines starting with "#" add nothing.
void CImporterCEDICT::ParseLine(const std::wstring& sLine)
{
    // Fields are parted by runs of blanks or tabs, as files of other tools
    // write them.
    auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    size_t nStart = 0;
    while (nStart < sLine.size() && isBlank(sLine[nStart]))
        ++nStart;
    if (nStart >= sLine.size() || sLine[nStart] == L'#')
        return;
    auto fieldEnd = [&](size_t n) {
        while (n < sLine.size() && !isBlank(sLine[n]))
            ++n;
        return n;
    };
    auto skipBlanks = [&](size_t n) {
        while (n < sLine.size() && isBlank(sLine[n]))
            ++n;
        return n;
    };
    // A line that ends with its first field has no second headword and is dropped.
    const size_t nEnd1 = fieldEnd(nStart);
    if (nEnd1 >= sLine.size())
        return;
    const std::wstring sTraditional = sLine.substr(nStart, nEnd1 - nStart);
    const size_t nStart2 = skipBlanks(nEnd1);
    const size_t nEnd2 = fieldEnd(nStart2);
    const std::wstring sSimplified = sLine.substr(nStart2, nEnd2 - nStart2);
    std::wstring sRest = nEnd2 < sLine.size() ? sLine.substr(skipBlanks(nEnd2)) : std::wstring();
    std::wstring sNumbered;
    const size_t nOpen = sRest.find(L'[');
    if (nOpen != std::wstring::npos)
    {
        sNumbered = sRest.substr(nOpen + 1);
        const size_t nClose = sNumbered.find(L']');
        if (nClose != std::wstring::npos)
            sNumbered.resize(nClose);
    }
    std::wstring sGlosses;
    // The first closing bracket ends the pinyin, so brackets inside a gloss, as in "/see 中國[Zhong1
    // guo2]/", stay part of it. Without any closing bracket the glosses stay empty.
    const size_t nClose = sRest.find(L']');
    if (nClose != std::wstring::npos)
        sGlosses = sRest.substr(nClose + 1);
    tStrTrim(sGlosses);

    tcDictionary* pRoot = m_pDoc->GetDictionary();
    tcLanguage* pSection = pRoot ? pRoot->GetLanguage(0) : nullptr;
    if (!pSection)
        return;
    tcNode* pEntryNode = m_pDoc->AllocateElementByID(4, true, false);
    if (!pEntryNode || !pEntryNode->IsKindOfClass(NODE_ENTRY))
    {
        if (pEntryNode)
            m_pDoc->DeleteTreeFromMem(pEntryNode);
        return;
    }
    tcEntry* pEntry = static_cast<tcEntry*>(pEntryNode);
    const std::pair<const wchar_t*, std::wstring> aValues[] = {{L"Pinyin", tCEDICTPinyinToToneMarks(sNumbered)},
                                                               {L"PinyinNum", sNumbered},
                                                               {L"Simplified", sSimplified},
                                                               {L"Traditional", sTraditional}};
    for (const auto& v : aValues)
    {
        auto it = m_mapAttributes.find(v.first);
        if (it != m_mapAttributes.end() && it->second)
            pEntry->SetAttributeS(it->second, v.second.c_str());
    }
    // The four values are set by now, so the section receives an entry with its headword filled
    // in. Each return below leaves the entry in place, with fewer glosses or none.
    pSection->InsertEntry(pEntry);
    std::vector<std::wstring> aGlosses;
    tcStrTok::StrTokFast(sGlosses.c_str(), aGlosses, L'/');
    if (aGlosses.empty())
        return;
    tcNode* pSense = m_pDoc->AllocateElementByID(5, true, false);
    if (!pSense)
        return;
    pEntry->AddChildOrdered(pSense);
    // Without a translation-equivalent role the glosses have nowhere to go.
    if (pSection->m_aTEDesc.empty())
        return;
    // The role supplies both the element to create and the attribute that holds the text. Each
    // gloss gets its own element under the single sense: "/China/Middle Kingdom/" gives two
    // translations in one sense.
    const tcAttributeDesc& te = pSection->m_aTEDesc[0];
    for (const std::wstring& s : aGlosses)
    {
        if (s.empty())
            continue;
        tcNode* pTE = m_pDoc->AllocateElementByID(te.idElement, true, false);
        if (!pTE)
            return;
        pSense->AddChildOrdered(pTE);
        pTE->SetAttributeSByID(te.idAttribute, s.c_str());
    }
}

tcIO* AllocateIO_CEDICT() { return new CImporterCEDICT(); }

bool SelectDataSource_CEDICT(std::wstring& sPath)
{
    const std::wstring s =
        tDlgFileOpen(L"UTF8 files (*.u8)|*.u8|All files (*.*)|*.*", std::wstring(), std::wstring(), std::wstring(), true);
    // An empty result means no file was chosen; sPath is then left untouched, as it is for an
    // overlong path.
    if (s.empty() || s.size() >= 65536)
        return false;
    sPath = s;
    return true;
}

void Init_CEDICTImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->RegisterIO(g_CEDICTImporterGUID, IOFLAG_IMPORT | IOFLAG_CANMERGE, L"cedict",
                                  L"CEDICT Chinese - English Dictionary Format", &AllocateIO_CEDICT,
                                  &SelectDataSource_CEDICT);
}

// Must use the same GUID as the registration, as it is the only key passed; without a registry
// both functions do nothing.
void Done_CEDICTImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->Unregister(g_CEDICTImporterGUID);
}
