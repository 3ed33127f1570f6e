/*
 * Provides the multi-document search window, the named interface "multidoc" and the code that adds
 * the units of loaded documents to the open one. There is one window at most, kept in s_pWindow;
 * closing hides it and the next opening shows it again. The documents belong to
 * g_MultiDocumentManager, which reports each added one to the window through a listener. Buttons
 * and service hooks end in DoCommand, while the list's menu goes through the interface to the
 * auto-add functions. These lock source and target, check the languages of all units and only then
 * create entries.
 */
#include "search/DlgMultiDocumentManager.h"

#include "search/vkMultiDocManager.h"
#include "search/vkPanelMultiDocSearch.h"

#include "services/vkCommandDescMenus.h"
#include "services/vkDisplayHelpers.h"
#include "services/vkElementCreation.h"
#include "services/vkFrameFace.h"
#include "services/vkServiceHooks.h"
#include "users/DlgKelvoniTerm.h"

#include "filters/vkTMSearch.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocInfo.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "scripting/vkInterfaces.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/log.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <optional>

namespace
{
// Set by OpenMultiDocumentManager and cleared by the window's destructor. The interface and the
// hooks can be called with no window open, so they test it first.
CDlgMultiDocumentManager* s_pWindow = nullptr;

const wchar_t* const kMultiDocHelp =
    L"This tool allows you to automatically search multiple files at once, in various formats, including TBX, "
    L"TMX, XLIFF, wqTerm and Vantor. You can also batch convert from TMX, XLIFF to wqTerm by right-clicking in "
    L"the document list. Note that your currently open document is also included in searches by default, so the "
    L"document count shown in the results may be one more than in the document list. Please note that this tool "
    L"is slightly experimental; it is recommended that you save unsaved work before trying it out. Please send "
    L"feedback on your experiences with it to Kelvora.";

// tcInterfaceMultiDoc is the named interface "multidoc".
class tcInterfaceMultiDoc : public tcInterface
{
public:
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override
    {
        return Call(sMethod, asArgs);
    }
    // Turns the variants into texts and takes the same route as ICallMethod, so both forms of a
    // call behave alike.
    tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs) override
    {
        std::vector<std::wstring> asArgs;
        for (const tcVariant& v : aArgs)
            asArgs.push_back(v.GetText());
        return tcVariant(Call(sMethod, asArgs));
    }

private:
    // False means that the method name is unknown. A known method returns true even when it does
    // nothing, as with no window, no source, no open document or an answer other than Yes.
    bool Call(const std::string& sMethod, const std::vector<std::wstring>& asArgs)
    {
        if (sMethod == "show_all")
        {
            if (s_pWindow)
                s_pWindow->ShowAll();
            return true;
        }
        const bool bAll = sMethod == "auto_add_all_from_all_documents";
        if (!bAll && sMethod != "auto_add_all_from_selected_documents")
            return false;
        std::vector<tcDocument*> aSources;
        // The "all" form ignores the arguments. The "selected" form takes each argument as a path
        // and passes over paths for which the manager finds no document.
        if (bAll)
            for (size_t i = 0; i < g_MultiDocumentManager.GetNumDocuments(); ++i)
                aSources.push_back(g_MultiDocumentManager.GetDocument(i));
        else
            for (const std::wstring& sPath : asArgs)
                if (tcDocument* p = g_MultiDocumentManager.FindDocumentByPath(sPath))
                    aSources.push_back(p);
        tcDocument* pTarget = g_App.GetCurrentDoc();
        if (aSources.empty() || !pTarget)
            return true;
        // No is the preselected button, since a Yes creates an entry for every unit of the sources
        // without asking again.
        const int nAnswer = tPromptMessageBox(
            L"This will create a new entry in the open document for every unit of " +
                std::to_wstring(aSources.size()) + L" document(s) - are you sure?",
            L"Confirm", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxYES);
        if (nAnswer != wxYES)
            return true;
        for (tcDocument* pSource : aSources)
            tAutoAddAllEntriesFromDocument(pTarget, pSource);
        return true;
    }
};

tcInterfaceMultiDoc& MultiDocInterface()
{
    // A static object lives until the program ends, so the pointer kept by the registry and by
    // menu records outlives the window.
    static tcInterfaceMultiDoc s;
    return s;
}

// Runs from tInstallMultiDocInterface and again from the window's constructor; the lookup makes
// the later call do nothing.
void RegisterMultiDocInterface()
{
    // The controller's interface, when registered, is the one route.
    if (!tcInterfaceRegistry::FindNamedInterface("multidoc"))
        tcInterfaceRegistry::RegisterNamedInterface("multidoc", &MultiDocInterface());
}
}

// ---- the window ----

CDlgMultiDocumentManager::CDlgMultiDocumentManager(wxWindow* pParent)
    : wxMiniFrame(pParent, wxID_ANY, L"Multi-Document Smart-Search", wxDefaultPosition, wxSize(800, 600),
                  wxRESIZE_BORDER | wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxSYSTEM_MENU |
                      wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW)
{
    vkLog(L"CDlgMultiDocumentManager");
    tDebugContextEnter("CDlgMultiDocumentManager");
    const wxString sIcon = g_sDataPath + L"/Images/Menu/MultiDocument.png";
    if (wxFileExists(sIcon))
    {
        // Keeps wxWidgets from showing a message when the image can't be read; the window then
        // just keeps its default icon.
        wxLogNull quiet;
        wxIcon icon;
        if (icon.LoadFile(sIcon, wxBITMAP_TYPE_PNG))
            SetIcon(icon);
    }
    RegisterMultiDocInterface();

    // The callback holds this window's address, so the id is kept for the destructor to remove it.
    // It is registered before the list control exists, which is why OnDocumentAdded tests m_pList.
    m_nListener = g_MultiDocumentManager.AddDocumentAddedListener(
        [this](uint32_t nIndex, const std::wstring& sPath) { OnDocumentAdded(nIndex, sPath); });

    auto* pMain = new wxBoxSizer(wxVERTICAL);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    pMain->Add(pRow, 1, wxEXPAND | wxALL, 0);
    auto* pListBox =
        new wxStaticBoxSizer(wxVERTICAL, this, L"Configure list of documents here (right-click in list for options):");
    auto* pSearchBox = new wxStaticBoxSizer(wxVERTICAL, this, L"Search");
    // The proportions 1 and 4 give the document list about a fifth of the width and the search the
    // rest.
    pRow->Add(pListBox, 1, wxEXPAND);
    pRow->Add(pSearchBox, 4, wxEXPAND | wxALL, 0);
    // Controls inside a static box sizer take the box itself as parent, as wxWidgets recommends;
    // the buttons and the list below do the same.
    m_pSearchPanel = new CPanelMultiDocumentManagerSearch(pSearchBox->GetStaticBox());
    m_pSearchPanel->Init();
    pSearchBox->Add(m_pSearchPanel, 1, wxEXPAND | wxALL, 0);

    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    pListBox->Add(pButtons, 0, wxEXPAND);
    auto* pLoad = new wxButton(pListBox->GetStaticBox(), wxID_ANY, L"Select file(s) ...");
    auto* pFolder = new wxButton(pListBox->GetStaticBox(), wxID_ANY, L"Add folder (recursive) ...");
    pButtons->Add(pLoad, 0);
    pButtons->Add(pFolder, 0);
    // These names tie together a button, its image, its tooltip and its command: OnCommand looks
    // the controls up by them and passes the same name to DoCommand.
    m_ControlMap.AddControl(pLoad, L"load");
    m_ControlMap.AddControl(pFolder, L"add_folder_recursive");
    pLoad->Bind(wxEVT_BUTTON, &CDlgMultiDocumentManager::OnCommand, this);
    pFolder->Bind(wxEVT_BUTTON, &CDlgMultiDocumentManager::OnCommand, this);
    tApplyButtonImages((g_sDataPath + L"/Images/Menu/").ToStdWstring(),
                       std::map<std::wstring, std::wstring>{{L"load", L"AddMulti.png"},
                                                            {L"add_folder_recursive", L"folder.png"}},
                       m_ControlMap);
    m_mapToolTips[L"load"] = L"Load document into the Multi-Document Manager (TMX, XLIFF, wqTerm, Vantor etc.)";
    m_mapToolTips[L"add_folder_recursive"] = L"Add documents recursively in selected folder (TMX, TBX, XLIFF, wqTerm)";
    tApplyControlTooltipsByName(m_ControlMap, m_mapToolTips);

    m_pList = new wxListCtrl(pListBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    m_pList->AppendColumn(L"Filename/path", wxLIST_FORMAT_LEFT, 350);
    m_pList->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CDlgMultiDocumentManager::OnListRightClick, this);
    pListBox->Add(m_pList, 1, wxEXPAND);
    // Documents loaded before the window existed are listed too.
    for (size_t i = 0; i < g_MultiDocumentManager.GetNumDocuments(); ++i)
        m_pList->InsertItem(m_pList->GetItemCount(), g_MultiDocumentManager.GetPath(i));

    auto* pHelp = new wxTextCtrl(this, wxID_ANY, kMultiDocHelp, wxDefaultPosition, wxSize(-1, 90),
                                 wxTE_MULTILINE | wxTE_READONLY | wxBORDER_SIMPLE);
    pMain->Add(pHelp, 0, wxEXPAND | wxALL, 2);
    SetSizer(pMain);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgMultiDocumentManager::OnClose, this);
    tCloseOnEscape(this);
    // Over the main window, below its menu bar, rather than wherever the
    // window manager puts a window without a place.
    wxWindow* pOver = pParent ? wxGetTopLevelParent(pParent) : wxTheApp->GetTopWindow();
    // Without a parent the application's top window is used, and that may be this very window;
    // then, or when no place can be worked out, the position stays as it is.
    wxPoint at;
    if (pOver != this && tCentredOver(pOver, GetSize(), at))
        SetPosition(at);
}

CDlgMultiDocumentManager::~CDlgMultiDocumentManager()
{
    vkLog(L"~CDlgMultiDocumentManager");
    tDebugContextLeave("CDlgMultiDocumentManager");
    vkLog(L"Done");
    // Without this the manager would call into a destroyed window when the next document is added.
    g_MultiDocumentManager.RemoveDocumentAddedListener(m_nListener);
    if (s_pWindow == this)
        s_pWindow = nullptr;
}

void CDlgMultiDocumentManager::OnCommand(wxCommandEvent& event)
{
    // Both buttons share this handler, so the sender is found by comparing window ids. The names
    // are plain ASCII, which lets them be widened character by character for the lookup.
    for (const char* sName : {"load", "add_folder_recursive"})
    {
        wxWindow* p = m_ControlMap.GetControlByName(std::wstring(sName, sName + std::strlen(sName)));
        if (p && p->GetId() == event.GetId())
            DoCommand(sName, {});
    }
}

// Also reached from the fCommand hook and from tOpenMultiDocSearch. Only "search" uses the
// arguments, and an unknown name does nothing.
void CDlgMultiDocumentManager::DoCommand(const std::string& sName, const std::vector<std::wstring>& asArgs)
{
    vkLog(L"DoCommand");
    if (sName == "load")
        g_MultiDocumentManager.DoOpen();
    else if (sName == "add_folder_recursive")
        g_MultiDocumentManager.AddFolderRecursive();
    else if (sName == "search" && m_pSearchPanel)
        m_pSearchPanel->DoGenericCommandTest("search", asArgs);
}

void CDlgMultiDocumentManager::ShowAll()
{
    if (m_pSearchPanel)
        m_pSearchPanel->ShowAll();
}

void CDlgMultiDocumentManager::OnDocumentAdded(uint32_t, const std::wstring& sPath)
{
    if (!m_pList)
        return;
    const long n = m_pList->InsertItem(m_pList->GetItemCount(), sPath);
    // The list allows several selected rows and the earlier ones are not deselected. Documents
    // added one after another therefore all stay selected, ready for the auto-add command on
    // selected documents.
    m_pList->SetItemState(n, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// The row texts are later given to FindDocumentByPath as keys, so the list must show each path
// just as the manager knows it.
std::vector<std::wstring> CDlgMultiDocumentManager::GetSelectedPaths() const
{
    std::vector<std::wstring> a;
    // The search starts at -1, before the first row, and ends when GetNextItem returns -1; without
    // a list the loop doesn't run and the result is empty.
    for (long i = -1; m_pList && (i = m_pList->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
    {
        const std::wstring s = m_pList->GetItemText(i).ToStdWstring();
        if (!s.empty())
            a.push_back(s);
    }
    return a;
}

void CDlgMultiDocumentManager::OnListRightClick(wxListEvent&)
{
    // The handler lives on the stack and is pushed onto the window's handler chain for the time of
    // the menu, so each way out of this function has to pass PopEventHandler. The inner block
    // destroys the menu before that.
    tcEvtHandlerTest handler;
    PushEventHandler(&handler);
    {
        // A registered interface takes precedence, so the menu calls the same object as other
        // users of the name; the local one is the fallback.
        tcInterface* pInterface = tcInterfaceRegistry::FindNamedInterface("multidoc");
        if (!pInterface)
            pInterface = &MultiDocInterface();
        std::vector<tsCommandDesc> aRecords(2);
        aRecords[0].m_sTitle = L"Auto-add all entries from selected document(s)";
        aRecords[0].m_pInterface = pInterface;
        aRecords[0].m_sMethod = "auto_add_all_from_selected_documents";
        // The paths are fixed when the menu is built. With no row selected the list is empty, and
        // the local interface then returns without asking anything.
        aRecords[0].m_asArgs = GetSelectedPaths();
        aRecords[0].m_Properties[L"description"] = aRecords[0].m_sTitle;
        aRecords[1].m_sTitle = L"Auto-add all entries from all documents";
        aRecords[1].m_pInterface = pInterface;
        aRecords[1].m_sMethod = "auto_add_all_from_all_documents";
        aRecords[1].m_Properties[L"description"] = aRecords[1].m_sTitle;
        wxMenu menu;
        tCreateCommandMenuItems2(&menu, aRecords, &handler);
        menu.AppendSeparator();
        menu.Append(wxID_CANCEL, L"Cancel", wxEmptyString);
        if (tPromptMayShowModal())
            PopupMenu(&menu);
    }
    // False tells wxWidgets not to delete the handler, which is a local variable.
    PopEventHandler(false);
}

// The veto keeps the window alive with its list and search panel. A shown window is hidden, and
// OpenMultiDocumentManager brings the same one back.
void CDlgMultiDocumentManager::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto())
        event.Veto();
    Show(!IsShown());
}

CDlgMultiDocumentManager* tMultiDocumentManagerWindow() { return s_pWindow; }

// The parent counts only for the call that creates the window. Later calls reuse it, and showing,
// restoring and raising it in turn covers a hidden, a minimised and a covered window alike.
CDlgMultiDocumentManager* OpenMultiDocumentManager(wxWindow* pParent)
{
    if (!s_pWindow)
        s_pWindow = new CDlgMultiDocumentManager(pParent);
    s_pWindow->Show();
    s_pWindow->Iconize(false);
    s_pWindow->Raise();
    return s_pWindow;
}

void tInstallMultiDocInterface()
{
    RegisterMultiDocInterface();
    tsMultiDocHooks& hooks = tServiceHooks().MultiDoc;
    // This hook and fCommand return false when no window exists, so the caller can tell that
    // nothing was done; neither of them opens one.
    hooks.fShowAll = [] {
        if (!s_pWindow)
            return false;
        s_pWindow->ShowAll();
        return true;
    };
    hooks.fCommand = [](const std::string& sName, const std::vector<std::wstring>& asArgs) {
        if (!s_pWindow)
            return false;
        s_pWindow->DoCommand(sName, asArgs);
        return true;
    };
    // The vector is a snapshot of the manager's list at the time of the call.
    hooks.fDocuments = [] {
        std::vector<tcDocument*> apDocs;
        for (size_t i = 0; i < g_MultiDocumentManager.GetNumDocuments(); ++i)
            apDocs.push_back(g_MultiDocumentManager.GetDocument(i));
        return apDocs;
    };
    hooks.fFindDocumentByPath = [](const std::wstring& sPath) {
        return g_MultiDocumentManager.FindDocumentByPath(sPath);
    };
    hooks.fAutoAddAllEntries = tAutoAddAllEntriesFromDocument;
}

// Opens the window and goes straight on to choosing files. True means that the window was there
// for the command, not that a document was loaded.
bool tOpenMultiDocSearch()
{
    wxWindow* pFrame = tFrameParent();
    if (!pFrame)
    {
        vkLog(L"OpenMultiDocSearch: no frame");
        return false;
    }
    OpenMultiDocumentManager(pFrame)->DoCommand("load", {});
    return true;
}

// ---- auto-add ----

namespace
{
// The language tags of the records' lines that match no language of the
// termbase, each once, in the order met.
std::vector<std::wstring> tLanguagesMissingFrom(tcDocument* pDoc, const std::vector<tsMatchInfo>& aRecords)
{
    std::vector<std::wstring> asMissing;
    // With a termbase that matches "en" only, lines labelled "en", "fr", "", "de" and "fr" give
    // "fr" and "de": empty labels are passed over and repeats are dropped.
    for (const tsMatchInfo& m : aRecords)
        for (const tsLineInfo& line : m.aLines)
            if (!line.sLabel.empty() && !FindClosestMatchingTermLang(pDoc, line.sLabel) &&
                std::find(asMissing.begin(), asMissing.end(), line.sLabel) == asMissing.end())
                asMissing.push_back(line.sLabel);
    return asMissing;
}

// Units whose languages the termbase lacks are refused: setting a language
// up here would add it to every existing entry (marking each one changed)
// and still leave the new entry without its terms. The message saying so,
// empty when nothing is refused.
std::wstring tMissingLanguagesRefusal(tcDocument* pDoc, const std::vector<tsMatchInfo>& aRecords)
{
    // Only term documents are checked; for others the result is empty, which the callers take as
    // leave to go on.
    if (!tIsTermDocument(pDoc))
        return std::wstring();
    const std::vector<std::wstring> asMissing = tLanguagesMissingFrom(pDoc, aRecords);
    if (asMissing.empty())
        return std::wstring();
    std::wstring sList;
    for (const std::wstring& s : asMissing)
        sList += (sList.empty() ? L"" : L", ") + s;
    vkLog(L"AddAll refused: no termbase language for %ls", sList.c_str());
    return L"The termbase has no language for " + sList +
           L". Add the language to the termbase first; nothing was added.";
}

void tTellRefusal(const std::wstring& sText)
{
    tPromptMessageBox(sText, L"Auto-add", wxOK | wxICON_WARNING, wxOK);
}
} // namespace

// Holds a read lock on the source and a write lock on the target while entries are made. Only TMX
// and XLIFF sources yield units here; a source of another type ends with no entry added.
void tAutoAddAllEntriesFromDocument(tcDocument* pTarget, tcDocument* pSource)
{
    vkLog(L"tAutoAddAllEntriesFromDocument");
    if (!pTarget || !pSource)
        return;
    // Held in optionals so that a refusal can give the locks back before its message box waits for
    // the user; on the other paths they are released at the end of the function.
    std::optional<tcReadersWriterReadLock> read(std::in_place, pSource->GetReadersWriter());
    std::optional<tcReadersWriterWriteLock> write(std::in_place, pTarget->GetReadersWriter());
    if (pTarget->GetNumSections() < 1 || !tCheckPrivilege(pTarget, 300) || !tCheckPrivilege(pTarget, 100))
        return;
    std::vector<tsMatchInfo> aMatches;
    if (pSource->DocumentTypeIs(L"TMX"))
        DoShowAllTMX(pSource, aMatches);
    else if (pSource->DocumentTypeIs(L"XLIFF"))
        DoShowAllXLIFF(pSource, aMatches);
    vkLog(L"tAutoAddAllEntriesFromDocument:%d matches", int(aMatches.size()));
    // All units are checked before the first is added, so a language missing from the last unit
    // leaves the target untouched instead of half filled.
    if (std::wstring sRefusal = tMissingLanguagesRefusal(pTarget, aMatches); !sRefusal.empty())
    {
        // Told once the locks are given back.
        write.reset();
        read.reset();
        tTellRefusal(sRefusal);
        return;
    }
    tcEntry* pLast = nullptr;
    for (const tsMatchInfo& m : aMatches)
        pLast = tAddAllLines(pTarget, m);
    // The selection moves once, after the loop, and not for each new entry on the way.
    if (pLast)
        Evt_SelectEntry.Trigger(nullptr, pLast);
    vkLog(L"tAutoAddAllEntriesFromDocument:Done");
}

tcEntry* tAddAllLines(tcDocument* pDoc, const tsMatchInfo& record)
{
    vkLog(L"tAddAllLines");
    // These tests and the section lookup come before the entry is allocated, so the early returns
    // have nothing to free. They also ensure that record.aLines.front() exists further down.
    if (!pDoc || !tCheckPrivilege(pDoc, 300) || pDoc->GetNumSections() < 1 || record.aLines.empty())
        return nullptr;
    // No current section (-1) or one past the end means the first.
    int nSection = g_App.nSelectedSection;
    if (nSection < 0 || nSection >= pDoc->GetNumSections())
        nSection = 0;
    auto* pSection = static_cast<tcLanguage*>(pDoc->GetSection(nSection));
    if (!pSection)
        return nullptr;
    // Needed for callers that pass a single record. tAutoAddAllEntriesFromDocument has already
    // checked its whole batch, so its loop is not expected to stop at this message box while the
    // locks are held.
    if (std::wstring sRefusal = tMissingLanguagesRefusal(pDoc, {record}); !sRefusal.empty())
    {
        tTellRefusal(sRefusal);
        return nullptr;
    }
    tcNode* pNode = pDoc->AllocateElementByID(4, true, false);
    // A schema without the entry element type makes nothing.
    if (!pNode || !pNode->IsKindOfClass(NODE_ENTRY))
    {
        vkLog(L"tAddAllLines: the schema has no entry element (ID 4)");
        // The node is in no section yet, so it must be deleted here; deleting null does nothing.
        delete pNode;
        return nullptr;
    }
    // The class test above makes this cast valid.
    auto* pEntry = static_cast<tcEntry*>(pNode);
    AutoAddRequiredChildren(pEntry);
    // A term document takes all lines of the record. Other documents get only the text of the
    // first line, as the lemma sign, and a warning in the log.
    if (tIsTermDocument(pDoc))
    {
        tAddAllLines_wqTerm(pDoc, pEntry, record);
    }
    else
    {
        vkLogVisibleWarning(L"Please note there is currently only partial support for AddAll in non-wqTerm documents");
        pEntry->SetLemmaSign(record.aLines.front().sText.c_str());
    }
    // The entry is filled and marked before it goes into the section, and the event follows the
    // insertion, so listeners meet a complete entry that is already in its place.
    pEntry->SetChanged(true, false);
    pEntry->SetNew(true, false);
    pSection->InsertEntry(pEntry);
    Evt_LemmaInserted.Trigger(nullptr, pEntry);
    pDoc->SetDirty();
    return pEntry;
}
