/*
 * Builds, copies and reorders the styles and output orders held by a document's style sets, and
 * writes or reads the colours of the current one. Element and attribute styles share a common
 * base, so additions and clones copy that base first and then set the schema pointers. The order
 * functions treat the DTD as the authority on sequence and the existing order as the source of
 * item visibility. Saving and loading agree on one key, the element name, with a slash and the
 * attribute name added for attribute styles, and both do nothing without a valid current set.
 */
#include "model/vkStyleSetHelpers.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"

#include <cstdio>
#include <string>

namespace
{
// Copies the style fields of the shared base, leaving the kind's own fields.
template <class T> T* CopyStyle(const tcStyle& src)
{
    T* p = new T;
    // The cast picks the base class assignment, so fields declared in T stay as its constructor
    // left them. Callers must set pElement, and pAttribute for attribute styles, before handing
    // the object on.
    static_cast<tcStyle&>(*p) = src;
    return p;
}

void FillStyle(tcStyle& s, const wchar_t* sFont, float fSize, int nB, int nI, int nU, int nSup, int nSub,
               const wchar_t* sBeforeI, const wchar_t* sAfterI, const wchar_t* sBeforeO, const wchar_t* sAfterO,
               const wchar_t* sColourF, const wchar_t* sColourB, const wchar_t* sBeforeG, const wchar_t* sAfterG,
               const wchar_t* sBetween)
{
    // Building a std::wstring from a null pointer is undefined, so null is turned into an empty
    // string first.
    auto Text = [](const wchar_t* p) { return std::wstring(p ? p : L""); };
    s.sFont = Text(sFont);
    s.fSize = fSize;
    s.nB = nB;
    s.nI = nI;
    s.nU = nU;
    s.nSup = nSup;
    s.nSub = nSub;
    s.sBeforeI = Text(sBeforeI);
    s.sAfterI = Text(sAfterI);
    s.sBeforeO = Text(sBeforeO);
    s.sAfterO = Text(sAfterO);
    s.SetColourF(sColourF);
    s.SetColourB(sColourB);
    s.sBeforeG = Text(sBeforeG);
    s.sAfterG = Text(sAfterG);
    s.sBetween = Text(sBetween);
}

// Returns null for a null document and for an index outside 0 to count - 1. With no style sets the
// count is 0, so every index fails the test and callers need only the one null check.
tcStyles* CurrentStyles(tcDocument* pDoc)
{
    if (!pDoc)
        return nullptr;
    int n = pDoc->GetCurrentStyleSet();
    if (n < 0 || n >= pDoc->GetNumStyleSets())
        return nullptr;
    return pDoc->GetStyleSet(n);
}

// An element style gives "entry", an attribute style "entry/id". Any type other than STYLE_ELEMENT
// is cast to an attribute style, so only these two kinds may be passed. A style without an element
// gives a key with an empty element part, such as "/id", which tLoadColours skips.
std::wstring StyleKey(const tcStyle* pStyle)
{
    if (pStyle->GetType() == STYLE_ELEMENT)
    {
        const tcElement* e = static_cast<const tcStyleElement*>(pStyle)->pElement;
        return e ? e->GetName() : L"";
    }
    const tcStyleAttribute* pA = static_cast<const tcStyleAttribute*>(pStyle);
    std::wstring s = pA->pElement ? pA->pElement->GetName() : L"";
    s += L"/";
    if (pA->pAttribute)
        s += pA->pAttribute->GetName();
    return s;
}
} // namespace

bool tIsSpecialElement(unsigned uElementID)
{
    return uElementID == 1 || uElementID == 2;
}

// Fills gaps only: a style is created when the lookup finds none, so styles already in the set
// keep their settings. Order items are then added for the same element, all of them visible.
void tCreateDefaultStyles(tcDocument* pDoc, tcStyles* pStyles)
{
    vkLog(L"tCreateDefaultStyles");
    if (!pDoc || !pStyles)
        return;
    tcDTD* pDTD = pDoc->GetDTD();
    for (unsigned i = 0; i < pDTD->GetNumElements(); i++)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        // Leaves the whole iteration, so these types get no element style, no attribute styles and
        // no order items here.
        if (tIsSpecialElement(pElement->GetID()))
            continue;
        if (!pStyles->FindElementStyle(pElement))
        {
            tcStyleElement* pStyle = new tcStyleElement;
            pStyle->pElement = pElement;
            // Only the type with ID 4 gets explicit colours, font, size and the paragraph flag;
            // the others keep what the tcStyleElement constructor sets.
            if (pElement->GetID() == 4)
            {
                pStyle->SetColourB(L"FFFFFF");
                pStyle->SetColourF(L"000000");
                pStyle->bParagraph = true;
                pStyle->fSize = 11;
                pStyle->sFont = L"Arial";
            }
            pStyles->AddStyle(pStyle);
        }
        for (unsigned a = 0; a < pElement->GetNumAttributes(); a++)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
            if (pStyles->FindAttributeStyle(pElement, pAttr))
                continue;
            tcStyleAttribute* pStyle = new tcStyleAttribute;
            pStyle->pElement = pElement;
            pStyle->pAttribute = pAttr;
            // The space goes before the attribute's output, which separates it from what precedes
            // it.
            pStyle->sBeforeO = L" ";
            pStyles->AddStyle(pStyle);
        }
        tcOrder* pOrder = pStyles->GetOrder();
        // A set without an order still gets its styles; only the order items are left out.
        if (!pOrder)
            continue;
        if (pElement->AllowsPCDATA())
            pOrder->AddElementOrderPCDATA(pElement, true);
        else
            for (unsigned c = 0; c < pElement->GetNumChildren(); c++)
                pOrder->AddElementOrderChild(pElement, pElement->GetChildElement(static_cast<int>(c)), true);
        for (unsigned a = 0; a < pElement->GetNumAttributes(); a++)
            pOrder->AddElementOrderAttribute(pElement, pElement->GetAttribute(static_cast<int>(a)), true);
    }
}

void tAddStyleElement(tcDocument* pDoc, tcElement* pElement, const wchar_t* sFont, float fSize, int nB, int nI,
                      int nU, int nSup, int nSub, const wchar_t* sBeforeI, const wchar_t* sAfterI,
                      const wchar_t* sBeforeO, const wchar_t* sAfterO, const wchar_t* sColourF,
                      const wchar_t* sColourB, const wchar_t* sBeforeG, const wchar_t* sAfterG,
                      const wchar_t* sBetween)
{
    if (!pDoc || !pElement)
        return;
    // Each set receives its own object, so a later change to the style in one set does not reach
    // the others. No search for an existing style is made, unlike in tCreateDefaultStyles.
    for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
    {
        tcStyleElement* pStyle = new tcStyleElement;
        FillStyle(*pStyle, sFont, fSize, nB, nI, nU, nSup, nSub, sBeforeI, sAfterI, sBeforeO, sAfterO, sColourF,
                  sColourB, sBeforeG, sAfterG, sBetween);
        pStyle->pElement = pElement;
        pDoc->GetStyleSet(i)->AddStyle(pStyle);
    }
}

void tAddStyleAttribute(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, const wchar_t* sFont, float fSize,
                        int nB, int nI, int nU, int nSup, int nSub, const wchar_t* sBeforeI, const wchar_t* sAfterI,
                        const wchar_t* sBeforeO, const wchar_t* sAfterO, const wchar_t* sColourF,
                        const wchar_t* sColourB, const wchar_t* sBeforeG, const wchar_t* sAfterG,
                        const wchar_t* sBetween)
{
    // A temporary base style carries the values to the other overload, which checks the pointers
    // and makes one copy for each set.
    tcStyle style;
    FillStyle(style, sFont, fSize, nB, nI, nU, nSup, nSub, sBeforeI, sAfterI, sBeforeO, sAfterO, sColourF, sColourB,
              sBeforeG, sAfterG, sBetween);
    tAddStyleAttribute(pDoc, pElement, pAttr, style);
}

void tAddStyleAttribute(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, const tcStyle& style)
{
    if (!pDoc || !pElement || !pAttr)
        return;
    for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
    {
        // The copy takes the base fields only, so the element and attribute come from the
        // arguments even if the given style belongs to another pair.
        tcStyleAttribute* pStyle = CopyStyle<tcStyleAttribute>(style);
        pStyle->pElement = pElement;
        pStyle->pAttribute = pAttr;
        pDoc->GetStyleSet(i)->AddStyle(pStyle);
    }
}

// Styles are new objects, but their element and attribute pointers are shared with the source, so
// both sets refer to the same schema objects and depend on them staying alive. Returns null for a
// null source.
tcStyles* tCloneStyleSet(tcStyles* pStyles, const wxString& sName)
{
    if (!pStyles)
        return nullptr;
    std::wstring sNewName = sName.ToStdWstring();
    tcStyles* pCopy = new tcStyles(sNewName.c_str());
    for (unsigned i = 0; i < pStyles->GetNumStyles(); i++)
    {
        const tcStyle* pSrc = pStyles->GetStyle(i);
        if (pSrc->GetType() == STYLE_ELEMENT)
        {
            tcStyleElement* p = CopyStyle<tcStyleElement>(*pSrc);
            p->pElement = static_cast<const tcStyleElement*>(pSrc)->pElement;
            pCopy->AddStyle(p);
        }
        else if (pSrc->GetType() == STYLE_ATTRIBUTE)
        {
            const tcStyleAttribute* pA = static_cast<const tcStyleAttribute*>(pSrc);
            tcStyleAttribute* p = CopyStyle<tcStyleAttribute>(*pSrc);
            p->pElement = pA->pElement;
            p->pAttribute = pA->pAttribute;
            // This field belongs to the attribute kind, so CopyStyle does not carry it over and it
            // has to be copied by hand.
            p->aAutoNumber = pA->aAutoNumber;
            pCopy->AddStyle(p);
        }
    }
    tcOrder* pSrcOrder = pStyles->GetOrder();
    tcOrder* pDstOrder = pCopy->GetOrder();
    if (pSrcOrder && pDstOrder)
        for (unsigned l = 0; l < pSrcOrder->GetNumElements(); l++)
        {
            tcElementOrderItems* pList = pSrcOrder->GetOrderElementByIndex(l);
            tcElement* pElement = pList->GetElement();
            pDstOrder->GetOrderElement(pElement);
            // Items are added again one by one in source order, each with its own visibility. The
            // type decides both the add call and the cast, so a new item type needs its own case
            // here or it is dropped from clones.
            for (unsigned k = 0; k < pList->GetNumOrderItems(); k++)
            {
                tcOrderItem* pItem = pList->GetOrderItem(k);
                bool bVisible = pItem->IsVisible();
                switch (pItem->GetType())
                {
                case ORDER_PCDATA:
                    pDstOrder->AddElementOrderPCDATA(pElement, bVisible);
                    break;
                case ORDER_ATTRIBUTE:
                    pDstOrder->AddElementOrderAttribute(
                        pElement, static_cast<tcOrderAttribute*>(pItem)->GetAttribute(), bVisible);
                    break;
                case ORDER_ELEMENT:
                    pDstOrder->AddElementOrderChild(pElement, static_cast<tcOrderElement*>(pItem)->GetElement(),
                                                    bVisible);
                    break;
                }
            }
        }
    return pCopy;
}

// Builds a complete new order and installs it at the end. For each element the sequence is
// attributes, then children, then PCDATA. Unlike tCreateDefaultStyles it does not skip the special
// element types. Without a DTD it returns the existing order unchanged, and without styles null.
tcOrder* tSetStyleOrderToDTDOrder(tcStyles* pStyles, tcDTD* pDTD)
{
    vkLog(L"tSetStyleOrderToDTDOrder");
    if (!pStyles || !pDTD)
        return pStyles ? pStyles->GetOrder() : nullptr;
    tcOrder* pOld = pStyles->GetOrder();
    tcOrder* pNew = new tcOrder;
    for (unsigned i = 0; i < pDTD->GetNumElements(); i++)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        // Looks for the element's old list by pointer and stops at the first match. It stays null
        // when the old order has no list for the element, and then all its items become visible.
        tcElementOrderItems* pOldList = nullptr;
        if (pOld)
            for (unsigned l = 0; l < pOld->GetNumElements() && !pOldList; l++)
                if (pOld->GetOrderElementByIndex(l)->GetElement() == pElement)
                    pOldList = pOld->GetOrderElementByIndex(l);
        // Index -1 stands for an item the old order did not have, which counts as visible. An
        // attribute hidden at old index 3 stays hidden, while one newly added to the schema gives
        // -1 and is shown.
        auto OldVisible = [pOldList](int nIndex) {
            tcOrderItem* p = pOldList && nIndex >= 0 ? pOldList->GetOrderItem(static_cast<unsigned>(nIndex)) : nullptr;
            return p ? p->IsVisible() : true;
        };
        pNew->GetOrderElement(pElement);
        for (unsigned a = 0; a < pElement->GetNumAttributes(); a++)
        {
            vkLog(L"tSetStyleOrderToDTDOrder: Attribute");
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
            bool bVisible = OldVisible(pOldList ? pOldList->FindIndexAttribute(pAttr->GetID()) : -1);
            pNew->AddElementOrderAttribute(pElement, pAttr, bVisible);
        }
        for (unsigned c = 0; c < pElement->GetNumChildren(); c++)
        {
            vkLog(L"tSetStyleOrderToDTDOrder: Element");
            tcElement* pChild = pElement->GetChildElement(static_cast<int>(c));
            bool bVisible = OldVisible(pOldList && pChild ? pOldList->FindIndexElement(pChild->GetID()) : -1);
            pNew->AddElementOrderChild(pElement, pChild, bVisible);
        }
        if (pElement->AllowsPCDATA())
        {
            vkLog(L"tSetStyleOrderToDTDOrder: PCDATA");
            bool bVisible = OldVisible(pOldList ? pOldList->FindIndexPCDATA() : -1);
            pNew->AddElementOrderPCDATA(pElement, bVisible);
        }
    }
    vkLog(L"tSetStyleOrderToDTDOrder: Set");
    // The order is replaced only now because the loops above read visibility from the old one.
    pStyles->SetOrder(pNew);
    return pNew;
}

bool tSyncStyleOrderWithElementChildOrder(tcDocument* pDoc, tcElement* pElement)
{
    vkLog(L"tSyncStyleOrderWithElementChildOrder");
    if (!pDoc || !pElement)
        return false;
    bool bChanged = false;
    // Every order is processed even after one has changed, as the result is only collected. A null
    // order is accepted by the overload, which returns false for it.
    for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
        if (tSyncStyleOrderWithElementChildOrder(pDoc, pElement, pDoc->GetOrderByIndex(i)))
            bChanged = true;
    return bChanged;
}

// Sorts the child items of one element's list into schema sequence by moving items within the
// list, so their visibility goes with them. Returns true only if something moved.
bool tSyncStyleOrderWithElementChildOrder(tcDocument* pDoc, tcElement* pElement, tcOrder* pOrder)
{
    vkLog(L"tSyncStyleOrderWithElementChildOrder");
    if (!pDoc || !pElement || !pOrder || pElement->GetNumChildren() < 2)
        return false;
    tcElementOrderItems* pList = pOrder->GetOrderElement(pElement);
    if (!pList)
        return false;
    bool bAny = false;
    // Moving one item can upset a pair already compared, so passes repeat until one makes no swap.
    // A child sequence A, B, A would never settle, because A must stand both before and after B;
    // the limit of 50 passes ends that.
    for (int nPass = 0; nPass < 50; nPass++)
    {
        bool bSwapped = false;
        for (unsigned c = 0; c + 1 < pElement->GetNumChildren(); c++)
        {
            const tcChildRelation* pA = pElement->GetChildRelation(static_cast<int>(c));
            const tcChildRelation* pB = pElement->GetChildRelation(static_cast<int>(c + 1));
            // A true result means the check failed, so the pointer is not used after it.
            if (tSoftAssert(pA->pElement != nullptr, "vkHelpers", __LINE__, "ChildA.pElement!=NULL"))
                return false;
            if (tSoftAssert(pB->pElement != nullptr, "vkHelpers", __LINE__, "ChildB.pElement!=NULL"))
                return false;
            int nA = pList->FindIndexElement(pA->pElement->GetID());
            int nB = pList->FindIndexElement(pB->pElement->GetID());
            // A child that has no item in this list cannot be placed, so the pair is passed over.
            if (nA < 0 || nB < 0)
                continue;
            // Moves the earlier child up step by step until it takes the later one's place. For
            // schema A, B, C and list C, A, B, the first pass moves B from 2 to 0, giving B, C, A.
            // The second moves A from 2 to 0, giving A, B, C, and the third finds nothing to swap.
            while (nA > nB)
            {
                pList->SwopItems(static_cast<unsigned>(nA), static_cast<unsigned>(nA - 1));
                nA--;
                bSwapped = true;
            }
        }
        if (!bSwapped)
            break;
        bAny = true;
        if (nPass == 49)
            vkLogVisibleWarning(L"Sync orders[%s]: Possible infinite case stopped", pElement->GetName());
    }
    // An order already in sequence leaves the document clean and fires no event.
    if (!bAny)
        return false;
    // Fired once for each order that changed, so a call over all style sets may fire it several
    // times.
    Evt_StylesChanged.Trigger(nullptr, nullptr);
    pDoc->SetDirty();
    pDoc->m_bStylesChanged = true;
    return true;
}

bool tSaveColours(tcDocument* pDoc, const wchar_t* sPath)
{
    tcStyles* pStyles = CurrentStyles(pDoc);
    if (!pStyles || !sPath)
        return false;
    wxString sTarget(sPath);
    // All output goes to the temporary name, so the target keeps its old content until the rename.
    wxString sTemp = sTarget + wxT(".tmp");
    FILE* f = tCreateUTF8TextFile(sTemp, false);
    if (!f)
        return false;
    bool bOK = true;
    for (unsigned i = 0; i < pStyles->GetNumStyles(); i++)
    {
        const tcStyle* pStyle = pStyles->GetStyle(i);
        std::wstring sLine = StyleKey(pStyle) + L"|" + pStyle->sColourF;
        // The comma is written only with a background: "entry|FF0000" has a foreground alone,
        // "entry|,FFFFFF" a background alone.
        if (!pStyle->sColourB.empty())
            sLine += L"," + pStyle->sColourB;
        const wxString sWx(sLine);
        const wxScopedCharBuffer utf8 = sWx.utf8_str();
        // Compares bytes, not characters, since a non-ASCII name takes more than one byte per
        // character in UTF-8. After a failure the loop goes on, but the result stays false.
        if (fwrite(utf8.data(), 1, utf8.length(), f) != utf8.length() || fputc('\n', f) == EOF)
            bOK = false;
    }
    // Buffered data may reach the disk only on closing, so a full disk can first show up here.
    if (tCloseTextFile(f) != 0)
        bOK = false;
    // The rename is tried only if every write and the close succeeded; on any failure the
    // temporary file is removed.
    if (!bOK || std::rename(sTemp.utf8_str().data(), sTarget.utf8_str().data()) != 0)
    {
        std::remove(sTemp.utf8_str().data());
        return false;
    }
    return true;
}

void tLoadColours(tcDocument* pDoc, const wchar_t* sPath)
{
    tcStyles* pStyles = CurrentStyles(pDoc);
    if (!pStyles || !sPath)
        return;
    int nKind = 0;
    FILE* f = tOpenTextFile(wxString(sPath), nKind, static_cast<teEncoding>(-1));
    if (!f)
        return;
    // Cleared only once the file is open, so a failed open leaves the colours as they were. Styles
    // that the file does not name end up without colours.
    for (unsigned i = 0; i < pStyles->GetNumStyles(); i++)
    {
        pStyles->GetStyle(i)->sColourF.clear();
        pStyles->GetStyle(i)->sColourB.clear();
    }
    tcTextLineReader reader;
    for (;;)
    {
        std::wstring sLine;
        if (feof(f))
            break;
        reader.ReadLineStr(sLine, f, nKind, -1);
        // An empty line counts as the end only at end of file; one in the middle goes on and is
        // skipped for its empty element name.
        if (sLine.empty() && feof(f))
            break;
        vkLog(L"[%s]", sLine.c_str());
        // "entry/id|FF0000,FFFFFF" splits into key "entry/id" and colours "FF0000,FFFFFF", then
        // into element "entry", attribute "id", foreground "FF0000" and background "FFFFFF". Where
        // a separator is missing, find gives npos: the first part takes the whole string and the
        // second is empty.
        size_t nBar = sLine.find(L'|');
        std::wstring sKey = sLine.substr(0, nBar);
        std::wstring sColours = nBar == std::wstring::npos ? L"" : sLine.substr(nBar + 1);
        size_t nSlash = sKey.find(L'/');
        std::wstring sElement = sKey.substr(0, nSlash);
        std::wstring sAttr = nSlash == std::wstring::npos ? L"" : sKey.substr(nSlash + 1);
        size_t nComma = sColours.find(L',');
        std::wstring sFG = sColours.substr(0, nComma);
        std::wstring sBG = nComma == std::wstring::npos ? L"" : sColours.substr(nComma + 1);
        if (sElement.empty())
            continue;
        tcStyle* pStyle = nullptr;
        if (!sAttr.empty())
            pStyle = pStyles->FindAttributeStyleByName(sElement.c_str(), sAttr.c_str());
        else
            pStyle = pStyles->FindElementStyleByName(sElement.c_str());
        // Names unknown to the current set are ignored, so a file saved with another schema
        // applies as far as its names match.
        if (!pStyle)
            continue;
        pStyle->SetColourB(sBG.c_str());
        pStyle->SetColourF(sFG.c_str());
    }
    tCloseTextFile(f);
    // Set even if no line matched, because the old colours have been cleared by then. Unlike the
    // order sync, no event is fired here.
    pDoc->SetDirty();
    pDoc->m_bStylesChanged = true;
}
