// The cross-reference resolver: turns cross-references held as text into
// References nodes (or plain elements) and writes a report.
#include "tools/vkTools.h"

#include "database/vkODBC.h"
#include "services/vkDatabaseIOTypes.h"
#include "foundation/vkDebug.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeSet.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkReference.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "services/vkLoadGuards.h"
#include "services/vkMessageBox.h"
#include "services/vkTextInput.h"
#include "services/vkUsageLog.h"
#include "services/vkPrivileges.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>

#include <unistd.h>

namespace
{
const wchar_t* const kResolverPath = L"/ReferenceResolver";

// Supplies both the source values and the keys of the destination maps, so the two sides of a
// field link are compared in the same form. Without an attribute, or on a node without an element,
// the value is the XML of the children.
std::wstring tFieldValue(const tsFieldItem& item, tcNode* pNode)
{
    if (item.pAttribute && pNode->GetElement())
        return pNode->GetAttributeDisplayAsString(item.pAttribute, L",");
    return pNode->GenerateXMLChildren(false, false);
}

// The first match decides: its first group when the pattern has one, else
// the whole match; no match keeps the value.
void tResolverExtract(const std::wstring& sPart, const std::wstring& sPattern, std::wstring& sValue)
{
    // An empty pattern means that the user left the box blank; sValue then stays as the caller set
    // it.
    if (sPattern.empty())
        return;
    const std::vector<tcMatch> aMatches = tRegSearch(sPart, sPattern, true);
    if (aMatches.empty())
        return;
    const tcMatch& m = aMatches.front();
    // Submatch 0 is the first group, not the whole match: the pattern " (\d)$" on "bank 2" gives
    // "2" without the space.
    sValue = m.GetNumSubmatches() > 0 ? m.GetSubmatch(0).GetStrW() : m.GetStrW();
}

void tReportWrite(FILE* pFile, const std::wstring& s)
{
    // A null file is accepted, so the resolver can run to its end even when no report could be
    // created.
    if (!pFile)
        return;
    const std::string s8 = wxString(s).utf8_str().data();
    std::fwrite(s8.data(), 1, s8.size(), pFile);
}

// Where the documents folder takes no report: a new file of the per-user
// temporary folder, created exclusively (a name in a shared folder could be
// taken first, or be a link), with the UTF-8 mark. Null, with the path
// empty, when none can be made.
FILE* tCreateFallbackReport(std::wstring& sPath)
{
    const int fd = tCreatePrivateTempFile(L"wqReport", L".txt", sPath);
    if (fd < 0)
        return nullptr;
    // Once fdopen succeeds, the stream owns the descriptor. The failure path below therefore
    // closes one or the other, never both.
    FILE* pFile = ::fdopen(fd, "w");
    static const unsigned char aBOM[3] = {0xEF, 0xBB, 0xBF};
    if (!pFile || std::fwrite(aBOM, 1, 3, pFile) != 3)
    {
        if (pFile)
            std::fclose(pFile);
        else
            ::close(fd);
        ::unlink(tToUTF8(sPath).c_str());
        // Cleared only after unlink has used it; the caller then has no path to a file that is
        // gone.
        sPath.clear();
        return nullptr;
    }
    return pFile;
}

// Builds the report's path from the documents folder and the local time, creating the folder if
// needed. The file itself is created by the caller, which turns to tCreateFallbackReport when that
// fails.
std::wstring tResolverReportPath()
{
    const std::wstring sFolder = GetDefaultAppDocumentsFolder();
    if (!sFolder.empty() && !wxDirExists(sFolder))
    {
        // A folder that cannot be made sends the report elsewhere.
        wxLogNull noLog;
        wxMkdir(sFolder, 0777);
    }
    wxString sStamp = wxDateTime::Now().FormatISODate() + L" " + wxDateTime::Now().FormatISOTime();
    // The time 14:05:09 becomes 14-05-09, because a colon is not allowed in file names on every
    // system.
    sStamp.Replace(L":", L"-");
    return tPathCombineW(sFolder, (L"ResolveReferences " + sStamp + L".txt").ToStdWstring());
}
}  // namespace

// Turns a list such as "e/xrid;f/" into elements with an optional attribute and appends them to
// aItems. Items that are malformed or name something the DTD lacks are passed over without a
// message, so the caller has to check for an empty list. The pointers stay owned by the DTD.
void tGetFieldListFromStr(tcDocument* pDoc, std::vector<tsFieldItem>& aItems, const std::wstring& sText)
{
    if (!pDoc || !pDoc->GetDTD())
        return;
    std::vector<std::wstring> asItems;
    tSmartSplit(sText, asItems, {L";"}, false, false);
    for (const std::wstring& sItem : asItems)
    {
        const size_t nSlash = sItem.find(L'/');
        // Exactly one slash is required: "e" and "e/a/b" are both passed over.
        if (nSlash == std::wstring::npos || sItem.find(L'/', nSlash + 1) != std::wstring::npos)
            continue;
        const std::wstring sElement = sItem.substr(0, nSlash), sAttribute = sItem.substr(nSlash + 1);
        if (sElement.empty())
            continue;
        tcElement* pElement = pDoc->GetDTD()->FindElementByName(sElement);
        if (!pElement)
            continue;
        // "f/" names the element's content instead of an attribute; the null attribute makes
        // tFieldValue read the children.
        if (sAttribute.empty())
        {
            aItems.push_back(tsFieldItem{pElement, nullptr});
            continue;
        }
        tcAttribute* pAttr = pElement->FindAttributeByName(sAttribute.c_str());
        if (!pAttr)
            continue;
        // A repeated element and attribute pair is entered once, so that its nodes are not gone
        // through twice.
        bool bHave = false;
        for (const tsFieldItem& f : aItems)
            bHave = bHave || (f.pElement == pElement && f.pAttribute == pAttr);
        if (!bHave)
            aItems.push_back(tsFieldItem{pElement, pAttr});
    }
}

// Runs in stages: settings dialog, source and destination fields, report file, destination maps,
// then the pass over the source nodes, and last the clean-up and summary. The document is not
// edited before the pass over the sources, so each return above it leaves the entries as they
// were.
void Tools_CrossReferenceResolver()
{
    tcDebugInfo debug("Tools_CrossReferenceResolver");
    vkLog(L"Tools_CrossReferenceResolver");
    if (tcImprovementProgram* pUsage = tGetUsageLog())
        pUsage->Log("func,Tools_CrossReferenceResolver");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc || !tMayEditEntries(pDoc))
        return;
    if (tIsCurrentIODatabase(pDoc))
    {
        tMessageBox(L"Sorry, not currently supported for ODBC datasources - please use Save As to save as a "
                    L"stand-alone file if you want to try this tool.");
        return;
    }
    struct tsKey
    {
        const wchar_t* sKey;
        const wchar_t* sDefault;
        const wchar_t* sDescription;
        const wchar_t* sLabel;
    };
    // The row order is part of the logic: the answers are read back below by position, for example
    // s[3] for "Ref" and s[13] for "Split". A row inserted in the middle shifts every later index.
    const tsKey aKeys[] = {
        {L"Element", L"ref", L"", L"Element"},
        {L"Attribute", L"", L"", L"Attribute (If left blank, assumes PCDATA/text children of given element)"},
        {L"Type", L"", L"", L"Cross-reference type (regular expression, main or submatch)"},
        {L"Ref", L"", L"", L"Cross-reference (regular expression, main or submatch)"},
        {L"Homonym", L"", L"", L"Cross-reference homonym number (regular expression, main or submatch)"},
        {L"CreateElement", L"", L"", L"Optional destination element to create (if not a smart reference)"},
        {L"CreateAttributeType", L"", L"", L"Destination attribute: Type"},
        {L"CreateAttributeRef", L"", L"", L"Destination attribute: Reference"},
        {L"CreateAttributeHomonym", L"", L"", L"Destination attribute: Homonym number"},
        {L"Skip", L"", L"", L"Skip (regular expression)"},
        {L"FieldsLink", L"", L"[Fields/ID] 'Link' (source) e.g. xr/targetid", L"[Optional] Fields [Link/Source] [ID]"},
        {L"FieldsDest", L"",
         L"[Fields/ID] 'Destination' (target) [semi-colon separated, then \"/ for attr\" e.g. "
         L"e/xrid;f/xrid;l/xrid;se1/xrid;se2/xrid",
         L"[Optional] Fields [Destination/Target] [ID]"},
        {L"FieldsType", L"", L"[Fields/ID] Reference type field", L"[Optional] Fields [Type]"},
        {L"Split", L"",
         L"[Optional] Split list of references by splitter string (e.g. if comma-separated list, enter a comma here)",
         L"[Optional] Split by text string"},
    };
    tcOptions* pOptions = tGetOptions();
    std::vector<tsTextInputField> aFields;
    for (const tsKey& k : aKeys)
    {
        pOptions->AddProperty(tTYPE_STRING, kResolverPath, k.sKey, k.sDefault, k.sDescription);
        // Each box starts with the stored setting, so the answers saved by the last confirmed run
        // appear again.
        aFields.emplace_back(k.sLabel, pOptions->GetString(kResolverPath, k.sKey, k.sDefault).ToStdWstring());
    }
    // Leaving the dialog without confirming returns before the loop that stores the settings, so
    // the old ones remain.
    if (!tShowTextInputDialog(nullptr, aFields,
                              L"Enter element and optional attribute to convert to smart-references, and regular "
                              L"expressions for extracting the relevant sub-fields.",
                              L"Resolve cross-references", std::wstring(),
                              g_sDataPath.ToStdWstring() + L"/help.html#resolvexrefs"))
        return;
    std::vector<std::wstring> s;
    for (size_t i = 0; i < aFields.size(); ++i)
    {
        s.push_back(aFields[i].m_sResult);
        pOptions->SetString(kResolverPath, aKeys[i].sKey, s.back());
    }
    // These are references into s, so s must not grow or be reassigned from here on.
    const std::wstring &sType = s[2], &sRef = s[3], &sHom = s[4], &sSkip = s[9], &sSplit = s[13];

    std::vector<tsFieldItem> aLink, aDest, aTypeFields;
    tGetFieldListFromStr(pDoc, aLink, s[10]);
    tGetFieldListFromStr(pDoc, aDest, s[11]);
    tGetFieldListFromStr(pDoc, aTypeFields, s[12]);
    // Linking by field needs a usable source and a usable destination. With only one of them, both
    // lists are dropped and the first two boxes, element and attribute, supply the single source.
    const bool bFieldLink = !aLink.empty() && !aDest.empty();
    if (!bFieldLink)
    {
        aLink.clear();
        aDest.clear();
        aTypeFields.clear();
        if (tcElement* pElement = pDoc->GetDTD()->FindElementByName(s[0]))
            aLink.push_back(tsFieldItem{pElement, pElement->FindAttributeByName(s[1].c_str())});
    }
    if (aLink.empty())
    {
        vkLogVisibleWarning(L"No source element or source 'link [ID] field(s)' specified");
        return;
    }
    tcElement* pCreate = pDoc->GetDTD()->FindElementByName(s[5]);
    tcAttribute* pCreateType = pCreate ? pCreate->FindAttributeByName(s[6].c_str()) : nullptr;
    tcAttribute* pCreateRef = pCreate ? pCreate->FindAttributeByName(s[7].c_str()) : nullptr;
    tcAttribute* pCreateHom = pCreate ? pCreate->FindAttributeByName(s[8].c_str()) : nullptr;
    // An element to create is useful only with at least one attribute to fill. Without one the run
    // makes References nodes instead, as if no element had been named.
    if (!pCreateType && !pCreateRef && !pCreateHom)
        pCreate = nullptr;
    // Asked before the report is created, so that a refusal leaves no file behind.
    if (tRequestLoadAll() <= 0)
        return;

    std::wstring sReport = tResolverReportPath();
    FILE* pReport = tCreateUTF8TextFile(sReport, false);
    if (!pReport)
    {
        // The fallback puts its own path into sReport, so the log line and the opening of the
        // report at the end point to the file really written.
        pReport = tCreateFallbackReport(sReport);
    }
    wxBusyCursor busy;
    // A steady clock is not affected by changes of the system time during a long run.
    const auto tStart = std::chrono::steady_clock::now();
    vkLogN(L"<%s>", L"XREFRESOLVER");
    tReportWrite(pReport, L"SETTINGS USED\n");
    for (size_t i = 0; i < s.size(); ++i)
        tReportWrite(pReport, L"[" + std::to_wstring(i) + L"]" + s[i] + L"\n");
    tReportWrite(pReport, std::wstring(62, L'-') + L"\n");

    // One value map per destination field: value to the first node holding it.
    std::vector<std::unordered_map<std::wstring, tcNode*>> aDestMaps;
    if (bFieldLink)
        for (const tsFieldItem& d : aDest)
        {
            aDestMaps.emplace_back();
            std::vector<tcNode*> apNodes;
            if (d.pElement && pDoc->GetDictionary())
                pDoc->GetDictionary()->FindDescendantsOfElementType(d.pElement->GetID(), apNodes);
            // emplace leaves an existing key alone, which is what keeps the first node for a
            // repeated value. Empty values are stored too but never looked up, since an empty
            // reference is sorted out before the search.
            for (tcNode* p : apNodes)
                aDestMaps.back().emplace(tFieldValue(d, p), p);
        }

    // The counters count parts, not nodes: a source split into three, with two resolved and one
    // not found, gives Added 2 and Unmatched 1. A source with no value at all counts once as
    // empty.
    int nAdded = 0, nUnmatched = 0, nEmpty = 0, nSkipped = 0, nRefSenses = 0;
    // Removed children wait here until the whole pass is over, because the destination maps and
    // the node lists hold plain pointers that may lead into them.
    std::vector<tcNode*> apRemoved;
    for (const tsFieldItem& item : aLink)
    {
        if (!item.pElement || !pDoc->GetDictionary())
            continue;
        std::vector<tcNode*> apNodes;
        // Collected anew for each source field, so the list reflects what the fields before it
        // changed.
        pDoc->GetDictionary()->FindDescendantsOfElementType(item.pElement->GetID(), apNodes);
        // Removed content may hold queued source nodes.
        tcNodeSet queued;
        for (tcNode* p : apNodes)
            queued.AddNode(p);
        for (tcNode* pNode : apNodes)
        {
            // apNodes was filled before any edit. A source nested inside another may have been
            // taken out with the outer one's content, so the set is asked before the pointer is
            // used.
            if (!queued.NodeInSet(pNode))
                continue;
            tcNode* pEntryNode = tGetNodeEntry(pNode);
            // Stays null for a source outside an entry. The report then shows an empty lemma sign,
            // and no entry is marked as changed.
            tcEntry* pEntry = pEntryNode && tIsEntryNode(pEntryNode) ? static_cast<tcEntry*>(pEntryNode) : nullptr;
            const std::wstring sLemma = pEntry && pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"";
            // Declared outside the loop over the parts: a type or homonym number found in one part
            // stays in force for later parts whose pattern finds nothing. In "see a, b" with the
            // type pattern "^see", part "b" also gets the type "see".
            std::wstring sTypeText, sRefText, sHomText;
            // Copied out before any editing, so the later parts can still be worked on after the
            // node's content has been cleared.
            const std::wstring sValue = tFieldValue(item, pNode);
            if (sValue.empty())
            {
                tReportWrite(pReport, L"EMPTY\n");
                ++nEmpty;
                continue;
            }
            std::vector<std::wstring> asParts;
            if (!sSplit.empty())
                tSmartSplit(sValue, asParts, {sSplit}, true, true);
            else
                asParts.push_back(sValue);
            bool bCleared = false;
            bool bEntryChanged = false;
            // Called only when a part has a replacement ready. A node whose parts all end as
            // EMPTY, SKIPPED or NO_MATCHES therefore keeps its content.
            auto tClearSource = [&] {
                // Once per source node, so that every part keeps its node.
                if (bCleared)
                    return;
                bCleared = true;
                while (pNode->GetNumChildren() > 0)
                {
                    tcNode* pChild = pNode->GetChildren()[0];
                    pDoc->DeleteTreeFromDoc(pChild);
                    const std::vector<tcNode*>& apDeleted = pDoc->GetDeleted();
                    // A child on the document's deleted list is left to that list; any other is
                    // remembered here and freed at the end. Putting a child in both would free it
                    // twice.
                    if (std::find(apDeleted.begin(), apDeleted.end(), pChild) == apDeleted.end())
                        apRemoved.push_back(pChild);
                }
            };
            for (const std::wstring& sPart : asParts)
            {
                tResolverExtract(sPart, sType, sTypeText);
                // Without a reference pattern the whole part is the reference; unlike the type and
                // the homonym number, it is then set anew for every part.
                if (sRef.empty())
                    sRefText = sPart;
                else
                    tResolverExtract(sPart, sRef, sRefText);
                tResolverExtract(sPart, sHom, sHomText);
                vkLog(L"[%s :: %s => split=%s, type=%s, ref=%s, hom=%s]", sLemma.c_str(), sValue.c_str(),
                      sPart.c_str(), sTypeText.c_str(), sRefText.c_str(), sHomText.c_str());
                tReportWrite(pReport, L"lemmasign=" + sLemma + L",src=" + sValue + L",split=" + sPart + L",type=" +
                                          sTypeText + L",ref=" + sRefText + L",hom=" + sHomText + L" => ");
                std::wstring sOutcome;
                // The order of the tests decides the outcome: a part with no reference counts as
                // empty even if the skip pattern would match it. The skip pattern is tried on the
                // whole part, not on the extracted reference.
                if (sRefText.empty())
                {
                    sOutcome = L"EMPTY";
                    ++nEmpty;
                }
                else if (!sSkip.empty() && !tRegSearch(sPart, sSkip, true).empty())
                {
                    sOutcome = L"SKIPPED (due to 'skip regex')";
                    ++nSkipped;
                }
                else if (pCreate)
                {
                    // With an element to create, no target is searched for: the extracted texts
                    // are written to the attributes as they are, whether or not such an entry
                    // exists.
                    tcNode* pNew = pDoc->AllocateElement(pCreate, true, false);
                    const std::pair<tcAttribute*, const std::wstring*> aSet[] = {
                        {pCreateType, &sTypeText}, {pCreateRef, &sRefText}, {pCreateHom, &sHomText}};
                    // Attributes that were not named, and texts that are empty, are left out, so
                    // the new element carries only what was found.
                    for (const auto& a : aSet)
                        if (a.first && !a.second->empty())
                            pNew->SetAttributeDisplayByString(a.first, a.second->c_str(), true, L",");
                    // Clearing has to come before the insertion, or it would take out the new
                    // element as well. For further parts it does nothing, so their elements gather
                    // side by side.
                    tClearSource();
                    pNode->AddChildOrdered(pNew);
                    sOutcome = L"ADDED";
                    ++nAdded;
                }
                else
                {
                    std::vector<tcEntry*> apCandidates;
                    if (bFieldLink)
                    {
                        // Every destination field is searched, and each can add one candidate: the
                        // entry around the first node holding exactly this value. A value found in
                        // two fields can thus lead to two entries.
                        for (const auto& map : aDestMaps)
                        {
                            auto it = map.find(sRefText);
                            if (it == map.end())
                                continue;
                            vkLogVisibleWarning(L"MATCH(SRC:DEST %s=%s)", sRefText.c_str(), it->first.c_str());
                            tcNode* pTarget = tGetNodeEntry(it->second);
                            if (pTarget && tIsEntryNode(pTarget))
                                apCandidates.push_back(static_cast<tcEntry*>(pTarget));
                        }
                    }
                    else if (auto* pSection = dynamic_cast<tcLanguage*>(tGetNodeSection(pNode)))
                        pSection->FindEntries(sRefText.c_str(), apCandidates);
                    if (apCandidates.empty())
                    {
                        sOutcome = L"NO_MATCHES";
                        ++nUnmatched;
                    }
                    else
                    {
                        tcDebugInfo debugCreate("createRefs");
                        auto* pRefs = static_cast<tcReferences*>(pDoc->AllocateElementByID(6, true, false));
                        // Stays 0 when no type text was extracted.
                        unsigned idType = 0;
                        if (!sTypeText.empty())
                        {
                            tcRefType* pType = pDoc->GetDTD()->GetCrossRefTypeByName(sTypeText.c_str());
                            // A type name that the DTD does not know is added to it, so a run can
                            // extend the document's list of reference types.
                            idType = pType && pType->GetID() != 0
                                         ? static_cast<unsigned>(pType->GetID())
                                         : static_cast<unsigned>(pDoc->GetDTD()->AddNewRefType(sTypeText.c_str()));
                        }
                        // Without a homonym text every candidate is taken. With "2", only the
                        // entries whose number is 2 are, which parts entries of the same spelling.
                        for (tcEntry* pCandidate : apCandidates)
                            if (sHomText.empty() || tStringToInt(sHomText.c_str()) == pCandidate->GetAttributeIByID(6))
                                pRefs->AddRefEntry(pCandidate, idType);
                        tClearSource();
                        vkLog(L"addchildlast");
                        pNode->AddChildLast(pRefs);
                        tNodeModified(pDoc, pNode, false, false);
                        // Only noted here; the entry is marked and its event triggered once after
                        // the last part, not once for each reference.
                        bEntryChanged = true;
                        sOutcome = L"ADDED";
                        ++nAdded;
                    }
                }
                tReportWrite(pReport, sOutcome + L"\n");
            }
            if (bEntryChanged && pEntry)
            {
                pEntry->SetChanged(true, false);
                Evt_EntryChanged.Trigger(nullptr, pEntry);
            }
        }
    }
    // Taken-out content that no deleted list frees.
    for (tcNode* p : apRemoved)
        pDoc->DeleteTreeFromMem(p);
    // Rebuilt once for all the sections after the last edit, since references can be added in
    // several of them.
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
        if (auto* pSection = dynamic_cast<tcLanguage*>(pDoc->GetSection(i)))
            pSection->RebuildRefCache(true);
    // The measured time covers the maps, the edits, the freeing and the cache rebuild, but not the
    // dialog or the loading of entries.
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - tStart).count();
    vkLogTimingEnd(L"XREFRESOLVER", us);
    const std::wstring sSummary = L"Added: " + std::to_wstring(nAdded) + L"; Unmatched: " +
                                  std::to_wstring(nUnmatched) + L"; Empty: " + std::to_wstring(nEmpty) +
                                  L"; Skipped: " + std::to_wstring(nSkipped) + L"; RefSenses: " +
                                  std::to_wstring(nRefSenses);
    tToolInfo(sSummary, false);
    if (pReport)
    {
        tReportWrite(pReport, L"\n" + sSummary + L"\n");
        // The file is closed before it is handed to another program, so that all buffered text is
        // on disk when it opens. Without a user present, the report is only written and logged.
        tCloseTextFile(pReport);
        vkLog(L"XREFRESOLVER report: %s", sReport.c_str());
        if (!tPromptNoUserInteraction())
            tShellExecuteW(sReport, L"");
    }
}
