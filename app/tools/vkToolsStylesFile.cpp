// Styles text files: the document's style sets and output orders written to
// and read from a plain UTF-8 text file.
//
// Layout, one line each, every line ended by "\n":
//   $STYLES                      a style-set block starts
//   [name]                       the set's name ("[]" unnamed)
//   elemID,attrID,name,"csv"     one per style; name is the element name,
//                                "element|attribute" or "-", escaped as a CSV
//                                field; csv is the core's style line with
//                                each line feed as %%__newline__%%, escaped
//   $ORDER                       the output order follows
//   Kind,"owner","item",0|1      Kind Element, Attribute or PCDATA ("pcdata")
//   $                            the end of the file
// Reading matches element types and attributes by name; IDs are not read.
#include "tools/vkToolsUtilities.h"
#include "tools/vkTools.h"

#include "foundation/vkCSV.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkTextFile.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "services/vkPrivileges.h"

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/utils.h>

#include <cstdio>

namespace
{
// Stands in for a line feed inside a style's CSV text. The reader takes the file one line at a
// time, so a raw line feed there would cut a style line in two. tSaveStyleSet puts the marker in
// and tStylesLoadStyleLine turns it back.
const wchar_t* const kStylesNewline = L"%%__newline__%%";

// Works on its own copy of the text. sFrom must not be empty: an empty pattern is found at every
// position, so the loop would not end with a non-empty sTo.
std::wstring tStylesReplaceAll(std::wstring s, const std::wstring& sFrom, const std::wstring& sTo)
{
    // The search goes on after the inserted text. When quotes are doubled, a"b matches at 1,
    // becomes a""b and the search resumes at 3; resuming at 1 would find the new quotes again
    // without end.
    for (size_t n = s.find(sFrom); n != std::wstring::npos; n = s.find(sFrom, n + sTo.size()))
        s.replace(n, sFrom.size(), sTo);
    return s;
}

// Write failures are not reported here. They stay in the stream's error flag, which
// tStylesWriteFile reads once after the last line.
void tStylesWrite(FILE* pFile, const std::wstring& sLine)
{
    // The text must outlive its UTF-8 buffer.
    const wxString sWx(sLine);
    const wxScopedCharBuffer utf8 = sWx.utf8_str();
    fwrite(utf8.data(), 1, utf8.length(), pFile);
    fputc('\n', pFile);
}

// Building a std::wstring from a null pointer is undefined, so a null name becomes the empty
// string.
std::wstring tStylesName(const wchar_t* s) { return s ? s : L""; }

// A name of an order line: always between quotes, inner quotes doubled.
std::wstring tStylesQuoted(const std::wstring& s) { return L"\"" + tStylesReplaceAll(s, L"\"", L"\"\"") + L"\""; }

std::wstring tStylesElementName(const tcElement* p) { return p ? tStylesName(p->GetName()) : std::wstring(); }

// Writes through a temporary file beside the target, renamed over it only
// when everything was written.
bool tStylesWriteFile(const wchar_t* sPath, const std::function<void(FILE*)>& fWrite)
{
    // An empty path is refused here as well as a null one, before any file is created and without
    // a warning.
    if (!sPath || !*sPath)
        return false;
    const wxString sTarget(sPath);
    const wxString sTemp = sTarget + wxT(".tmp");
    FILE* f = tCreateTextFile(sTemp);
    if (!f)
    {
        vkLogVisibleWarning(L"The styles file could not be written: %s", sPath);
        return false;
    }
    // The callback writes the content but not the end mark. "$" is added once below, so several
    // style sets can follow one another in the same file.
    fWrite(f);
    tStylesWrite(f, L"$");
    // The error flag has to be read while the stream is still open; after the close f may no
    // longer be used.
    const bool bError = ferror(f) != 0;
    // The close stands first in the condition, so it runs whatever bError says, and buffered data
    // that fails to reach the disk still counts as a failure. The rename is reached only when the
    // close succeeded and bError is false.
    if (tCloseTextFile(f) != 0 || bError || std::rename(sTemp.utf8_str().data(), sTarget.utf8_str().data()) != 0)
    {
        // On any failure from here the half-written temporary file is removed. The file is already
        // closed at this point.
        std::remove(sTemp.utf8_str().data());
        vkLogVisibleWarning(L"The styles file could not be written: %s", sPath);
        return false;
    }
    return true;
}

// Shared by both save tools, which take an empty result as nothing to do.
std::wstring tAskStylesOutputFile()
{
    return tDlgFileSave(tLocText("FILETYPE_TEXT") + L" (*.txt)|*.txt", L"", L"Styles.txt",
                        tLocText("DLG_FILE_SELECTOUTPUTFILE"), true);
}

// The style set a header names: the first set is loaded in place, another
// of that name is replaced by a copy of the first appended at the end.
tcStyles* tStylesTargetFor(tcDocument* pDoc, const std::wstring& sName)
{
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
    {
        tcStyles* pSet = pDoc->GetStyleSet(i);
        if (!pSet || tStylesName(pSet->GetName()) != sName)
            continue;
        // The first set is never deleted here because it is the pattern for the copies made below.
        // Styles and order items that the file does not mention keep their present state in it.
        if (i == 0)
            return pSet;
        // Deleting shifts the later indices, so the loop stops at once. Only the first match after
        // set 0 is replaced. The deleted set may be the one the caller was just filling, so the
        // caller must go on with the returned pointer.
        pDoc->DeleteStyleSet(i);
        break;
    }
    tcStyles* pNew = nullptr;
    // Set 0 survives the deletion above, which happens only for i > 0. Since saved sets are read
    // in file order, a copy starts with whatever earlier lines have already loaded into set 0, and
    // its own lines then override that.
    if (pDoc->GetNumStyleSets() > 0 && pDoc->GetStyleSet(0))
        pNew = tCloneStyleSet(pDoc->GetStyleSet(0), wxString(sName));
    else
    {
        pNew = new tcStyles(sName.c_str());
        // Order lines only rearrange items that already exist, and tStylesLoadOrderLine gives up
        // on an order without elements. A set made from nothing therefore needs its order set up
        // from the DTD first.
        pNew->GetOrder()->Init(pDoc->GetDTD());
    }
    pDoc->AddStyleSet(pNew);
    return pNew;
}

// Looks the style up by name, creates it if the set has none yet, then fills it from the CSV
// field. A line that is too short or names something the DTD lacks is dropped, and reading goes on
// with the next one.
void tStylesLoadStyleLine(tcDocument* pDoc, tcStyles* pTarget, const wxArrayString& aFields)
{
    if (aFields.size() < 4)
        return;
    const std::wstring sName = aFields[2].ToStdWstring();
    tcDTD* pDTD = pDoc->GetDTD();
    tcStyle* pStyle = nullptr;
    // A bar tells the two kinds of name apart. "entry|id" has its bar at 5 and gives element
    // "entry" and attribute "id"; "entry" alone is an element style.
    const size_t nBar = sName.find(L'|');
    if (nBar == std::wstring::npos)
    {
        tcElement* pElement = pDTD->FindElementByName(sName);
        if (!pElement)
            return;
        // A style that already exists, for instance one copied from the first set, is reused, so
        // the set does not get a second style for the same element.
        tcStyleElement* pFound = pTarget->FindElementStyle(pElement);
        if (!pFound)
        {
            pFound = new tcStyleElement;
            // The element is filled in before the style is handed to the set.
            pFound->pElement = pElement;
            pTarget->AddStyle(pFound);
        }
        pStyle = pFound;
    }
    else
    {
        tcElement* pElement = pDTD->FindElementByName(sName.substr(0, nBar));
        // The attribute is looked up on its own element, so an attribute of the same name on
        // another element is not picked up by mistake.
        tcAttribute* pAttr = pElement ? pElement->FindAttributeByName(sName.substr(nBar + 1).c_str()) : nullptr;
        if (!pAttr)
            return;
        tcStyleAttribute* pFound = pTarget->FindAttributeStyle(pElement, pAttr);
        if (!pFound)
        {
            pFound = new tcStyleAttribute;
            pFound->pElement = pElement;
            pFound->pAttribute = pAttr;
            pTarget->AddStyle(pFound);
        }
        pStyle = pFound;
    }
    // Undoes the line feed replacement made on saving, before the core parses the text.
    pStyle->SetStyleFromCSVString(wxString(tStylesReplaceAll(aFields[3].ToStdWstring(), kStylesNewline, L"\n")));
}

// Sets one item's visibility and moves it to the end of its owner's list. Because this happens for
// line after line, the listed items finish in file order, and items the file does not name end up
// in front of them.
void tStylesLoadOrderLine(tcStyles* pTarget, const wxArrayString& aFields)
{
    tcOrder* pOrder = pTarget->GetOrder();
    if (aFields.size() != 4 || !pOrder || pOrder->GetNumElements() == 0)
        return;
    // Owners are compared by element name, and the first match ends the search.
    tcElementOrderItems* pItems = nullptr;
    for (unsigned i = 0; i < pOrder->GetNumElements() && !pItems; ++i)
    {
        tcElementOrderItems* p = pOrder->GetOrderElementByIndex(i);
        if (p && p->GetElement() && tStylesElementName(p->GetElement()) == aFields[1].ToStdWstring())
            pItems = p;
    }
    if (!pItems)
        return;
    tcElement* pOwner = pItems->GetElement();
    // Stays negative when the kind is unknown or the item is not found under this owner; the order
    // is then left untouched.
    int nIndex = -1;
    if (aFields[0] == wxT("Attribute"))
    {
        if (tcAttribute* pAttr = pOwner->FindAttributeByName(aFields[2].wc_str()))
            nIndex = pItems->FindIndexAttribute(pAttr->GetID());
    }
    else if (aFields[0] == wxT("Element"))
    {
        // Only children of the owner are considered, through their position in its child list.
        const int nChild = pOwner->GetChildIndexByName(aFields[2].wc_str());
        if (tcElement* pChild = nChild >= 0 ? pOwner->GetChildElement(nChild) : nullptr)
            nIndex = pItems->FindIndexElement(pChild->GetID());
    }
    else if (aFields[0] == wxT("PCDATA"))
        nIndex = pItems->FindIndexPCDATA();
    if (nIndex < 0)
        return;
    // Any value but "1" hides the item. This comes before the move, since nIndex refers to a
    // different item once the swaps have started.
    pItems->GetOrderItem(static_cast<unsigned>(nIndex))->SetVisible(aFields[3] == wxT("1"));
    // Neighbour swaps carry the item to the end while the rest keep their sequence. With a,b,c in
    // the list and lines for c, a, b, the list goes a,b,c then b,c,a then c,a,b.
    for (unsigned i = static_cast<unsigned>(nIndex); i + 1 < pItems->GetNumOrderItems(); ++i)
        pItems->SwopItems(i, i + 1);
}
}  // namespace

// Gives "-" for a null style and for types other than element and attribute. Missing names become
// empty text, and a null separator joins the two parts directly. The reader splits at "|", so
// saving has to pass that separator.
std::wstring tGetStyleDisplayName(tcStyle* pStyle, const wchar_t* sSeparator)
{
    if (!pStyle)
        return L"-";
    if (pStyle->GetType() == STYLE_ELEMENT)
        return tStylesElementName(static_cast<tcStyleElement*>(pStyle)->pElement);
    if (pStyle->GetType() == STYLE_ATTRIBUTE)
    {
        auto* p = static_cast<tcStyleAttribute*>(pStyle);
        return tStylesElementName(p->pElement) + (sSeparator ? sSeparator : L"") +
               (p->pAttribute ? tStylesName(p->pAttribute->GetName()) : std::wstring());
    }
    return L"-";
}

// Writes one complete block, styles first and order after, without the closing "$". A null file or
// set writes nothing.
void tSaveStyleSet(FILE* pFile, tcStyles* pStyles)
{
    if (!pFile || !pStyles)
        return;
    vkLog(L"tSaveStyleSet");
    tStylesWrite(pFile, L"$STYLES");
    tStylesWrite(pFile, L"[" + tStylesName(pStyles->GetName()) + L"]");
    fflush(pFile);
    for (unsigned i = 0; i < pStyles->GetNumStyles(); ++i)
    {
        tcStyle* pStyle = pStyles->GetStyle(i);
        // An ID stays 0 where the style has no element or attribute. In particular, an element
        // style is written with attribute 0.
        int nElement = 0, nAttribute = 0;
        if (pStyle->GetType() == STYLE_ELEMENT)
        {
            auto* p = static_cast<tcStyleElement*>(pStyle);
            nElement = p->pElement ? static_cast<int>(p->pElement->GetID()) : 0;
        }
        else if (pStyle->GetType() == STYLE_ATTRIBUTE)
        {
            auto* p = static_cast<tcStyleAttribute*>(pStyle);
            nElement = p->pElement ? static_cast<int>(p->pElement->GetID()) : 0;
            nAttribute = p->pAttribute ? static_cast<int>(p->pAttribute->GetID()) : 0;
        }
        const std::wstring sName = tGetStyleDisplayName(pStyle, L"|");
        vkLog(L"%s (%d,%d)", sName.c_str(), nElement, nAttribute);
        // The line feeds go before the field is escaped, so the written style stays on one line.
        const std::wstring sCSV =
            tStylesReplaceAll(pStyle->GetStyleAsCSVString().ToStdWstring(), L"\n", kStylesNewline);
        // The name is escaped too: a comma in it would otherwise split the
        // line at the wrong place when it is read back.
        tStylesWrite(pFile, std::to_wstring(nElement) + L"," + std::to_wstring(nAttribute) + L"," +
                                tEscapeCSVString(wxString(sName)).ToStdWstring() + L"," +
                                tEscapeCSVString(wxString(sCSV)).ToStdWstring());
        fflush(pFile);
    }
    tStylesWrite(pFile, L"$ORDER");
    tcOrder* pOrder = pStyles->GetOrder();
    // A set without an order still gets its "$ORDER" line, just with nothing below it.
    for (unsigned i = 0; pOrder && i < pOrder->GetNumElements(); ++i)
    {
        tcElementOrderItems* pItems = pOrder->GetOrderElementByIndex(i);
        if (!pItems)
            continue;
        const std::wstring sOwner = tStylesQuoted(tStylesElementName(pItems->GetElement()));
        for (unsigned k = 0; k < pItems->GetNumOrderItems(); ++k)
        {
            tcOrderItem* pItem = pItems->GetOrderItem(k);
            std::wstring sKind, sItem;
            switch (pItem->GetType())
            {
            case ORDER_ELEMENT:
                sKind = L"Element";
                sItem = tStylesElementName(static_cast<tcOrderElement*>(pItem)->GetElement());
                break;
            case ORDER_ATTRIBUTE:
            {
                tcAttribute* pAttr = static_cast<tcOrderAttribute*>(pItem)->GetAttribute();
                sKind = L"Attribute";
                sItem = pAttr ? tStylesName(pAttr->GetName()) : std::wstring();
                break;
            }
            case ORDER_PCDATA:
                sKind = L"PCDATA";
                sItem = L"pcdata";
                break;
            default:
                // This continues the item loop, not the switch, so an item of another type writes
                // no line.
                continue;
            }
            tStylesWrite(pFile, sKind + L"," + sOwner + L"," + tStylesQuoted(sItem) + L"," +
                                    (pItem->IsVisible() ? L"1" : L"0"));
        }
    }
}

// The sets go out in index order with the first one in front, which matters on loading because
// other sets are built as copies of it.
bool tSaveStyles(const wchar_t* sPath)
{
    vkLog(L"tSaveStyles");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc || !sPath)
        return false;
    return tStylesWriteFile(sPath, [&](FILE* f) {
        for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
            tSaveStyleSet(f, pDoc->GetStyleSet(i));
    });
}

bool tSaveCurrentStyleSet(const wchar_t* sPath)
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcStyles* pStyles = pDoc ? pDoc->GetCurrentStyles() : nullptr;
    // Without a current set there is nothing to write.
    if (!pStyles)
        return false;
    return tStylesWriteFile(sPath, [&](FILE* f) { tSaveStyleSet(f, pStyles); });
}

// The path is asked for before the busy cursor appears. A write failure needs no handling here, as
// tStylesWriteFile has already shown a warning.
void Tool_SaveStyleSet()
{
    tcDebugInfo debug("Tool_SaveStyleSet");
    vkLog(L"Tool_SaveStyleSet");
    if (!tToolDocument())
        return;
    const std::wstring sPath = tAskStylesOutputFile();
    if (sPath.empty())
        return;
    wxBusyCursor busy;
    tSaveCurrentStyleSet(sPath.c_str());
}

void Tool_SaveStyles()
{
    tcDebugInfo debug("Tool_SaveStyles");
    vkLog(L"Tool_SaveStyles");
    if (!g_App.GetCurrentDoc())
        return;
    const std::wstring sPath = tAskStylesOutputFile();
    if (sPath.empty())
        return;
    wxBusyCursor busy;
    tSaveStyles(sPath.c_str());
}

// Runs a small state machine over the lines: bOrder says which section is being read and pTarget
// which set receives it. Later blocks overwrite both.
void tLoadStyles(const wchar_t* sPath)
{
    vkLog(L"tLoadStyles");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!sPath || !pDoc)
        return;
    // Lock and privilege are checked before the file is opened, because the first header line can
    // already delete or add a style set.
    if (!tToolHasDocLock())
        return;
    // Style sets belong to the document's schema.
    if (!tMayEditDTD(pDoc))
    {
        tToolInfo(L"Sorry, you currently need DTD edit privileges in order to carry out this action");
        return;
    }
    bool bOrder = false;
    tcStyles* pTarget = nullptr;
    bool bRead = false;
    tForEachTextFileLine(wxString(sPath), 29, [&](const std::wstring& sLine) {
        // Leaving order mode is what lets the next "[name]" line count as a header; in order mode
        // it would go to the order parser.
        if (sLine == L"$STYLES")
            bOrder = false;
        else if (sLine == L"$ORDER")
            bOrder = true;
        else if (sLine == L"$")
            return false;
        else if (sLine.empty())
            return true;
        else if (!bOrder && sLine.size() >= 2 && sLine.front() == L'[' && sLine.back() == L']')
        {
            pTarget = tStylesTargetFor(pDoc, sLine.substr(1, sLine.size() - 2));
            bRead = true;
        }
        else if (pTarget)
        {
            // Lines before the first header have no set to go to.
            wxArrayString aFields;
            // Splits at commas with the double quote as quoting character, to match the quoted
            // names and escaped fields that saving writes.
            tStrTok(sLine.c_str(), aFields, L",", L"\"");
            if (bOrder)
                tStylesLoadOrderLine(pTarget, aFields);
            else
                tStylesLoadStyleLine(pDoc, pTarget, aFields);
        }
        return true;
    });
    // A header alone marks the document, since it may have replaced a set even if none of the
    // following lines matched.
    if (bRead)
        pDoc->SetDirty();
    // Fires once after the whole file, not per set, and also when no header was found. The early
    // returns above skip it.
    Evt_StylesChanged.Trigger(nullptr, nullptr);
}

void Tool_LoadStyles()
{
    tcDebugInfo debug("Tool_LoadStyles");
    vkLog(L"Tool_LoadStyles");
    if (!g_App.GetCurrentDoc())
        return;
    const std::wstring sPath =
        tDlgFileOpen(tLocText("FILETYPE_TEXT") + L" (*.txt)|*.txt", L"", L"Styles.txt", L"", true);
    if (sPath.empty())
        return;
    wxBusyCursor busy;
    tLoadStyles(sPath.c_str());
}
