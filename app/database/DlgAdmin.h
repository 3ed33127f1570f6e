// The administration dialog of the open document: analysis and repair of
// node IDs, homonym numbers and cross-references, the report, the ID
// counters, index optimisation and two global switches.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class CHtmlProvider;
class tcDocument;
class tcIO;
class tcNode;
class wxCheckBox;
class wxCommandEvent;

// CDlgAdmin shows every page as HTML in one pane; made once per document by
// the main frame and shown without being modal.
class CDlgAdmin : public wxDialog
{
public:
    CDlgAdmin(wxWindow* pParent, tcDocument* pDoc);
    // Switches node IDs and the advanced functions off again.
    ~CDlgAdmin() override;

    // Full analysis: every entry loaded, the five lists filled, the report
    // shown.
    void Analyze();
    void AnalyzeDupIDsOnly();
    void GenerateReport();
    // Repairs what the lists describe, under the document lock of a source
    // with check-outs (released again however the repair ends).
    void Repair();
    void Help();
    void Info();
    void OptimiseIndexes();
    // Empties the lists and clears both flags.
    void ClearResults();
    void FindIncorrectHomonymNumbers();
    void FindInvalidRefs();
    bool OnLinkClicked(const wxString& sLink);

    void OnAnalyse(wxCommandEvent&) { Analyze(); }
    void OnRepair(wxCommandEvent&);
    void OnSaveReport(wxCommandEvent&);
    void OnInfo(wxCommandEvent&) { Info(); }
    void OnOptimise(wxCommandEvent&) { OptimiseIndexes(); }
    void OnHelp(wxCommandEvent&) { Help(); }
    void OnShowIDs(wxCommandEvent&);
    void OnAdvanced(wxCommandEvent&);
    void OnClose(wxCommandEvent&);

    // The page shown last, as UTF-8.
    const std::string& GetReport() const { return m_sReport; }
    bool IsAnalysed() const { return m_bAnalysed; }
    bool IsRepaired() const { return m_bRepaired; }

    tcDocument* m_pDoc;
    CHtmlProvider* m_pHTML = nullptr;
    std::string m_sReport;
    bool m_bAnalysed = false;
    bool m_bRepaired = false;
    std::vector<tcNode*> m_apZeroIDs;
    std::vector<tcNode*> m_apDups;
    std::vector<tcNode*> m_apHomonymProblems;
    std::vector<tcNode*> m_apInvalidRefs;
    std::vector<tcNode*> m_apInvalidSenseRefs;

private:
    // The document source of this dialog's document; null when it has none
    // or it is not the current one.
    tcIO* SourceIO() const;
    void ShowReport();
    void StartPage(const char* sTitle);
    void EndPage();
    wxCheckBox* m_pShowIDs = nullptr;
    wxCheckBox* m_pAdvanced = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// Fills the section preview's question whether the advanced administration
// mode is on.
void tInstallAdminModeSeam();
