#include "filters/vkParserRulesLoader.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "filters/vkParserConditions.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace
{
bool tStarts(const std::wstring& s, const wchar_t* sPrefix)
{
    return tStrStartsWithW(s, sPrefix);
}

// The text after the first ":"; empty when there is none.
std::wstring tAfterColon(const std::wstring& s)
{
    return tStrAfterFirst(s, L':');
}

tcElement* tFindElement(tcDocument* pDoc, const std::wstring& sName)
{
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    return pDTD ? pDTD->FindElementByName(sName) : nullptr;
}

// The path with links and "." / ".." resolved, so that one file reached by
// two spellings is seen as one; the path itself when it cannot be resolved.
std::wstring tCanonicalPath(const std::wstring& sPath)
{
    char aBuffer[PATH_MAX];
    if (!realpath(tToUTF8(sPath).c_str(), aBuffer))
        return sPath;
    return tFromUTF8(aBuffer);
}

// Removes itself from the list of open files at the end of its scope.
struct tsOpenFileScope
{
    std::vector<std::wstring>& a;
    ~tsOpenFileScope() { a.pop_back(); }
};
} // namespace

tcParserRulesLoader::tcParserRulesLoader() : m_bInActions(false) {}

tcParserRulesLoader::~tcParserRulesLoader() = default;

void tcParserRulesLoader::CreateSpecialRules(tcParserRules* pRules, tcDocument* pDoc)
{
    if (!pRules)
        return;
    struct
    {
        const wchar_t* sName;
        tcParseCondition* (*fMake)();
    } const aBuiltIn[] = {
        {L"nil", [] { return static_cast<tcParseCondition*>(new tcParseConditionNil); }},
        {L"false", [] { return static_cast<tcParseCondition*>(new tcParseConditionFalse); }},
        {L"true", [] { return static_cast<tcParseCondition*>(new tcParseConditionTrue); }},
        {L"anyelem", [] { return static_cast<tcParseCondition*>(new tcParseConditionAnyElement); }},
        {L"anynode", [] { return static_cast<tcParseCondition*>(new tcParseConditionAnyNode); }},
        {L"nonfinalnode", [] { return static_cast<tcParseCondition*>(new tcParseConditionNonFinalNode); }},
    };
    for (const auto& b : aBuiltIn)
        if (!pRules->FindRule(b.sName))
            pRules->AddRule(b.sName, b.fMake());
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD)
        return;
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        if (pElement)
            pRules->AddRule(pElement->GetName(), new tcParseConditionIsElement(pElement));
    }
}

bool tcParserRulesLoader::LoadRules(tcParserRules* pRules, const std::wstring& sPath, tcDocument* pDoc)
{
    tcDebugInfo trace("LoadRules");
    vkLog(L"LoadRules: %s", sPath.c_str());
    if (!pDoc || !pRules)
        return false;
    CreateSpecialRules(pRules, pDoc);
    return LoadRulesInternal(pRules, tcFilename::GetFolder(sPath), sPath, pDoc);
}

bool tcParserRulesLoader::LoadRulesInternal(tcParserRules* pRules, const std::wstring& sBaseFolder,
                                            const std::wstring& sPath, tcDocument* pDoc)
{
    tcDebugInfo trace("LoadRulesInternal");
    vkLog(L"LoadRulesInternal: %s", sPath.c_str());
    if (!pDoc || !pRules)
        return false;
    // A file that includes itself, directly or through others, would be read
    // for ever: it is refused where it comes back, and so is a chain of
    // includes deeper than any real set of rules needs.
    const std::wstring sCanonical = tCanonicalPath(sPath);
    if (std::find(m_asOpenFiles.begin(), m_asOpenFiles.end(), sCanonical) != m_asOpenFiles.end())
    {
        m_asErrors.push_back(tStrFormat(L"ERROR:Include cycle, file is already being read:%s", sPath.c_str()));
        return false;
    }
    if (static_cast<int>(m_asOpenFiles.size()) > kParserRulesMaxIncludeDepth)
    {
        m_asErrors.push_back(tStrFormat(L"ERROR:Includes nested too deeply:%s", sPath.c_str()));
        return false;
    }
    int nKind = 0;
    FILE* pFile = tOpenTextFile(wxString(sPath), nKind, static_cast<teEncoding>(-1));
    if (!pFile)
        return false;
    m_asOpenFiles.push_back(sCanonical);
    tsOpenFileScope scope{m_asOpenFiles};
    tcTextLineReader reader;
    int nLine = 0;
    for (;;)
    {
        if (std::feof(pFile))
            break;
        std::wstring sLine;
        reader.ReadLineStr(sLine, pFile, nKind, -1);
        if (sLine.empty() && std::feof(pFile))
            break;
        ++nLine;
        if (!LoadRulesRulesParseLine(pRules, sLine, sBaseFolder, pDoc))
            tPromptMessageBox(tStrFormat(L"[Line %d] ERROR: %s", nLine, sLine.c_str()),
                              kPromptDefaultCaption, wxOK | wxCENTRE, wxOK);
    }
    tCloseTextFile(pFile);
    return true;
}

bool tcParserRulesLoader::LoadRulesFromMultiLineString(tcParserRules* pRules, const std::wstring& sText,
                                                       tcDocument* pDoc)
{
    tcDebugInfo trace("LoadRulesFromMultiLineString");
    if (!pDoc || !pRules)
        return false;
    CreateSpecialRules(pRules, pDoc);
    std::wstring s = sText;
    tStrReplaceW(s, L"\n\r", L"\r", true);
    tStrReplaceW(s, L"\r\n", L"\r", true);
    tStrReplaceW(s, L"\n", L"\r", true);
    std::vector<std::wstring> asLines;
    tcStrTok::StrTokFast(s.c_str(), asLines, L'\r');
    for (const std::wstring& sLine : asLines)
        if (!LoadRulesRulesParseLine(pRules, sLine, std::wstring(), pDoc))
            return false;
    return true;
}

bool tcParserRulesLoader::LoadRulesRulesParseLine(tcParserRules* pRules, const std::wstring& sLineIn,
                                                  const std::wstring& sBaseFolder, tcDocument* pDoc)
{
    tcDebugInfo trace("LoadRulesRulesParseLine");
    m_asLines.push_back(sLineIn);
    std::wstring sLine = sLineIn;
    tStrTrimL(sLine);
    if (sLine.empty() || sLine[0] == L'#')
        return true;
    if (tStarts(sLine, L"include:"))
    {
        std::wstring sFile = tAfterColon(sLine);
        tStrTrim(sFile);
        return LoadRulesInternal(pRules, sBaseFolder, tPathCombineW(sBaseFolder, sFile), pDoc);
    }
    if (sLine == L"actions:")
    {
        m_bInActions = true;
        return true;
    }
    if (sLine == L":actions")
    {
        m_bInActions = false;
        return true;
    }
    if (tStarts(sLine, L"action:"))
        return LoadParseActionLine(pRules, tAfterColon(sLine), sBaseFolder, pDoc);
    if (m_bInActions)
        return LoadParseActionLine(pRules, sLine, sBaseFolder, pDoc);

    const size_t nEquals = sLine.find(L'=');
    if (nEquals == std::wstring::npos)
    {
        m_asErrors.push_back(tStrFormat(L"Syntax error[%s]:%s", sLine.c_str(), L"Need equals"));
        return false;
    }
    std::wstring sName = sLine.substr(0, nEquals);
    tStrTrim(sName);
    const std::wstring sBody = sLine.substr(nEquals + 1);
    if (sName.empty() || sBody.empty())
    {
        m_asErrors.push_back(
            tStrFormat(L"Syntax error[%s]:%s", sLine.c_str(), L"Need something on both side of equals"));
        return false;
    }
    std::vector<std::wstring> asAlternatives;
    tcStrTok::StrTokFast(sBody.c_str(), asAlternatives, L'|');
    asAlternatives.erase(std::remove(asAlternatives.begin(), asAlternatives.end(), std::wstring()),
                         asAlternatives.end());
    if (asAlternatives.empty())
    {
        m_asErrors.push_back(tStrFormat(L"Syntax error[%s]:%s", sLine.c_str(),
                                        L"OR found with no actual conditions on either side"));
        return false;
    }
    std::vector<tcParseCondition*> apConditions;
    for (const std::wstring& sAlternative : asAlternatives)
    {
        std::vector<std::wstring> asItems;
        tStrTokW(sAlternative.c_str(), asItems, L",", L"\"");
        std::vector<tsRuleCondition> aItems;
        for (const std::wstring& sItem : asItems)
            aItems.push_back(MakeItem(pRules, sLine, sItem, pDoc));
        if (aItems.size() == 1 && aItems[0].pCondition)
        {
            apConditions.push_back(aItems[0].pCondition);
            continue;
        }
        tcParseConditionSequence* pSequence = new tcParseConditionSequence;
        pSequence->m_aItems = std::move(aItems);
        apConditions.push_back(pSequence);
    }
    tcParseCondition* pCondition = apConditions.front();
    if (apConditions.size() > 1)
    {
        tcParseOr* pOr = new tcParseOr;
        pOr->m_apAlternatives = std::move(apConditions);
        pCondition = pOr;
    }
    pRules->AddRule(sName, pCondition);
    return true;
}

tsRuleCondition tcParserRulesLoader::MakeItem(tcParserRules* pRules, const std::wstring& sLine, std::wstring sItem,
                                              tcDocument* pDoc)
{
    tsRuleCondition item;
    if (sItem.size() >= 2 && sItem.front() == L'[' && sItem.back() == L']')
    {
        sItem = sItem.substr(1, sItem.size() - 2);
        item.bOptional = true;
    }
    const size_t nChild = sItem.find(L'>');
    if (nChild != std::wstring::npos)
    {
        item.sChildRule = sItem.substr(nChild + 1);
        sItem.erase(nChild);
    }
    const std::wstring S = tAfterColon(sItem);
    if (tStarts(sItem, L"elem:"))
    {
        item.pElement = tFindElement(pDoc, S);
        if (!item.pElement)
            m_asErrors.push_back(tStrFormat(L"WARNING[%s]:%s:%s", sLine.c_str(), L"Element not found", S.c_str()));
    }
    else if (sItem == L"textnode")
        item.bTextNode = true;
    else if (tStarts(sItem, L"textnode:"))
    {
        item.bTextNode = true;
        item.sExactText = S;
    }
    else if (tStarts(sItem, L"text-startswith:"))
        item.pTextCondition = new tcNodeConditionTextStartsWith(S);
    else if (tStarts(sItem, L"text-matchregex:"))
        item.pTextCondition = new tcNodeConditionTextMatchRegex(S);
    else if (tStarts(sItem, L"text-endswith:"))
        item.pTextCondition = new tcNodeConditionTextEndsWith(S);
    else if (tStarts(sItem, L"text-final:"))
        item.pTextCondition = new tcNodeConditionTextFinal(S);
    else if (tStarts(sItem, L"text-notcontains:"))
        item.pTextCondition = new tcNodeConditionTextNotContains(S);
    else if (tStarts(sItem, L"text-notstartswith:"))
        item.pTextCondition = new tcNodeConditionTextNotStartsWith(S);
    else if (tStarts(sItem, L"text-notendswith:"))
        item.pTextCondition = new tcNodeConditionTextNotEndsWith(S);
    else
    {
        AddKeywordRule(pRules, sItem, pDoc);
        tcParseCondition* pReference = new tcParseConditionMatchRule(tStarts(sItem, L"rule:") ? S : sItem);
        item.pCondition = item.bOptional ? new tcParseConditionOptional(pReference) : pReference;
    }
    m_aItems.push_back(item);
    return item;
}

void tcParserRulesLoader::AddKeywordRule(tcParserRules* pRules, const std::wstring& sItem, tcDocument* pDoc)
{
    const std::wstring S = tAfterColon(sItem);
    tcParseCondition* pCondition = nullptr;
    const bool bRegex = tStarts(sItem, L"attr-matchregex:");
    if (bRegex || tStarts(sItem, L"attr-matchstr:"))
    {
        std::vector<std::wstring> asParts;
        tcStrTok::StrTokFast(S.c_str(), asParts, L'/');
        if (asParts.size() < 3)
        {
            m_asErrors.push_back(tStrFormat(L"ERROR:Not enough parameters:%s", sItem.c_str()));
            return;
        }
        tcElement* pElement = tFindElement(pDoc, asParts[0]);
        tcAttribute* pAttribute = pElement ? pElement->FindAttributeByName(asParts[1].c_str()) : nullptr;
        if (!pAttribute)
            return;
        if (bRegex)
            pCondition = new tcParseConditionAttrMatchRegex(pAttribute, asParts[2]);
        else
            pCondition = new tcParseConditionAttrMatchStr(pAttribute, asParts[2]);
    }
    else if (tStarts(sItem, L"text-beforeendswith:"))
        pCondition = new tcParseConditionTextBeforeEndsWith(S);
    else if (tStarts(sItem, L"anynodeexcept:"))
        pCondition = new tcParseConditionAnyNodeExcept(S);
    else if (tStarts(sItem, L"_hasparent:"))
    {
        tcElement* pElement = tFindElement(pDoc, S);
        if (!pElement)
        {
            m_asErrors.push_back(tStrFormat(L"ERROR:_hasparent: Element not found:%s", S.c_str()));
            return;
        }
        pCondition = new tcParseConditionHasParent(pElement, false);
    }
    else if (tStarts(sItem, L"hasparent:"))
    {
        if (tcElement* pElement = tFindElement(pDoc, S))
            pCondition = new tcParseConditionHasParent(pElement, true);
    }
    else if (tStarts(sItem, L"nothasparent:") || tStarts(sItem, L"_nothasparent:"))
    {
        if (tcElement* pElement = tFindElement(pDoc, S))
            pCondition = new tcParseConditionNotHasParent(pElement, sItem[0] != L'_');
    }
    else if (tStarts(sItem, L"_hasprevious:"))
    {
        tcElement* pElement = tFindElement(pDoc, S);
        if (!pElement)
        {
            m_asErrors.push_back(tStrFormat(L"ERROR:_hasprevious: Element not found:%s", S.c_str()));
            return;
        }
        pCondition = new tcParseConditionHasPrevious(pElement, false);
    }
    else if (tStarts(sItem, L"_isfinal"))
        pCondition = new tcParseConditionIsFinal;
    else if (tStarts(sItem, L"_isfirst"))
        pCondition = new tcParseConditionIsFirst;
    else if (tStarts(sItem, L"_advancetofinalnode"))
        pCondition = new tcParseConditionAdvanceToFinalNode;
    else if (tStarts(sItem, L"_isempty") || tStarts(sItem, L"_empty"))
        pCondition = new tcParseConditionIsEmpty(false);
    else if (tStarts(sItem, L"_notempty"))
        pCondition = new tcParseConditionNotEmpty(false);
    else if (tStarts(sItem, L"isempty") || tStarts(sItem, L"empty"))
        pCondition = new tcParseConditionIsEmpty(true);
    else if (tStarts(sItem, L"notempty"))
        pCondition = new tcParseConditionNotEmpty(true);
    if (pCondition)
        pRules->AddRule(sItem, pCondition);
}

bool tcParserRulesLoader::LoadParseActionLine(tcParserRules* pRules, const std::wstring& sLine, const std::wstring&,
                                              tcDocument*)
{
    tcDebugInfo trace("LoadParseActionLine");
    if (sLine.empty() || sLine[0] == L'#')
        return true;
    const size_t nEquals = sLine.find(L'=');
    if (nEquals == std::wstring::npos)
    {
        m_asErrors.push_back(tStrFormat(L"Syntax error[%s]:%s", sLine.c_str(),
                                        L"Need equals (syntax is rulename=actionname or "
                                        L"rulename=actionname,paramater1,parameter2 etc. in CSV on right side of =)"));
        return false;
    }
    std::wstring sKey = sLine.substr(0, nEquals);
    tStrTrim(sKey);
    const std::wstring sRight = sLine.substr(nEquals + 1);
    if (sKey.empty() || sRight.empty())
    {
        m_asErrors.push_back(
            tStrFormat(L"Actions: Syntax error[%s]:%s", sLine.c_str(), L"Need something on both side of equals"));
        return false;
    }
    std::vector<std::wstring> asFields;
    tStrTokW(sRight.c_str(), asFields, L",", L"\"");
    if (asFields.empty())
    {
        m_asErrors.push_back(tStrFormat(L"Actions: Syntax error[%s]:%s", sLine.c_str(),
                                        L"No CSV action declaration found on right side of ="));
        return false;
    }
    tsParseAction action;
    action.sName = asFields.front();
    action.asParams.assign(asFields.begin() + 1, asFields.end());
    if (pRules)
        pRules->m_Actions[sKey].push_back(std::move(action));
    return true;
}
