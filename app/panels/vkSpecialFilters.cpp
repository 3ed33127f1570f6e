/*
 * Builds the list of filter conditions a user can choose from, keeps the ticked ones and turns
 * them into a single filter tree. tBuildFilterCatalogue runs a short-lived builder that appends
 * conditions to the caller's list and hangs category items under the state's root, drawing on the
 * document's DTD and users and on Lua files in the given folders. SelectFilterCondition puts
 * conditions into the include or subtract list or takes them out, and BuildFilterTree wraps those
 * lists in combiners. tsSpecialFilters is the shared state: it deletes its category tree but
 * merely points to the ticked conditions. tLuaFiltersTrusted checks the scripts of a finished tree
 * and answers for the tree as a whole.
 */
#include "panels/vkSpecialFilters.h"
#include "panels/Section_Filter.h"

#include "filters/vkFilterCheck.h"
#include "filters/vkFilterElement.h"
#include "filters/vkFilterLogical.h"
#include "filters/vkFilterLua.h"
#include "filters/vkFilterNode.h"
#include "filters/vkTreeItem.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkUser.h"
#include "settings/vkAppProperties.h"
#include "scripting/vkScriptTrust.h"
#include "tools/vkErrCheck.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/numdlg.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

// ---- tsSpecialFilters ----

tsSpecialFilters::~tsSpecialFilters() { DeleteCategories(); }

// Forgets the ticks and both modes but deletes no filter, since the lists only point to conditions
// held elsewhere. The category tree stays as it is.
void tsSpecialFilters::Clear()
{
    apInclude.clear();
    apSubtract.clear();
    nIncludeMode = 0;
    nSubtractMode = 0;
}

// pUserFilters points to an item created under the root, so it is set to null with the root and
// never deleted by itself. A second call does nothing, because deleting null has no effect; the
// destructor and the catalogue builder both rely on that.
void tsSpecialFilters::DeleteCategories()
{
    pUserFilters = nullptr;
    delete pCategoryRoot;
    pCategoryRoot = nullptr;
}

// Keeps each filter in the list at most once and in the order of ticking. Ticking twice or
// unticking an absent filter changes nothing. The uniqueness matters to BuildFilterTree, which
// treats a list of exactly one filter differently from a longer one.
void SelectFilterCondition(std::vector<tcFilter*>& aList, tcFilter* pFilter, bool bTicked)
{
    if (!pFilter)
        return;
    auto it = std::find(aList.begin(), aList.end(), pFilter);
    if (bTicked)
    {
        if (it == aList.end())
            aList.push_back(pFilter);
    }
    else if (it != aList.end())
        aList.erase(it);
}

// ---- BuildFilterTree ----

namespace
{
// The combiner of a mode over the list; null for mode 0.
tcFilter* NewFilterCombiner(int nMode, const std::vector<tcFilter*>& aList)
{
    // The combiners are given a pointer to a modifiable list, so the const argument is copied
    // first.
    std::vector<tcFilter*> a = aList;
    switch (nMode)
    {
    case 1: return new tcFilterOr(&a);
    case 2: return new tcFilterAnd(&a);
    case 3: return new tcFilterNodeIntersection(&a);
    default: return nullptr;
    }
}
} // namespace

// Returns the root and appends to apToDelete only the filters created here, inner ones before
// those that wrap them. The root can be a ticked condition itself, so the caller must free the
// list and not the root. Including A and B in mode 1 and subtracting C gives And(Or(A, B),
// Not(C)), with Not, Or and And appended in that order.
tcFilter* BuildFilterTree(const tsSpecialFilters& state, std::vector<tcFilter*>& apToDelete)
{
    tcDebugInfo dbg("BuildFilterTree");
    // A mode-0 list with one tick still uses it (the user picked item 0
    // after ticking); with more ticks mode 0 ignores them.
    tcFilter* pSubtract = nullptr;
    const std::vector<tcFilter*>& aSub = state.apSubtract;
    if (aSub.size() == 1)
    {
        pSubtract = new tcFilterNot(aSub[0]);
        apToDelete.push_back(pSubtract);
    }
    else if (aSub.size() > 1 && state.nSubtractMode >= 1 && state.nSubtractMode <= 3)
    {
        // The mode was checked to be 1 to 3, so the combiner cannot be null. The Not goes around
        // the combined list: in mode 1 a match of any subtracted condition excludes, in mode 2
        // only a match of all of them.
        tcFilter* pCombiner = NewFilterCombiner(state.nSubtractMode, aSub);
        apToDelete.push_back(pCombiner);
        pSubtract = new tcFilterNot(pCombiner);
        apToDelete.push_back(pSubtract);
    }

    tcFilter* pInclude = nullptr;
    const std::vector<tcFilter*>& aInc = state.apInclude;
    // Unlike the subtract side, a combining mode builds its combiner even when nothing is ticked.
    // The include side therefore stays null only for a mode outside 1 to 3 with no tick or with
    // several.
    const bool bCombining = state.nIncludeMode >= 1 && state.nIncludeMode <= 3;
    if (aInc.size() == 1)
        pInclude = aInc[0];
    else if (bCombining)
    {
        pInclude = NewFilterCombiner(state.nIncludeMode, aInc);
        apToDelete.push_back(pInclude);
    }

    if (pInclude && pSubtract)
    {
        tcFilter* pAnd = new tcFilterAnd(pInclude, pSubtract);
        apToDelete.push_back(pAnd);
        return pAnd;
    }
    if (pInclude)
        return pInclude;
    if (pSubtract)
        return pSubtract;
    // With neither side present, a Not without an operand becomes the root, so the caller never
    // receives null. It is created here and so goes on the delete list like the others.
    tcFilter* pAll = new tcFilterNot();
    apToDelete.push_back(pAll);
    return pAll;
}

// ---- the catalogue ----

tsFilterCatalogueFolders tCurrentFilterCatalogueFolders()
{
    tsFilterCatalogueFolders folders;
    folders.sAppPath = g_sAppPath.ToStdWstring();
    folders.sUserDocuments = tGetUserDocumentsFolder();
    // Without an application object the name stays empty, and AddLuaFilters then looks for
    // "Plugins" directly in the user's documents folder.
    folders.sAppName = tApp() ? tApp()->GetAppName() : std::wstring();
    return folders;
}

namespace
{
// Fills the catalogue for one call. The order of the Add calls is the order of the rows, and the
// output list is appended to, not cleared. Conditions and categories are recorded separately: Add
// touches only the list and Category only the tree, so a condition carries no link to its
// category.
class tcCatalogueBuilder
{
public:
    tcCatalogueBuilder(tcDocument* pDoc, tsSpecialFilters& state, std::vector<tsFilterCondition>& aOut)
        : m_pDoc(pDoc), m_State(state), m_aOut(aOut)
    {
    }

    // Depth 1 marks a row that belongs under the nearest depth-0 row before it, such as an item
    // under its list; the position in the list is what ties them together.
    void Add(tcFilter* pFilter, int nDepth = 0) { m_aOut.push_back({pFilter, nDepth}); }
    tcTreeItem* Category(const wchar_t* sName, unsigned uValue = 0, tcTreeItem* pParent = nullptr)
    {
        // Without a parent the item goes under the root, so the root must exist before the first
        // call. Many callers drop the returned pointer, which leaves the parent as the item's only
        // tie to the tree.
        return new tcTreeItem_Category(pParent ? pParent : m_State.pCategoryRoot, sName, uValue);
    }

    void Build(const tsFilterCatalogueFolders& folders)
    {
        // Frees the tree of an earlier build first; otherwise the new root would overwrite the
        // only pointer to it.
        m_State.DeleteCategories();
        m_State.pCategoryRoot = new tcTreeItem_Category(nullptr, L"Root", 0);
        // Without a document or DTD the element list stays empty and the sections based on it add
        // no rows, while the fixed conditions are still added. Null elements are dropped here, so
        // the later loops need no null check.
        tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
        if (pDTD)
            for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
                if (tcElement* p = pDTD->GetElement(static_cast<int>(i)))
                    m_apElements.push_back(p);

        // 1: fixed conditions. The tagged-entries filter joins with the
        // section's tag filter class.
        Add(new tcFilterNeverMatch());
        Add(new tcFilterAlwaysMatch());
        Add(new tcFilterTrue());
        Add(new tcFilterHasNoChildren());
        Add(new tcFilterHasOneChild());
        Add(new tcFilterIsEmpty());
        Add(new tcFilterHasOneTextChild());
        Add(new tcFilterElementTypeNodes());
        Add(new tcFilterNodeGeneric(new tcConditionEmptyTextNode()));
        Add(new tcFilterNodeGeneric(new tcConditionIsFirstChild()));
        Add(new tcFilterNodeGeneric(new tcConditionIsLastChild()));
        Add(new tcFilterNodeGeneric(new tcConditionNoSiblings()));

        // 2: has/is element.
        Category(L"Has/is element:");
        Add(new tcFilterText());
        // Two loops over the same elements put all plain elements before all groups; each loop
        // keeps the DTD's order.
        for (tcElement* p : m_apElements)
            if (!Special(p) && !p->IsGroup())
                AddElement(p);
        for (tcElement* p : m_apElements)
            if (!Special(p) && p->IsGroup())
                AddElement(p);

        // 3: is-not-element.
        Category(L"Is-not-element:", 1);
        for (tcElement* p : m_apElements)
            if (!Special(p) && !p->IsGroup())
            {
                tcFilterNotElement* pFilter = new tcFilterNotElement();
                pFilter->m_pElement = p;
                Add(pFilter);
            }

        // 4 and 5: attributes.
        Category(L"Attribute-is-empty:", 1);
        for (tcElement* p : m_apElements)
            if (!Special(p))
                AddAttributes(p, true);
        Category(L"Attribute-has-value:");
        for (size_t i = 2; i < m_apElements.size(); ++i)
            AddAttributes(m_apElements[i], false);

        // 6 and 7: cross-references.
        tcTreeItem* pRefs = Category(L"Cross-references:");
        Add(new tcFilterReferenced());
        Add(new tcFilterNonBidirectionalReferences());
        Add(new tcFilterEmptyRef());
        Add(new tcFilterSenseRef());
        // The same filter class serves two rows, one with the entry check switched on and one with
        // the sense check.
        tcFilterRefError* pEntryErrors = new tcFilterRefError();
        pEntryErrors->m_bCheckEntry = 1;
        Add(pEntryErrors);
        tcFilterRefError* pSenseErrors = new tcFilterRefError();
        pSenseErrors->m_bCheckSense = 1;
        Add(pSenseErrors);
        Category(L"Cross-reference type occurrences:", 0, pRefs);
        // The row for type 0 is added even without a DTD. The loop below tests pDTD in its
        // condition for that case, and a type without a name gets the bare "x->y : " label.
        AddRefType(0, L"x->y : -");
        for (unsigned i = 0; pDTD && i < pDTD->GetNumCrossRefTypes(); ++i)
            if (tcRefType* pType = pDTD->GetCrossRefTypeByIndex(static_cast<int>(i)))
                AddRefType(static_cast<unsigned>(pType->GetID()),
                           std::wstring(L"x->y : ") + (pType->GetName() ? pType->GetName() : L""));
        Add(new tcFilterHomographs());
        Add(new tcFilterMarkup());

        // 8: lists.
        Category(L"Lists:");
        for (unsigned i = 0; pDTD && i < pDTD->GetNumLists(); ++i)
        {
            tcAttrList* pList = pDTD->GetAttrList(static_cast<int>(i));
            if (!pList)
                continue;
            // Item ID 0 makes the row for the list as a whole, followed by one indented row per
            // item. A list with three items thus gives four rows.
            AddList(pList, 0, 0);
            for (unsigned k = 0; k < pList->GetNumItems(); ++k)
                AddList(pList, static_cast<int32_t>(pList->GetItemID(k)), 1);
        }
        Add(new tcFilterFirstChild());
        Add(new tcFilterLastChild());

        // 9: child relations.
        Category(L"Element->HasChildOfType:");
        AddChildRelations();

        // 10: parents.
        Category(L"Element->HasParentOfType:");
        for (tcElement* p : m_apElements)
            if (!Special(p) && !p->IsGroup())
                Add(new tcFilterHasParent(p));
        for (tcElement* p : m_apElements)
            if (!Special(p) && p->IsGroup())
                Add(new tcFilterHasParent(p));

        // 11: error checks. The markup-or-bracket and redundant-whitespace
        // checks join with the error-check filters.
        Category(L"Error checks:");
        Add(new tcFilterMissingFile());
        Add(tNewAdjacentTextNodesFilter());
        Add(new tcFilterMaskedReferences(m_pDoc, nullptr));
        Add(new tcFilterMarkupOrBracketError());
        Add(new tcFilterRedundantWhitespace());
        Add(new tcFilterDTDValidate());
        // After the unrestricted check come four indented rows, each with a single bit of
        // m_nChecks set, so that each check can be ticked by itself.
        for (int nCheck : {1, 2, 4, 8})
        {
            tcFilterDTDValidate* pCheck = new tcFilterDTDValidate();
            pCheck->m_nChecks = nCheck;
            Add(pCheck, 1);
        }

        // 12: users.
        tcUserManager* pUsers = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
        // With no active users even the category is left out.
        if (pUsers && pUsers->GetNumActiveUsers() > 0)
        {
            Category(L"User-management:");
            // Each kind gets a row with user ID 0 and then one row per active user. With three
            // users that makes 2 * (1 + 3) = 8 rows.
            for (int nKind : {ATTRDEF_USERCREATED, ATTRDEF_USERCHANGED})
            {
                AddUser(pUsers, nKind, 0, 0);
                for (unsigned i = 0; i < pUsers->GetNumActiveUsers(); ++i)
                    if (tcUser* pUser = pUsers->GetActiveUser(i))
                        AddUser(pUsers, nKind, pUser->m_nID, 1);
            }
        }

        // 13.
        Add(new tcFilterDoubles());
        for (unsigned n = 1; n <= 5; ++n)
            Add(new tcFilterNOfEach(n));

        // 14: Lua filter files.
        Category(L"Lua script filters:");
        AddLuaFilters(folders);

        // 15 and 16.
        Add(new tcFilterMaskVisible(m_pDoc));
        // Created last and left without conditions here. The state keeps the pointer so that this
        // category can be reached later without searching the tree.
        m_State.pUserFilters = Category(L"User filters:");
    }

private:
    static bool Special(tcElement* p) { return tIsSpecialElement(p->GetID()); }

    void AddElement(tcElement* p)
    {
        tcFilterElement* pFilter = new tcFilterElement();
        pFilter->m_pElement = p;
        Add(pFilter);
    }

    // Adds one condition per attribute of the element; bEmpty decides whether it belongs to the
    // is-empty or the has-value section. The element is stored along with the attribute.
    void AddAttributes(tcElement* p, bool bEmpty)
    {
        for (unsigned k = 0; k < p->GetNumAttributes(); ++k)
        {
            tcAttribute* pAttr = p->GetAttribute(static_cast<int>(k));
            if (!pAttr)
                continue;
            tcFilterAttribute* pFilter = new tcFilterAttribute();
            pFilter->m_pElement = p;
            pFilter->m_pAttribute = pAttr;
            pFilter->m_bEmpty = bEmpty;
            Add(pFilter);
        }
    }

    void AddRefType(unsigned nID, const std::wstring& sLabel)
    {
        tcFilterRefType* pFilter = new tcFilterRefType();
        pFilter->m_nRefTypeID = nID;
        pFilter->m_sRefTypeName = sLabel;
        Add(pFilter);
    }

    void AddList(tcAttrList* pList, int32_t nItemID, int nDepth)
    {
        tcFilterList* pFilter = new tcFilterList();
        pFilter->m_pList = pList;
        pFilter->m_nItemID = nItemID;
        Add(pFilter, nDepth);
    }

    void AddUser(tcUserManager* pUsers, int nKind, unsigned nUserID, int nDepth)
    {
        tcFilterUser* pFilter = new tcFilterUser();
        pFilter->m_pUserManager = pUsers;
        pFilter->m_nUserAttrKind = nKind;
        pFilter->m_nUserID = nUserID;
        Add(pFilter, nDepth);
    }

    // A child element is given with class 0. A text child has no element, so it is passed as null
    // with NODE_TEXTNODE.
    void AddChild(tcElement* pParent, tcElement* pChild, int32_t nClass = 0)
    {
        tcFilterElementChild* pFilter = new tcFilterElementChild();
        pFilter->m_pParentElement = pParent;
        pFilter->m_pChildElement = pChild;
        pFilter->m_nChildClass = nClass;
        Add(pFilter);
    }

    // Suppose element E allows A and group G, G holds B, A and group H, and H holds G and C. Pass
    // 1 gives E the children A, B and C, pass 2 adds E with G, and pass 3 adds G with B, A and H,
    // then H with G and C: nine rows.
    void AddChildRelations()
    {
        // Pass 1: the non-group children with groups expanded, each group
        // once per element (so groups that contain each other end).
        for (tcElement* pE : m_apElements)
        {
            if (Special(pE) || pE->IsGroup())
                continue;
            if (pE->AllowsPCDATA())
                AddChild(pE, nullptr, NODE_TEXTNODE);
            // The vector keeps the order in which children are found and the set only detects
            // repeats. Adding rows from the set would order them by pointer value, which can
            // differ from run to run.
            std::vector<tcElement*> aRecorded;
            std::set<tcElement*> setRecorded;
            std::set<tcElement*> setExpanded;
            std::vector<tcElement*> aQueue;
            for (unsigned i = 0; i < pE->GetNumChildren(); ++i)
                if (const tcChildRelation* pRel = pE->GetChildRelation(static_cast<int>(i)))
                    if (pRel->pElement)
                        aQueue.push_back(pRel->pElement);
            // The loop goes by index because groups are appended to the queue while it runs, which
            // would invalidate the iterators of a range loop. It ends because setExpanded lets
            // each group add its members only once.
            for (size_t q = 0; q < aQueue.size(); ++q)
            {
                tcElement* pX = aQueue[q];
                if (!pX->IsGroup())
                {
                    if (setRecorded.insert(pX).second)
                        aRecorded.push_back(pX);
                    continue;
                }
                if (!setExpanded.insert(pX).second)
                    continue;
                for (unsigned i = 0; i < pX->GetNumChildren(); ++i)
                {
                    const tcChildRelation* pRel = pX->GetChildRelation(static_cast<int>(i));
                    tcElement* pM = pRel ? pRel->pElement : nullptr;
                    if (!pM)
                        continue;
                    // Nested groups wait in the queue while plain members are recorded at once, so
                    // a group's own members come before those of the groups inside it.
                    if (pM->IsGroup())
                        aQueue.push_back(pM);
                    else if (setRecorded.insert(pM).second)
                        aRecorded.push_back(pM);
                }
            }
            for (tcElement* pC : aRecorded)
                AddChild(pE, pC);
        }
        // Pass 2: the direct groups of non-group elements.
        for (tcElement* pE : m_apElements)
        {
            if (Special(pE) || pE->IsGroup())
                continue;
            // The set is new for each element: a group listed twice by one element gives one row,
            // but the same group under another element gets its own row.
            std::set<tcElement*> setSeen;
            for (unsigned i = 0; i < pE->GetNumChildren(); ++i)
            {
                const tcChildRelation* pRel = pE->GetChildRelation(static_cast<int>(i));
                if (pRel && pRel->pElement && pRel->pElement->IsGroup() && setSeen.insert(pRel->pElement).second)
                    AddChild(pE, pRel->pElement);
            }
        }
        // Pass 3: the direct members of groups.
        for (tcElement* pE : m_apElements)
        {
            if (Special(pE) || !pE->IsGroup())
                continue;
            std::set<tcElement*> setSeen;
            for (unsigned i = 0; i < pE->GetNumChildren(); ++i)
            {
                const tcChildRelation* pRel = pE->GetChildRelation(static_cast<int>(i));
                // Nested groups count as members here and are not expanded; their own members
                // appear when the outer loop reaches them.
                if (pRel && pRel->pElement && setSeen.insert(pRel->pElement).second)
                    AddChild(pE, pRel->pElement);
            }
        }
    }

    // The "*.lua" files of one folder (not its subfolders), by name.
    static std::vector<std::wstring> LuaFiles(const std::wstring& sFolder)
    {
        std::vector<std::wstring> a;
        // A missing, empty or unopenable folder gives an empty list, so callers can loop over the
        // result without checking.
        if (sFolder.empty() || !wxDir::Exists(sFolder))
            return a;
        wxDir dir(sFolder);
        if (!dir.IsOpened())
            return a;
        wxString sName;
        for (bool b = dir.GetFirst(&sName, L"*.lua", wxDIR_FILES); b; b = dir.GetNext(&sName))
            a.push_back(wxFileName(sFolder, sName).GetFullPath().ToStdWstring());
        // wxDir promises no particular order, so sorting keeps the rows the same from run to run.
        // The comparison goes by character code: "B.lua" comes before "a.lua".
        std::sort(a.begin(), a.end());
        return a;
    }

    // Stores only the path; the script is not read while the catalogue is built. Mode 0 is used
    // for files from "Filters" and mode 1 for files from "ElementQueries".
    void AddLua(const std::wstring& sPath, int nMode)
    {
        tcFilterLua* pFilter = new tcFilterLua();
        pFilter->m_sScriptFile = sPath;
        pFilter->m_nMode = nMode;
        Add(pFilter);
    }

    // The application's scripts come first and the user's after them. The early returns further
    // down give up only the user's part. Files of the same name in both places each get a row,
    // since nothing compares the two sets.
    void AddLuaFilters(const tsFilterCatalogueFolders& folders)
    {
        if (!folders.sAppPath.empty())
        {
            for (const std::wstring& s : LuaFiles(folders.sAppPath + L"/Plugins/Filters/"))
            {
                vkLog(L"FILTER:ADD LUA_FILTER: \"%s\"", s.c_str());
                AddLua(s, 0);
            }
            for (const std::wstring& s : LuaFiles(folders.sAppPath + L"/Plugins/ElementQueries/"))
            {
                vkLog(L"FILTER:ADD LUA_FILTER (ElementQuery): \"%s\"", s.c_str());
                AddLua(s, 1);
            }
        }
        std::wstring sFolder = folders.sUserDocuments;
        if (sFolder.empty() || !wxDir::Exists(sFolder))
            return;
        // Descends step by step, checking that each folder exists: with the name "App" the scripts
        // are looked for in documents/App/Plugins/Filters and
        // documents/App/Plugins/ElementQueries.
        if (!folders.sAppName.empty())
            sFolder = wxFileName(sFolder, folders.sAppName).GetFullPath().ToStdWstring();
        if (!wxDir::Exists(sFolder))
            return;
        sFolder = wxFileName(sFolder, L"Plugins").GetFullPath().ToStdWstring();
        if (!wxDir::Exists(sFolder))
            return;
        // The counter picks the subfolder and is also the mode passed to AddLua, so the two must
        // stay in step. If one subfolder is missing, the other is still searched.
        for (int nMode = 0; nMode < 2; ++nMode)
        {
            const std::wstring sSub =
                wxFileName(sFolder, nMode == 0 ? L"Filters" : L"ElementQueries").GetFullPath().ToStdWstring();
            if (!wxDir::Exists(sSub))
                continue;
            vkLog(L"Iterating folder:%s", sSub.c_str());
            for (const std::wstring& s : LuaFiles(sSub))
            {
                vkLog(nMode == 0 ? L"ADD LUA_FILTER (UserDocuments): \"%s\""
                                 : L"ADD LUA_FILTER (UserDocuments) ElementQuery: \"%s\"",
                      s.c_str());
                AddLua(s, nMode);
            }
        }
    }

    tcDocument* m_pDoc;
    // The state and the output list are references to the caller's objects, so the builder must
    // not outlive them. It exists only as a temporary inside tBuildFilterCatalogue.
    tsSpecialFilters& m_State;
    std::vector<tsFilterCondition>& m_aOut;
    std::vector<tcElement*> m_apElements;
};
} // namespace

void tBuildFilterCatalogue(tcDocument* pDoc, const tsFilterCatalogueFolders& folders, tsSpecialFilters& state,
                           std::vector<tsFilterCondition>& aConditions)
{
    tcCatalogueBuilder(pDoc, state, aConditions).Build(folders);
}

// ---- number prompt ----

long tGetNumberFromUser(const std::wstring& sMessage, const std::wstring& sPrompt, const std::wstring& sCaption,
                        long nDefault, long nMin, long nMax)
{
    // Returns -1 for a cancelled prompt, for text that is not a number and for a value out of
    // range. A caller whose range includes -1 could not tell that answer from a failure.
    std::vector<std::wstring> asTexts{std::to_wstring(nDefault)};
    const bool bOK = tPromptTextEntry(sMessage, sCaption, {sPrompt}, asTexts, [&](std::vector<std::wstring>& asOut) {
        wxNumberEntryDialog dlg(nullptr, sMessage, sPrompt, sCaption, nDefault, nMin, nMax);
        if (dlg.ShowModal() != wxID_OK)
            return false;
        asOut = {std::to_wstring(dlg.GetValue())};
        return true;
    });
    if (!bOK || asTexts.empty())
        return -1;
    long n = 0;
    // The answer comes back as text, so it is parsed and checked against the range here as well as
    // in the dialog. With a range of 1 to 10, " 7 " gives 7, while "12" and "7x" give -1.
    if (!wxString(asTexts[0]).Trim().Trim(false).ToLong(&n) || n < nMin || n > nMax)
        return -1;
    return n;
}

// ---- Lua gate ----

bool tLuaFiltersTrusted(tcDocument* pDoc, tcFilter* pRoot)
{
    // Collects the Lua filters from anywhere in the tree. One refusal or one unreadable file
    // decides for the whole tree, and the remaining scripts are then not looked at; a tree without
    // Lua filters gives true.
    std::vector<tcFilter*> aLua;
    tFindAllFiltersOfType(pRoot, aLua, g_GUID_tcFilterLua);
    for (tcFilter* p : aLua)
    {
        tcFilterLua* pLua = dynamic_cast<tcFilterLua*>(p);
        if (!pLua)
            continue;
        // Binary mode keeps the line ends as they are in the file, so the text that is checked
        // does not depend on the platform's newline translation.
        std::ifstream in(wxString(pLua->m_sScriptFile).fn_str(), std::ios::binary);
        if (!in)
        {
            vkLog(L"FILTER:Lua filter file cannot be read: %s", pLua->m_sScriptFile.c_str());
            return false;
        }
        const std::string sBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::wstring sText = wxString::FromUTF8(sBytes.data(), sBytes.size()).ToStdWstring();
        // The decision is asked for the script's current text and this document, not for its path,
        // so an edited file is judged by its new content on the next call.
        if (!tIsDocumentScriptTrusted(pDoc, L"Lua/Filter", sText))
        {
            vkLog(L"FILTER:Lua filter not trusted, not run: %s", pLua->m_sScriptFile.c_str());
            return false;
        }
    }
    return true;
}
