/*
 * Checks a dictionary database for faulty IDs, homonym numbers and cross-references, repairs them
 * and reports in an HTML pane. Control comes in through the buttons and through links in that
 * pane. An analysis requests the loading of all entries, fills lists of node pointers, sets
 * m_bAnalysed and renders m_sReport; Repair works from those lists and replaces the report. The
 * help, information and optimise pages empty the lists, so a new analysis has to come before the
 * next repair. Display and saving share the one report string. Two global flags toggled here
 * affect other windows until the dialog is destroyed.
 */
#include "database/DlgAdmin.h"

#include "commands/vkController.h"
#include "database/vkAdminAnalysis.h"
#include "filters/vkFilterNode.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "model/vkIDAssigner.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "model/vkSchemaEdit.h"
#include "model/vkUser.h"
#include "model/vkValueHelpers.h"
#include "services/vkModifyGate.h"
#include "services/vkServiceHooks.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "preview/vkSectionPreview.h"
#include "services/vkSectionFace.h"
#include "services/vkLoadGuards.h"
#include "services/vkWindowList.h"
#include "tree/Edit.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace
{
// These ids tie the controls created in the constructor to the event table, so a new button needs
// an id here, a row in the constructor's array and a table entry.
enum
{
    ID_ANALYSE = 6249,
    ID_REPAIR = 6250,
    ID_SAVE_REPORT = 6251,
    ID_DATABASE_INFO = 6252,
    ID_OPTIMISE = 6253,
    ID_HELP = 6254,
    ID_SHOW_NODE_IDS = 6255,
    ID_ADVANCED = 6256
};

const char* const s_sBodyStyle = "style=\"font-family: arial,verdana,tahoma\"";

// The report is a byte string in UTF-8. Wide text has to pass through here, or through
// tEscapeHTMLText8 when it may contain markup characters.
std::string tUTF8(const std::wstring& s) { return wxString(s).ToStdString(wxConvUTF8); }

// The format must hold exactly one %d, because a single int is passed. Output beyond 255
// characters is cut off, so longer text is appended to the report separately.
std::string tPrintf(const char* sFormat, int n)
{
    char s[256];
    snprintf(s, sizeof s, sFormat, n);
    return s;
}

// The link line of the duplicate-only analysis; the dialog's own links
// carry the process's link token.
std::string tDupLinkLine()
{
    return "<div>[ <a href=\"vantor://ANALYZE_DUP_IDS/" + tUTF8(tLinkTokenSuffix()) +
           "\">Analyze Database for Duplicate IDs only</a> ]</div>";
}

std::string tGeneratedLine(const char* sBefore, const char* sAfter)
{
    // Date and time are both formatted from this one reading; two readings around midnight could
    // pair the old date with the new time.
    const wxDateTime now = wxDateTime::Now();
    return std::string(sBefore) + "<i>Generated: " + now.Format("%Y-%m-%d").ToStdString() + " " +
           now.Format("%H:%M:%S").ToStdString() + "</i>" + sAfter;
}

std::string tElementName(tcNode* p)
{
    return p && p->GetElement() && p->GetElement()->GetName() ? tUTF8(p->GetElement()->GetName()) : "(no element)";
}

std::wstring tElementNameW(tcNode* p)
{
    const wchar_t* s = p && p->GetElement() ? p->GetElement()->GetName() : nullptr;
    return s ? s : L"";
}

// The cast yields null for a null pointer and for a node that is not an entry, so both give an
// empty string, as does an entry without a lemma sign.
std::wstring tLemma(tcNode* pEntryNode)
{
    auto* e = dynamic_cast<tcEntry*>(pEntryNode);
    return e && e->GetLemmaSign() ? std::wstring(e->GetLemmaSign()) : std::wstring();
}

// A null document ends the loop at once, and sections that are not a tcLanguage are skipped.
// Repair calls this before its first step and after each stage that changes IDs or references, so
// the next stage starts from rebuilt caches.
void tRebuildRefCaches(tcDocument* pDoc)
{
    for (int i = 0; pDoc && i < pDoc->GetNumSections(); ++i)
        if (auto* p = dynamic_cast<tcLanguage*>(pDoc->GetSection(i)))
            p->RebuildRefCache(true);
}
}

wxBEGIN_EVENT_TABLE(CDlgAdmin, wxDialog)
    EVT_BUTTON(ID_ANALYSE, CDlgAdmin::OnAnalyse)
    EVT_BUTTON(ID_REPAIR, CDlgAdmin::OnRepair)
    EVT_BUTTON(ID_SAVE_REPORT, CDlgAdmin::OnSaveReport)
    EVT_BUTTON(ID_DATABASE_INFO, CDlgAdmin::OnInfo)
    EVT_BUTTON(ID_OPTIMISE, CDlgAdmin::OnOptimise)
    EVT_BUTTON(ID_HELP, CDlgAdmin::OnHelp)
    EVT_CHECKBOX(ID_SHOW_NODE_IDS, CDlgAdmin::OnShowIDs)
    EVT_CHECKBOX(ID_ADVANCED, CDlgAdmin::OnAdvanced)
    EVT_BUTTON(wxID_OK, CDlgAdmin::OnClose)
wxEND_EVENT_TABLE()

CDlgAdmin::CDlgAdmin(wxWindow* pParent, tcDocument* pDoc)
    : wxDialog(pParent, wxID_ANY, tLocText("ADMIN_TITLE"), wxDefaultPosition, wxSize(600, 450),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_pDoc(pDoc)
{
    tDebugContextEnter("DlgAdmin");
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    const std::pair<int, const char*> aButtons[] = {{ID_ANALYSE, "ADMIN_ANALYSE"},
                                                    {ID_REPAIR, "ADMIN_REPAIR"},
                                                    {ID_SAVE_REPORT, "ADMIN_SAVE_REPORT"},
                                                    {ID_DATABASE_INFO, "ADMIN_DATABASE_INFO"},
                                                    {ID_OPTIMISE, "Optimise indexes"},
                                                    {ID_HELP, "ADMIN_HELP"}};
    for (const auto& b : aButtons)
    {
        auto* pButton = new wxButton(this, b.first, tLocText(b.second));
        pRow->Add(pButton, 0, wxALL, 1);
        if (b.first == ID_OPTIMISE)
        {
            // Decided once, while the dialog is built: without a usable IO, or with one that
            // cannot optimise, the button stays disabled.
            tcIO* pIO = SourceIO();
            pButton->Enable(pIO && pIO->CanOptimiseIndexes());
        }
    }
    pSizer->Add(pRow, 0, wxALL, 2);
    m_pShowIDs = new wxCheckBox(this, ID_SHOW_NODE_IDS, tLocText("ADMIN_SHOW_NODE_IDS"));
    m_pShowIDs->SetValue(g_bShowIDs);
    pSizer->Add(m_pShowIDs, 0, wxALL, 2);
    m_pAdvanced = new wxCheckBox(this, ID_ADVANCED, tLocText("ADMIN_ADVANCED"));
    m_pAdvanced->SetValue(g_bAdminAdvanced);
    pSizer->Add(m_pAdvanced, 0, wxALL, 2);
    // The callback captures nothing; the dialog travels as the owner pointer and is cast back
    // here. A null address becomes an empty string, which OnLinkClicked can compare without a
    // check.
    m_pHTML = CreateHTMLWindow(
        this, this, [](void* pOwner, const wchar_t* sAddress) {
            return static_cast<CDlgAdmin*>(pOwner)->OnLinkClicked(sAddress ? sAddress : L"");
        },
        nullptr, 0);
    if (m_pHTML && m_pHTML->GetWindow())
        pSizer->Add(m_pHTML->GetWindow(), 1, wxEXPAND | wxALL, 2);
    pSizer->Add(new wxButton(this, wxID_OK, tLocText("DIALOG_CLOSE")), 0, wxALIGN_CENTER | wxALL, 2);
    SetSizer(pSizer);
    // Wide enough for the whole button row in any language.
    const wxSize min = pSizer->GetMinSize();
    // The former size is the lower bound: a row needing 700 pixels gives a width of 716, one
    // needing 400 still gives 600. The size is set before Layout so that the controls are arranged
    // for it.
    SetSize(wxSize(std::max(600, min.x + 16), std::max(450, min.y)));
    Layout();
    // Fills the pane with its first page, so it has to follow the creation of m_pHTML.
    Help();
    CentreOnParent();
}

// Both flags are global and outlive the object, so they are reset here; otherwise node IDs and the
// advanced commands would stay switched on after the dialog is gone. Closing with the button
// merely hides the dialog and leaves the flags as they are.
CDlgAdmin::~CDlgAdmin()
{
    DeleteHTMLWindow(m_pHTML);
    g_bShowIDs = false;
    g_bAdminAdvanced = false;
    tDebugContextLeave("DlgAdmin");
}

// The application's current IO belongs to its current document, so it is handed out only while
// that is the document of this dialog. Callers have to expect null: Repair then works without
// locking, and OptimiseIndexes has nothing to run.
tcIO* CDlgAdmin::SourceIO() const
{
    return m_pDoc && g_App.GetCurrentDoc() == m_pDoc ? g_App.GetCurrentIO() : nullptr;
}

// The lists hold plain pointers into the document tree and own nothing, so clearing them deletes
// no nodes. With both flags down, OnRepair asks for an analysis and OnSaveReport declines.
void CDlgAdmin::ClearResults()
{
    m_apZeroIDs.clear();
    m_apDups.clear();
    m_apHomonymProblems.clear();
    m_apInvalidRefs.clear();
    m_apInvalidSenseRefs.clear();
    m_bAnalysed = false;
    m_bRepaired = false;
}

void CDlgAdmin::ShowReport()
{
    if (m_pHTML)
        m_pHTML->SetPage8(m_sReport);
}

// Drops the previous report and writes the page head; the caller appends the body and finishes
// with EndPage. Reserving up front avoids repeated reallocation while the many small pieces are
// added.
void CDlgAdmin::StartPage(const char* sTitle)
{
    m_sReport.clear();
    m_sReport.reserve(128 * 1024);
    tAppendHTMLPageHeader(m_sReport, sTitle, false, s_sBodyStyle, "000000", "FFFFFF", nullptr);
}

void CDlgAdmin::EndPage() { m_sReport += "</body></html>\n"; }

void CDlgAdmin::Help()
{
    ClearResults();
    StartPage("Database administration");
    m_sReport += tDupLinkLine();
    m_sReport += "<p><b>Advanced database administration</b>";
    m_sReport += "<p><i>Important notice: This dialog is intended for advanced users only. This dialog contains "
                 "advanced administration functions that, if used improperly, can damage the database.</i>";
    m_sReport += "<hr>";
    m_sReport += "<p><b>" + tEscapeHTMLText8(tLocText("ADMIN_SHOW_NODE_IDS")) + ":</b>";
    m_sReport += "<p>This option enables the display of the unique identifiers of each node in the preview and the "
                 "tree view.";
    m_sReport += "<p><b>" + tEscapeHTMLText8(tLocText("ADMIN_ADVANCED")) + ":</b>";
    m_sReport += "<p>This option enables advanced database administration functionality elsewhere in the "
                 "application. This includes:";
    m_sReport += "<ul><li>The 'Assign new ID' command of the tree view's context menu: it gives a node a new ID, "
                 "which may be needed when repairing a database. Incoming cross-references to the node can break, "
                 "and the entry's time stamp is not updated.</ul>";
    EndPage();
    ShowReport();
}

void CDlgAdmin::Info()
{
    // Leaving an analysis for this page discards its results, so the lists do not outlast the
    // report that described them.
    ClearResults();
    StartPage("Database information");
    m_sReport += tDupLinkLine();
    m_sReport += "<p><b>Database information</b>";
    tcIDAssigner* pIDs = m_pDoc ? m_pDoc->GetIDAssigner() : nullptr;
    m_sReport += tPrintf("<p>Next ID: %d</p>", pIDs ? static_cast<int>(pIDs->RetrieveNextID()) : 0);
    m_sReport += "<p>";
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    m_sReport += tPrintf("DTD: Next element/attribute ID: %d", pDTD ? static_cast<int>(pDTD->GetNextTypeID()) : 0);
    m_sReport += tPrintf("<br>DTD: Next list item ID: %d", pDTD ? static_cast<int>(pDTD->GetNextListID()) : 0);
    m_sReport += "</p>";
    m_sReport += tGeneratedLine("<p><hr>", "");
    EndPage();
    ShowReport();
}

void CDlgAdmin::OptimiseIndexes()
{
    ClearResults();
    StartPage("Optimising indexes");
    m_sReport += "<p><b>Optimising indexes...</b></p>";
    // The unfinished page is shown and the yield lets it be painted before the call below blocks
    // the window. The text stays in m_sReport, and the outcome is appended to it for the second
    // display.
    ShowReport();
    wxSafeYield(this);
    tcIO* pIO = SourceIO();
    // Without an IO there is nothing to optimise, and that counts as success.
    const bool bOK = !pIO || pIO->OptimiseIndexes();
    m_sReport += bOK ? "<p>Success." : "<p>Failed.";
    m_sReport += tGeneratedLine("</p><p><hr>", "</p>");
    EndPage();
    ShowReport();
}

void CDlgAdmin::FindIncorrectHomonymNumbers() { tFindIncorrectHomonymNumbers(m_pDoc, m_apHomonymProblems); }

void CDlgAdmin::FindInvalidRefs() { tFindInvalidRefs(m_pDoc, m_apInvalidRefs, m_apInvalidSenseRefs); }

namespace
{
// A result below 1 means the load was cancelled or failed. The user is warned, but the caller
// carries on, so the analysis then covers just the entries that are in memory.
void tLoadEverything()
{
    if (tRequestLoadAll(nullptr, false, nullptr) < 1)
        tPromptMessageBox(L"WARNING: The 'load all entries' process did not complete (it was either cancelled, or "
                          L"there was an error), so database analysis may be incorrect as it may be based on a "
                          L"partial subset of the data only. It is recommended you close this dialog and try again.",
                          tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
}
}

// Loading comes first because the searches walk the tree in memory: a duplicate whose partner is
// not loaded would go unnoticed. The old results are cleared before the searches fill the lists
// again.
void CDlgAdmin::Analyze()
{
    tcDebugInfo di("Analyze");
    vkLog(L"Analyze");
    wxBusyCursor busy;
    tLoadEverything();
    ClearResults();
    tFindZeroIDs(m_pDoc, m_apZeroIDs);
    tFindDuplicateIDs(m_pDoc, m_apDups);
    FindIncorrectHomonymNumbers();
    FindInvalidRefs();
    m_bAnalysed = true;
    GenerateReport();
}

// The homonym and reference lists stay empty here, so their zero counts in the report mean that
// they were not checked. The result still counts as an analysis and opens the way to Repair.
void CDlgAdmin::AnalyzeDupIDsOnly()
{
    tcDebugInfo di("AnalyzeDupIDsOnly");
    vkLog(L"AnalyzeDupIDsOnly");
    wxBusyCursor busy;
    tLoadEverything();
    ClearResults();
    tFindZeroIDs(m_pDoc, m_apZeroIDs);
    tFindDuplicateIDs(m_pDoc, m_apDups);
    m_bAnalysed = true;
    GenerateReport();
}

void CDlgAdmin::GenerateReport()
{
    tcDebugInfo di("GenerateReport");
    vkLog(L"GenerateReport");
    m_sReport.clear();
    // A rough estimate of 512 bytes per problem; the added 1 keeps some room when there are no
    // problems at all.
    m_sReport.reserve(512 * (m_apDups.size() / 2 + m_apZeroIDs.size() + m_apHomonymProblems.size() +
                             m_apInvalidRefs.size() + m_apInvalidSenseRefs.size() + 1));
    m_sReport += tDupLinkLine();
    tAppendHTMLPageHeader(m_sReport, "Database analyze results", false, s_sBodyStyle, "000000", "FFFFFF", nullptr);
    // m_apDups is a flat list in which two neighbours form a pair, so six pointers are three
    // pairs. The total counts pairs, not nodes, along with the entries of the other lists.
    const int nPairs = static_cast<int>(m_apDups.size() / 2);
    const int nTotal = nPairs + static_cast<int>(m_apZeroIDs.size() + m_apHomonymProblems.size() +
                                                 m_apInvalidRefs.size() + m_apInvalidSenseRefs.size());
    m_sReport += tPrintf("<p>Total number of errors found: %d\n", nTotal);
    m_sReport += tPrintf("<p>Duplicate ID pairs found: %d\n", nPairs);
    m_sReport += tPrintf("<br>Zero-value IDs found: %d\n", static_cast<int>(m_apZeroIDs.size()));
    m_sReport += tPrintf("<br>Problems with homonym numbers: %d\n", static_cast<int>(m_apHomonymProblems.size()));
    m_sReport += tPrintf("<br>Invalid cross-references: %d\n", static_cast<int>(m_apInvalidRefs.size()));
    m_sReport += tPrintf("<br>Invalid cross-references to senses: %d\n", static_cast<int>(m_apInvalidSenseRefs.size()));
    m_sReport += "<hr>";
    if (!m_apDups.empty())
    {
        // The set counts an entry once however many of its nodes are duplicated; nodes outside any
        // entry are left out of the count.
        std::set<tcNode*> aEntries;
        for (tcNode* p : m_apDups)
            if (tcNode* e = tGetNodeEntry(p))
                aEntries.insert(e);
        char sLine[160];
        snprintf(sLine, sizeof sLine, "<p>Duplicate ID pairs [duplicate pairs: %d, entries: %d]:", nPairs,
                 static_cast<int>(aEntries.size()));
        m_sReport += sLine;
        m_sReport += "<p>";
        m_sReport += "<table border=1 cellpadding=1 cellspacing=0 style=\"font-size:0.9em;font-family:Arial\">";
        tcUserManager* pUsers = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
        auto fUser = [&](int nID) -> tcUser* { return pUsers ? pUsers->FindUserByID(static_cast<unsigned>(nID)) : nullptr; };
        const std::string sToken = tUTF8(tLinkTokenSuffix());
        // Steps from pair to pair; the test on i + 1 keeps the read of the second member inside
        // the list.
        for (size_t i = 0; i + 1 < m_apDups.size(); i += 2)
        {
            tcNode* a = m_apDups[i];
            tcNode* b = m_apDups[i + 1];
            // Bold marks a further pair with the same ID as the row above. If pairs 1 and 2 both
            // have ID 7 and pair 3 has ID 9, only row 2 is bold.
            const bool bBold = i >= 2 && m_apDups[i - 2]->GetID() == a->GetID();
            m_sReport += "<tr>" + tPrintf("<td>%d</td>", static_cast<int>(i / 2 + 1));
            // The token follows the number directly. OnLinkClicked removes it again before it
            // reads the ID, so the two places must keep the same order. It is appended outside
            // tPrintf and is therefore not read as part of a format.
            m_sReport += tPrintf("<td><a href=\"vantor://FILTER_NODE_ID/%d", static_cast<int>(a->GetID())) + sToken +
                         "\">FilterID</a></td>";
            const char* sCell = bBold ? "<td><b>%d</b></td>" : "<td>%d</td>";
            m_sReport += tPrintf(sCell, static_cast<int>(a->GetID())) + tPrintf(sCell, static_cast<int>(b->GetID()));
            // A pair member outside any entry shows "-" for lemma sign and
            // homonym number.
            for (tcNode* p : {a, b})
            {
                auto* e = dynamic_cast<tcEntry*>(tGetNodeEntry(p));
                m_sReport += "<td>" + (e ? tEscapeHTMLText8(tLemma(e)) : std::string("-")) + "</td>";
                m_sReport += e ? tPrintf("<td>%d</td>", e->GetHomNum()) : std::string("<td>-</td>");
            }
            for (int n = 0; n < 2; ++n)
            {
                tcNode* p = n ? b : a;
                m_sReport += "<td>";
                if (p->GetElement())
                    m_sReport += (n ? "Node2=" : "Node1=") + tEscapeHTMLText8(tElementNameW(p));
                m_sReport += "</td>";
            }
            for (tcNode* p : {a, b})
                m_sReport += "<td>" + tEscapeHTMLText8(tAdminCutText(tQueryS(p, L"/"))) + "</td>";
            // The author and date columns come from the entry of the first node alone. If that
            // node lies outside any entry, the row ends before them.
            tcNode* pFirstEntry = tGetNodeEntry(a);
            tcElement* pElement = pFirstEntry ? pFirstEntry->GetElement() : nullptr;
            for (unsigned k = 0; pElement && k < pElement->GetNumAttributes(); ++k)
            {
                tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(k));
                if (!pAttr)
                    continue;
                // The kind tells what the attribute records, the type how it is stored: user
                // attributes are read as a number and looked up, dates are read as text. An
                // attribute whose type does not fit its kind gets no cell.
                const teDefaultType eKind = pAttr->GetDefaultType();
                if ((eKind == ATTRDEF_USERCREATED || eKind == ATTRDEF_USERCHANGED) && pAttr->GetType() == ATTR_NDATA)
                {
                    tcUser* pUser = fUser(pFirstEntry->GetAttributeI(pAttr));
                    // A user ID that is no longer known, or a document without a user manager,
                    // still gets a blank cell, so the later columns of the row do not shift.
                    if (!pUser)
                        m_sReport += "<td>&nbsp;</td>";
                    else
                        m_sReport += std::string(eKind == ATTRDEF_USERCREATED ? "<td>+" : "<td>Edited:") +
                                     tEscapeHTMLText8(pUser->m_sName) + "</td>";
                }
                else if ((eKind == ATTRDEF_DATECREATED || eKind == ATTRDEF_DATECHANGED) && pAttr->GetType() == ATTR_CDATA)
                {
                    const wchar_t* s = pFirstEntry->GetAttributeS(pAttr);
                    m_sReport += std::string(eKind == ATTRDEF_DATECREATED ? "<td>+" : "<td>Edited:") +
                                 tEscapeHTMLText8(s ? s : L"") + "</td>";
                }
            }
            m_sReport += "</tr>";
        }
        m_sReport += "</table>";
    }
    m_sReport += "</body></html>";
    ShowReport();
}

// Works in stages: duplicate IDs, zero IDs, invalid references, homonym numbers. The first two and
// the test for the last rely on the lists of the analysis, whereas references are searched anew in
// the tree, so they are cleaned up even after a duplicates-only analysis.
void CDlgAdmin::Repair()
{
    tcDebugInfo di("Repair");
    tcIO* pIO = SourceIO();
    const bool bCheckout = pIO && (GetIOFlags(pIO) & 0x100);
    // The lock is released however the repair ends.
    struct tsUnlock
    {
        tcIO* p = nullptr;
        ~tsUnlock()
        {
            if (p)
                p->RequestDocUnlock();
        }
    } unlock;
    // In this mode the lock is taken before anything is touched, and the analysis is run again
    // under it, because entries may have changed since the user's analysis. The unlocker gets its
    // pointer only after the lock was granted, so a refusal releases nothing.
    if (bCheckout)
    {
        if (!pIO->RequestDocLock())
        {
            vkLog(L"Repair: the document lock was refused; nothing is changed");
            return;
        }
        unlock.p = pIO;
        Analyze();
    }
    wxBusyCursor busy;
    m_sReport.clear();
    StartPage("Database repair results");
    tcIDAssigner* pIDs = m_pDoc->GetIDAssigner();
    // Whether the node's entry may be changed now; writes why not.
    auto fMayChange = [&](tcNode* pEntry, const char* sRefused) {
        // Nodes outside any entry, and databases that need no check-out, may be changed without
        // asking.
        if (!pEntry || !bCheckout)
            return true;
        teChangedStatus eStatus = CHANGEDSTATUS_NONE;
        const bool bOK = tRequestModify(pEntry, &eStatus, false, nullptr);
        // Both answers count: an entry that can be modified but turned out to have changed
        // meanwhile is refused too, since the finding may no longer hold for it.
        if (eStatus != CHANGEDSTATUS_NONE || !bOK)
        {
            m_sReport += sRefused;
            return false;
        }
        return true;
    };
    // Sets the ID and flags the owning entry as changed. For a node outside any entry the cast
    // gives null, and only the ID is set.
    auto fSetID = [&](tcNode* p, tcNode* pEntry, unsigned nID) {
        p->SetID(nID);
        if (auto* e = dynamic_cast<tcEntry*>(pEntry))
            e->SetChanged(true, false);
    };

    tRebuildRefCaches(m_pDoc);
    // Duplicate IDs: one node of each group keeps the ID (the one the
    // references resolve to); the root and the sections never move, because
    // their own rows carry the ID.
    for (const std::vector<tcNode*>& aGroup : tDuplicateGroups(m_apDups))
    {
        // With nodes A, B and C sharing ID 7 and A as the keeper, B and C each get a fresh ID and
        // A stays at 7.
        tcNode* pKeep = tDuplicateKeeper(aGroup);
        for (tcNode* p : aGroup)
        {
            if (p == pKeep || tIsSkeletonNode(p))
                continue;
            tcNode* pEntry = tGetNodeEntry(p);
            // Referrers are collected while the node still has its old ID, since the search would
            // not find them under the new one. They serve only for the warning in the report; no
            // reference is redirected to the new ID.
            std::vector<tcReferences*> aRefs;
            if (pEntry)
            {
                if (auto* e = dynamic_cast<tcEntry*>(p))
                    LemmaFindReferrers(e, aRefs);
                else if (IsSenseNode(p, dynamic_cast<tcLanguage*>(pEntry->GetParent())))
                    SenseFindReferrers(p, aRefs);
            }
            if (!fMayChange(pEntry, "<br>Entry changed while trying to check it out, not re-assigning ID"))
                continue;
            // Read before fSetID overwrites it, because the report line names both the old and the
            // new ID.
            const unsigned nOld = p->GetID();
            const unsigned nNew = pIDs ? pIDs->AssignID() : 0;
            char s[256];
            snprintf(s, sizeof s, "<br>%s: Re-assigning ID for %u: new ID %u", tElementName(p).c_str(), nOld, nNew);
            m_sReport += s;
            if (!aRefs.empty())
                m_sReport += " (WARNING! Has cross-references to it.)";
            fSetID(p, pEntry, nNew);
        }
    }
    tRebuildRefCaches(m_pDoc);

    for (tcNode* p : m_apZeroIDs)
    {
        tcDebugInfo diZero("RepairZeroID");
        tcNode* pEntry = tGetNodeEntry(p);
        if (!fMayChange(pEntry, "<br>Entry changed while trying to check it out, not re-assigning ID"))
            continue;
        const unsigned nNew = pIDs ? pIDs->AssignID() : 0;
        char s[256];
        snprintf(s, sizeof s, "<br>%s: Assigning ID: %u", tElementName(p).c_str(), nNew);
        m_sReport += s;
        fSetID(p, pEntry, nNew);
    }
    tRebuildRefCaches(m_pDoc);

    // Invalid references, found again in the tree as it is now.
    std::vector<tcNode*> aStack;
    if (m_pDoc->GetDictionary())
        aStack.push_back(m_pDoc->GetDictionary());
    const char* sKept = "<br>Entry changed while attempting to check it out, not removing invalid reference";
    // Walks the tree with its own stack instead of recursion, so deep nesting does not use up the
    // call stack. Children are pushed before the node's type is tested, so nodes that hold no
    // references are still descended into.
    while (!aStack.empty())
    {
        tcNode* p = aStack.back();
        aStack.pop_back();
        for (unsigned i = 0; i < p->GetNumChildren(); ++i)
            if (tcNode* c = p->GetChild(static_cast<int>(i)))
                aStack.push_back(c);
        auto* pRefs = dynamic_cast<tcReferences*>(p);
        if (!pRefs)
            continue;
        tcNode* pHolder = tGetNodeEntry(pRefs);
        const std::string sLemma = tEscapeHTMLText8(tLemma(pHolder));
        // The index moves on only when a reference stays, because a removal shifts the next one
        // into its place. For good, bad, bad, good: r goes to 1, two removals happen at 1, then
        // the last good one moves r to 2, which equals the new count and ends the loop.
        for (unsigned r = 0; r < pRefs->GetNumRefEntries();)
        {
            if (pRefs->GetRefEntry(static_cast<int>(r)))
            {
                const unsigned nEntry = pRefs->GetRefEntryID(static_cast<int>(r));
                // Senses are addressed by the ID of the referenced entry plus an index, and k
                // follows the same rule as r: it stays put after a removal.
                for (int k = 0; k < pRefs->GetNumRefSenses(nEntry);)
                {
                    if (pRefs->GetRefSense(nEntry, k))
                    {
                        ++k;
                        continue;
                    }
                    m_sReport += "<br>Removing invalid sense reference on entry: " + sLemma;
                    if (!fMayChange(pHolder, sKept))
                    {
                        // A refused sense has to be stepped over; otherwise the loop would ask for
                        // the same one forever.
                        ++k;
                        continue;
                    }
                    pRefs->RemoveRefSenseByIndex(nEntry, static_cast<unsigned>(k));
                    if (auto* e = dynamic_cast<tcEntry*>(pHolder))
                        e->SetChanged(true, false);
                }
                ++r;
                continue;
            }
            m_sReport += "<br>Removing invalid reference on entry: " + sLemma;
            if (!fMayChange(pHolder, sKept))
            {
                ++r;
                continue;
            }
            pRefs->RemoveRefEntryByIndex(r);
            if (auto* e = dynamic_cast<tcEntry*>(pHolder))
                e->SetChanged(true, false);
        }
    }
    tRebuildRefCaches(m_pDoc);

    // The list only decides whether this stage runs. Once it does, the language sections are all
    // renumbered, not just the entries that were listed, and each gets its event after its numbers
    // are final.
    if (!m_apHomonymProblems.empty())
    {
        m_sReport += "<p>Fixing homonym numbers.";
        for (int i = 0; i < m_pDoc->GetNumSections(); ++i)
            if (auto* pSection = dynamic_cast<tcLanguage*>(m_pDoc->GetSection(i)))
            {
                tFixLangHomonymNumbers(pSection, true);
                Evt_LemmasResorted.Trigger(pSection, nullptr);
            }
    }
    m_sReport += "<p>Done.";
    m_sReport += "</body></html>\n";
    // The document is marked dirty even if each change was refused.
    m_pDoc->SetDirty();
    ShowReport();
    // Set at the end because a repeated analysis clears the flag on the way. It blocks a second
    // repair from the same lists until a new analysis or another page resets it.
    m_bRepaired = true;
    tRefreshAllWQWindows();
}

// The tests run in this order: a finished repair ends silently, a lacking analysis and an analysis
// without findings each get a message, and only then is the database changed.
void CDlgAdmin::OnRepair(wxCommandEvent&)
{
    if (m_bRepaired)
        return;
    if (!m_bAnalysed)
    {
        tPromptMessageBox(tLocText("ADMIN_MUST_ANALYSE"), tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION,
                          wxOK);
        return;
    }
    if (m_apDups.size() / 2 + m_apZeroIDs.size() + m_apHomonymProblems.size() + m_apInvalidRefs.size() +
            m_apInvalidSenseRefs.size() ==
        0)
    {
        tPromptMessageBox(tLocText("ADMIN_NO_ERRORS_FOUND"), tLocText("MESSAGE_NOTHING_TO_DO"),
                          wxOK | wxICON_INFORMATION, wxOK);
        return;
    }
    Repair();
}

// Saves m_sReport as last built, which is the repair report once a repair has run; the suggested
// file name follows the same flag.
void CDlgAdmin::OnSaveReport(wxCommandEvent&)
{
    if (!m_bAnalysed && !m_bRepaired)
    {
        tPromptMessageBox(tLocText("ADMIN_NO_RESULTS"), tLocText("MESSAGE_NOTHING_TO_DO"), wxOK | wxICON_INFORMATION,
                          wxOK);
        return;
    }
    if (!tPromptMayAskFile())
        return;
    // A file dialog can change the working directory of the process, so it is noted here and
    // restored before the answer is looked at, on cancel as well.
    const wxString sFolder = wxGetCwd();
    tsPromptFileRequest request;
    request.eKind = tePromptFileKind::Save;
    request.sTitle = tLocText("DLG_FILE_SELECTOUTPUTFILE");
    request.sDefaultFile = tLocText(m_bRepaired ? "ADMIN_FILENAME_REPAIR" : "ADMIN_FILENAME_ANALYSE");
    request.sWildcard = tLocText("FILETYPE_HTML") + L" (*.html;*.htm)|*.html;*.htm|" + tLocText("FILETYPE_ALL") +
                        L" (*.*)|*.*";
    std::vector<std::wstring> aPaths;
    const int nAnswer = tPromptAskFile(request, aPaths);
    wxSetWorkingDirectory(sFolder);
    if (nAnswer != wxID_OK || aPaths.empty() || aPaths[0].empty())
        return;
    FILE* f = tOpenFile(aPaths[0].c_str(), L"w");
    const bool bOK = f && fwrite(m_sReport.data(), 1, m_sReport.size(), f) == m_sReport.size();
    // Buffered data may reach the disk only on closing, so a full disk can show up here although
    // fwrite succeeded. Clearing f passes that failure to the test below.
    if (f && fclose(f) != 0)
        f = nullptr;
    if (!bOK || !f)
        tPromptMessageBox(tLocText("FILE_COULD_NOT_SAVE"), tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
}

void CDlgAdmin::OnShowIDs(wxCommandEvent&)
{
    // The flag is flipped, not read from the checkbox. The two agree because the constructor sets
    // the box from the flag, so code that changes one has to change the other.
    g_bShowIDs = !g_bShowIDs;
    tRefreshAllWQWindows();
}

void CDlgAdmin::OnAdvanced(wxCommandEvent&)
{
    g_bAdminAdvanced = !g_bAdminAdvanced;
    tRefreshAllWQWindows();
}

void CDlgAdmin::OnClose(wxCommandEvent&) { Hide(); }

// Returns true when the link has been dealt with, which includes a refused one, and false for an
// address that is neither a web link nor one of the two commands.
bool CDlgAdmin::OnLinkClicked(const wxString& sLink)
{
    vkLog(L"OnLinkClicked");
    vkLog(L"DLGADMIN:LINK:%s", sLink.wc_str());
    if (tOpenWebLinkInBrowser(sLink))
        return true;
    std::wstring s = sLink.ToStdWstring();
    const std::wstring sDups = L"vantor://ANALYZE_DUP_IDS/";
    const std::wstring sFilter = L"vantor://FILTER_NODE_ID/";
    // Comparing from position 0 also works for a link shorter than the prefix: it simply comes out
    // unequal.
    const bool bDups = s.compare(0, sDups.size(), sDups) == 0;
    const bool bFilter = s.compare(0, sFilter.size(), sFilter) == 0;
    if (!bDups && !bFilter)
        return false;
    // The dialog's own pages add the token; a link from elsewhere is refused.
    if (!tStripLinkToken(s))
    {
        vkLog(L"DLGADMIN: link without this program's token refused");
        return true;
    }
    if (bDups)
    {
        AnalyzeDupIDsOnly();
        return true;
    }
    vkLog(L"FILTER_NODE_ID:%s", s.c_str());
    // The token is gone by now, so the text after the prefix is just the number: for an address
    // ending in FILTER_NODE_ID/1234 the pointer stands at 1234.
    const unsigned nID = static_cast<unsigned>(tStringToID(s.c_str() + sFilter.size()));
    for (tiSectionFace* pSection : CController::GetAllSectionWindows())
    {
        // Each section window gets a filter object of its own, which is first added to the window
        // and then applied through the same pointer.
        auto* pFilter = new tcFilterNodeID(nID);
        pSection->AddTemporaryUserFilter(pFilter);
        pSection->ApplySpecialFilter(pFilter);
    }
    return true;
}

void tInstallAdminModeSeam()
{
    // The flag is read at each call of the hook, so ticking or clearing the checkbox takes effect
    // without installing it again.
    tServiceHooks().fAdminMode = [] { return g_bAdminAdvanced; };
}
