/*
 * Turns a tsTermbaseSetup, the record of chosen languages and per-term fields, into termbase
 * schema, and provides the panels and the dialog that edit this record. Each language becomes a
 * child element type of the entry element, with its tag in a fixed attribute, and is listed in a
 * register of languages; its term attribute is listed in a second one. SetupTermbaseLanguages is
 * the common way in for the new-termbase, add-language, service-hook and import paths. It returns
 * nothing, so the hook and the import look the language up by tag afterwards. The panels write
 * straight into the record they are given, which therefore has to outlive them.
 */
#include "users/DlgKelvoniTerm.h"

#include "services/vkServiceHooks.h"
#include "users/DlgUsers.h"

#include "filters/vkSearchOptions.h"
#include "foundation/vkAssert.h"
#include "foundation/vkCase.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkXML.h"
#include "io/vkIO.h"
#include "languages/vkLanguageDatabase.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkEvent.h"
#include "model/vkDocInfo.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSpecialType.h"
#include "model/vkStyleSetHelpers.h"
#include "options/vkDlgProperties.h"
#include "options/vkFieldEditControl.h"
#include "options/vkKeyboardShortcutChooser.h"
#include "options/vkPanelLangSelector.h"
#include "options/vkWidgetDialog.h"
#include "services/vkElementCreation.h"
#include "services/vkMessageBox.h"
#include "services/vkAssertReports.h"
#include "services/vkFrameCommands.h"
#include "services/vkPrivileges.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <set>

// AddLanguage hands these out in turn and starts again after the last. The count of ten also
// appears as the modulus in AddLanguage and SetupTermbaseLanguages, so all three have to change
// together.
const wchar_t* const g_asTermLanguageColours[10] = {L"963c3c", L"AD4A18", L"AD9410", L"6B6B21", L"425A10",
                                                    L"184A18", L"004A4A", L"005263", L"08215A", L"21004A"};

namespace
{
constexpr int kInh = STYLE_INHERIT;
constexpr int kOn = STYLE_ON;

// Sets only the name, flags and types; the style and the list items keep their defaults until the
// caller fills them in.
tsTermField TermField(const wchar_t* sName, bool bSelected, bool bTerm, teType eType, teDefaultType eDefault)
{
    tsTermField f;
    f.m_sName = sName;
    f.m_bSelected = bSelected;
    f.m_bIsTerm = bTerm;
    f.m_nType = eType;
    f.m_nDefaultType = eDefault;
    return f;
}

bool IsListType(teType e) { return e == ATTR_LIST || e == ATTR_LISTN || e == ATTR_LISTNS; }

// The language's display name as an element name: "Portuguese (Brazil)"
// becomes "Portuguese.Brazil".
std::wstring LanguageElementName(const std::wstring& sName)
{
    std::wstring s = sName;
    tMakeValidXMLNameW(s);
    std::wstring sOut;
    // A pair of dots is written as one and consumed whole. If the name arrives here as
    // "Portuguese..Brazil.", the loop gives "Portuguese.Brazil." and the expression after it
    // removes the final dot.
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == L'.' && i + 1 < s.size() && s[i + 1] == L'.')
        {
            sOut += L'.';
            ++i;
            continue;
        }
        sOut += s[i];
    }
    return tRegReplace(sOut, L"\\.$", L"", false).ToStdWstring();
}

// The attribute the order items place last, found by its default kind.
tcAttribute* FirstOfKind(tcElement* pElement, teDefaultType eKind)
{
    // Takes the first match in attribute order. Searching by default kind finds the date and user
    // attributes whatever they are called.
    for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
        if (tcAttribute* a = pElement->GetAttribute(static_cast<int>(i)); a && a->GetDefaultType() == eKind)
            return a;
    return nullptr;
}

void ReorderStyles(tcDocument* pDoc, tcElement* pEntry)
{
    tcDebugInfo debug("ReorderStyles");
    vkLog(L"ReorderStyles");
    // Each attribute is moved to the very end in turn, so the last one listed here ends up last:
    // Notes, date changed, date created, user changed, user created. Attributes the entry type
    // lacks are null and are skipped.
    tcAttribute* apTail[] = {pEntry->FindAttributeByName(L"Notes"), FirstOfKind(pEntry, ATTRDEF_DATECHANGED),
                             FirstOfKind(pEntry, ATTRDEF_DATECREATED), FirstOfKind(pEntry, ATTRDEF_USERCHANGED),
                             FirstOfKind(pEntry, ATTRDEF_USERCREATED)};
    for (int i = 0; i < pDoc->GetNumOrders(); ++i)
    {
        tcOrder* pOrder = pDoc->GetOrderByIndex(i);
        tcElementOrderItems* pItems = pOrder ? pOrder->GetOrderElement(pEntry) : nullptr;
        // pItems can be null when the order is missing or has no items for the entry type;
        // Helper_MoveAttrStyleToEnd returns at once in that case.
        for (tcAttribute* a : apTail)
            if (a)
                Helper_MoveAttrStyleToEnd(pItems, a);
    }
}

// Creates one language element with its fields; false when its name is
// already taken.
bool AddLanguage(tcDocument* pDoc, tcElement* pEntry, const tsTermLanguage& lang,
                 const std::vector<tsTermField>& aFields, int& nColour)
{
    tcDTD* pDTD = pDoc->GetDTD();
    const std::wstring sName = LanguageElementName(lang.m_sName);
    // An empty name is refused as well. This test comes before anything is created, so a refused
    // language leaves the schema and the colour counter as they were.
    if (sName.empty() || pDTD->FindElementByName(sName))
        return false;
    tcElement* pLang =
        AddElement(pDoc, sName.c_str(), 0, static_cast<int>(pDTD->AssignTypeID()), 0, false, nullptr);
    if (!pLang)
        return false;
    // FindClosestMatchingTermLang searches this register and not the whole schema, so an element
    // missing from it would not be found as a language. The attribute part is 0 because the entry
    // stands for the element itself.
    pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, true)->aDesc.emplace_back(pLang->GetID(), 0);
    pDoc->UpdateSpecialsBlock();
    // One or more means that an entry needs at least one node of this language, which is why
    // existing entries are given one at the end of this function.
    AddElementChild(pDoc, pEntry, pLang, CHILD_ONEORMORE, 0);
    tAddStyleElement(pDoc, pLang, L"", -1, kInh, kInh, kInh, kInh, kInh, nullptr, nullptr, nullptr, nullptr,
                     g_asTermLanguageColours[nColour], nullptr, L"%n", nullptr, L"%n");
    // Advances only for a language that was really added; after index 9 comes 0 again.
    nColour = (nColour + 1) % 10;

    // The language code is the fixed default value of this attribute. LanguageTag reads that
    // default back, so this attribute is what ties the element type to its tag.
    tcAttribute* pXmlLang = AddElementAttribute(pDoc, pLang, L"xml:lang", ATTR_CDATA, ATTRDEF_FIXED,
                                                lang.m_sCode.c_str(), static_cast<int>(pDTD->AssignTypeID()), 0,
                                                true, true);
    if (pXmlLang)
    {
        tAddStyleAttribute(pDoc, pLang, pXmlLang, L"", 7, kInh, kInh, kInh, kInh, kInh, L"[", L"]", nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr);
        // The tag is hidden in each order that has an item for it. The attribute itself stays in
        // the schema, because the lookup by tag depends on it. FindIndexAttribute gives a negative
        // index where an order has no such item.
        for (int i = 0; i < pDoc->GetNumOrders(); ++i)
        {
            tcOrder* pOrder = pDoc->GetOrderByIndex(i);
            tcElementOrderItems* pItems = pOrder ? pOrder->GetOrderElement(pLang) : nullptr;
            const int nAt = pItems ? pItems->FindIndexAttribute(pXmlLang->GetID()) : -1;
            if (nAt >= 0)
                pItems->GetOrderItem(static_cast<unsigned>(nAt))->SetVisible(false);
        }
    }

    for (const tsTermField& f : aFields)
    {
        // If the field flagged as the term is not selected, the language gets no entry in the term
        // register, and tAddAllLines_wqTerm then has no attribute to write its text to.
        if (!f.m_bSelected)
            continue;
        std::wstring sAttr = f.m_sName;
        tMakeValidXMLNameW(sAttr);
        tcAttribute* pAttr = AddElementAttribute(pDoc, pLang, sAttr.c_str(), f.m_nType, f.m_nDefaultType, nullptr,
                                                 static_cast<int>(pDTD->AssignTypeID()), 0, true, true);
        if (!pAttr)
            continue;
        const tcStyle& s = f.m_Style;
        tAddStyleAttribute(pDoc, pLang, pAttr, s.sFont.c_str(), s.fSize, s.nB, s.nI, s.nU, s.nSup, s.nSub,
                           s.sBeforeI.c_str(), s.sAfterI.c_str(), s.sBeforeO.c_str(), s.sAfterO.c_str(), nullptr,
                           nullptr, s.sBeforeG.c_str(), s.sAfterG.c_str(), s.sBetween.c_str());
        // The preset items go only into an empty list, so one that already has items does not get
        // them a second time.
        if (IsListType(f.m_nType) && pAttr->GetList() && pAttr->GetList()->GetNumItems() == 0)
            for (const std::wstring& sItem : f.m_asListItems)
                Helper_AddListItem(pDTD, pAttr->GetList(), sItem.c_str());
        if (f.m_bIsTerm)
        {
            // Pairs the language element with the attribute that holds its term. Readers can then
            // find the term by ID, whatever the field is called.
            pDoc->FindSpecial(SPECIAL_TERM_TERM, true)->aDesc.emplace_back(pLang->GetID(), pAttr->GetID());
            pDoc->UpdateSpecialsBlock();
            // Only the term attribute gets the right-to-left flag here; the other fields of the
            // language do not.
            if (tIsRightToLeftLanguage(lang.m_sCode))
                pAttr->EnableFlags(ATTRFLAG_RTL);
        }
    }

    // Every language element carries its own creation and change dates, apart from the ones
    // CreateDefaultTermDTD gives to the entry element.
    if (tcAttribute* a = AddElementAttribute(pDoc, pLang, L"Created", ATTR_CDATA, ATTRDEF_DATECREATED, nullptr,
                                             static_cast<int>(pDTD->AssignTypeID()), 0, true, true))
        tAddStyleAttribute(pDoc, pLang, a, L"", 8, kInh, kOn, kInh, kInh, kInh, L" [", L"]", nullptr, nullptr, L"444444",
                           nullptr, nullptr, nullptr, nullptr);
    if (tcAttribute* a = AddElementAttribute(pDoc, pLang, L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr,
                                             static_cast<int>(pDTD->AssignTypeID()), 0, true, true))
        tAddStyleAttribute(pDoc, pLang, a, L"", 8, kInh, kInh, kInh, kInh, kInh, L" [", L"]", nullptr, nullptr, L"444444",
                           nullptr, nullptr, nullptr, nullptr);

    vkLog(L"Auto-adding new termbase language nodes to existing entries, if any");
    for (int nSection = 0; nSection < pDoc->GetNumSections(); ++nSection)
    {
        tcNode* pSection = pDoc->GetSection(nSection);
        if (!pSection)
            continue;
        for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
        {
            tcNode* pNode = pSection->GetChild(static_cast<int>(i));
            // ID 4 is the entry element type, the same one SetupTermbaseLanguages looks up. This
            // test is also what permits the cast to tcEntry below.
            if (!pNode || !pNode->GetElement() || pNode->GetElement()->GetID() != 4)
                continue;
            // Comparing the number of children before and after shows whether a node was added, so
            // entries that stayed the same are not marked as changed.
            const unsigned nBefore = pNode->GetNumChildren();
            AutoAddRequiredChild(pNode, pLang, false);
            // Marked (without a stamp) so that a locked database saves the
            // new node with the entry.
            if (pNode->GetNumChildren() != nBefore)
                static_cast<tcEntry*>(pNode)->SetChanged(true, false);
        }
    }
    vkLog(L"Done auto-adding new termbase language nodes to existing entries, if any");
    return true;
}

// The tag of a language element: "xml:lang", else "lang"; false for neither.
bool LanguageTag(tcElement* pElement, std::wstring& sTag)
{
    tcAttribute* a = pElement->FindAttributeByName(L"xml:lang");
    if (!a)
        a = pElement->FindAttributeByName(L"lang");
    if (!a)
        return false;
    // The tag is read from the attribute's default and not from a node, so it belongs to the
    // element type. It is lowercased because the caller compares it with a lowercased tag.
    sTag = tStrToLower(a->GetDefault());
    return true;
}

// "pt-br" gives "pt". Without a hyphen find returns npos, and substr then yields the whole string,
// so "en" stays "en".
std::wstring PrimarySubtag(const std::wstring& s) { return s.substr(0, s.find(L'-')); }
}  // namespace

// ---- The record ----

tsTermbaseSetup::tsTermbaseSetup()
{
    // The fields a new record offers. Which of them are ticked at first, their types and their
    // styles are decided here; SetupTermbaseLanguages later applies them to each language it adds.
    tsTermField term = TermField(L"Term", true, true, ATTR_CDATA, ATTRDEF_IMPLIED);
    term.m_Style.fSize = 11;
    term.m_Style.nB = STYLE_ON;
    tsTermField pos = TermField(L"PartOfSpeech", true, false, ATTR_LISTN, ATTRDEF_IMPLIED);
    pos.m_Style.nI = STYLE_ON;
    pos.m_Style.sBeforeO = L" ";
    pos.m_Style.sBeforeI = L"(";
    pos.m_Style.sAfterI = L")";
    pos.m_asListItems = {L"noun",        L"verb",        L"pronoun",      L"adjective", L"adverb",
                         L"preposition", L"conjunction", L"interjection", L"other"};
    // Subject is a list like its neighbours but has no preset items, so AddLanguage adds none to
    // it.
    tsTermField subject = TermField(L"Subject", true, false, ATTR_LISTN, ATTRDEF_IMPLIED);
    subject.m_Style.sBeforeO = L" ";
    subject.m_Style.sBeforeI = L"[";
    subject.m_Style.sAfterI = L"]";
    tsTermField reg = TermField(L"UsageRegister", true, false, ATTR_LISTN, ATTRDEF_IMPLIED);
    reg.m_Style.sBeforeO = L" ";
    reg.m_Style.sBeforeI = L"(";
    reg.m_Style.sAfterI = L")";
    reg.m_asListItems = {L"slang", L"vulgar", L"informal", L"formal"};
    tsTermField def = TermField(L"Definition", true, false, ATTR_CDATA, ATTRDEF_IMPLIED);
    def.m_Style.fSize = 9;
    def.m_Style.sBeforeO = L" ";
    // Pronunciation, Audio and Image start unselected and reach the schema only when the user
    // ticks them.
    tsTermField pron = TermField(L"Pronunciation", false, false, ATTR_CDATA, ATTRDEF_IMPLIED);
    pron.m_Style.sBeforeO = L" ";
    pron.m_Style.sBeforeI = L"[";
    pron.m_Style.sAfterI = L"]";
    tsTermField audio = TermField(L"Audio", false, false, ATTR_CDATA, ATTRDEF_SOUNDFILE);
    tsTermField image = TermField(L"Image", false, false, ATTR_CDATA, ATTRDEF_IMAGEFILE);
    image.m_Style.sBeforeO = L"%n";
    // The order here is both the row order in the field list of CPanelLanguages and the order in
    // which AddLanguage creates the attributes.
    m_aFields = {term, pos, subject, reg, def, pron, audio, image};
}

// ---- Schema work ----

void Helper_MoveAttrStyleToEnd(tcElementOrderItems* pItems, tcAttribute* pAttribute)
{
    vkLog(L"Helper_MoveAttrStyleToEnd");
    if (!pItems || !pAttribute)
        return;
    // The item is carried to the end by swapping it with its right neighbour, which keeps the
    // others in their order. With A B C D and B to be moved, the swaps 1-2 and 2-3 give A C D B.
    // An item that is not in the list has a negative index and nothing moves.
    const int nAt = pItems->FindIndexAttribute(pAttribute->GetID());
    if (nAt < 0)
        return;
    for (unsigned i = static_cast<unsigned>(nAt); i + 1 < pItems->GetNumOrderItems(); ++i)
        pItems->SwopItems(i, i + 1);
}

// Adds every language of the record that the schema does not have by name. It gives up without a
// message when the document, the privilege, the edit permission or the entry element is missing,
// and with a message when the lock is not held. Since it returns nothing, a caller that needs the
// language has to look it up afterwards.
void SetupTermbaseLanguages(tcDocument* pDoc, const tsTermbaseSetup& setup)
{
    vkLog(L"SetupTermbaseLanguages");
    if (!pDoc || !tUserHasPrivilege(100, pDoc) || !tMayEditEntries(pDoc))
        return;
    // The lock is checked only when the application has a current IO object; without one the work
    // goes ahead.
    if (tApp() && tApp()->GetCurrentIO() && !tApp()->GetCurrentIO()->CheckDocLock())
    {
        tMessageBox(L"You must first lock the database before you can use this functionality.",
                    g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), wxICON_INFORMATION, nullptr);
        return;
    }
    tcElement* pEntry = pDoc->GetDTD() ? pDoc->GetDTD()->GetElementByID(4) : nullptr;
    if (!pEntry)
        return;
    // A termbase that lacks the two registers gets them, so that no language
    // is left half registered.
    tcSpecialType* pLanguages = pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    pDoc->FindSpecial(SPECIAL_TERM_TERM, true);
    // The colours carry on from the languages already registered: with 13 of them the next one
    // gets index 3. The size is taken before the loop, since AddLanguage appends to this register.
    int nColour = static_cast<int>(pLanguages->aDesc.size() % 10);
    for (const tsTermLanguage& lang : setup.m_aLanguages)
        AddLanguage(pDoc, pEntry, lang, setup.m_aFields, nColour);
    // Runs once after all languages are in.
    ReorderStyles(pDoc, pEntry);
    pDoc->UpdateSpecialsBlock();
    // The two notifications come last, so that whoever reacts to them finds the languages, the
    // orders and both registers complete.
    tDTDStructureHasChanged(pDoc, true, nullptr);
    Evt_SpecialTypesChanged.Trigger(nullptr, nullptr);
}

// Builds the schema of a new termbase: the empty term schema, then the languages, then the
// attributes of the entry itself. The entry attributes are added even when SetupTermbaseLanguages
// returned early and created no language.
void CreateDefaultTermDTD(tcDocument* pDoc, const tsTermbaseSetup& setup)
{
    tcDebugInfo debug("CreateDefaultTermDTD");
    if (!pDoc)
        return;
    CreateEmptyTermDTD(pDoc);
    tcElement* pEntry = pDoc->GetDTD()->GetElementByID(4);
    // Here tSoftAssert returns true when the condition did not hold, so this branch is the exit
    // for a schema without the entry element.
    if (tSoftAssert(pEntry != nullptr, "DlgKelvoniTerm", __LINE__, "pElement_Entry!=NULL"))
        return;
    SetupTermbaseLanguages(pDoc, setup);
    tcDTD* pDTD = pDoc->GetDTD();
    // Notes gets the fixed ID 7, while the two dates take theirs from AssignTypeID. ReorderStyles
    // finds Notes by exactly this name and the dates by their default kind, so a new name for
    // Notes has to be changed there as well.
    tcAttribute* pNotes =
        AddElementAttribute(pDoc, pEntry, L"Notes", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 7, 0, true, true);
    tcAttribute* pCreated = AddElementAttribute(pDoc, pEntry, L"Created", ATTR_CDATA, ATTRDEF_DATECREATED, nullptr,
                                                static_cast<int>(pDTD->AssignTypeID()), 0, true, true);
    tcAttribute* pModified = AddElementAttribute(pDoc, pEntry, L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED,
                                                 nullptr, static_cast<int>(pDTD->AssignTypeID()), 0, true, true);
    // Any of the three attributes can be null if it was not created; its style is then left out
    // and the others still get theirs.
    if (pNotes)
        tAddStyleAttribute(pDoc, pEntry, pNotes, L"", -1, kInh, kInh, kInh, kInh, kInh, L"%n{", L"}", nullptr, nullptr,
                           L"AD4A18", nullptr, nullptr, nullptr, nullptr);
    if (pCreated)
        tAddStyleAttribute(pDoc, pEntry, pCreated, L"", 9, kInh, kOn, kInh, kInh, kInh, L"%n[", L"]", nullptr, nullptr,
                           L"AAAAAA", nullptr, nullptr, nullptr, nullptr);
    if (pModified)
        tAddStyleAttribute(pDoc, pEntry, pModified, L"", 9, kInh, kInh, kInh, kInh, kInh, L" [", L"]", nullptr, nullptr,
                           L"AAAAAA", nullptr, nullptr, nullptr, nullptr);
}

// ---- Existing termbases ----

void TermbaseAddAdditionalLanguages(tcDocument* pDoc)
{
    vkLog(L"TermbaseAddAdditionalLanguages");
    if (!pDoc)
        return;
    // Nobody could choose a language: the same as Cancel.
    if (!tPromptMayShowModal())
        return;
    // Begins with the default fields and no languages. It is declared before the dialog, so it is
    // destroyed after it, and the panel's pointer stays valid for as long as the panel exists.
    tsTermbaseSetup setup;
    CDlgGeneric dlg(wxGetActiveWindow(), L"Add new languages to existing termbase", std::wstring());
    dlg.Init(new CPanelLanguages(&setup, &dlg));
    // The panel has already written its choices into setup, so nothing is read back from the
    // controls. On Cancel the record is simply dropped.
    if (dlg.ShowModal() == wxID_OK)
    {
        wxBusyCursor busy;
        SetupTermbaseLanguages(pDoc, setup);
    }
}

// Finds the language element for a tag, ignoring case; null when there is no register or no match.
// The register is only read and never created here.
tcElement* FindClosestMatchingTermLang(tcDocument* pDoc, const std::wstring& sTag)
{
    const std::wstring sLower = tStrToLower(sTag);
    tcSpecialType* pLanguages = pDoc ? pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, false) : nullptr;
    if (!pLanguages || pLanguages->aDesc.empty() || !pDoc->GetDTD())
        return nullptr;
    // The first pass wants the whole tag to match, the second only the part before the hyphen.
    // With en-gb and en registered in that order, "EN" finds en in the first pass, while "en-us"
    // finds en-gb in the second, being the first with the same primary subtag.
    for (int nPass = 0; nPass < 2; ++nPass)
        for (const tcAttributeDesc& desc : pLanguages->aDesc)
        {
            tcElement* pElement = pDoc->GetDTD()->GetElementByID(desc.idElement);
            std::wstring sElementTag;
            // Register entries whose element is gone from the schema, or has no language
            // attribute, are passed over.
            if (!pElement || !LanguageTag(pElement, sElementTag))
                continue;
            if (nPass == 0 ? sElementTag == sLower : PrimarySubtag(sElementTag) == PrimarySubtag(sLower))
                return pElement;
        }
    return nullptr;
}

// Makes the lookup and the adding of a language available through the service hooks, so that
// callers need not include the dialog code.
void tInstallTermbaseLanguageSeams()
{
    tServiceHooks().fFindTermbaseLanguage = &FindClosestMatchingTermLang;
    tServiceHooks().fAddTermbaseLanguage = [](tcDocument* pDoc, const std::wstring& sName, const std::wstring& sCode) {
        tsTermbaseSetup setup;
        setup.m_aLanguages.emplace_back(sName, sCode);
        SetupTermbaseLanguages(pDoc, setup);
        // Success is judged by the lookup, which also accepts a language with the same primary
        // subtag. True therefore means that a matching language is there, not that this call
        // created it.
        return FindClosestMatchingTermLang(pDoc, sCode) != nullptr;
    };
}

// Puts each labelled line of a match into the entry as a term of its language, adding the language
// to the schema when none matches. A line that cannot be placed is skipped and the rest are still
// tried.
void tAddAllLines_wqTerm(tcDocument* pDoc, tcNode* pEntry, const tsMatchInfo& match)
{
    vkLog(L"tAddAllLines_wqTerm");
    if (!pDoc || !pEntry)
        return;
    // Language elements already given a term by an earlier line.
    std::set<unsigned> aFilled;
    for (const tsLineInfo& line : match.aLines)
    {
        // A line without a tag has no language to go to.
        if (line.sLabel.empty())
            continue;
        tcElement* pLang = FindClosestMatchingTermLang(pDoc, line.sLabel);
        if (!pLang)
        {
            // The privilege matters only when a language has to be created; lines whose language
            // already exists do not come through here.
            if (!tCheckPrivilege(pDoc, 100))
                continue;
            tsTermbaseSetup setup;
            const std::wstring sLower = tStrToLower(line.sLabel);
            // The tag is all that is known about the language, so in lower case it serves as both
            // name and code.
            setup.m_aLanguages.emplace_back(sLower, sLower);
            SetupTermbaseLanguages(pDoc, setup);
            // Looked up again because SetupTermbaseLanguages may have declined without saying so.
            pLang = FindClosestMatchingTermLang(pDoc, line.sLabel);
            if (!pLang)
                continue;
        }
        // The first line of a language uses the entry's first node of that type, if there is one.
        tcNode* pNode = pEntry->GetNthChildOfElementType(pLang->GetID(), 0);
        // A language may hold several terms: a second line of it gets a node
        // of its own instead of overwriting the first.
        if (!pNode || aFilled.count(pLang->GetID()))
        {
            pNode = pDoc->AllocateElement(pLang, true, false);
            if (!pNode)
                continue;
            // A negative result means that the entry did not take the node. It then still belongs
            // to this function and has to be deleted here.
            if (pEntry->AddChildOrdered(pNode) < 0)
            {
                delete pNode;
                continue;
            }
        }
        // Fetched inside the loop, because adding a language above may be what created the
        // register.
        tcSpecialType* pTerms = pDoc->FindSpecial(SPECIAL_TERM_TERM, false);
        if (tSoftAssert(pTerms != nullptr, "DlgKelvoniTerm", __LINE__, "pSpecialTerm!=NULL"))
            return;
        // The term attribute comes from the register, not from its name. A language without an
        // entry there has no place for the text and is skipped.
        auto it = std::find_if(pTerms->aDesc.begin(), pTerms->aDesc.end(),
                               [&](const tcAttributeDesc& d) { return d.idElement == pLang->GetID(); });
        if (it == pTerms->aDesc.end())
            continue;
        tcAttribute* pAttr = pLang->FindAttributeByID(it->idAttribute);
        if (tSoftAssert(pAttr != nullptr, "DlgKelvoniTerm", __LINE__, "pAttr!=NULL"))
            continue;
        pNode->SetAttributeDisplayByString(pAttr, line.sText.c_str(), true, L",");
        // Noted only once the text is set. A line that was skipped earlier does not count, so the
        // next line of the same language can still use the existing node.
        aFilled.insert(pLang->GetID());
    }
}

// ---- CPanelLanguages ----

namespace
{
enum
{
    // Counted from wxID_HIGHEST, to keep clear of the stock identifiers of wxWidgets.
    ID_LANG_ADD = wxID_HIGHEST + 2301,
    ID_LANG_REMOVE,
    ID_LANG_UP,
    ID_LANG_DOWN,
    ID_LANG_FIELDS,
    ID_LANG_LIST
};
}

// The panel keeps the pointer and changes the record as the user works. Row n of the language list
// is m_aLanguages[n], and row n of the field list is m_aFields[n]; the handlers rely on this, so
// lists and record have to change together.
CPanelLanguages::CPanelLanguages(tsTermbaseSetup* pSetup, wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_pSetup(pSetup)
{
    tDebugContextEnter("PanelLanguages");
    tcDebugInfo debug("languages");
    const wxFont font = tDefaultInterfaceFont();
    // With single selection GetSelectedLanguages returns at most one row.
    m_pLanguages = new wxListCtrl(this, ID_LANG_LIST, wxDefaultPosition, wxDefaultSize,
                                  wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pLanguages->InsertColumn(0, L"Languages", wxLIST_FORMAT_LEFT, 115);
    m_pLanguages->InsertColumn(1, L"", wxLIST_FORMAT_LEFT, 60);
    if (font.IsOk())
        m_pLanguages->SetFont(font);
    for (size_t i = 0; i < m_pSetup->m_aLanguages.size(); ++i)
    {
        m_pLanguages->InsertItem(static_cast<long>(i), L"");
        WriteRow(static_cast<int>(i));
    }
    m_pLanguages->Bind(wxEVT_LIST_ITEM_SELECTED, &CPanelLanguages::OnLanguagesItemSelected, this);
    m_pLanguages->Bind(wxEVT_LIST_ITEM_DESELECTED, &CPanelLanguages::OnLanguagesItemDeselected, this);

    m_pFields = new wxCheckListBox(this, ID_LANG_FIELDS);
    for (size_t i = 0; i < m_pSetup->m_aFields.size(); ++i)
    {
        m_pFields->Append(m_pSetup->m_aFields[i].m_sName);
        m_pFields->Check(static_cast<unsigned>(i), m_pSetup->m_aFields[i].m_bSelected);
    }
    m_pFields->Bind(wxEVT_CHECKLISTBOX, &CPanelLanguages::OnFields, this);
    // The names given to m_Controls are the keys by which the button images and the tooltip are
    // assigned further down.
    m_Controls.AddWindow(m_pFields, L"list_fields");

    auto* pButtons = new wxBoxSizer(wxVERTICAL);
    auto* pAdd = new wxButton(this, ID_LANG_ADD, L"Add language");
    m_pDel = new wxButton(this, ID_LANG_REMOVE, L"Remove language");
    m_pUp = new wxButton(this, ID_LANG_UP, L"Move up");
    m_pDown = new wxButton(this, ID_LANG_DOWN, L"Move down");
    for (wxButton* b : {pAdd, m_pDel, m_pUp, m_pDown})
        pButtons->Add(b, 0, wxEXPAND | wxALL, 1);
    // Nothing is selected yet, so removing and moving have no row to act on; the selection
    // handlers enable these buttons later.
    for (wxButton* b : {m_pDel, m_pUp, m_pDown})
        b->Disable();
    pAdd->Bind(wxEVT_BUTTON, &CPanelLanguages::basicOnAdd, this);
    m_pDel->Bind(wxEVT_BUTTON, &CPanelLanguages::OnDel, this);
    m_pUp->Bind(wxEVT_BUTTON, &CPanelLanguages::OnMoveU, this);
    m_pDown->Bind(wxEVT_BUTTON, &CPanelLanguages::OnMoveD, this);
    m_Controls.AddWindow(pAdd, L"add");
    m_Controls.AddWindow(m_pDel, L"remove");
    m_Controls.AddWindow(m_pUp, L"move_up");
    m_Controls.AddWindow(m_pDown, L"move_down");
    tApplyButtonImages(g_sDataPath.ToStdWstring() + L"/Images/Menu/",
                       std::map<std::wstring, std::wstring>{{L"add", L"NewEntry.png"},
                                                            {L"remove", L"Dustbin.png"},
                                                            {L"move_up", L"Up.png"},
                                                            {L"move_down", L"Down.png"}},
                       m_Controls);

    // Two rows of three: the captions, then the controls. Row 1, the one with the lists, takes up
    // any extra height.
    auto* pGrid = new wxFlexGridSizer(2, 3, 2, 2);
    pGrid->AddGrowableRow(1);
    for (int c = 0; c < 3; ++c)
        pGrid->AddGrowableCol(c);
    pGrid->Add(new wxStaticText(this, wxID_ANY, L"Languages:"), 0, wxEXPAND | wxALL, 1);
    pGrid->Add(new wxStaticText(this, wxID_ANY, L""), 0, wxEXPAND | wxALL, 1);
    pGrid->Add(new wxStaticText(this, wxID_ANY, L"Per-term fields:"), 0, wxEXPAND | wxALL, 1);
    pGrid->Add(m_pLanguages, 1, wxEXPAND | wxALL, 1);
    pGrid->Add(pButtons, 1, wxEXPAND | wxALL, 1);
    pGrid->Add(m_pFields, 1, wxEXPAND | wxALL, 1);
    SetSizer(pGrid);
    tApplyControlTooltipsByName(
        m_Controls, {{L"list_fields", L"The fields selected in this list will be available for each term within an "
                                      L"entry (as opposed to belonging to the entry itself)"}});
}

CPanelLanguages::~CPanelLanguages()
{
    tcDebugInfo debug("~languages");
    // Leaves the context entered in the constructor; the name has to be the same in both places.
    tDebugContextLeave("PanelLanguages");
}

void CPanelLanguages::GetSelectedLanguages(std::vector<int>& aOut) const
{
    // Starting from -1 makes GetNextItem search from the top, so the rows come out in ascending
    // order. OnDel relies on that.
    long n = -1;
    while ((n = m_pLanguages->GetNextItem(n, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1)
        aOut.push_back(static_cast<int>(n));
}

// Copies one record into its row. The row and the record both have to exist already, since neither
// is created or checked here.
void CPanelLanguages::WriteRow(int nRow)
{
    const tsTermLanguage& lang = m_pSetup->m_aLanguages[static_cast<size_t>(nRow)];
    m_pLanguages->SetItem(nRow, 0, lang.m_sName);
    m_pLanguages->SetItem(nRow, 1, lang.m_sCode);
}

bool CPanelLanguages::AddLanguage(const std::wstring& sName, const std::wstring& sCode)
{
    const tsTermLanguage lang(sName, sCode);
    auto& a = m_pSetup->m_aLanguages;
    // An empty name, as when nothing was chosen, and a language already in the list are refused
    // without a message.
    if (sName.empty() || std::find(a.begin(), a.end(), lang) != a.end())
        return false;
    // The record comes first, because WriteRow reads the language from it.
    a.push_back(lang);
    const long nRow = m_pLanguages->InsertItem(m_pLanguages->GetItemCount(), L"");
    WriteRow(static_cast<int>(nRow));
    // The new row becomes the selected one, so that it can be moved or removed straight away.
    m_pLanguages->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    UpdateButtons();
    return true;
}

void CPanelLanguages::basicOnAdd(wxCommandEvent&)
{
    CWidgetDialog dlg(this, wxID_ANY, L"Select language", wxDefaultPosition, wxSize(590, 440),
                      wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX);
    auto* pChooser = new CPanelLangSelector(&dlg);
    dlg.GetSizer()->Insert(0, pChooser, 1, wxEXPAND | wxALL, 3);
    dlg.Layout();
    // Any other way of closing counts as a choice; AddLanguage refuses it if the name is empty.
    // The chooser is a child of the local dialog, so its result has to be read before this
    // function returns.
    if (dlg.ShowModal() == wxID_CANCEL)
        return;
    AddLanguage(pChooser->m_sName, pChooser->m_sCode);
}

void CPanelLanguages::OnDel(wxCommandEvent&)
{
    std::vector<int> aRows;
    GetSelectedLanguages(aRows);
    // Goes from the last row to the first, so that the remaining indices stay valid: after row 3
    // is erased, row 1 is still row 1.
    for (auto it = aRows.rbegin(); it != aRows.rend(); ++it)
    {
        m_pLanguages->DeleteItem(*it);
        m_pSetup->m_aLanguages.erase(m_pSetup->m_aLanguages.begin() + *it);
    }
    // The selected row is gone, so there is nothing left for these buttons to act on.
    for (wxButton* b : {m_pUp, m_pDown, m_pDel})
        b->Disable();
}

void CPanelLanguages::Move(int nBy)
{
    std::vector<int> aRows;
    GetSelectedLanguages(aRows);
    if (aRows.size() != 1)
        return;
    const int i = aRows[0];
    const int j = i + nBy;
    // A move past either end is ignored. With three languages, row 0 by -1 gives -1 and row 2 by 1
    // gives 3.
    if (j < 0 || j >= static_cast<int>(m_pSetup->m_aLanguages.size()))
        return;
    std::swap(m_pSetup->m_aLanguages[static_cast<size_t>(i)], m_pSetup->m_aLanguages[static_cast<size_t>(j)]);
    WriteRow(i);
    WriteRow(j);
    const long nBoth = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    // The selection follows the language to its new row, so repeated clicks keep moving the same
    // one. Deselecting can disable the buttons through its handler, hence the UpdateButtons call
    // afterwards.
    m_pLanguages->SetItemState(i, 0, nBoth);
    m_pLanguages->SetItemState(j, nBoth, nBoth);
    UpdateButtons();
}

void CPanelLanguages::OnMoveU(wxCommandEvent&) { Move(-1); }
void CPanelLanguages::OnMoveD(wxCommandEvent&) { Move(1); }

void CPanelLanguages::UpdateButtons()
{
    std::vector<int> aRows;
    GetSelectedLanguages(aRows);
    const bool bOne = aRows.size() == 1;
    const int i = bOne ? aRows[0] : -1;
    // With three languages, row 0 allows only moving down, row 2 only moving up and row 1 both.
    // Without a selection all three buttons are off.
    m_pDel->Enable(bOne);
    m_pUp->Enable(bOne && i > 0);
    m_pDown->Enable(bOne && i < static_cast<int>(m_pSetup->m_aLanguages.size()) - 1);
}

void CPanelLanguages::OnLanguagesItemSelected(wxListEvent&)
{
    vkLog(L"OnLanguagesItemSelected");
    UpdateButtons();
}

void CPanelLanguages::OnLanguagesItemDeselected(wxListEvent&)
{
    vkLog(L"OnLanguagesItemDeselected");
    // Disables without asking the list; if another row is selected next, its own event enables the
    // buttons that fit.
    for (wxButton* b : {m_pUp, m_pDown, m_pDel})
        b->Disable();
}

void CPanelLanguages::OnFields(wxCommandEvent& event)
{
    // The event carries the index of the row that was ticked or unticked. The new state is read
    // from the control, and an index outside the record's fields is ignored.
    const int n = event.GetInt();
    vkLog(L"CPanelLanguages::OnFields: %d", n);
    if (n >= 0 && n < static_cast<int>(m_pSetup->m_aFields.size()))
        m_pSetup->m_aFields[static_cast<size_t>(n)].m_bSelected = m_pFields->IsChecked(static_cast<unsigned>(n));
}

// ---- CPanelBasic ----

namespace
{
// The same numbers appear in the event table below. Their order has to match the values and labels
// in the constructor, because all three are used with the same index.
constexpr int kBasicIDs[5] = {10199, 10200, 10201, 10202, 10203};
}

wxBEGIN_EVENT_TABLE(CPanelBasic, wxPanel)
    EVT_TEXT(10199, CPanelBasic::OnName)
    EVT_TEXT(10200, CPanelBasic::OnDescription)
    EVT_TEXT(10201, CPanelBasic::OnCopyright)
    EVT_TEXT(10202, CPanelBasic::OnURL)
    EVT_TEXT(10203, CPanelBasic::OnSoundPath)
wxEND_EVENT_TABLE()

CPanelBasic::CPanelBasic(tsTermbaseSetup* pSetup, wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_pSetup(pSetup)
{
    tDebugContextEnter("PanelBasic");
    tcDebugInfo debug("basic");
    const wxFont font = tDefaultInterfaceFont();
    // Values, labels and identifiers run in parallel: index 0 is the name in each of them, index 4
    // the sound path. A new property needs an entry in every one, and a handler.
    const std::wstring* apValues[5] = {&pSetup->m_sName, &pSetup->m_sDescription, &pSetup->m_sCopyright,
                                       &pSetup->m_sURL, &pSetup->m_sSoundPath};
    const char* asLabels[5] = {"PROPERTIES_NAME", "PROPERTIES_DESCRIPTION", "PROPERTIES_COPYRIGHT",
                               "PROPERTIES_URL", "PROPERTIES_SOUND_PATH"};
    auto* pGrid = new wxFlexGridSizer(2, 2, 2);
    pGrid->AddGrowableCol(1);
    for (int i = 0; i < 5; ++i)
    {
        // Filled before the handlers see them: the value is already the record's.
        m_apTexts[i] = new CTextCtrl(this, kBasicIDs[i], wxString(*apValues[i]), wxDefaultPosition, wxDefaultSize, 0);
        if (font.IsOk())
            m_apTexts[i]->SetFont(font);
        pGrid->Add(new wxStaticText(this, wxID_ANY, tUsersCatalogueText(asLabels[i])), 0,
                   wxALIGN_CENTER_VERTICAL);
        pGrid->Add(m_apTexts[i], 0, wxEXPAND);
    }
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 1);
    pSizer->Add(new wxStaticText(this, wxID_ANY, L"Optional properties:"), 0, wxALL, 1);
    pSizer->Add(pGrid, 1, wxEXPAND | wxALL, 4);
    SetSizer(pSizer);
}

CPanelBasic::~CPanelBasic()
{
    tcDebugInfo debug("~basic");
    tDebugContextLeave("PanelBasic");
}

// Each change of text goes into the record at once, so nothing has to be collected when the dialog
// is closed.
void CPanelBasic::OnName(wxCommandEvent& e) { m_pSetup->m_sName = e.GetString().ToStdWstring(); }
void CPanelBasic::OnDescription(wxCommandEvent& e) { m_pSetup->m_sDescription = e.GetString().ToStdWstring(); }
void CPanelBasic::OnCopyright(wxCommandEvent& e) { m_pSetup->m_sCopyright = e.GetString().ToStdWstring(); }
void CPanelBasic::OnURL(wxCommandEvent& e) { m_pSetup->m_sURL = e.GetString().ToStdWstring(); }
void CPanelBasic::OnSoundPath(wxCommandEvent& e) { m_pSetup->m_sSoundPath = e.GetString().ToStdWstring(); }

// ---- CDlgTermProperties ----

CDlgTermProperties::CDlgTermProperties(const wxString& sTitle, wxWindow* pParent, const tsTermbaseSetup& setup)
    : wxDialog(pParent, wxID_ANY, sTitle, wxDefaultPosition, wxSize(590, 455),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Setup(setup)
{
    // The dialog works on m_Setup, its own copy of the record passed in, so the user's edits do
    // not touch the caller's object. The copy is made in the initialiser list, before the panels
    // below take its address.
    tDebugContextEnter("DlgTermProperties");
    m_pPanelLanguages = new CPanelLanguages(&m_Setup, this);
    m_pPanelBasic = new CPanelBasic(&m_Setup, this);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pPanelLanguages, 1, wxEXPAND | wxALL, 1);
    pSizer->Add(m_pPanelBasic, 1, wxEXPAND | wxALL, 1);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    auto* pOK = new wxButton(this, wxID_OK, g_LocEngine.FindTranslation("DIALOG_OK"));
    auto* pCancel = new wxButton(this, wxID_CANCEL, g_LocEngine.FindTranslation("DIALOG_CANCEL"));
    pRow->Add(pOK, 0, wxALIGN_CENTER | wxALL, 1);
    pRow->Add(pCancel, 0, wxALIGN_CENTER | wxALL, 1);
    pSizer->Add(pRow, 0, wxALIGN_CENTER);
    m_Controls.AddWindow(pOK, L"ok");
    SetSizer(pSizer);
    // Keeps the specified size as the least, so the lists are not squeezed.
    SetMinSize(wxSize(590, 455));
    Fit();
    CentreOnScreen();
}

CDlgTermProperties::~CDlgTermProperties() { tDebugContextLeave("DlgTermProperties"); }

// Can end with OK without showing anything, so callers need no separate path for unattended runs.
int CDlgTermProperties::ShowModal()
{
    if (tStressTestsRunning())
    {
        static const wchar_t* const kTest[9][2] = {
            {L"English", L"en"}, {L"French", L"fr"},  {L"IsiZulu", L"zu"},           {L"Afrikaans", L"af"},
            {L"Catalan", L"ca"}, {L"Arabic", L"ar"}, {L"Br", L"oc"}, {L"Portuguese_Br", L"pt-br"},
            {L"galician", L"gl"}};
        // The test languages are added after those already in the record, and the window is not
        // opened.
        for (const auto& l : kTest)
            m_Setup.m_aLanguages.emplace_back(l[0], l[1]);
        return wxID_OK;
    }
    // A batch run still gets its termbase: the record as given, as if the
    // user pressed OK at once.
    if (!tPromptMayShowModal())
    {
        // The languages and fields passed to the constructor are used unchanged, which can also
        // mean no languages at all.
        vkLog(L"CDlgTermProperties: no user to ask, the record is taken as it is");
        return wxID_OK;
    }
    return wxDialog::ShowModal();
}
