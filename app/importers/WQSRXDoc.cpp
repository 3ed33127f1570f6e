#include "importers/WQSRXDoc.h"

#include "foundation/vkAssert.h"
#include "foundation/vkCase.h"
#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "importers/ImportInterchange.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLibInit.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <boost/regex.hpp>

struct CWQSRXRule::tsCompiled
{
    boost::wregex reBefore;
    boost::wregex reAfter;
};

namespace
{
boost::wregex CompileRule(const std::wstring& s)
{
    try
    {
        return boost::wregex(s);
    }
    catch (const std::exception& e)
    {
        throw tStrFormat(L"Invalid SRX File: the pattern '%s' does not compile (%S)", s.c_str(), e.what());
    }
}

// The pattern as the file meant it: the importer stores " ' < > of text as
// entity references, and CDATA sections are taken as they stand.
std::wstring PatternText(tcNode* pNode)
{
    std::wstring s;
    for (tcNode* c : pNode->GetChildren())
    {
        if (c->GetClassType() == NODE_TEXTNODE)
            s += UnescapeXMLEntities(static_cast<tcText*>(c)->GetTextStr());
        else if (c->GetClassType() == NODE_CDATA)
            s += static_cast<tcCDATA*>(c)->GetTextStr();
    }
    return s;
}

[[noreturn]] void Fail(const wchar_t* s)
{
    vkLog(L"%s", s);
    throw s;
}

std::wstring Lower(const std::wstring& s) { return tMakeLower(wxString(s)).ToStdWstring(); }
}

CWQSRXRule::CWQSRXRule(const std::wstring& sBefore, const std::wstring& sAfter)
{
    auto p = std::make_shared<tsCompiled>();
    m_bHasBefore = !sBefore.empty();
    m_bHasAfter = !sAfter.empty();
    if (m_bHasBefore)
        p->reBefore = CompileRule(sBefore);
    if (m_bHasAfter)
        p->reAfter = CompileRule(sAfter);
    m_pCompiled = p;
}

CWQSRXRule::~CWQSRXRule() = default;

int CWQSRXRule::Match(const wchar_t* pStart, const wchar_t* pPos, const wchar_t* pEnd) const
{
    try
    {
        // The after side is one anchored attempt and fails at most
        // positions; the before side scans the text so far. Testing the
        // after side first gives the same verdicts with far fewer scans.
        int nAfter = 1;
        if (m_bHasAfter)
        {
            // Reused: a segmentation asks this once per rule and position.
            static thread_local boost::wcmatch m;
            if (!boost::regex_search(pPos, pEnd, m, m_pCompiled->reAfter,
                                     boost::match_default | boost::match_partial | boost::match_continuous) ||
                m[0].first != pPos)
                return -1;
            nAfter = m[0].matched ? 1 : 0;
        }
        if (m_bHasBefore)
        {
            boost::wcregex_iterator it(pStart, pPos, m_pCompiled->reBefore), end;
            for (; it != end; ++it)
            {
                const wchar_t* pMatchEnd = (*it)[0].second;
                if (pMatchEnd == pPos)
                    return nAfter;
                if (pMatchEnd > pPos)
                    break;
            }
            return -1;
        }
        return nAfter;
    }
    catch (const std::exception&)
    {
        // The library gives up on a pathological pattern: no verdict.
        return -1;
    }
}

CWQSRXDoc::CWQSRXDoc(const std::wstring& sPath)
{
    m_pSRXDocument = new tcDocument();
    m_pSRXIO = g_pIORegistry ? g_pIORegistry->AllocateIO(g_SRXImporterGUID) : nullptr;
    if (!m_pSRXIO)
    {
        delete m_pSRXDocument;
        m_pSRXDocument = nullptr;
        throw L"Could not assign an IO handler for type SRX";
    }
    m_pSRXIO->AttachDoc(m_pSRXDocument);
    m_pSRXIO->OpenDatasource(sPath.c_str());
    m_pSRXDocument->CreateDoc(L"SRX");
    int nProgress = 0;
    std::vector<wchar_t> aStatus(16384 / sizeof(wchar_t), 0);
    int n;
    while ((n = m_pSRXIO->LoadDictionary(nProgress, aStatus.data())) > 0)
    {
    }
    if (n < 0)
    {
        std::wstring s;
        for (const std::wstring& e : m_pSRXIO->GetLoadErrors())
            s += e + L"\n";
        throw s;
    }
}

CWQSRXDoc::~CWQSRXDoc()
{
    if (m_pSRXIO)
        m_pSRXIO->DetachDoc();
    if (m_pSRXDocument)
        m_pSRXDocument->RecreateDefaultIDAssigner();
    delete m_pSRXIO;
    if (m_pSRXDocument)
    {
        m_pSRXDocument->DeleteDoc();
        m_pSRXDocument->ClearDeleted();
    }
    delete m_pSRXDocument;
}

void CWQSRXDoc::SetLanguage(const std::wstring& sLanguage)
{
    m_sLanguage = sLanguage;
    const std::wstring sLower = Lower(sLanguage);
    if (sLower == L"all" || sLower == L"default")
        m_sLanguage = L".*";
    tcDTD* pDTD = m_pSRXDocument->GetDTD();
    tcNode* pRoot = m_pSRXDocument->GetDictionary();
    tcElement* pMapRule = pDTD->FindElementByName(L"maprule");
    std::vector<tcNode*> aNodes;
    if (!pMapRule || !pRoot || !pRoot->FindDescendantsOfElementType(pMapRule->GetID(), aNodes) || aNodes.empty())
        Fail(L"Invalid SRX File: no maprule elements present");
    tcNode* pFirstMap = aNodes[0];
    tcElement* pLanguageMap = pDTD->FindElementByName(L"languagemap");
    if (!pLanguageMap)
        Fail(L"Invalid SRX File: no languagemap elements present");
    tcAttribute* pPattern = pLanguageMap->FindAttributeByName(L"languagepattern");
    if (!pPattern)
        Fail(L"Invalid SRX File: missing languagepattern attribute");
    tcAttribute* pMapName = pLanguageMap->FindAttributeByName(L"languagerulename");
    if (!pMapName)
        Fail(L"Invalid SRX File: missing languagerulename attribute");
    std::vector<tcNode*> aMaps;
    pFirstMap->FindDescendantsOfElementType(pLanguageMap->GetID(), aMaps);
    if (aMaps.empty())
        Fail(L"Invalid SRX File: no languagemap elements present");
    std::wstring sRuleSet;
    for (tcNode* p : aMaps)
        if (Lower(p->GetAttributeS(pPattern)) == sLower)
            sRuleSet = p->GetAttributeS(pMapName);
    if (sRuleSet.empty())
        for (tcNode* p : aMaps)
            if (std::wstring(p->GetAttributeS(pPattern)) == L".*")
                sRuleSet = p->GetAttributeS(pMapName);
    if (sRuleSet.empty())
        Fail(L"Invalid SRX File: empty languagerulename attribute");
    tcElement* pLanguageRule = pDTD->FindElementByName(L"languagerule");
    if (!pLanguageRule)
        Fail(L"Invalid SRX File: no languagerule elements");
    tcAttribute* pRuleName = pLanguageRule->FindAttributeByName(L"languagerulename");
    if (!pRuleName)
        Fail(L"Invalid SRX File: missing languagerulename attribute");
    std::vector<tcNode*> aRuleSets;
    pRoot->FindDescendantsOfElementType(pLanguageRule->GetID(), aRuleSets);
    if (aRuleSets.empty())
        Fail(L"Invalid SRX File: no languagerule elements");
    tcNode* pRuleSet = nullptr;
    for (tcNode* p : aRuleSets)
        if (std::wstring(p->GetAttributeS(pRuleName)) == sRuleSet)
        {
            pRuleSet = p;
            break;
        }
    if (!pRuleSet)
    {
        const std::wstring s = tStrFormat(L"Invalid SRX File: no languagerule element to match name specified in "
                                          L"languagemap element %s for language %s",
                                          sRuleSet.c_str(), m_sLanguage.c_str());
        vkLog(L"%s", s.c_str());
        throw s;
    }
    tcElement* pRule = pDTD->FindElementByName(L"rule");
    if (!pRule)
        Fail(L"Invalid SRX File: languagerule contains no rule elements");
    tcAttribute* pBreak = pRule->FindAttributeByName(L"break");
    if (!pBreak)
        Fail(L"Invalid SRX File: rule element with missing break attribute");
    std::vector<tcNode*> aRules;
    pRuleSet->FindDescendantsOfElementType(pRule->GetID(), aRules);
    if (aRules.empty())
        Fail(L"Invalid SRX File: languagerule contains no rule elements");
    tcElement* pBefore = pDTD->FindElementByName(L"beforebreak");
    if (!pBefore)
        Fail(L"Invalid SRX File: rule contains no beforebreak element");
    tcElement* pAfter = pDTD->FindElementByName(L"afterbreak");
    if (!pAfter)
        Fail(L"Invalid SRX File: rule contains no afterbreak element");
    if (!pBefore->AllowsPCDATA())
        Fail(L"Invalid SRX File: beforebreak element is empty");
    if (!pAfter->AllowsPCDATA())
        Fail(L"Invalid SRX File: afterbreak element is empty");
    for (tcNode* p : aRules)
    {
        tcNode* pB = p->GetNthChildOfElementType(pBefore->GetID(), 0);
        if (!pB)
            Fail(L"Invalid SRX File: rule contains no beforebreak element");
        tcNode* pA = p->GetNthChildOfElementType(pAfter->GetID(), 0);
        if (!pA)
            Fail(L"Invalid SRX File: rule contains no afterbreak element");
        const std::wstring sBreak = p->GetAttributeS(pBreak);
        const bool bBreak = sBreak == L"true" || sBreak == L"yes";
        const bool bNoBreak = sBreak == L"false" || sBreak == L"no";
        if (!bBreak && !bNoBreak)
        {
            const std::wstring s = tStrFormat(L"Invalid SRX File: rule with break value '%s'", sBreak.c_str());
            vkLog(L"%s", s.c_str());
            throw s;
        }
        CWQSRXRule rule(PatternText(pB), PatternText(pA));
        (bBreak ? m_aBreakRules : m_aNoBreakRules).push_back(rule);
    }
}

int CWQSRXDoc::FindNextSegmentBreak(const wchar_t* pBegin, const wchar_t* pEnd)
{
    if (m_sLanguage.empty())
        tAssert(__FILE__, __LINE__, "!m_sLanguage.empty()");
    const int nLength = static_cast<int>(pEnd - pBegin);
    if (m_nSearchPos >= nLength)
        return -1;
    for (int i = m_nSearchPos; i < nLength; ++i)
    {
        bool bProtected = false;
        for (const CWQSRXRule& r : m_aNoBreakRules)
        {
            const int n = r.Match(pBegin, pBegin + i, pEnd);
            if (n == 0)
                return -1;
            if (n == 1)
            {
                bProtected = true;
                break;
            }
        }
        if (bProtected)
            continue;
        for (const CWQSRXRule& r : m_aBreakRules)
        {
            const int n = r.Match(pBegin, pBegin + i, pEnd);
            if (n == 0)
                return -1;
            if (n == 1)
                return i;
        }
    }
    m_nSearchPos = nLength;
    return -1;
}
