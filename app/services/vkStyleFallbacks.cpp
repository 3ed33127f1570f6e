/*
 * Finds a font or colour by trying one style after another until one is usable. The two style
 * helpers answer for exactly one element or attribute through FindStyle, and their empty string is
 * the sign for GetStyleFont and GetStyleColour to try the next candidate. IDs are resolved in the
 * current document's schema on each call, while the style set comes from the caller.
 */
#include "services/vkStyleFallbacks.h"

#include "foundation/vkFonts.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkStyle.h"

#include <wx/string.h>

namespace
{
// Element types of the default schemas.
constexpr int ELEMENTID_SECTION = 2;
constexpr int ELEMENTID_ENTRY = 4;
// The parent walk of a colour stops here, so that a schema whose element is
// its own ancestor cannot hold it.
constexpr int MAX_PARENT_STEPS = 10;

tcDTD* CurrentDTD()
{
    // Null without an application or a current document; the callers test for it and then answer
    // null or -1.
    tcDocument* pDoc = tApp() ? tApp()->GetCurrentDoc() : nullptr;
    return pDoc ? pDoc->GetDTD() : nullptr;
}

// The element's style (attribute ID below 0) or the attribute's; null when
// either is missing.
const tcStyle* FindStyle(tcStyles* pStyles, int nElementID, int nAttributeID)
{
    tcDTD* pDTD = CurrentDTD();
    // A negative ID must be refused before the cast below, which would turn it into a huge
    // unsigned one.
    if (!pStyles || !pDTD || nElementID < 0)
        return nullptr;
    tcElement* pElement = pDTD->GetElementByID(static_cast<unsigned>(nElementID));
    if (!pElement)
        return nullptr;
    if (nAttributeID < 0)
        return pStyles->FindElementStyle(pElement);
    tcAttribute* pAttr = pElement->FindAttributeByID(static_cast<unsigned>(nAttributeID));
    return pAttr ? pStyles->FindAttributeStyle(pElement, pAttr) : nullptr;
}

std::string ToUTF8(const std::wstring& s) { return std::string(wxString(s).utf8_str()); }
}

std::string GetStyleFontHelper(tcStyles* pStyles, int nElementID, int nAttributeID)
{
    const tcStyle* pStyle = FindStyle(pStyles, nElementID, nAttributeID);
    // A font that is not installed counts as not set, so the caller's fall-backs go on to one that
    // can be shown.
    if (!pStyle || pStyle->sFont.empty() || !tIsFontInstalled(pStyle->sFont))
        return std::string();
    return ToUTF8(pStyle->sFont);
}

std::string GetStyleFont(tcStyles* pStyles, int nElementID, int nAttributeID)
{
    std::string s = GetStyleFontHelper(pStyles, nElementID, nAttributeID);
    // The conditions here and below keep a lookup that has just failed from being repeated.
    if (s.empty() && nAttributeID >= 0)
        s = GetStyleFontHelper(pStyles, nElementID, -1);
    if (s.empty() && nElementID != ELEMENTID_ENTRY)
        s = GetStyleFontHelper(pStyles, ELEMENTID_ENTRY, -1);
    if (s.empty())
        s = "Arial";
    return s;
}

std::string GetStyleColourHelper(tcStyles* pStyles, int nElementID, int nAttributeID, bool bForeground)
{
    const tcStyle* pStyle = FindStyle(pStyles, nElementID, nAttributeID);
    if (!pStyle)
        return std::string();
    const std::wstring& sColour = bForeground ? pStyle->sColourF : pStyle->sColourB;
    // A value of another length, such as "FFF", counts as not set and lets the fall-backs go on.
    return sColour.size() == 6 ? ToUTF8(sColour) : std::string();
}

std::string GetStyleColour(tcStyles* pStyles, int nElementID, int nAttributeID, const char* sFallback, bool bForeground)
{
    if (!pStyles)
        return std::string();
    // A null sFallback becomes an empty default, since a std::string must not be built from a null
    // pointer.
    const std::string sDefault = sFallback ? sFallback : "";
    std::string s = GetStyleColourHelper(pStyles, nElementID, nAttributeID, bForeground);
    if (s.empty() && nAttributeID >= 0)
        s = GetStyleColourHelper(pStyles, nElementID, -1, bForeground);
    int nLast = nElementID;
    if (s.empty() && nElementID >= 0)
    {
        for (int nStep = 0; nStep < MAX_PARENT_STEPS && s.empty(); ++nStep)
        {
            nLast = GetParentID(nLast);
            if (nLast == -1)
                break;
            s = GetStyleColourHelper(pStyles, nLast, nAttributeID, bForeground);
        }
    }
    if (!s.empty())
        return s;
    // The entry element's own style has been tried already when the search began there. For
    // another element, nLast is the entry element only if the walk used up its steps exactly
    // there.
    if (nLast == ELEMENTID_ENTRY || nElementID == ELEMENTID_ENTRY)
        return sDefault;
    s = GetStyleColourHelper(pStyles, ELEMENTID_ENTRY, -1, bForeground);
    return s.empty() ? sDefault : s;
}

int GetParentID(int nElementID)
{
    tcDTD* pDTD = CurrentDTD();
    if (!pDTD || nElementID < 0 || nElementID == ELEMENTID_SECTION ||
        !pDTD->GetElementByID(static_cast<unsigned>(nElementID)))
        return -1;
    // Schema order decides between several possible parents, so the same schema gives the same
    // parent each time.
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        if (pElement && pElement->FindChildByID(static_cast<unsigned>(nElementID)))
            return static_cast<int>(pElement->GetID());
    }
    return -1;
}
