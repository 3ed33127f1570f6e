// The content checks of the error check, their filters and the entry error
// list of the preview.
#include "tools/vkErrCheck.h"

#include "export/vkExportFormatted.h"
#include "filters/vkFilterCheck.h"
#include "filters/vkFilterNode.h"
#include "model/vkHighlight.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "services/vkEntryHelpers.h"
#include "services/vkFilterTagged.h"
#include "io/vkFanouts.h"

#include <wx/string.h>

#include <cstring>
#include <cwchar>
#include <set>

namespace
{
// Turns a null string into L"", so that callers can take its length or build a std::wstring from
// it without a test of their own.
const wchar_t* ContentSafe(const wchar_t* s) { return s ? s : L""; }

// Accepts any node, even null: the cast then gives null and the answer is L"". The result is the
// pointer GetText returned, so tFixRedundantWhitespace builds the collapsed string completely
// before it calls SetText.
const wchar_t* ContentTextOf(tcNode* pNode)
{
    const tcText* pText = dynamic_cast<const tcText*>(pNode);
    return pText ? ContentSafe(pText->GetText()) : L"";
}

bool ContentIsText(const tcNode* pNode) { return pNode && pNode->GetClassType() == NODE_TEXTNODE; }

void ContentSetAllBorders(tcStyle& style, float fWidth, int nStyle, const wchar_t* sColour)
{
    for (tcBorder* p : {&style.BorderT, &style.BorderB, &style.BorderL, &style.BorderR})
    {
        p->SetWidth(fWidth);
        p->SetBorderStyle(nStyle);
        p->SetColour(sColour);
    }
}

// Appends one highlight and fills it in place, with the same look on all four borders. pAttr is
// null when the mark belongs to the node and not to one of its attributes.
void ContentAddHighlight(std::vector<tsHighlight>& aOut, tcNode* pNode, tcAttribute* pAttr, float fWidth, int nStyle,
                  const wchar_t* sColour)
{
    aOut.emplace_back();
    tsHighlight& h = aOut.back();
    h.pNode = pNode;
    h.pAttribute = pAttr;
    h.nStart = 0;
    h.nLength = -1;
    ContentSetAllBorders(h.Style, fWidth, nStyle, sColour);
}

// Zero is ruled out first because wcschr also finds the terminator of the string it searches,
// which would make L'\0' a code letter.
bool ContentIsCodeLetter(wchar_t c) { return c && std::wcschr(L"BIbiklrsu", c) != nullptr; }

// Gives the place of a code letter in the list, 0 for B up to 8 for u, as the index into abOpen.
// Call it only after ContentIsCodeLetter accepted c, since wcschr otherwise yields null. A new
// letter must be added to both strings, and abOpen must grow with them.
int ContentCodeIndex(wchar_t c) { return static_cast<int>(std::wcschr(L"BIbiklrsu", c) - L"BIbiklrsu"); }

// A null element stands for a text node in the validation records, so it gets the interface text
// for one instead of an element name.
std::wstring ContentElementName(const tcElement* pElement)
{
    if (!pElement)
        return tLocText("TEXTNODE");
    return ContentSafe(pElement->GetName());
}
} // namespace

// ---- markup and brackets ----

bool tCheckMarkupAndBrackets(const wchar_t* sText, std::vector<std::wstring>& asMessages)
{
    if (!sText || !*sText)
        return true;
    const size_t n = std::wcslen(sText);
    // Codes and brackets share one stack, so they must nest within each other as well. "%b(x)%b"
    // pushes b and "(", pops "(" at the ")" and b at the second "%b", and ends empty. "(%b)" fails
    // at the ")" because b is on top.
    std::vector<wchar_t> aStack;
    // A code is written the same way to open and to close, so this flag per letter decides which
    // of the two an occurrence means.
    bool abOpen[9] = {};
    for (size_t i = 0; i < n; ++i)
    {
        const wchar_t c = sText[i];
        switch (c)
        {
        case L'%':
        {
            // Tested before the next character is looked at; the terminator would otherwise be
            // reported as an unknown code.
            if (i == n - 1)
            {
                asMessages.emplace_back(L"MARKUP TAG '%' at end of line");
                return false;
            }
            const wchar_t d = sText[i + 1];
            // "%%" and "%n" stand alone and need no partner. The second character has to be
            // skipped: in "%%b" the second "%" would otherwise start a new code and open b.
            if (d == L'%' || d == L'n')
            {
                ++i;
                break;
            }
            // A fault found inside the loop ends the check with that one message; what is still
            // open on the stack is not reported in that case.
            if (!ContentIsCodeLetter(d))
            {
                asMessages.push_back(std::wstring(L"UNKNOWN MARKUP TAG '%") + d + L"'");
                return false;
            }
            bool& bOpen = abOpen[ContentCodeIndex(d)];
            if (!bOpen)
            {
                aStack.push_back(d);
                bOpen = true;
            }
            else if (!aStack.empty() && aStack.back() == d)
            {
                aStack.pop_back();
                bOpen = false;
            }
            else
            {
                // The code is open, but something opened after it is not closed yet. In "%b%i%b"
                // the top is i when the second "%b" comes, so the message is "%b".
                asMessages.push_back(std::wstring(L"%") + d);
                return false;
            }
            // The letter that follows is an ordinary character.
            break;
        }
        case L'(':
        case L'[':
        case L'{':
            aStack.push_back(c);
            break;
        case L')':
        case L']':
        case L'}':
        {
            // A closing bracket must match the top of the stack, so "([)]" already fails at the
            // ")", where "[" is on top.
            const wchar_t cOpen = c == L')' ? L'(' : (c == L']' ? L'[' : L'{');
            if (aStack.empty() || aStack.back() != cOpen)
            {
                // The messages name ")" but the opening "[" and "{".
                asMessages.emplace_back(1, c == L')' ? L')' : cOpen);
                return false;
            }
            aStack.pop_back();
            break;
        }
        default:
            break;
        }
    }
    // The verdict is taken before the loop below empties the stack. The messages run from the
    // innermost opening outwards: "([" gives "UNCLOSED [" and then "UNCLOSED (". An open code is
    // named by its letter alone, without "%".
    const bool bSound = aStack.empty();
    while (!aStack.empty())
    {
        asMessages.push_back(std::wstring(L"UNCLOSED ") + aStack.back());
        aStack.pop_back();
    }
    return bSound;
}

// The text of a text node gives a record with a null attribute and each faulty CDATA attribute
// gives one of its own, so the same node can appear in several records.
bool tCollectMarkupErrors(tcNode* pNode, std::vector<tsMarkupError>& aRecords)
{
    if (!pNode)
        return true;
    std::vector<std::wstring> asMessages;
    if (ContentIsText(pNode) && !tCheckMarkupAndBrackets(ContentTextOf(pNode), asMessages))
    {
        aRecords.push_back({pNode, nullptr, std::move(asMessages)});
        // A moved-from vector has no guaranteed content; clearing it keeps the messages of this
        // text out of the next record.
        asMessages.clear();
    }
    const unsigned nSlots = pNode->GetNumAttributes();
    for (unsigned k = 0; k < nSlots; ++k)
    {
        tcAttribute* pAttr = pNode->GetAttributeDescriptor(static_cast<int>(k));
        if (!pAttr || pAttr->GetType() != ATTR_CDATA)
            continue;
        if (!tCheckMarkupAndBrackets(pNode->GetAttributePStrValue(pAttr), asMessages))
        {
            aRecords.push_back({pNode, pAttr, std::move(asMessages)});
            asMessages.clear();
        }
    }
    return true;
}

bool tCollectMarkupErrorsVisitor(tcNode* pNode, void* pRecords)
{
    // The cast is unchecked: pRecords must not be null and must point to exactly this vector type.
    return tCollectMarkupErrors(pNode, *static_cast<std::vector<tsMarkupError>*>(pRecords));
}

const _tGUID& tcFilterMarkupOrBracketError::GetFilterTypeGUID() const { return g_GUID_tcFilterTagged; }

bool tcFilterMarkupOrBracketError::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    tcDebugInfo trace("Pass");
    if (!pNode)
        return false;
    // The visitor never stops the walk, so all faults of the subtree are collected even when the
    // caller wants no highlights. A faulty attribute is marked with a dashed border, a faulty text
    // with a double one.
    std::vector<tsMarkupError> aRecords;
    pNode->ForAllNodes(&tCollectMarkupErrorsVisitor, &aRecords);
    if (pHighlights)
        for (const tsMarkupError& r : aRecords)
            ContentAddHighlight(*pHighlights, r.pNode, r.pAttribute, 2.0f, r.pAttribute ? BORDER_DASHED : BORDER_DOUBLE,
                         L"404090");
    return !aRecords.empty();
}

std::wstring tcFilterMarkupOrBracketError::GetFilterString() { return tLocText("ERRORCHECK_NESTING"); }

bool tcFilterMarkupOrBracketError::RequiresLoadedEntries() { return true; }

// ---- redundant blanks ----

bool tHasRedundantWhitespace(const wchar_t* sText)
{
    if (!sText || !*sText)
        return false;
    if (sText[0] == L' ')
        return true;
    // The text is not empty here, so p[0] and p[1] can both be read. The loop leaves p on the last
    // character, which the final line tests for a trailing blank. "a b" is fine, while "a  b" and
    // "a " are redundant.
    const wchar_t* p = sText;
    for (; p[1]; ++p)
        if (p[0] == L' ' && p[1] == L' ')
            return true;
    return *p == L' ';
}

std::wstring tCollapseRedundantWhitespace(const wchar_t* sText)
{
    std::wstring sOut;
    if (!sText)
        return sOut;
    const size_t n = std::wcslen(sText);
    sOut.reserve(n);
    // A blank is only noted here and written once another character follows. Leading blanks are
    // dropped because sOut is still empty, and trailing ones because nothing follows: "  a   b "
    // becomes "a b". Tabs and line breaks are copied like letters, so blanks on both sides of a
    // line break stay, one on each side.
    bool bPendingBlank = false;
    for (size_t i = 0; i < n; ++i)
    {
        if (sText[i] == L' ')
        {
            bPendingBlank = !sOut.empty();
            continue;
        }
        if (bPendingBlank)
            sOut += L' ';
        bPendingBlank = false;
        sOut += sText[i];
    }
    return sOut;
}

// p must not be null; ContentIsText would accept that, but the attribute loop would not.
bool tNodeHasRedundantWhitespace(tcNode* p)
{
    if (ContentIsText(p) && tHasRedundantWhitespace(ContentTextOf(p)))
        return true;
    const unsigned nSlots = p->GetNumAttributes();
    for (unsigned k = 0; k < nSlots; ++k)
    {
        tcAttribute* pAttr = p->GetAttributeDescriptor(static_cast<int>(k));
        if (pAttr && pAttr->GetType() == ATTR_CDATA && tHasRedundantWhitespace(p->GetAttributePStrValue(pAttr)))
            return true;
    }
    return false;
}

// The answer tells what was found, not what was changed: a fixed attribute with redundant blanks
// gives true on each repair, as its value stays.
bool tFixRedundantWhitespace(tcDocument* pDoc, tcNode* pNode, bool bRepair)
{
    if (!pNode)
        return false;
    // The question alone stops at the first find.
    if (!bRepair)
        return !pNode->ForAllNodes([](tcNode* p, void*) { return !tNodeHasRedundantWhitespace(p); }, nullptr);
    // A repair has to reach all nodes, so it cannot use the walk above, which ends at the first
    // find. The nodes are listed before the first text is changed.
    std::vector<tcNode*> apNodes;
    pNode->GetAllDescendants(apNodes);
    bool bFound = false;
    for (tcNode* p : apNodes)
    {
        if (ContentIsText(p))
        {
            const wchar_t* sText = ContentTextOf(p);
            if (tHasRedundantWhitespace(sText))
            {
                bFound = true;
                if (bRepair)
                    if (tcText* pText = dynamic_cast<tcText*>(p))
                        pText->SetText(tCollapseRedundantWhitespace(sText).c_str());
            }
        }
        const unsigned nSlots = p->GetNumAttributes();
        for (unsigned k = 0; k < nSlots; ++k)
        {
            tcAttribute* pAttr = p->GetAttributeDescriptor(static_cast<int>(k));
            if (!pAttr || pAttr->GetType() != ATTR_CDATA)
                continue;
            const wchar_t* sValue = p->GetAttributePStrValue(pAttr);
            if (!tHasRedundantWhitespace(sValue))
                continue;
            bFound = true;
            if (bRepair && pAttr->GetDefaultType() != ATTRDEF_FIXED)
            {
                // The new value is built in a string of its own before SetAttributeS replaces the
                // one that sValue was read from. Afterwards the document is told of the change to
                // this node.
                const std::wstring sFixed = tCollapseRedundantWhitespace(sValue);
                p->SetAttributeS(pAttr, sFixed.c_str());
                tNodeModified(pDoc, p, true, true);
            }
        }
    }
    return bFound;
}

const _tGUID& tcFilterRedundantWhitespace::GetFilterTypeGUID() const { return g_GUID_tcFilterTagged; }

// The search stops at the first find and does not say where it was, so the highlight goes to the
// tested node as a whole, with no attribute.
bool tcFilterRedundantWhitespace::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    tcDebugInfo trace("Pass");
    if (!pNode || !tFixRedundantWhitespace(tGetNodeDoc(pNode), pNode, false))
        return false;
    if (pHighlights)
        ContentAddHighlight(*pHighlights, pNode, nullptr, 2.0f, BORDER_DOUBLE, L"404090");
    return true;
}

std::wstring tcFilterRedundantWhitespace::GetFilterString() { return tLocText("ERRORCHECK_WHITESPACE"); }

bool tcFilterRedundantWhitespace::RequiresLoadedEntries() { return true; }

// ---- entities, inline references, duplicate translations ----

std::unordered_set<std::wstring> tEntityNamesOf(tcNode* pNode)
{
    // An empty set is a valid answer, but with it tIsDefinedEntityName rejects every name, so all
    // references in a tree without a DTD count as undefined.
    std::unordered_set<std::wstring> set;
    tcDTD* pDTD = pNode ? pNode->GetDTD() : nullptr;
    if (!pDTD)
        return set;
    for (unsigned i = 0; i < pDTD->GetNumEntities(); ++i)
        if (tcEntity* pEntity = pDTD->GetEntity(static_cast<int>(i)))
            set.insert(ContentSafe(pEntity->GetEntity()));
    return set;
}

bool tIsDefinedEntityName(const std::unordered_set<std::wstring>& setEntities, const std::wstring& sName)
{
    return setEntities.count(sName) != 0;
}

namespace
{
// One item per reference whose name the DTD does not define.
void ContentScanEntities(const wchar_t* sText, size_t n, tcNode* pNode,
                  const std::unordered_set<std::wstring>& setEntities, std::vector<tcNode*>& apNodes,
                  std::wstring& sName)
{
    // With only "lt" defined, "a &lt; b &foo; c" appends pNode once, for "foo". Two undefined
    // references in a text append the node twice. sName belongs to the caller so that its buffer
    // is reused from text to text.
    size_t i = 0;
    while (i < n)
    {
        const wchar_t* pAmp = std::wmemchr(sText + i, L'&', n - i);
        if (!pAmp)
            return;
        const size_t nAmp = static_cast<size_t>(pAmp - sText);
        // The length is 0 when "&" is the last character, and wmemchr then finds nothing. An "&"
        // with no ";" after it is no reference, and no later one can be complete either, so the
        // scan ends.
        const wchar_t* pSemi = std::wmemchr(pAmp + 1, L';', n - nAmp - 1);
        if (!pSemi)
            return;
        sName.assign(pAmp + 1, pSemi);
        if (!tIsDefinedEntityName(setEntities, sName))
            apNodes.push_back(pNode);
        // The scan goes on from the ";" itself, which is no "&" and so cannot start the same
        // reference again.
        i = static_cast<size_t>(pSemi - sText);
    }
}

// The entries below the section and everything below them, in pre-order.
template <class F> void ContentForEntryNodes(tcNode* pSection, F&& f)
{
    // The list is complete before f sees the first node of an entry, and its storage is reused for
    // the next entry. Null children are passed over.
    std::vector<tcNode*> apNodes;
    for (tcNode* pEntry : pSection->GetChildren())
    {
        if (!pEntry)
            continue;
        apNodes.clear();
        pEntry->GetAllDescendants(apNodes);
        for (tcNode* p : apNodes)
            f(p);
    }
}
} // namespace

// The names are passed in so that a walk over many nodes builds the set once. p must not be null.
void tFindUndefinedEntitiesInNode(tcNode* p, const std::unordered_set<std::wstring>& setEntities,
                                  std::vector<tcNode*>& apNodes)
{
    std::wstring sName;
    if (ContentIsText(p))
    {
        const wchar_t* sText = ContentTextOf(p);
        ContentScanEntities(sText, std::wcslen(sText), p, setEntities, apNodes, sName);
    }
    const unsigned nSlots = p->GetNumAttributes();
    for (unsigned k = 0; k < nSlots; ++k)
    {
        tcAttribute* pAttr = p->GetAttributeDescriptor(static_cast<int>(k));
        if (!pAttr)
            continue;
        // A text's display form is the stored text, a plain number's has no
        // "&": neither needs a copy. A user attribute shows the user's name.
        if (pAttr->GetType() == ATTR_CDATA)
        {
            const wchar_t* sValue = p->GetAttributePStrValue(pAttr);
            // The quick search spares values without "&" the length count and the scan.
            if (std::wcschr(sValue, L'&'))
                ContentScanEntities(sValue, std::wcslen(sValue), p, setEntities, apNodes, sName);
            continue;
        }
        if (pAttr->GetType() == ATTR_NDATA && pAttr->GetDefaultType() != ATTRDEF_USERCREATED &&
            pAttr->GetDefaultType() != ATTRDEF_USERCHANGED)
            continue;
        // The remaining types are scanned as displayed. The separator is empty so that joining
        // several values adds no characters of its own.
        const std::wstring sValue = p->GetAttributeDisplayAsString(pAttr, L"");
        if (!sValue.empty())
            ContentScanEntities(sValue.c_str(), sValue.size(), p, setEntities, apNodes, sName);
    }
}

void tFindUndefinedEntities(tcNode* pSection, std::vector<tcNode*>& apNodes)
{
    if (!pSection)
        return;
    const std::unordered_set<std::wstring> setEntities = tEntityNamesOf(pSection);
    ContentForEntryNodes(pSection, [&](tcNode* p) { tFindUndefinedEntitiesInNode(p, setEntities, apNodes); });
}

// pLanguage and pRole are used without a test, so ask tInlineReferenceRole first. A node is
// appended once for each selected attribute whose displayed value finds no entry in the language,
// so it can be listed more than once.
void tFindInvalidInlineReferencesInNode(tcNode* p, tcLanguage* pLanguage, tcSpecialType* pRole,
                                        std::vector<tcNode*>& apNodes)
{
    std::vector<tcEntry*> apFound;
    const unsigned nSlots = p->GetNumAttributes();
    for (unsigned k = 0; k < nSlots; ++k)
    {
        tcAttribute* pAttr = p->GetAttributeDescriptor(static_cast<int>(k));
        if (!pAttr || !pRole->IsSelected(pAttr))
            continue;
        const std::wstring sValue = p->GetAttributeDisplayAsString(pAttr, L"");
        // apFound is reused for all attributes; entries left from the previous one would hide a
        // reference that finds nothing.
        apFound.clear();
        pLanguage->FindEntries(sValue.c_str(), apFound);
        if (apFound.empty())
            apNodes.push_back(p);
    }
}

tcSpecialType* tInlineReferenceRole(tcNode* pSection)
{
    tcDocument* pDoc = tGetNodeDoc(pSection);
    if (!pDoc || !dynamic_cast<tcLanguage*>(pSection))
        return nullptr;
    tcSpecialType* pRole = pDoc->FindSpecial(SPECIAL_REFTARGET, false);
    // A role that selects nothing is treated like a missing one, which lets callers skip the whole
    // walk on null.
    return pRole && !pRole->aDesc.empty() ? pRole : nullptr;
}

void tFindInvalidInlineReferences(tcNode* pSection, std::vector<tcNode*>& apNodes)
{
    tcSpecialType* pRole = tInlineReferenceRole(pSection);
    if (!pRole)
        return;
    // No check is needed for this cast: tInlineReferenceRole returns a role only after a
    // dynamic_cast of the same node to tcLanguage succeeded.
    tcLanguage* pLanguage = static_cast<tcLanguage*>(pSection);
    ContentForEntryNodes(pSection,
                         [&](tcNode* p) { tFindInvalidInlineReferencesInNode(p, pLanguage, pRole, apNodes); });
}

bool tHasDuplicateTranslations(tcEntry* pEntry)
{
    if (!pEntry)
        return false;
    tcLanguage* pSection = dynamic_cast<tcLanguage*>(pEntry->GetParent());
    std::vector<wxString> asTEs;
    FindAllTEs(tGetNodeDoc(pEntry), pSection, pEntry, asTEs);
    // Compares each pair once, for three texts 0-1, 0-2 and 1-2, and stops at the first match.
    // Unequal lengths rule out a pair before the characters are compared. The comparison is exact,
    // so a difference in case makes two texts distinct.
    for (size_t i = 0; i < asTEs.size(); ++i)
        for (size_t j = i + 1; j < asTEs.size(); ++j)
            if (asTEs[i].length() == asTEs[j].length() && asTEs[i] == asTEs[j])
                return true;
    return false;
}

// ---- the entry error list ----

void tGetEntryRefErrors(tcDocument* pDoc, tcEntry* pEntry, std::vector<tcError>& aErrors)
{
    tcDebugInfo trace("tGetEntryRefErrors");
    if (!pDoc || !pEntry || pDoc->GetNumStyleSets() == 0)
        return;
    std::vector<tsHighlight> aHighlights;
    // Each style set is tested with a filter of its own, so a reference masked by two sets gives
    // two errors, each naming its set.
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(i);
        if (!pStyles)
            continue;
        tcFilterMaskedReferences filter(pDoc, pStyles);
        aHighlights.clear();
        if (!filter.Pass(pEntry, &aHighlights))
            continue;
        // The filter may mark the same node several times; the set reduces this to one error per
        // node and style set.
        std::set<tcNode*> setNodes;
        for (const tsHighlight& h : aHighlights)
            if (h.pNode)
                setNodes.insert(h.pNode);
        const wxString sMessage = wxString::Format(
            L"Warning: Cross-reference to entry that is excluded/hidden by a styleset mask (%s)",
            ContentSafe(pStyles->GetName()));
        for (tcNode* pNode : setNodes)
        {
            aErrors.emplace_back();
            aErrors.back().SetError(sMessage.wc_str());
            aErrors.back().SetNode(pNode);
        }
    }
}

// Appends to aErrors in a fixed order: masked references, missing files, child relations, child
// order, required attributes and parse errors. Existing content of the list stays.
void GetEntryErrors(tcEntry* pEntry, std::vector<tcError>& aErrors)
{
    tcDebugInfo trace("GetEntryErrors");
    if (!pEntry)
        return;
    tGetEntryRefErrors(tGetNodeDoc(pEntry), pEntry, aErrors);

    {
        // The answer of Pass is not needed, since errors are made from the highlights alone: no
        // highlight, no error. All of them share the filter's text and differ in node and
        // attribute.
        tcFilterMissingFile filter;
        std::vector<tsHighlight> aHighlights;
        filter.Pass(pEntry, &aHighlights);
        const std::wstring sMessage = filter.GetFilterString();
        for (const tsHighlight& h : aHighlights)
        {
            aErrors.emplace_back();
            aErrors.back().SetError(sMessage.c_str());
            aErrors.back().SetNode(h.pNode);
            aErrors.back().SetAttribute(h.pAttribute);
        }
    }

    std::vector<tcNode*> apNodes;
    pEntry->GetAllDescendants(apNodes);
    // The three kinds are gathered in separate lists during one pass over the nodes, so the
    // messages come out grouped by kind and not by node.
    std::vector<SConstraintViolation> aConstraints;
    std::vector<SOrderViolation> aOrder;
    std::vector<SRequiredAttribute> aRequired;
    for (tcNode* p : apNodes)
    {
        tDTDValidate_BrokenConstraint(p, aConstraints);
        tDTDValidate_BrokenOrder(p, aOrder);
        tDTDValidate_MissingRequired(p, aRequired);
    }
    // Sets the message only. Unlike the errors above, those added here name no node, so the text
    // itself must say which elements are meant.
    auto Add = [&aErrors](const std::wstring& sMessage)
    {
        aErrors.emplace_back();
        aErrors.back().SetError(sMessage.c_str());
    };
    for (const SConstraintViolation& r : aConstraints)
    {
        std::wstring s = L"CHILD RELATION: " + ContentElementName(r.pElement) + L"->" + ContentElementName(r.pChildElement);
        // An exceeded maximum is reported by the bare relation, as in "CHILD RELATION: a->b";
        // other constraints add their name in brackets.
        if (r.eConstraint != CHILD_MAXIMUM)
            s += L" [" + std::wstring(ContentSafe(tGetChildConstraintName(r.eConstraint))) + L"]";
        Add(s);
    }
    // The names are the parent, the preceding child and the child itself: "ORDER: a:b-c" means
    // that c may not follow b within a.
    for (const SOrderViolation& r : aOrder)
        Add(L"ORDER: " + ContentElementName(r.pElement) + L":" + ContentElementName(r.pPrevElement) + L"-" +
            ContentElementName(r.pChildElement));
    // For attribute x of element a the text ends in "a:x?"; a record without an attribute leaves
    // the name empty.
    for (const SRequiredAttribute& r : aRequired)
        Add(L"Missing 'required' attribute value: " + ContentElementName(r.pElement) + L":" +
            (r.pAttribute ? r.pAttribute->GetName() : L"") + L"?");
    // Parse errors are stored in the tree as nodes of their own, so they are searched by class
    // type and bring their own text.
    std::vector<tcNode*> apErrors;
    pEntry->FindDescendantsOfClassType(NODE_ERROR, apErrors);
    for (tcNode* p : apErrors)
        if (tcErrorNode* pError = dynamic_cast<tcErrorNode*>(p))
            Add(L"PARSE: " + pError->GetErrorText());
}
