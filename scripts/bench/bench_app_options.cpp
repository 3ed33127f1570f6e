// Option-set speed against plain baselines measured in the same run:
// declaring 2,000 settings against a settings file of 2,000 entries, against
// reading the same keys straight from wxFileConfig; and 10^6 GetBool calls
// over those settings, against a std::map look-up of the same keys.
#include "foundation/vkProperties.h"
#include "options/vkConfig.h"
#include "options/vkOptions.h"

#include <wx/fileconf.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
const int kGroups = 200;
const int kKeysPerGroup = 10;
const int kCalls = 1000000;

template <class F> double Ms(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void Report(const char* sWhat, double dMs, const char* sBase, double dBaseMs, double dTarget)
{
    std::printf("%-40s %8.1f ms   baseline %-26s %8.1f ms   ratio %6.2f   target %.0f ms %s\n", sWhat, dMs, sBase,
                dBaseMs, dBaseMs > 0 ? dMs / dBaseMs : 0.0, dTarget, dMs <= dTarget ? "met" : "MISSED");
}

struct tsKey
{
    std::wstring sPath, sName;
    teVarType eType;
};

// Every fourth key of a group is Boolean, then integer, double and string.
std::vector<tsKey> MakeKeys()
{
    std::vector<tsKey> a;
    for (int g = 0; g < kGroups; ++g)
        for (int k = 0; k < kKeysPerGroup; ++k)
            a.push_back({L"/Bench/Group" + std::to_wstring(g), L"Key" + std::to_wstring(k),
                         static_cast<teVarType>(k % 4)});
    return a;
}

void WriteFile(const std::string& sFile, const std::vector<tsKey>& aKeys)
{
    std::ofstream out(sFile);
    std::wstring sGroup;
    for (const tsKey& k : aKeys)
    {
        if (k.sPath != sGroup)
        {
            sGroup = k.sPath;
            out << "[" << std::string(sGroup.begin() + 1, sGroup.end()) << "]\n";
        }
        static const char* aValues[] = {"1", "42", "0.5", "some text"};
        out << std::string(k.sName.begin(), k.sName.end()) << "=" << aValues[k.eType] << "\n";
    }
}
}  // namespace

int main()
{
    wxInitializer init;
    char sTemplate[] = "/tmp/bench-options-XXXXXX";
    const char* sDir = mkdtemp(sTemplate);
    if (!sDir)
        return 1;
    std::string sFile = std::string(sDir) + "/wqTerm.conf";
    std::vector<tsKey> aKeys = MakeKeys();
    WriteFile(sFile, aKeys);
    static const wchar_t* aDefaults[] = {L"OFF", L"7", L"0.25", L"default"};

    // Baseline: the same keys read straight from the toolkit's store.
    size_t nRead = 0;
    wxFileConfig* pPlain = new wxFileConfig(L"wqTerm", wxEmptyString, wxString::FromUTF8(sFile), wxEmptyString,
                                            wxCONFIG_USE_LOCAL_FILE);
    double dBase = Ms([&] {
        for (const tsKey& k : aKeys)
        {
            pPlain->SetPath(k.sPath);
            wxString s;
            nRead += pPlain->Read(k.sName, &s) ? s.length() : 0;
        }
    });
    delete pPlain;

    tCreateSettingsFile(wxString::FromUTF8(sFile));
    tcOptions options;
    double dDeclare = Ms([&] {
        for (const tsKey& k : aKeys)
            options.AddProperty(k.eType, k.sPath, k.sName, aDefaults[k.eType], L"bench setting");
    });
    Report("declare 2,000 settings", dDeclare, "wxFileConfig reads", dBase, 200);

    // GetBool over every key in turn, against a map of the same texts.
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> map;
    for (unsigned i = 0; i < options.GetNumProperties(); ++i)
    {
        tcProperty p = options.GetProperty(i);
        map[{p.m_Var.m_sPath, p.m_Var.m_sName}] = p.m_sValue;
    }
    std::vector<std::pair<std::wstring, std::wstring>> aPairs;
    for (const tsKey& k : aKeys)
        aPairs.push_back({k.sPath, k.sName});
    size_t nTrue = 0, nTrueMap = 0;
    double dMap = Ms([&] {
        for (int i = 0; i < kCalls; ++i)
        {
            auto it = map.find(aPairs[i % aPairs.size()]);
            nTrueMap += it != map.end() && (it->second == L"1" || it->second == L"true");
        }
    });
    double dGetBool = Ms([&] {
        for (int i = 0; i < kCalls; ++i)
        {
            const tsKey& k = aKeys[i % aKeys.size()];
            nTrue += options.GetBool(k.sPath, k.sName, false);
        }
    });
    Report("10^6 GetBool", dGetBool, "std::map look-up", dMap, 100);
    std::printf("(checks: %zu read, %zu true, %zu true in the map)\n", nRead, nTrue, nTrueMap);

    tDeleteSettingsFile();
    std::remove(sFile.c_str());
    rmdir(sDir);
    return 0;
}
