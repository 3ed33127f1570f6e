/*
 * Builds two maps from schema objects to display names, in three steps whose order decides which
 * name wins. Names from the document property come first, the translation equivalent rule then
 * overwrites them, and language names only fill what is still unnamed. tcDocInfo keeps one such
 * set of maps and resets it before each rebuild. tCheckPrivilege is separate and answers from the
 * document's user manager.
 */
#include "model/vkDocInfo.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkStrSplit.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkUser.h"

#include <vector>

namespace
{
// Codes are compared exactly with element names, case included, and the search stops at the first
// match.
const struct
{
    const wchar_t* sCode;
    const wchar_t* sName;
} g_aLanguageNames[] = {
    {L"en", L"English"},   {L"bg", L"Bulgarian"},  {L"hr", L"Croatian"},   {L"cs", L"Czech"},
    {L"da", L"Danish"},    {L"de", L"German"},     {L"el", L"Greek"},      {L"es", L"Spanish"},
    {L"et", L"Estonian"},  {L"fi", L"Finnish"},    {L"fr", L"French"},     {L"ga", L"Irish"},
    {L"hu", L"Hungarian"}, {L"it", L"Italian"},    {L"la", L"Latin"},      {L"lt", L"Lithuanian"},
    {L"lv", L"Latvian"},   {L"mt", L"Maltese"},    {L"nl", L"Dutch"},      {L"pl", L"Polish"},
    {L"pt", L"Portuguese"}, {L"ro", L"Romanian"},  {L"sk", L"Slovak"},     {L"sl", L"Slovene"},
    {L"sv", L"Swedish"},   {L"mul", L"Multiple"},
};

// Splits at every sep, keeping empty fields.
std::vector<std::wstring> SplitKeep(const std::wstring& s, wchar_t cSep)
{
    // Gives one field more than there are separators: "a::b" split at ':' yields "a", an empty
    // field and "b", and an empty text yields one empty field. The caller relies on this, as it
    // tells lines apart by their field count.
    std::vector<std::wstring> a;
    size_t nStart = 0;
    for (;;)
    {
        size_t n = s.find(cSep, nStart);
        a.push_back(s.substr(nStart, n == std::wstring::npos ? std::wstring::npos : n - nStart));
        if (n == std::wstring::npos)
            return a;
        nStart = n + 1;
    }
}
} // namespace

void tcDocDTDInfo::ResetDocDTDInfo()
{
    tcDebugInfo debugInfo("ResetDocDTDInfo");
    m_ElementNames.clear();
    m_AttributeNames.clear();
    m_pDoc = nullptr;
}

void tcDocDTDInfo::InitDocDTDInfo(tcDocument* pDoc)
{
    ResetDocDTDInfo();
    // Set before the early return, so a document without a schema is remembered with empty maps.
    m_pDoc = pDoc;
    if (!pDoc || !pDoc->GetDTD())
        return;
    tcDTD* pDTD = pDoc->GetDTD();

    std::wstring sNames;
    if (pDoc->GetProperties())
        sNames = pDoc->GetProperties()->GetStringS(L"DTD", L"AlternativeFieldNames", L"");
    if (!sNames.empty())
    {
        tcDebugInfo debugInfo("ParseAlternativeFieldNames");
        // Line ends are brought down to a single '\r'. The two-character pairs go first, because
        // replacing a lone '\n' first would turn "\r\n" into two line ends.
        tStrReplaceW(sNames, L"\n\r", L"\r", true);
        tStrReplaceW(sNames, L"\r\n", L"\r", true);
        tStrReplaceW(sNames, L"\n", L"\r", true);
        for (const std::wstring& sLine : SplitKeep(sNames, L'\r'))
        {
            if (sLine.empty())
                continue;
            // Two fields name an element type, three an attribute: "entry:Article" fills the
            // element map, "entry:pos:Word class" the attribute map. A line with another number of
            // fields, such as one with a colon inside the display name, is skipped, and so are
            // unknown names.
            std::vector<std::wstring> aFields = SplitKeep(sLine, L':');
            tcElement* pElement = aFields.size() == 2 || aFields.size() == 3 ? pDTD->FindElementByName(aFields[0])
                                                                             : nullptr;
            if (!pElement)
                continue;
            if (aFields.size() == 3)
            {
                if (tcAttribute* pAttr = pElement->FindAttributeByName(aFields[1].c_str()))
                    m_AttributeNames[pAttr] = aFields[2];
            }
            else
                m_ElementNames[pElement] = aFields[1];
        }
    }

    for (unsigned i = 0; i < pDTD->GetNumElements(); i++)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        for (int s = 0; s < pDoc->GetNumSections(); s++)
        {
            tcLanguage* pSection = dynamic_cast<tcLanguage*>(pDoc->GetSection(s));
            if (!pSection)
                continue;
            for (const tcAttributeDesc& d : pSection->m_aTEDesc)
            {
                // The ID from the section's list and the literal name "TE" must both match, so a
                // listed element type with a name of its own keeps it.
                if (pElement->GetID() != d.idElement || std::wstring(pElement->GetName()) != L"TE")
                    continue;
                m_ElementNames[pElement] = L"Translation Equivalent";
                for (unsigned a = 0; a < pElement->GetNumAttributes(); a++)
                {
                    tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
                    if (pAttr->GetID() == d.idAttribute && std::wstring(pAttr->GetName()) == L"TE")
                    {
                        m_AttributeNames[pAttr] = L"Translation Equivalent";
                        break;
                    }
                }
            }
        }
    }

    std::vector<tcAttribute*> aTerms;
    tFindSpecialAttributes(pDoc, SPECIAL_TERM_TERM, aTerms);
    for (tcAttribute* pAttr : aTerms)
    {
        tcElement* pElement = pAttr ? pAttr->GetOwnerElement() : nullptr;
        // An element type named by either earlier step is left alone, so a name from the property
        // beats the language name.
        if (!pElement || m_ElementNames.count(pElement))
            continue;
        // An unnamed term element type "de" becomes "German", while "DE" or an unlisted code gets
        // no entry.
        for (const auto& r : g_aLanguageNames)
            if (std::wstring(pElement->GetName()) == r.sCode)
            {
                m_ElementNames[pElement] = r.sName;
                break;
            }
    }
}

tcDocInfo::~tcDocInfo()
{
    delete m_pDTDInfo;
}

void tcDocInfo::ResetDocInfo()
{
    tcDebugInfo debugInfo("ResetDocInfo");
    m_pDoc = nullptr;
    // The maps are emptied but the object is kept, so InitDocInfo can fill it again without a new
    // allocation.
    if (m_pDTDInfo)
        m_pDTDInfo->ResetDocDTDInfo();
}

void tcDocInfo::InitDocInfo(tcDocument* pDoc)
{
    tcDebugInfo debugInfo("InitDocInfo");
    ResetDocInfo();
    m_pDoc = pDoc;
    if (tSoftAssert(pDoc != nullptr, "vkDocument", __LINE__, "pDoc!=NULL"))
        return;
    if (!m_pDTDInfo)
        m_pDTDInfo = new tcDocDTDInfo;
    m_pDTDInfo->InitDocDTDInfo(pDoc);
}

// A null document is refused, whereas a document without working user management allows
// everything. Once users are active, having no current user also means no.
bool tCheckPrivilege(tcDocument* pDoc, int nPrivilege)
{
    if (!pDoc)
        return false;
    tcUserManager* pUsers = pDoc->GetUserManager();
    if (!pUsers || !pUsers->IsEnabled() || pUsers->GetNumActiveUsers() == 0)
        return true;
    tcUser* pUser = pDoc->GetCurrentUser();
    return pUser ? pUser->HasPrivilege(nPrivilege) : false;
}
