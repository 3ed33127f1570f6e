/*
 * Default behaviour for a filter that sits in a tree, and the walks over that tree. A filter that
 * keeps these defaults passes every node, marks nothing and asks for loaded entries. The walks go
 * parent first, in list order, and tolerate null slots among the children. The tree can also be
 * written out as script calls, with each label escaped for the string literal it lands in.
 */
#include "model/vkFilter.h"

#include "foundation/vkHelpers.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"

const _tGUID& tcFilter::GetFilterTypeGUID() const
{
    return g_GUID_tcFilter;
}

bool tcFilter::Pass(tcNode*, std::vector<tsHighlight>*)
{
    return true;
}

// Counts by how far Pass grows the scratch list, then cuts it back, so one list can serve many
// calls: with 3 highlights on entry and 2 added, nMarks rises by 2 and the list ends at 3 again.
// Pass may therefore only append.
bool tcFilter::CountMarks(tcNode* pNode, int& nMarks, std::vector<tsHighlight>& aScratch)
{
    const size_t nBefore = aScratch.size();
    const bool bPass = Pass(pNode, &aScratch);
    nMarks += static_cast<int>(aScratch.size() - nBefore);
    aScratch.erase(aScratch.begin() + static_cast<std::ptrdiff_t>(nBefore), aScratch.end());
    return bPass;
}

std::wstring tcFilter::GetFilterString()
{
    return L"-";
}

bool tcFilter::RequiresLoadedEntries()
{
    return true;
}

void tcFilter::Optimise(std::vector<tcFilter*>* pDetached)
{
    // Indexed: the list is re-read after each call.
    for (size_t i = 0; i < m_apFilters.size(); ++i)
        if (m_apFilters[i])
            m_apFilters[i]->Optimise(pDetached);
}

void tcFilter::CalcAllPasses(std::set<int>& aAllEntries)
{
    for (size_t i = 0; i < m_apFilters.size(); ++i)
        if (m_apFilters[i])
            m_apFilters[i]->CalcAllPasses(aAllEntries);
}

// Each source character is looked at once, so backslashes added here are not escaped again.
std::wstring tEscapeFilterStringForScript(const std::wstring& s)
{
    std::wstring sOut;
    sOut.reserve(s.size());
    for (wchar_t c : s)
    {
        switch (c)
        {
        case L'\\': sOut += L"\\\\"; break;
        case L'\'': sOut += L"\\'"; break;
        case L'"': sOut += L"\\\""; break;
        case L'\n': sOut += L"\\n"; break;
        case L'\r': sOut += L"\\r"; break;
        // Hex escapes keep "</script>", "<!--" and character references
        // from being seen by the HTML parser.
        case L'<': sOut += L"\\x3C"; break;
        case L'>': sOut += L"\\x3E"; break;
        case L'&': sOut += L"\\x26"; break;
        // Line ends to a script, though not to the HTML around it.
        case 0x2028: sOut += L"\\u2028"; break;
        case 0x2029: sOut += L"\\u2029"; break;
        default:
            // Other control characters become two hex digits: a tab turns into \x09.
            if (c < 0x20)
                sOut += tStrFormat(L"\\x%02X", static_cast<unsigned>(c));
            else
                sOut += c;
        }
    }
    return sOut;
}

void tcFilter::GenerateHTMLTree(std::wstring& sText, int nParentId, int& nCounter)
{
    // Ids are handed out in preorder through the shared counter. Starting with parent and counter
    // both 0, the root gets id 0 and parent -1, its first child id 1 and parent 0.
    const int nId = nCounter;
    const int nPid = nId == nParentId ? -1 : nParentId;
    sText += tStrFormat(L"t.add(%d,%d,'%d - %s',null,null,\"#F08080\");\n", nId, nPid,
                        static_cast<int>(m_anEntries.size()), tEscapeFilterStringForScript(GetFilterString()).c_str());
    nCounter = nId + 1;
    for (size_t i = 0; i < m_apFilters.size(); ++i)
        if (m_apFilters[i])
            m_apFilters[i]->GenerateHTMLTree(sText, nId, nCounter);
}

void tFindAllFiltersOfType(tcFilter* pRoot, std::vector<tcFilter*>& aFound, const _tGUID& gType)
{
    if (!pRoot)
        return;
    if (tCmpGUID(pRoot->GetFilterTypeGUID(), gType))
    {
        // The search stops at a match: filters of the same type nested below it are not reported.
        aFound.push_back(pRoot);
        return;
    }
    for (size_t i = 0; i < pRoot->m_apFilters.size(); ++i)
        tFindAllFiltersOfType(pRoot->m_apFilters[i], aFound, gType);
}

// Never returns null, so callers can use the name unchecked.
const wchar_t* tNameOf(const tcElement* pElement)
{
    const wchar_t* s = pElement ? pElement->GetName() : nullptr;
    return s ? s : L"";
}

const wchar_t* tNameOf(const tcAttribute* pAttr)
{
    const wchar_t* s = pAttr ? pAttr->GetName() : nullptr;
    return s ? s : L"";
}

const wchar_t* tNameOf(const tcAttrList* pList)
{
    const wchar_t* s = pList ? pList->GetName() : nullptr;
    return s ? s : L"";
}
