// The XML editor of one node's content, as the attribute panel uses it: a
// multi-line text control that shows the node's content as XML, remembers
// the read-only flag it was made with, and in new-box mode (no node) tells
// its callback when its text first becomes non-empty. The full source
// editor replaces this control.
#pragma once

#include "options/vkFieldEditControl.h"

#include <wx/textctrl.h>

class tcDocument;
class tcNode;
class WQXMLEditor;
struct _tGUID;

// The text-changed callback: (user data, attached data, int argument,
// editor, text).
typedef void (*tfXMLEditorTextChanged)(void* pUserData, void* pAttachedData, int nArg, WQXMLEditor* pEditor,
                                        const wxString& sText);

class WQXMLEditor : public wxTextCtrl, public COverlayableControl
{
public:
    WQXMLEditor(wxWindow* pParent, wxWindowID id, tcDocument* pDoc, int nFlag, bool bReadOnly,
                bool bUseStyleColours, const _tGUID* pFontGUID, const wxPoint& pos, const wxSize& size,
                long nStyle);

    // The read-only flag the editor was created with.
    bool GetCreateMode() const { return m_bCreateReadOnly; }
    // Shows the node's content (null: none, for new boxes) from child index
    // nEditMode on; -1 shows a text node's own text. Resets the new-box
    // state: the next non-empty text tells the callback again.
    void SetEditNode(tcNode* pNode, int nEditMode);
    tcNode* GetEditNode() const { return m_pNode; }
    // Deferred: the editor may be asked to go from inside one of its own
    // events, so it leaves the screen at once and is deleted when the
    // program is next idle. It tells its callback nothing after this.
    bool Destroy() override;
    int GetEditMode() const { return m_nEditMode; }
    void SetValueFromOverlay(const wxString& sText) override { SetValue(sText); }

    // Set by the attribute panel.
    tfXMLEditorTextChanged m_pfnTextChanged = nullptr;
    void* m_pTextChangedUserData = nullptr;
    int m_nTextChangedArg = 0;
    void* m_pAttachedData = nullptr;

private:
    void OnText(wxCommandEvent& event);

    tcDocument* m_pDocument = nullptr;
    tcNode* m_pNode = nullptr;
    int m_nEditMode = -1;
    bool m_bCreateReadOnly = false;
    bool m_bTold = false;
};
