// The entry list's right-click menu: tagging, quick filters, check-out,
// snapshots, the selected entry's node commands, the bulk actions over the
// selected, tagged, filtered or all entries, the text commands of the
// entry's terms and loading. Built afresh on every click; the menu itself
// decides only which items exist and with which arguments they call.
#include "section/Section.h"

#include "commands/vkCommandBindings.h"
#include "export/vkSortedEntry.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "search/vkTextCommands.h"
#include "services/vkMenuItems.h"
#include "services/vkUsageLog.h"

#include <wx/listctrl.h>
#include <wx/menu.h>

namespace
{
// One bulk action: its label, its arguments before the entry set, and its
// icon file; a null action names the "ExportSettings" record.
struct tsBulkAction
{
    const wchar_t* sLabel;
    const wchar_t* sAction;
    const wchar_t* sExtra;
    const wchar_t* sIcon;
};

const tsBulkAction kBulkActions[] = {
    {L"[advanced] Run Entry Lua script(s) (gCurrentEntry script file(s) run on each entry)", L"LuaEntry", nullptr,
     L"Code.png"},
    {L"[advanced] Run Entry Lua script (gCurrentEntry script run on each entry) (using dialog box)", L"LuaEntryStr",
     nullptr, L"Code.png"},
    {L"[advanced] Run XML-to-XML multi-pass conversion script(s) (XSLT, RegEx Replacements, Lua); select script "
     L"folder ...",
     L"XMLtoXMLMultipass", nullptr, nullptr},
    {L"[advanced][beta] Apply parser-match 'actions', if any, to matching nodes on parser rules",
     L"ParserApplyActions", nullptr, nullptr},
    {L"[advanced][testing] Re-parse entry's XML", L"ReparseXML", nullptr, nullptr},
    {L"[advanced] Regular expression search and replace on entry as XML", L"XMLRegexReplace", nullptr, nullptr},
    {L"Export snapshots (text)", L"ExportSnapshots", nullptr, nullptr},
    {L"Export snapshots (HTML)", L"ExportSnapshotsHTML", nullptr, nullptr},
    {L"Manually create temporary local 'original snapshot' of entry now", L"CreateSnapshotNow", nullptr,
     L"Camera.png"},
    {L"Clear local 'original snapshot' of entry, if present", L"ClearSnapshot", nullptr, L"Camera.png"},
    {L"Tag entries where there are edits/differences with the temporary local 'original snapshot' (text compare)",
     L"TagHaveDifferencesTxt", nullptr, nullptr},
    {L"Export settings for instant full snapshots", nullptr, nullptr, nullptr},
    {L"Create instant full snapshot backup (text)", L"ExportInstaSnapshotsTxt", nullptr, nullptr},
    {L"Create instant full snapshot backup (text+html+xml)", L"ExportInstaSnapshots", L"xml,text,html", nullptr},
    {L"Create instant full snapshot backup (text+html)", L"ExportInstaSnapshots", L"text,html", nullptr},
    {L"Move to other section", L"MoveToSection", nullptr, nullptr},
    {L"Tag entry/entries", L"Tag", nullptr, nullptr},
    {L"Untag entry/entries", L"Untag", nullptr, nullptr},
    {L"Save tagset to file", L"SaveTagset", nullptr, nullptr},
};

tsCommandDesc tRecord(tcInterface* pInterface, const char* sMethod, const std::wstring& sTitle,
                      const std::wstring& sIcon = std::wstring())
{
    tsCommandDesc record(pInterface, sMethod);
    record.m_sTitle = sTitle;
    if (!sIcon.empty())
        record.m_Properties[L"icon"] = sIcon;
    return record;
}

std::wstring tFormatCount(const wchar_t* sFormat, size_t nCount)
{
    return wxString::Format(sFormat, static_cast<int>(nCount)).ToStdWstring();
}
} // namespace

void CSection::BuildEntryListContextMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler)
{
    const std::wstring sIcons = tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/Menu");
    auto icon = [&sIcons](const wchar_t* sFile) { return tPathCombineW(sIcons, sFile); };
    const int nRow = GetCurrentEntryListIndex();
    const bool bHaveRow = nRow >= 0 && static_cast<size_t>(nRow) < m_apSorted.size();
    const bool bHaveEntry = m_pSelectedEntry != nullptr;

    // A: the frame's tag commands.
    AppendMenuItem(pMenu, 26034, tLocText("MENU_EDIT_TAG"), tLocText("MENU_EDIT_TAG2"), std::wstring(L"Tag.png"));
    pMenu->Enable(26034, bHaveRow);
    AppendMenuItem(pMenu, 26041, tLocText("MENU_EDIT_TAG_RANGE"), tLocText("MENU_EDIT_TAG_RANGE2"));
    pMenu->Enable(26041, bHaveRow);

    // B: tags, snapshots, quick filters and check-out.
    {
        tcInterface* p = m_pInterfaceSection;
        std::vector<tsCommandDesc> aList = {
            tRecord(p, "TagRangeAndFilterTagged", L"Tag range (to selected entry), then quick-filter tagged entries"),
            tRecord(p, "LoadTagset", L"Load entry-tag set from file"),
            tRecord(p, "LoadSnapshots", L"Load HTML snapshots from file", icon(L"Camera.png")),
            tsCommandDesc(),
            tRecord(p, "QuickFilterCheckedOutToSelf",
                    L"Quick-filter: Show my recent checked-out entries in this session", icon(L"CheckedOutSelf.png")),
            tRecord(p, "QuickFilterNew", L"Quick-filter: Show unsaved newly-created entries"),
            tRecord(p, "QuickFilterModified", L"Quick-filter: Show unsaved locally-modified entries"),
            tRecord(p, "QuickFilterNewOrModified", L"Quick-filter: Show unsaved new or modified entries"),
            tRecord(p, "QuickFilterTextDiffs",
                    L"Quick-filter: Show entries with text-output differences with their original-snapshots "
                    L"(waypoints)"),
            tRecord(p, "QuickFilterSnapshots", L"Quick-filter: Show entries with snapshots (waypoints)",
                    icon(L"Camera.png")),
            tsCommandDesc(),
            tRecord(p, "CheckoutSelectedEntry", L"Checkout selected entry", icon(L"CheckedIn.png")),
            tRecord(p, "CreateSnapshotNow", L"Create local entry snapshot now", icon(L"Camera.png")),
        };
        tSetCommandDescription(aList.back(), L"Create local entry snapshot now (these are not saved, and are cleared "
                                             L"on application exit)");
        tCreateCommandMenuItems2(pMenu, aList, pHandler);
    }

    // C to E: the quick filter of the current entry between separators.
    pMenu->AppendSeparator();
    AppendMenuItem(pMenu, ID_SECTION_COMMAND_FIRST + 3, std::wstring(L"Quick-filter: Current entry"),
                   std::wstring(L"Create a quick-filter from the currently selected entry, if any"));
    pMenu->AppendSeparator();

    // F: the selected entry's own commands.
    if (bHaveRow && bHaveEntry)
    {
        std::vector<tsCommandDesc> aNode;
        tGenerateCommandsNode(m_pSelectedEntry, aNode);
        tCreateCommandMenuItems2(pMenu, aNode, pHandler);
        pMenu->AppendSeparator();
    }

    // G and H: the bulk actions, once per entry set.
    {
        std::vector<tsCommandDesc> aActions;
        aActions.reserve(std::size(kBulkActions));
        for (const tsBulkAction& action : kBulkActions)
        {
            tsCommandDesc record = tRecord(m_pInterfaceSection, action.sAction ? "ApplyActionToEntries" : "ExportSettings",
                                           action.sLabel, action.sIcon ? icon(action.sIcon) : std::wstring());
            if (action.sAction)
                record.m_asArgs.push_back(action.sAction);
            if (action.sExtra)
                record.m_asArgs.push_back(action.sExtra);
            // The set goes last; each submenu below replaces it.
            record.m_asArgs.push_back(std::wstring());
            aActions.push_back(std::move(record));
        }
        auto submenu = [&](const wchar_t* sSet, const std::wstring& sTitle) {
            for (tsCommandDesc& record : aActions)
                record.m_asArgs.back() = sSet;
            tCreateCommandSubmenu(pMenu, sTitle, aActions, pHandler);
        };
        submenu(L"selected", tFormatCount(L"Apply action to selected entry(ies) (%d)", bHaveEntry ? 1 : 0));
        submenu(L"tagged", tFormatCount(L"Apply action to tagged entries (%d)", m_anTagged.size()));
        submenu(L"filtered", tFormatCount(L"Apply action to filtered entries (~%d)", m_apSorted.size()));
        submenu(L"all", tFormatCount(L"Apply action to all entries (%d)",
                                     m_pLanguage ? m_pLanguage->GetNumChildren() : 0));
        if (m_pDoc && m_pDoc->GetNumSections() > 1)
            submenu(L"allsections:all", L"[All sections] Apply action to all entries");
        pMenu->AppendSeparator();
    }

    // I: the text commands of the entry's terms.
    {
        std::vector<std::wstring> asTerms;
        std::vector<std::wstring> asLanguages;
        if (bHaveRow && m_apSorted[static_cast<size_t>(nRow)])
            m_apSorted[static_cast<size_t>(nRow)]->GetTextCommandStrings(asTerms, asLanguages);
        if (m_pSelectedEntry && m_pSelectedEntry->IsKindOfClass(NODE_ENTRY))
        {
            const wchar_t* sHeadword = m_pSelectedEntry->GetLemmaSign();
            if (sHeadword && *sHeadword)
            {
                asTerms.push_back(sHeadword);
                asLanguages.push_back(tGetInheritedXMLLang(m_pSelectedEntry));
            }
        }
        tGetNodeTermCandidates(m_pSelectedEntry, asTerms, asLanguages);
        for (size_t i = 0; i < asTerms.size(); ++i)
        {
            if (asTerms[i].empty())
                continue;
            const std::wstring sLanguage = i < asLanguages.size() ? asLanguages[i] : std::wstring();
            std::vector<tsCommandDesc> aCommands;
            tGenerateTextCommands(aCommands, asTerms[i], sLanguage);
            tCreateTextCommandSubmenu(pMenu, asTerms[i], sLanguage, std::move(aCommands), pHandler);
        }
        if (!asTerms.empty())
            pMenu->AppendSeparator();
    }

    // J: loading.
    {
        std::vector<tsCommandDesc> aLoad = {
            tRecord(m_pInterfaceSection, "LoadAll", L"Load all entries (all sections in document)"),
            tRecord(m_pInterfaceSection, "LoadAllForSection", L"Load all entries (this section only)"),
            tRecord(tcInterfaceRegistry::FindNamedInterface("TmpWasFrm"), "section/LoadTagged",
                    L"Load tagged entries [beta]"),
        };
        tSetCommandDescription(aLoad.back(),
                               L"Safely load tagged entries (i.e. without background network updates to entry list)");
        tCreateCommandMenuItems2(pMenu, aLoad, pHandler);
    }

    // K and L.
    pMenu->AppendSeparator();
    AppendMenuItem(pMenu, wxID_CANCEL, tLocText("DIALOG_CANCEL"), std::wstring());
}

void CSection::OnEntryListRightClick(wxListEvent&)
{
    tcDebugInfo debug("OnEntryListRightClick");
    vkLog(L"OnEntryListRightClick");
    if (tcImprovementProgram* pLog = tGetUsageLog())
        pLog->Log("func,OnEntryListRightClick");
    {
        // Pending list and control rebuilds first: the menu counts rows.
        tcDebugInfo debugIdle("OnEntryListRightClickOnIdle");
        wxIdleEvent idle;
        SectOnIdle(idle);
    }
    // Declared before the menu, gone after it: the items link into it.
    tcEvtHandlerTest handler;
    PushEventHandler(&handler);
    {
        wxMenu menu;
        BuildEntryListContextMenu(&menu, &handler);
        tShowPopupMenu(this, &menu);
        PopEventHandler(false);
    }
}
