/*
 * Finds the replacement rule for a keystroke. Plain rules are tried on the text with the typed
 * character added; word rules are tried on the text alone, when a space, comma, full stop or
 * semicolon is typed. A plain match consumes the key, a word match leaves it to be typed.
 */
#include "options/vkRAYTMatch.h"

#include "foundation/vkDebug.h"
#include "settings/vkOptions.h"
#include "settings/vkRAYT.h"

namespace
{
// The rule of that kind with the longest match that ends sText; the first
// wins ties. Null when none.
const tsRAYTRule* LongestMatch(const std::vector<tsRAYTRule>& aRules, const std::wstring& sText, bool bWordRules)
{
    const tsRAYTRule* pBest = nullptr;
    for (const tsRAYTRule& r : aRules)
    {
        if (r.m_bWordRule != bWordRules || r.m_sFrom.empty() || r.m_sFrom.size() > sText.size())
            continue;
        if (pBest && r.m_sFrom.size() <= pBest->m_sFrom.size())
            continue;
        if (sText.compare(sText.size() - r.m_sFrom.size(), r.m_sFrom.size(), r.m_sFrom) == 0)
            pBest = &r;
    }
    return pBest;
}
} // namespace

bool tRAYTWithRules(const std::vector<tsRAYTRule>& aRules, const wxString& sBefore, int nKey, int& nPosition,
                    wxString& sReplacement)
{
    tcDebugInfo trace("tRAYT");
    sReplacement.clear();
    const std::wstring sText = sBefore.ToStdWstring();
    const std::wstring sCandidate = sText + static_cast<wchar_t>(nKey);
    if (const tsRAYTRule* p = LongestMatch(aRules, sCandidate, false))
    {
        // The typed character is not in the field yet, hence the + 1: with the caret at 5 and a
        // three-character match, the start is 5 + 1 - 3 = 3.
        nPosition = nPosition + 1 - static_cast<int>(p->m_sFrom.size());
        sReplacement = p->m_sTo;
        return true;
    }
    if ((nKey == 32 || nKey == 44 || nKey == 46 || nKey == 59) && !aRules.empty())
        if (const tsRAYTRule* p = LongestMatch(aRules, sText, true))
        {
            nPosition -= static_cast<int>(p->m_sFrom.size());
            sReplacement = p->m_sTo;
        }
    // Also reached after a word match, so false does not mean that nothing is replaced.
    return false;
}

bool tRAYT(const wxString& sBefore, int nKey, int& nPosition, wxString& sReplacement)
{
    return tRAYTWithRules(g_Options.m_aRAYT, sBefore, nKey, nPosition, sReplacement);
}
