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


const _tGUID g_CEDICTImporterGUID = {
    {0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, 0x22}};

namespace
{
// Encoding number of UTF-8: files without a byte-order mark are UTF-8.
const teEncoding kUTF8 = 29;

// Rows a e i o u ü, then the capitals; columns tones 1 to 4.
const wchar_t* const s_aMarked[] = {L"āáǎà", L"ēéěè", L"īíǐì", L"ōóǒò", L"ūúǔù", L"ǖǘǚǜ",
                                    L"ĀÁǍÀ", L"ĒÉĚÈ", L"ĪÍǏÌ", L"ŌÓǑÒ", L"ŪÚǓÙ", L"ǕǗǙǛ"};
const wchar_t s_aVowels[] = L"aeiouüAEIOUÜ";

int VowelIndex(wchar_t c)
{
    for (int i = 0; s_aVowels[i]; ++i)
        if (s_aVowels[i] == c)
            return i;
    return -1;
}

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
    if (cTone == L'5')
        return s;
    int nVowels = 0;
    for (wchar_t c : s)
        nVowels += VowelIndex(c) >= 0;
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
        c = s_aMarked[n][cTone - L'1'];
        break;
    }
    return s;
}
}

std::wstring tCEDICTPinyinToToneMarks(const std::wstring& sNumbered)
{
    std::vector<std::wstring> a;
    tStrTokW(sNumbered.c_str(), a, L" ", nullptr);
    std::wstring s;
    for (size_t i = 0; i < a.size(); ++i)
    {
        s += MarkSyllable(a[i]);
        if (i + 1 < a.size())
            s += L' ';
    }
    return s;
}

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
    if (!tFileExists(m_sDatasource))
        return -1;
    CreateDefaultVantorDTD(m_pDoc);
    CreateDefaultEntities(m_pDoc);
    m_pDoc->SetupDefaultSorting();
    tcNode* pRootNode = m_pDoc->AllocateElementByID(1, true, false);
    if (!pRootNode || !pRootNode->IsKindOfClass(NODE_DICTIONARY))
    {
        if (pRootNode)
            m_pDoc->DeleteTreeFromMem(pRootNode);
        return -1;
    }
    tcDictionary* pRoot = static_cast<tcDictionary*>(pRootNode);
    m_pDoc->SetDictionary(pRoot);
    pRoot->SetDoc(m_pDoc);
    pRoot->Create(L"CEDICT", L"Chinese", 0, L"English", 0, L"CEDICT", L"Vantor CEDICT importer");
    const int n = ReadEntries();
    CreateDefaultLabelSets(m_pDoc);
    return n;
}

int CImporterCEDICT::LoadMerge(int&, wchar_t*)
{
    if (!m_pDoc || !m_pDoc->GetDictionary() || !m_pDoc->GetDictionary()->GetLanguage(0))
        return -1;
    if (!tFileExists(m_sDatasource))
        return -1;
    return ReadEntries();
}

int CImporterCEDICT::ReadEntries()
{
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
        tcAttribute* p = pEntry->FindAttributeByName(L"LemmaSign");
        if (p)
            p->SetName(L"Simplified");
        else
            p = tCreateAttribute(m_pDoc, pEntry, L"Simplified", ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        m_mapAttributes[L"Simplified"] = p;
    }
    for (const wchar_t* s : {L"Traditional", L"Pinyin", L"PinyinNum"})
        if (!m_mapAttributes.count(s))
            m_mapAttributes[s] = tCreateAttribute(m_pDoc, pEntry, s, ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
    const bool bRead = tForEachTextFileLine(wxString(m_sDatasource), kUTF8, [this](const std::wstring& sLine) {
        if (!sLine.empty())
        {
            vkLog(L"%s", sLine.c_str());
            ParseLine(sLine);
        }
        return true;
    });
    return bRead ? 0 : -1;
}

void CImporterCEDICT::ParseLine(const std::wstring& sLine)
{
    const size_t nSpace = sLine.find(L' ');
    if (nSpace == std::wstring::npos || sLine[0] == L'#')
        return;
    const std::wstring sTraditional = sLine.substr(0, nSpace);
    std::wstring sRest = sLine.substr(nSpace + 1);
    const size_t nSpace2 = sRest.find(L' ');
    const std::wstring sSimplified = sRest.substr(0, nSpace2);
    sRest = nSpace2 == std::wstring::npos ? std::wstring() : sRest.substr(nSpace2 + 1);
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

void Done_CEDICTImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->Unregister(g_CEDICTImporterGUID);
}
