// Helpers of the element, attribute and modifier output tests: an exporter
// opened on a memory stream with a recording generator, and slices of the
// recorded calls.
#pragma once

#include "export/vkExportFormatted.h"
#include "model/vkStyle.h"
#include "vkExportFixture.h"
#include "vkRecordingGenerator.h"

#include <wx/mstream.h>

#include <string>
#include <vector>

namespace qtest
{
struct tcWalkRun
{
    explicit tcWalkRun(tcExportFixture& fixture, tcExportFormatted* pExporter = nullptr)
        : f(fixture), e(pExporter ? *pExporter : own)
    {
        g.m_bWriteToStream = true;
        e.Init(&mem, &options, &g);
        e.SetLanguage(f.pSection1);
        g.Clear();
    }
    ~tcWalkRun() { e.Done(); }

    // Takes the options again (after the test changed them) and binds the
    // section again, which reads the document's settings over them.
    void Apply()
    {
        e.m_Options = options;
        e.SetLanguage(f.pSection1);
        g.Clear();
    }
    std::vector<std::wstring> Entry(tcEntry* pEntry)
    {
        Apply();
        g.Clear();
        e.WriteLemmaNode(pEntry);
        return g.m_asCalls;
    }
    std::wstring Text() const { return g.m_sText; }
    std::string Bytes() const
    {
        std::string s(mem.GetLength(), '\0');
        if (!s.empty())
            const_cast<wxMemoryOutputStream&>(mem).CopyTo(&s[0], s.size());
        return s;
    }

    tcExportFixture& f;
    SExportOptions options;
    tcRecordingGenerator g;
    wxMemoryOutputStream mem;
    tcExportFormatted own;
    tcExportFormatted& e;
};

// The style of the fixture's sense element.
inline tcStyleElement* SenseStyle(tcExportFixture& f) { return f.pStyles->FindElementStyle(f.pSenseElement); }

// The calls from the first that starts with sFrom to the first later one
// that starts with sTo, both included; empty when either is missing.
inline std::vector<std::wstring> Slice(const std::vector<std::wstring>& a, const std::wstring& sFrom,
                                       const std::wstring& sTo)
{
    size_t i = 0;
    while (i < a.size() && a[i].compare(0, sFrom.size(), sFrom) != 0)
        ++i;
    size_t j = i;
    while (j < a.size() && a[j].compare(0, sTo.size(), sTo) != 0)
        ++j;
    if (j >= a.size())
        return {};
    return std::vector<std::wstring>(a.begin() + static_cast<long>(i), a.begin() + static_cast<long>(j) + 1);
}

inline bool Has(const std::vector<std::wstring>& a, const std::wstring& s)
{
    for (const std::wstring& c : a)
        if (c == s)
            return true;
    return false;
}

inline int Count(const std::vector<std::wstring>& a, const std::wstring& sPrefix)
{
    int n = 0;
    for (const std::wstring& c : a)
        if (c.compare(0, sPrefix.size(), sPrefix) == 0)
            ++n;
    return n;
}
}
