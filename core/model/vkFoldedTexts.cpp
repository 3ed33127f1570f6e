#include "model/vkFoldedTexts.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkRegEx.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string.h>
#include <cwchar>

namespace
{
// Any one fixed byte sequence per character will do: a pattern found in a
// text stays found in the copy, since both are encoded alike. Values past
// Unicode are cut to 21 bits, which can only add candidates.
void tAppendFolded(std::string& s, wchar_t c)
{
    tAppendUTF8CodePoint(s, static_cast<uint32_t>(tSearchFoldChar(c)) & 0x1FFFFF);
}

void tAppendText(std::string& s, const wchar_t* sText, size_t nLength)
{
    for (size_t i = 0; i < nLength; ++i)
        tAppendFolded(s, sText[i]);
    s += '\0';
}

// Appends the texts of a subtree as tSearch visits them; true when a value
// is computed by a script.
bool tCopySubtree(std::string& s, tcNode* pNode)
{
    bool bScript = false;
    if (pNode->GetClassType() == NODE_TEXTNODE)
        if (const tcText* pText = dynamic_cast<const tcText*>(pNode))
            if (const wchar_t* sText = pText->GetText())
                tAppendText(s, sText, std::wcslen(sText));
    if (pNode->GetElement())
    {
        const int nSlots = static_cast<int>(pNode->GetNumAttributes());
        for (int i = 0; i < nSlots; ++i)
        {
            tcAttribute* pAttr = pNode->GetAttrDesc(i);
            if (!pAttr)
                continue;
            switch (pAttr->GetType())
            {
            case ATTR_CDATA:
                if (const wchar_t* sValue = pNode->GetAttributePStrValue(pAttr))
                    tAppendText(s, sValue, std::wcslen(sValue));
                break;
            case ATTR_NDATA:
            {
                wchar_t aNumber[16];
                const int n = std::swprintf(aNumber, sizeof aNumber / sizeof aNumber[0], L"%d",
                                            pNode->GetAttributeIIntValue(pAttr));
                if (n > 0)
                    tAppendText(s, aNumber, static_cast<size_t>(n));
                break;
            }
            case ATTR_LUASCRIPT:
                if (pAttr->GetDefaultType() != ATTRDEF_FIXED)
                    bScript = true;
                break;
            default:
                break;
            }
        }
    }
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && tCopySubtree(s, pChild))
            bScript = true;
    return bScript;
}
} // namespace

bool tcFoldedTexts::Covers(const tsSearchContext& context)
{
    return !context.m_bUseRegEx && !context.m_bSearchListValues && context.m_pStartNode == nullptr;
}

void tcFoldedTexts::Add(tcNode* pRoot)
{
    const size_t nBlock = m_aStarts.size();
    m_aStarts.push_back(m_sTexts.size());
    if (!pRoot)
        return;
    if (tCopySubtree(m_sTexts, pRoot))
        m_aAlways.push_back(nBlock);
}

size_t tcFoldedTexts::GetBytes() const
{
    return m_sTexts.capacity() + (m_aStarts.capacity() + m_aAlways.capacity()) * sizeof(size_t);
}

void tcFoldedTexts::Candidates(const wchar_t* sPattern, std::vector<size_t>& aOut) const
{
    if (!sPattern || !*sPattern)
        return;
    std::string sNeedle;
    for (const wchar_t* p = sPattern; *p; ++p)
        tAppendFolded(sNeedle, *p);
    const char* pBase = m_sTexts.data();
    const char* pEnd = pBase + m_sTexts.size();
    const char* pAt = pBase;
    auto itAlways = m_aAlways.begin();
    while (pAt < pEnd)
    {
        const void* pHit = memmem(pAt, static_cast<size_t>(pEnd - pAt), sNeedle.data(), sNeedle.size());
        if (!pHit)
            break;
        // The block that holds the hit; the scan goes on after it.
        const size_t nOffset = static_cast<size_t>(static_cast<const char*>(pHit) - pBase);
        const size_t nBlock =
            static_cast<size_t>(std::upper_bound(m_aStarts.begin(), m_aStarts.end(), nOffset) - m_aStarts.begin()) - 1;
        for (; itAlways != m_aAlways.end() && *itAlways < nBlock; ++itAlways)
            aOut.push_back(*itAlways);
        if (itAlways != m_aAlways.end() && *itAlways == nBlock)
            ++itAlways;
        aOut.push_back(nBlock);
        pAt = nBlock + 1 < m_aStarts.size() ? pBase + m_aStarts[nBlock + 1] : pEnd;
    }
    for (; itAlways != m_aAlways.end(); ++itAlways)
        aOut.push_back(*itAlways);
}
