#include "foundation/vkFonts.h"

#include "foundation/vkCase.h"
#include "foundation/vkColour.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkLibraryWindows.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkRuntimeLibrary.h"

#include <wx/arrstr.h>

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>

wxArrayString g_FontFaces;
std::set<std::wstring> g_FontFacesLower;

namespace
{
const int ENCODING_WINDOWS_1252 = 22;

// The few fontconfig functions the lists below use, loaded on first use.
struct tsFontconfig
{
    decltype(&FcInitLoadConfigAndFonts) InitLoadConfigAndFonts = nullptr;
    decltype(&FcPatternCreate) PatternCreate = nullptr;
    decltype(&FcObjectSetBuild) ObjectSetBuild = nullptr;
    decltype(&FcFontList) FontList = nullptr;
    decltype(&FcPatternGetString) PatternGetString = nullptr;
    decltype(&FcFontSetDestroy) FontSetDestroy = nullptr;
    decltype(&FcObjectSetDestroy) ObjectSetDestroy = nullptr;
    decltype(&FcPatternDestroy) PatternDestroy = nullptr;
    decltype(&FcConfigDestroy) ConfigDestroy = nullptr;
    decltype(&FcPatternAddString) PatternAddString = nullptr;
    decltype(&FcConfigSubstitute) ConfigSubstitute = nullptr;
    decltype(&FcPatternGetWithBinding) PatternGetWithBinding = nullptr;
};

// Null when the library cannot be loaded: then no face is listed or
// substituted, as when fontconfig finds no configuration.
const tsFontconfig* Fontconfig()
{
    return tRuntimeLibraryOnce<tsFontconfig>(
        "libfontconfig.so.1", L"Fonts: cannot load libfontconfig.so.1", [](void* pLibrary, tsFontconfig& api) {
            return tRuntimeFunction(pLibrary, api.InitLoadConfigAndFonts, "FcInitLoadConfigAndFonts") &&
                   tRuntimeFunction(pLibrary, api.PatternCreate, "FcPatternCreate") &&
                   tRuntimeFunction(pLibrary, api.ObjectSetBuild, "FcObjectSetBuild") &&
                   tRuntimeFunction(pLibrary, api.FontList, "FcFontList") &&
                   tRuntimeFunction(pLibrary, api.PatternGetString, "FcPatternGetString") &&
                   tRuntimeFunction(pLibrary, api.FontSetDestroy, "FcFontSetDestroy") &&
                   tRuntimeFunction(pLibrary, api.ObjectSetDestroy, "FcObjectSetDestroy") &&
                   tRuntimeFunction(pLibrary, api.PatternDestroy, "FcPatternDestroy") &&
                   tRuntimeFunction(pLibrary, api.ConfigDestroy, "FcConfigDestroy") &&
                   tRuntimeFunction(pLibrary, api.PatternAddString, "FcPatternAddString") &&
                   tRuntimeFunction(pLibrary, api.ConfigSubstitute, "FcConfigSubstitute") &&
                   tRuntimeFunction(pLibrary, api.PatternGetWithBinding, "FcPatternGetWithBinding");
        });
}

// Every family name fontconfig knows, each once. Fonts carry one family
// record per style and sometimes localised names; all of them are names
// the system resolves.
std::set<wxString> ReadFontconfigFamilies()
{
    std::set<wxString> aFamilies;
    const tsFontconfig* fc = Fontconfig();
    if (!fc)
        return aFamilies;
    FcConfig* pConfig = fc->InitLoadConfigAndFonts();
    if (!pConfig)
        return aFamilies;
    FcPattern* pPattern = fc->PatternCreate();
    FcObjectSet* pObjects = fc->ObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
    FcFontSet* pFonts = pPattern && pObjects ? fc->FontList(pConfig, pPattern, pObjects) : nullptr;
    for (int i = 0; pFonts && i < pFonts->nfont; ++i)
    {
        FcChar8* sFamily = nullptr;
        for (int n = 0; fc->PatternGetString(pFonts->fonts[i], FC_FAMILY, n, &sFamily) == FcResultMatch; ++n)
            aFamilies.insert(wxString::FromUTF8(reinterpret_cast<const char*>(sFamily)));
    }
    if (pFonts)
        fc->FontSetDestroy(pFonts);
    if (pObjects)
        fc->ObjectSetDestroy(pObjects);
    if (pPattern)
        fc->PatternDestroy(pPattern);
    fc->ConfigDestroy(pConfig);
    return aFamilies;
}

// Whether fontconfig puts an installed metric-compatible face in the
// named face's place: its metric aliases keep the name's strong binding,
// where the generic fallbacks it appends are weak.
bool HasMetricSubstitute(const std::wstring& sFace)
{
    const tsFontconfig* fc = Fontconfig();
    if (!fc)
        return false;
    FcPattern* pPattern = fc->PatternCreate();
    if (!pPattern)
        return false;
    const std::string sName = wxString(sFace).utf8_string();
    fc->PatternAddString(pPattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(sName.c_str()));
    bool bFound = false;
    if (fc->ConfigSubstitute(nullptr, pPattern, FcMatchPattern))
    {
        FcValue value;
        FcValueBinding binding;
        for (int n = 1; !bFound && fc->PatternGetWithBinding(pPattern, FC_FAMILY, n, &value, &binding) == FcResultMatch;
             ++n)
            if (binding != FcValueBindingWeak && value.type == FcTypeString)
                bFound = g_FontFacesLower.count(tStrToLower(
                             wxString::FromUTF8(reinterpret_cast<const char*>(value.u.s)).ToStdWstring())) != 0;
    }
    fc->PatternDestroy(pPattern);
    return bFound;
}

// The answers of HasMetricSubstitute by face: the substitution runs the
// whole fontconfig rule set, and every preview and served rendering asks
// for each style's face. They hold while the installed list does.
struct tsSubstitutes
{
    std::mutex mutex;
    std::map<std::wstring, bool> map;
    // The size of the installed list the answers were found with.
    size_t nInstalled = 0;
};

tsSubstitutes& Substitutes()
{
    static tsSubstitutes* p = new tsSubstitutes;
    return *p;
}

void ForgetSubstitutes()
{
    tsSubstitutes& s = Substitutes();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.map.clear();
}

bool HasKeptMetricSubstitute(const std::wstring& sFace)
{
    tsSubstitutes& s = Substitutes();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.nInstalled != g_FontFacesLower.size())
        {
            s.map.clear();
            s.nInstalled = g_FontFacesLower.size();
        }
        auto it = s.map.find(sFace);
        if (it != s.map.end())
            return it->second;
    }
    const bool bFound = HasMetricSubstitute(sFace);
    std::lock_guard<std::mutex> lock(s.mutex);
    // Faces come from documents; a file with endless names must not grow
    // the list without end.
    if (s.map.size() >= 4096)
        s.map.clear();
    if (s.nInstalled == g_FontFacesLower.size())
        s.map.emplace(sFace, bFound);
    return bFound;
}
}

void tAddFontFace(const wxString& sFace)
{
    if (sFace.StartsWith(L"@"))
        return;
    g_FontFaces.Add(sFace);
    g_FontFacesLower.insert(tStrToLower(sFace.ToStdWstring()));
}

void vkFontInit()
{
    tcLog::LogStr(std::string("vkFontInit: Enumerating fonts"), true);
    ForgetSubstitutes();
    tcStopWatch watch;
    watch.Resume();
    // The toolkit's enumerator needs a display connection.
    const auto pfnEnumerate = tGetLibraryWindows().pfnEnumerateFontFaces;
    if (tGuiRunning() && pfnEnumerate)
        pfnEnumerate();
    else
    {
        for (const wxString& sFace : ReadFontconfigFamilies())
            tAddFontFace(sFace);
    }
    watch.Pause();
    vkLog(L"vkFontInit(): Enumerate fonts: took %d ms", static_cast<int>(watch.GetTime()));
    g_FontFaces.Sort();
}

void vkFontDone()
{
    tcLog::LogStr(std::string("vkFontDone"), true);
    g_FontFaces.Clear();
    g_FontFacesLower.clear();
    ForgetSubstitutes();
}

bool vkFontExists(const wxString& sFace)
{
    return tIsFontInstalled(sFace.ToStdWstring());
}

bool tIsFontInstalled(const std::wstring& sFace)
{
    return g_FontFacesLower.count(tStrToLower(sFace)) != 0 || (!sFace.empty() && HasKeptMetricSubstitute(sFace));
}

bool tIsColourDarkish(const std::wstring& sColour)
{
    const tsRGB colour = tHexToRGB(vkWCToMB(ENCODING_WINDOWS_1252, wxString(sColour)));
    return colour.uRed <= 0x1F && colour.uGreen <= 0x1F && colour.uBlue <= 0x1F;
}

float tPtToPixels(float fPoints)
{
    return fPoints / 0.75f;
}
