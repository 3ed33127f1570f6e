// Look-up of element types by name: tcDTD::FindElementByName against a plain
// std::unordered_map<std::wstring, tcElement*> filled with the same names,
// both measured in this run on the same generated schema.
#include "model/vkDTD.h"
#include "vkBenchTiming.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr unsigned int kTypes = 60;        // a large dictionary schema
constexpr unsigned int kLookups = 1000000; // hits per measurement
constexpr int kRepeats = 5;                // best of, or more until the median holds still

template <typename F>
double tBestNsPerCall(F&& fn)
{
    return qbench::tBestMs(kRepeats, fn) * 1e6 / kLookups;
}
}

int main()
{
    tcDTD dtd;
    std::vector<std::wstring> aNames;
    std::unordered_map<std::wstring, tcElement*> baseline;
    baseline.max_load_factor(1.0f);
    for (unsigned int u = 0; u < kTypes; ++u)
    {
        // Names of the usual lengths: "Lemma", "LemmaSign", "Translation_12".
        aNames.push_back((u % 3 == 0 ? L"Sense" : u % 3 == 1 ? L"LemmaSign" : L"Translation_") + std::to_wstring(u));
        tcElement* e = new tcElement(&dtd);
        e->SetName(aNames.back().c_str());
        e->SetID(dtd.AssignTypeID());
        dtd.AddElement(e);
        baseline.emplace(aNames.back(), e);
    }
    // Pointers as the callers pass them (const wchar_t*), and a fixed
    // pseudo-random order so that the two loops see the same sequence.
    std::vector<const wchar_t*> aOrder;
    std::vector<const std::wstring*> aOrderStr;
    unsigned int x = 12345;
    for (unsigned int i = 0; i < kLookups; ++i)
    {
        x = x * 1103515245u + 12345u;
        const unsigned int k = (x >> 8) % kTypes;
        aOrder.push_back(aNames[k].c_str());
        aOrderStr.push_back(&aNames[k]);
    }
    // Warm the schema's cache.
    for (const std::wstring& s : aNames)
        dtd.FindElementByName(s.c_str());

    volatile uintptr_t sink = 0;
    const double dDTD = tBestNsPerCall([&] {
        for (const wchar_t* s : aOrder)
            sink = sink + reinterpret_cast<uintptr_t>(dtd.FindElementByName(s));
    });
    const double dDTDStr = tBestNsPerCall([&] {
        for (const std::wstring* s : aOrderStr)
            sink = sink + reinterpret_cast<uintptr_t>(dtd.FindElementByName(*s));
    });
    // The baseline with ready std::wstring keys, and with keys made from the
    // same plain pointers the schema gets.
    const double dMap = tBestNsPerCall([&] {
        for (const std::wstring* s : aOrderStr)
            sink = sink + reinterpret_cast<uintptr_t>(baseline.find(*s)->second);
    });
    const double dMapPtr = tBestNsPerCall([&] {
        for (const wchar_t* s : aOrder)
            sink = sink + reinterpret_cast<uintptr_t>(baseline.find(std::wstring(s))->second);
    });

    std::printf("%u element types, %u hits per run, best of %d\n", kTypes, kLookups, kRepeats);
    std::printf("tcDTD::FindElementByName(const wchar_t*)      %6.1f ns/look-up  (%.2fx baseline)\n", dDTD,
                dDTD / dMap);
    std::printf("tcDTD::FindElementByName(const std::wstring&) %6.1f ns/look-up  (%.2fx baseline)\n", dDTDStr,
                dDTDStr / dMap);
    std::printf("unordered_map<wstring>::find(wstring)         %6.1f ns/look-up  (baseline)\n", dMap);
    std::printf("unordered_map<wstring>::find(wstring(ptr))    %6.1f ns/look-up  (%.2fx baseline)\n", dMapPtr,
                dMapPtr / dMap);
    return sink == 1 ? 1 : 0;
}
