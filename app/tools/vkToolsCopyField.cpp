// The copy field tool: fills one attribute of every node of an element type
// from node queries, within the filtered entries.
#include "tools/vkTools.h"

#include "model/vkFilter.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkRegEx.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "services/vkLoadGuards.h"
#include "services/vkTextInput.h"
#include "services/vkFrameFace.h"
#include "services/vkPrivileges.h"

#include <wx/utils.h>

#include <chrono>
#include <deque>
#include <memory>

namespace
{
// Fills an empty attribute, or extends a filled one, on every node of a chosen element type with
// the first query that yields text. Tools_CopyField takes its settings from the options, lets the
// user edit them in a dialog, stores them again and resolves the element and attribute names. It
// then loads all entries, lists the section children that pass the filter, and hands each to
// tCopyField, which walks the subtree and does the writing. The dialog fields are addressed by
// position, eight texts followed by four switches, so the tables and the indexes must change
// together.
const wchar_t* const kCopyFieldPath = L"/CopyField";
}

// Returns false only when permission to modify is refused, which ends the walk of this subtree;
// values already written in it stay. A node with nothing to copy counts as success. pEntry may be
// null, and then neither the entry fallback nor the entry notification takes place.
bool tCopyField(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode, tcElement* pElement, tcAttribute* pAttribute,
                const std::vector<std::wstring>& asQueries, const std::wstring& sExtract,
                const std::wstring& sConditionQuery, const std::wstring& sConditionMatch, bool bAddListItems,
                bool bAppend)
{
    if (!pNode || !pNode->GetElement())
        return true;
    // Inner destinations first.
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
    {
        tcNode* pChild = pNode->GetChildren()[i];
        if (pChild && pChild->GetElement() &&
            !tCopyField(pDoc, pEntry, pChild, pElement, pAttribute, asQueries, sExtract, sConditionQuery,
                        sConditionMatch, bAddListItems, bAppend))
            return false;
    }
    // Tested only after the recursion, so that destinations nested in nodes of another type are
    // still reached.
    if (pNode->GetElement() != pElement)
        return true;
    if (!sConditionQuery.empty())
    {
        // The condition is evaluated on the destination node itself; when the pattern finds
        // nothing in the result, the node is left as it is.
        const std::wstring sCondition = tQueryS(pNode, sConditionQuery.c_str());
        if (tRegSearch(sCondition, sConditionMatch, true).empty())
            return true;
    }
    const std::wstring sCurrent = pNode->GetAttributeDisplayAsString(pAttribute, nullptr);
    // Without appending, a filled attribute is never overwritten, so a second run leaves the
    // values of the first alone.
    if (!sCurrent.empty() && !bAppend)
        return true;
    std::wstring sValue;
    // Each query is tried on the node and then on the entry before the next query gets its turn.
    // With queries {"", A, B}, the blank is skipped, and B is used only if A is empty on both the
    // node and the entry.
    for (const std::wstring& sQuery : asQueries)
    {
        if (!sValue.empty())
            break;
        if (sQuery.empty())
            continue;
        sValue = tQueryS(pNode, sQuery.c_str());
        if (sValue.empty() && pEntry)
            sValue = tQueryS(pEntry, sQuery.c_str());
    }
    if (sValue.empty())
        return true;
    if (!sExtract.empty())
    {
        // The submatches of all matches are joined in order with nothing between them: "12" and
        // "a" become "12a". If nothing is extracted, the attribute is not touched, rather than
        // being filled with the unextracted text.
        std::wstring sGroups;
        for (const tcMatch& m : tRegSearch(sValue, sExtract, true))
            for (int i = 0; i < m.GetNumSubmatches(); ++i)
                sGroups += m.GetSubmatch(i).GetStrW();
        sValue = sGroups;
        if (sValue.empty())
            return true;
    }
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    // Asked for only once there is a value to write, so skipped nodes do not request a
    // modification. The request is made for the whole entry when there is one, and any status
    // other than CHANGEDSTATUS_NONE counts as a refusal.
    if (!tRequestModify(pEntry ? static_cast<tcNode*>(pEntry) : pNode, &eStatus, true) ||
        eStatus != CHANGEDSTATUS_NONE)
        return false;
    // No separator is added when appending: "abc" and "de" give "abcde".
    const std::wstring sNew = bAppend && !sCurrent.empty() ? sCurrent + sValue : sValue;
    pNode->SetAttributeDeprecatedByString(pAttribute, sNew.c_str(), bAddListItems, L",");
    tNodeModified(pDoc, pNode, false, false);
    if (pEntry)
    {
        // This happens for each node written, so an entry with three filled destinations triggers
        // the event three times.
        pEntry->SetChanged(true, false);
        Evt_EntryChanged.Trigger(nullptr, pEntry);
    }
    return true;
}

void Tools_CopyField()
{
    tcDebugInfo debug("Tools_CopyField");
    vkLog(L"Tools_CopyField");
    // Both refusals say why, as the other tools do: a silent end would leave
    // the user thinking the values were copied.
    tcDocument* pDoc = tToolDocument();
    if (!pDoc)
        return;
    if (!tMayEditEntries(pDoc))
    {
        tToolInfo(tToolEditRefusal(pDoc));
        return;
    }
    tcOptions* pOptions = tGetOptions();
    struct tsText
    {
        const wchar_t* sKey;
        const wchar_t* sDefault;
        const wchar_t* sLabel;
    };
    // The order is fixed: the values are read back below as 0 and 1 for the destination, 2 to 4
    // for the queries, 5 for the extraction, and 6 and 7 for the condition.
    const tsText aTexts[] = {
        {L"Element", L"Lemma", L"Element (destination)"},
        {L"Attribute", L"LemmaSign", L"Attribute (destination)"},
        {L"CopyFromQuery1", L"", L"Copy from (1) (tQuery expression on node or entry)"},
        {L"CopyFromQuery2", L"", L"Copy from (2) (tQuery expression on node or entry)"},
        {L"CopyFromQuery3", L"", L"Copy from (3) (tQuery expression on node or entry)"},
        {L"RegexExtract", L"", L"[Optional] Regular expression submatch extraction of 'copy from' string"},
        {L"ConditionQuery", L"", L"[Optional] Condition (tQuery expression on node or entry)"},
        {L"ConditionMatch", L"", L"[Optional] Condition (regular expression match on previous tQuery)"},
    };
    // The default is held twice, as text for registering the property and as bool for reading it;
    // the two must agree, as "OFF" and false do.
    struct tsSwitch
    {
        const wchar_t* sKey;
        const wchar_t* sDefault;
        bool bDefault;
        const wchar_t* sDescription;
        const wchar_t* sLabel;
    };
    const wchar_t* const sFilters =
        L"Apply only to entries that pass the current filter, if any (if no filter, applies to all entries)";
    const wchar_t* const sCurrent =
        L"If document has multiple 'sections', apply to current section only (otherwise, apply to all sections)";
    const wchar_t* const sAppend =
        L"If the target attribute has a value, append to existing value instead of skipping";
    const tsSwitch aSwitches[] = {
        {L"TryAddListItemsToDTD", L"1", true,
         L"Attempt to add new list items to DTD, if possible (unless user has DTD edit privilege restriction; also, "
         L"this may not yet be supported on ODBC)",
         L"Attempt to add new list items to DTD, if possible"},
        {L"UseFilters", L"ON", true, sFilters, sFilters},
        {L"CurrentSectionOnly", L"ON", true, sCurrent, sCurrent},
        {L"AppendIfValueExists", L"OFF", false, sAppend, sAppend},
    };
    for (const tsText& t : aTexts)
        pOptions->AddProperty(tTYPE_STRING, kCopyFieldPath, t.sKey, t.sDefault, L"");
    for (const tsSwitch& s : aSwitches)
        pOptions->AddProperty(tTYPE_BOOL, kCopyFieldPath, s.sKey, s.sDefault, s.sDescription);

    // The fields hold plain pointers to these boxes, so the boxes have to outlive the dialog.
    // Allocating each one separately keeps its address valid while the vector grows.
    std::vector<std::unique_ptr<tcControlDescCheckbox>> apBoxes;
    std::vector<tsTextInputField> aFields;
    for (const tsText& t : aTexts)
        aFields.emplace_back(t.sLabel, pOptions->GetString(kCopyFieldPath, t.sKey, t.sDefault).ToStdWstring());
    for (const tsSwitch& s : aSwitches)
    {
        apBoxes.push_back(std::make_unique<tcControlDescCheckbox>(s.sLabel, pOptions->GetBool(kCopyFieldPath, s.sKey, s.bDefault)));
        aFields.emplace_back(apBoxes.back().get());
    }
    // Cancelling leaves here, before any setting is stored.
    if (!tShowTextInputDialog(nullptr, aFields,
                              L"Enter field (e.g. ElementName::AttributeName) and the field(s) to copy the value "
                              L"from (if the first fails, the next is tried, etc.) (Note: This tool is filter-aware.)",
                              L"Copy field", std::wstring(), g_sDataPath.ToStdWstring() + L"/help.html#copyfield"))
        return;
    vkLog(L"COPYFIELD_SETTINGS:");
    for (size_t i = 0; i < aFields.size(); ++i)
        vkLog(L"'%s' (%s)", aFields[i].m_sResult.c_str(),
              i < 8 ? aFields[i].m_sLabel.c_str() : apBoxes[i - 8]->m_sLabel.c_str());
    std::vector<std::wstring> asValues;
    for (const tsTextInputField& f : aFields)
        asValues.push_back(f.m_sResult);
    // Stored before the names are looked up, so a mistyped element name is offered again for
    // correction the next time.
    for (size_t i = 0; i < 8; ++i)
        pOptions->SetString(kCopyFieldPath, aTexts[i].sKey, asValues[i]);
    bool abSwitch[4];
    for (size_t i = 0; i < 4; ++i)
    {
        // A switch comes back from the dialog as text too, and is turned into a bool here.
        abSwitch[i] = tStrIsTrueHelper(asValues[8 + i].c_str());
        pOptions->SetBool(kCopyFieldPath, aSwitches[i].sKey, abSwitch[i]);
    }
    const std::vector<std::wstring> asQueries = {asValues[2], asValues[3], asValues[4]};

    tcElement* pElement = pDoc->GetDTD()->FindElementByName(asValues[0]);
    tcAttribute* pAttribute = pElement ? pElement->FindAttributeByName(asValues[1].c_str()) : nullptr;
    if (!pElement || !pAttribute)
        return;
    // The walk below covers all sections, so the entries have to be loaded first; a result of zero
    // or less ends the tool.
    if (tRequestLoadAll() <= 0)
        return;
    wxBusyCursor busy;
    tiFrameFace* pFrame = tFrameFace();
    // Null means that every section is processed.
    tcNode* pChosen = abSwitch[2] && pFrame ? pFrame->GetSelectedSection() : nullptr;
    // Without a frame (a script's run) "current section only" still means one
    // section, the first, rather than every section the user asked to spare.
    if (abSwitch[2] && !pFrame && pDoc->GetNumSections() > 0)
        pChosen = pDoc->GetSection(0);

    // The list is completed before any node is changed, so the edits can influence neither the
    // filter's decisions nor the iteration over the children.
    std::deque<tcNode*> aWork;
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
    {
        tcNode* pSection = pDoc->GetSection(i);
        if (!pSection || (pChosen && pSection != pChosen))
            continue;
        // Each section has its own filter. Only direct children of the section are tested; their
        // descendants are processed along with them.
        tcFilter* pFilter = abSwitch[1] ? pDoc->GetCurrentFilter(i) : nullptr;
        if (pFilter)
            vkLog(L"Using filter.");
        for (tcNode* pChild : pSection->GetChildren())
            if (pChild && (!pFilter || pFilter->Pass(pChild, nullptr)))
                aWork.push_back(pChild);
    }

    // The switch is only a wish. A missing privilege or the storage in use can turn it down, but
    // copying then goes on without adding list items.
    bool bAddListItems = false;
    if (abSwitch[0])
    {
        if (!tUserHasPrivilege(100, pDoc))
            vkLogVisibleWarning(
                L"WARNING: Will not add new list items to the DTD if/as required due to DTD privilege restriction");
        else if (GetIOFlags(g_App.GetCurrentIO()) & 0x100)
            vkLogVisibleWarning(L"WARNING: Will not add new list items to the DTD if/as required due as that is not "
                                L"yet supported for ODBC");
        else
            bAddListItems = true;
    }

    const auto tStart = std::chrono::steady_clock::now();
    vkLogN(L"<%s>", L"COPYFIELD");
    const size_t n = aWork.size();
    for (size_t i = 1; !aWork.empty(); ++i)
    {
        tcNode* pNode = aWork.front();
        aWork.pop_front();
        // The cast is made only for real entry nodes. The result is not used, so a refusal in one
        // entry does not keep the remaining ones from being processed.
        tCopyField(pDoc, tIsEntryNode(pNode) ? static_cast<tcEntry*>(pNode) : nullptr, pNode, pElement, pAttribute,
                   asQueries, asValues[5], asValues[6], asValues[7], bAddListItems, abSwitch[3]);
        // Logs a dot whenever another tenth of the work is reached. With n = 20, item 1 gives 0.5
        // and item 2 gives 1.0, so the first dot follows item 2. Inside the loop n is never zero.
        if (static_cast<int>(float(i) * 10.0f / float(n)) != static_cast<int>(float(i - 1) * 10.0f / float(n)))
            vkLogN(L".");
    }
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - tStart).count();
    vkLogTimingEnd(L"COPYFIELD", us);
}
