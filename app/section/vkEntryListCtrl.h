// The entry-list control of a section window.
#pragma once

#include "section/vkEntryRows.h"

#include <wx/listctrl.h>

#include <functional>
#include <vector>

class tcDocument;
class tcSortedEntry;

// CWQListCtrl is the entry list of a section window: a virtual list whose
// rows are the owner's sorted entry records. It holds no row data; each
// text is made when the toolkit paints it.
class CWQListCtrl : public wxListCtrl
{
public:
    // Fills what decorates the rows at paint time (direction, tags,
    // check-outs, snapshots, IO); the document and the termbase flag are
    // set by the control.
    using tfRowState = std::function<void(tsEntryRowState& state)>;

    // pRows is the owner's list of rows and outlives the control. Report
    // style, virtual, single selection; no header unless a termbase.
    CWQListCtrl(wxWindow* pParent, wxWindowID nID, tcDocument* pDoc, const std::vector<tcSortedEntry*>* pRows,
                tfRowState fnState, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~CWQListCtrl() override;

    // What the toolkit shows; public so that the owner and tests can read
    // the texts of rows that are not painted.
    wxString OnGetItemText(long nItem, long nColumn) const override;
    wxItemAttr* OnGetItemAttr(long nItem) const override;

    // The decoration state now.
    tsEntryRowState GetRowState() const;
    bool IsTermbase() const { return m_bTermbase; }

    CWQListCtrl(const CWQListCtrl&) = delete;
    CWQListCtrl& operator=(const CWQListCtrl&) = delete;

private:
    // Fills around the visible rows only, so that the rows do not flicker.
    void OnEraseBackground(wxEraseEvent& event);

    tcDocument* m_pDoc;
    const std::vector<tcSortedEntry*>* m_pRows;
    tfRowState m_fnState;
    bool m_bTermbase;
    wxItemAttr m_ChangedAttr;
};

// The text colour of changed entries.
const wxColour& tChangedEntryColour();
