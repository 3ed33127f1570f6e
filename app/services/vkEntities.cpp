#include "services/vkEntities.h"

#include "foundation/vkRegEx.h"
#include "foundation/vkStrSplit.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr uint64_t kLastCodePoint = 0x10FFFF;

// The value of the digits in the base, or a value above kLastCodePoint when
// it is more than that (so overlong digit runs cannot wrap round).
uint64_t tDigitsValue(const std::wstring& sDigits, unsigned nBase)
{
    uint64_t v = 0;
    for (wchar_t c : sDigits)
    {
        unsigned d;
        if (c >= L'0' && c <= L'9')
            d = static_cast<unsigned>(c - L'0');
        else if (c >= L'a' && c <= L'f')
            d = static_cast<unsigned>(c - L'a' + 10);
        else if (c >= L'A' && c <= L'F')
            d = static_cast<unsigned>(c - L'A' + 10);
        else
            return kLastCodePoint + 1;
        v = v * nBase + d;
        if (v > kLastCodePoint)
            return kLastCodePoint + 1;
    }
    return v;
}

bool tIsScalarValue(uint64_t v) { return v <= kLastCodePoint && !(v >= 0xD800 && v <= 0xDFFF); }

// Replaces the matches of the pattern, whose group 1 holds the digits
// (between nSkipFront and nSkipBack characters of the whole match), from
// the last to the first so that earlier positions stay valid.
bool tExpandMatches(std::wstring& sText, const wchar_t* sPattern, size_t nSkipFront, size_t nSkipBack,
                    unsigned nBase)
{
    if (sText.empty())
        return false;
    const std::vector<tcMatch> aMatches = tRegSearch(sText, sPattern, true);
    bool bReplaced = false;
    for (auto it = aMatches.rbegin(); it != aMatches.rend(); ++it)
    {
        const std::wstring sEntity = it->GetStrW();
        if (sEntity.size() <= nSkipFront + nSkipBack)
            continue;
        const uint64_t v = tDigitsValue(sEntity.substr(nSkipFront, sEntity.size() - nSkipFront - nSkipBack), nBase);
        if (!tIsScalarValue(v))
            continue;
        const std::wstring sChar = v == 0 ? std::wstring() : std::wstring(1, static_cast<wchar_t>(v));
        sText.replace(static_cast<size_t>(it->GetPos()), static_cast<size_t>(it->GetLen()), sChar);
        bReplaced = true;
    }
    return bReplaced;
}

// Whether every item text of the value is in the attribute's list, so that
// the setter will store it whole.
bool tListHasItems(tcAttribute* pAttr, const std::wstring& sValue)
{
    tcAttrList* pList = pAttr->GetList();
    if (!pList || sValue.empty())
        return true;
    std::vector<std::wstring> aPieces;
    if (pAttr->GetType() == ATTR_LIST)
        aPieces.push_back(sValue);
    else
        tStrTokW(sValue.c_str(), aPieces, L",", nullptr);
    for (const std::wstring& s : aPieces)
        if (pList->FindByText(s.c_str()) == 0)
            return false;
    return true;
}
}

bool tStrExpandHexEntities(std::wstring& sText) { return tExpandMatches(sText, L"(&#x[0-9a-fA-F]+;)", 3, 1, 16); }

bool tStrExpandNumericEntities(wxString& sText)
{
    std::wstring s = sText.ToStdWstring();
    if (!tExpandMatches(s, L"&([0-9]+);", 1, 1, 10))
        return false;
    sText = s;
    return true;
}

bool tExpandNumericEntities(tcNode* pNode, tcAttribute* pAttr)
{
    if (!pNode)
        return false;
    const bool bText = tIsTextNode(pNode);
    std::wstring sWorking;
    if (bText)
    {
        const wchar_t* s = static_cast<tcText*>(pNode)->GetText();
        sWorking = s ? s : L"";
    }
    else if (pAttr && pNode->GetElement())
        sWorking = pNode->GetAttributeDisplayAsString(pAttr, L",");
    if (sWorking.empty())
        return false;
    wxString sDecimal(sWorking);
    const bool bDecimal = tStrExpandNumericEntities(sDecimal);
    std::wstring sResult = sDecimal.ToStdWstring();
    const bool bHex = tStrExpandHexEntities(sResult);
    if (!bDecimal && !bHex)
        return false;
    if (bText)
    {
        static_cast<tcText*>(pNode)->SetText(sResult.c_str());
        return true;
    }
    // A list refuses item texts it lacks; storing the rest would change the
    // value only in part.
    const teType eType = pAttr->GetType();
    if ((eType == ATTR_LIST || eType == ATTR_LISTN || eType == ATTR_LISTNS) && !tListHasItems(pAttr, sResult))
        return false;
    return pNode->SetAttributeDisplayByString(pAttr, sResult.c_str(), false, L",");
}
