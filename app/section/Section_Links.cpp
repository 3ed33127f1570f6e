// The section window's link handler for the link commands the command layer
// defines: command strings, the preview and layout commands and the subtree
// statistics filters. Every other link is taken and reported to the seam
// hook until its own handler exists, so that the view never follows one.
#include "section/Section.h"

#include "commands/vkController.h"
#include "commands/vkSimilarSubtrees.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"

#include <string>

namespace
{
bool tTakePrefix(std::wstring& s, const wchar_t* sPrefix)
{
    const std::wstring p = sPrefix;
    if (s.compare(0, p.size(), p) != 0)
        return false;
    s.erase(0, p.size());
    return true;
}

// The method name of a view command, without a query part.
std::wstring tLinkMethod(std::wstring s)
{
    const size_t n = s.find_first_of(L"?#");
    if (n != std::wstring::npos)
        s.erase(n);
    while (!s.empty() && s.back() == L'/')
        s.pop_back();
    return s;
}
} // namespace

bool CSection::SectionLinkClick(void* pOwner, const wchar_t* sAddress)
{
    auto* pWindow = static_cast<CSection*>(pOwner);
    std::wstring sLink = sAddress ? sAddress : L"";
    vkLog(L"SectionLinkClick: %s", sLink.c_str());
    if (!tTakePrefix(sLink, L"vantor://"))
    {
        tSectionSeam(pWindow, "SectionLinkClick");
        return true;
    }
    // The command string checks the link token itself.
    if (tTakePrefix(sLink, L"COMMANDS_HEX/"))
    {
        CController::ExecuteCommandsHex(sLink);
        return true;
    }
    if (pWindow && tTakePrefix(sLink, L"COMMAND/preview_area/"))
    {
        pWindow->ICallMethod_Preview(wxString(tLinkMethod(sLink)).utf8_string(), {});
        return true;
    }
    if (pWindow && tTakePrefix(sLink, L"COMMAND/layout/"))
    {
        pWindow->GenericCommandExperimentDo_Layout(tLinkMethod(sLink));
        return true;
    }
    const bool bExcept = tTakePrefix(sLink, L"STATS_FILTER_SUBTREE_EXCEPT/");
    if (bExcept || tTakePrefix(sLink, L"STATS_FILTER_SUBTREE/"))
    {
        const std::wstring sIndex = tLinkMethod(sLink);
        if (!sIndex.empty() && sIndex.find_first_not_of(L"0123456789") == std::wstring::npos)
            DoFilterTest(static_cast<unsigned>(std::wcstoul(sIndex.c_str(), nullptr, 10)), bExcept);
        else
            vkLog(L"SectionLinkClick: no such subtree row: %s", sIndex.c_str());
        return true;
    }
    tSectionSeam(pWindow, "SectionLinkClick");
    return true;
}
