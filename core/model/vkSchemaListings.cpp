/*
 * Each public function returns without touching the clipboard when its argument is null; otherwise
 * it builds the whole listing as one string and hands it over in a single call. The flat listings
 * pass tLines a callback that names the entry at an index, while the full listing runs its own
 * loop, since one element type there can yield several lines. Entries keep the schema's index
 * order, unsorted.
 */
#include "model/vkSchemaListings.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"

namespace
{
// A missing schema object or name gives an empty name; its line stays.
template <class tObject>
std::wstring tSchemaName(const tObject* p)
{
    const wchar_t* s = p ? p->GetName() : nullptr;
    return s ? s : L"";
}

// One line per index, each ended by a line feed.
template <class tfLine>
std::wstring tLines(unsigned n, tfLine fLine)
{
    std::wstring s;
    for (unsigned i = 0; i < n; ++i)
        s += fLine(i) + L"\n";
    return s;
}

// The element must not be null; both callers check first. An element without attributes gives an
// empty text, so it adds no line.
std::wstring tAttributeLines(const tcElement* pElement, const std::wstring& sPrefix)
{
    return tLines(pElement->GetNumAttributes(),
                  [&](unsigned i) { return sPrefix + tSchemaName(pElement->GetAttribute(int(i))); });
}
}

void tCopyElementListToClipboard(tcDTD* pDTD)
{
    tcDebugInfo debugInfo("tCopyElementListToClipboard");
    vkLog(L"tCopyElementListToClipboard");
    if (!pDTD)
        return;
    tCopyTextToClipboard(
        tLines(pDTD->GetNumElements(), [&](unsigned i) { return tSchemaName(pDTD->GetElement(int(i))); }));
}

void tCopyAttributeListToClipboard(tcElement* pElement)
{
    tcDebugInfo debugInfo("tCopyAttributeListToClipboard");
    vkLog(L"tCopyAttributeListToClipboard");
    if (!pElement)
        return;
    tCopyTextToClipboard(tAttributeLines(pElement, L""));
}

void tCopyAllowedChildElementsListToClipboard(tcElement* pElement)
{
    tcDebugInfo debugInfo("tCopyAllowedChildElementsListToClipboard");
    vkLog(L"tCopyAllowedChildElementsListToClipboard");
    if (!pElement)
        return;
    tCopyTextToClipboard(
        tLines(pElement->GetNumChildren(), [&](unsigned i) { return tSchemaName(pElement->GetChildElement(int(i))); }));
}

void tCopyFullElementListToClipboard(tcDTD* pDTD)
{
    tcDebugInfo debugInfo("tCopyFullElementListToClipboard");
    vkLog(L"tCopyFullElementListToClipboard");
    if (!pDTD)
        return;
    std::wstring s;
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        const tcElement* pElement = pDTD->GetElement(int(i));
        const std::wstring sElement = tSchemaName(pElement);
        // An element "para" with attributes "id" and "lang" gives "para", "para/id", "para/lang".
        // A null entry leaves an empty line and has no attribute lines.
        s += sElement + L"\n";
        if (pElement)
            s += tAttributeLines(pElement, sElement + L"/");
    }
    tCopyTextToClipboard(s);
}
