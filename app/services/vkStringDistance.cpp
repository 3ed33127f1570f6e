/*
 * Scores how far apart two texts are and reduces a word to a short phonetic code, keeping no state
 * between calls. Both distance overloads settle an empty text first, then fill a cost table with
 * one row per character of a. They hold just the rows still needed, so memory grows with the
 * length of b.
 */
#include "services/vkStringDistance.h"

#include "foundation/vkCase.h"

#include <wx/string.h>

#include <algorithm>
#include <string>
#include <vector>

unsigned tLevenshteinDistance(const wxString& a, const wxString& b, unsigned nDeleteCost, unsigned nInsertCost,
                              unsigned nSubstituteCost)
{
    const std::wstring s = a.ToStdWstring();
    const std::wstring t = b.ToStdWstring();
    const size_t m = s.size(), n = t.size();
    if (m == 0)
        return static_cast<unsigned>(n) * nInsertCost;
    if (n == 0)
        return static_cast<unsigned>(m) * nDeleteCost;
    // aPrev[j] is the cost of turning the characters of a handled so far into the first j
    // characters of b.
    std::vector<unsigned> aPrev(n + 1), aRow(n + 1);
    for (size_t j = 0; j <= n; ++j)
        aPrev[j] = static_cast<unsigned>(j) * nInsertCost;
    for (size_t i = 1; i <= m; ++i)
    {
        aRow[0] = aPrev[0] + nDeleteCost;
        for (size_t j = 1; j <= n; ++j)
        {
            const unsigned nSubstitute = aPrev[j - 1] + (s[i - 1] == t[j - 1] ? 0u : nSubstituteCost);
            aRow[j] = std::min({nSubstitute, aRow[j - 1] + nInsertCost, aPrev[j] + nDeleteCost});
        }
        // The swap makes the finished row aPrev, which is why the result is read from there after
        // the loop.
        aPrev.swap(aRow);
    }
    return aPrev[n];
}

int tLevenshteinDistance(const wxString& a, const wxString& b, int nDeleteCost, int nInsertCost, int nSubstituteCost,
                         int nTransposeCost)
{
    const std::wstring s = a.ToStdWstring();
    const std::wstring t = b.ToStdWstring();
    const size_t m = s.size(), n = t.size();
    if (m == 0)
        return static_cast<int>(n);
    if (n == 0)
        return static_cast<int>(m);
    // A transposition looks two rows back, so three rows are enough. The
    // borders count plain steps, not costs.
    std::vector<int> aBack2(n + 1), aBack1(n + 1), aRow(n + 1);
    for (size_t j = 0; j <= n; ++j)
        aBack1[j] = static_cast<int>(j);
    for (size_t i = 1; i <= m; ++i)
    {
        aRow[0] = static_cast<int>(i);
        const wchar_t x = s[i - 1];
        for (size_t j = 1; j <= n; ++j)
        {
            const wchar_t y = t[j - 1];
            int v = aBack1[j - 1] + (x == y ? 0 : nSubstituteCost);
            if (aRow[j - 1] + nInsertCost <= v)
                v = aRow[j - 1] + nInsertCost;
            if (aBack1[j] + nDeleteCost <= v)
                v = aBack1[j] + nDeleteCost;
            if (i >= 3 && j >= 3)
            {
                // Each crosswise comparison that fails adds 1, so a near swap competes too. With
                // all costs 1, "xab" to "xba" gives 0 + 1 = 1 here, against 2 by plain steps.
                const int nTranspose =
                    aBack2[j - 2] + nTransposeCost + (s[i - 2] != y ? 1 : 0) + (t[j - 2] != x ? 1 : 0);
                if (nTranspose < v)
                    v = nTranspose;
            }
            aRow[j] = v;
        }
        // aBack1 must move to aBack2 before it takes the new row. What is left in aRow is stale,
        // but the next pass overwrites it from index 0.
        aBack2.swap(aBack1);
        aBack1.swap(aRow);
    }
    return aBack1[n];
}

wxString tSoundex(const wxString& sWord)
{
    // The digit of each letter A to Z; vowels, H, W and Y give "0".
    static const char kDigits[] = "01230120022455012623010202";
    const std::wstring sUpper = tMakeUpper(sWord).ToStdWstring();
    std::wstring sCode;
    wchar_t cPrevious = L'?';
    for (wchar_t c : sUpper)
    {
        if (sCode.size() >= 4 || c == L',')
            break;
        if (sCode.empty())
        {
            sCode += c;
            cPrevious = c;
            continue;
        }
        if (c == cPrevious)
            continue;
        // A skipped character leaves cPrevious alone, so in "L-L" the second L still counts as a
        // repeat.
        if (c < L'A' || c > L'Z')
            continue;
        const wchar_t cDigit = static_cast<wchar_t>(kDigits[c - L'A']);
        // The comparison is with the last character stored, so a vowel between two equal digits
        // does not bring in the second: "SASAS" gives S200.
        if (cDigit != L'0' && cDigit != sCode.back())
            sCode += cDigit;
        cPrevious = c;
    }
    if (sCode.empty())
        return wxString();
    sCode.resize(4, L'0');
    return wxString(sCode);
}
