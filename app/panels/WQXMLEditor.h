// The XML source editor: a styled text control that shows the content of
// one node as entry XML, coloured by the style set's element colours, with
// the node IDs inside the text in hidden spans. Typing goes through the
// owner's edit gate and is written back into the node a moment later
// (panels/WQXMLEditEvents.h); without a node it is a plain field that hands
// each change to a callback.
#pragma once

#include "options/vkFieldEditControl.h"

#include <wx/stc/stc.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class tcDocument;
class tcEntry;
class tcNode;
class wxTimer;
class wxTimerEvent;
class wxTipWindow;
class WQXMLEditor;
struct _tGUID;

// The text-changed callback of a plain field: (user data, attached data,
// int argument, editor, whole text).
typedef void (*tfXMLEditorTextChanged)(void* pUserData, void* pAttachedData, int nArg, WQXMLEditor* pEditor,
                                        const wxString& sText);

// How far the marks of scripts that stack them above and below a letter
// (Thai, Devanagari, Tibetan) reach past a line of the font's own letters,
// in pixels: their letters come from fonts that reach further, and a line
// sized by the font alone cuts them off.
struct tsTallScriptReach
{
    int nAbove = 0;
    int nBelow = 0;
};
tsTallScriptReach tTallScriptReach(const wxWindow* pWindow, const wxFont& font);

// The menu command of the single-line editor's F12, Ctrl+F12 and F13.
constexpr int ID_XMLEDIT_OVERLAY = 18949;
// Written into the node and document pointers of a destroyed editor.
constexpr intptr_t WQXML_MAGIC_DANGLING_CHECK = -1;

class WQXMLEditor : public wxStyledTextCtrl, public COverlayableControl
{
public:
    // A null font GUID is the default interface item. The create mode is
    // the owner's; the editor only hands it back.
    WQXMLEditor(wxWindow* pParent, wxWindowID id, tcDocument* pDoc, bool bSingleLine, uint8_t nCreateMode,
                bool bColoured, const _tGUID* pFontGUID, const wxPoint& pos, const wxSize& size, long nStyle);
    ~WQXMLEditor() override;

    uint8_t GetCreateMode() const { return m_nCreateMode; }
    // Shows the node's children from nFirstChild on (-1: all), or a text or
    // CDATA node's own text; null shows nothing and makes a plain field.
    void SetEditNode(tcNode* pNode, int nFirstChild);
    tcNode* GetEditNode() const { return m_pNode; }
    int GetEditMode() const { return m_nFirstChild; }
    // Regenerates the text from the node and styles it.
    void RefreshDisplay();
    // The UTF-8 text of the subtree; nPosition (bytes) grows by its length
    // and a run (start byte, style) is added wherever the style changes.
    std::string GenerateStyledXML(tcNode* pNode, int nStyle, int& nPosition, std::vector<std::pair<int, int>>& aRuns);
    // False for good once the node was found deleted during a write-back.
    bool IsEditorEnabled() const { return m_bEnabled; }
    // Whether text typed here still waits to be written to the node.
    bool HasUncommittedEdit() const;
    bool IsSingleLine() const { return m_bSingleLine; }
    bool IsColoured() const { return m_bColoured; }
    // The text style of each coloured element ID.
    const std::map<uint32_t, int32_t>& GetElementStyles() const { return m_mapElementStyle; }
    // Deferred: the owner may ask from inside one of the editor's own
    // events, so the editor leaves the screen at once and is deleted when
    // the program is next idle; it reports nothing after this.
    bool Destroy() override;

    void SetInsertionPointEnd() override;
    void SetValueFromOverlay(const wxString& sText) override;
    // The control's history, each key typed one step; the text a step
    // brings back keeps its ids hidden.
    void Undo() override;
    void Redo() override;

    // The plain field's change report; set by the owner after construction
    // and cleared whenever a node is set.
    tfXMLEditorTextChanged m_pfnTextChanged = nullptr;
    void* m_pTextChangedUser = nullptr;
    void* m_pTextChangedContext = nullptr;
    int m_nTextChangedTag = 0;

    // Event handlers (public for the tests that drive them directly).
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnTextModified(wxStyledTextEvent& event);
    void OnTextModTimer(wxTimerEvent& event);
    void OnDwellStart(wxStyledTextEvent& event);
    void OnDwellEnd(wxStyledTextEvent& event);
    void OnStyleNeeded(wxStyledTextEvent& event);
    void OnOverlayKey(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnCopyToClipboardEvt(wxStyledTextEvent& event);

    // The tip text for the word at a byte position: an entity's value,
    // "Unkown entity type", or false when the word is no entity reference.
    bool GetEntityTipAt(int nPosition, wxString& sTip);
    wxTipWindow* GetTipWindow() const { return m_pTipWindow; }

private:
    void AllocateColours();
    // Queues (or, in timer mode, times) the write-back of the whole text.
    void WriteBack(int nQueuedDelay, int nTimerDelay, const wchar_t* sDebugFormat);
    // Replaces the bytes [nFrom, nTo) and puts the caret at nCaret.
    void ReplaceBytes(int nFrom, int nTo, const wxString& sText, int nCaret);
    void StepHistory(bool bRedo);
    // The node's text and its style runs, as RefreshDisplay shows them.
    std::string DisplayText(std::vector<std::pair<int, int>>& aRuns);
    // Styles the shown text's id spans hidden, as RefreshDisplay does.
    void HideShownIds();
    // Hands a pending plain-field change to the callback; the control
    // refuses changes made from inside its own change notification, so the
    // report waits until the notification has returned.
    void FlushTextChanged();
    void DoSetValue(const wxString& value, int flags) override;
    bool AskGate();
    // The gate for a key the editor carries out itself, keeping the
    // selection; false when refused or when the editor went with the call.
    bool AskGateForKey();

    bool m_bEnabled = true;
    uint8_t m_nCreateMode = 0;
    bool m_bSingleLine = false;
    bool m_bColoured = false;
    tcNode* m_pNode = nullptr;
    tcNode* m_pEntry = nullptr;
    tcNode* m_pSection = nullptr;
    int32_t m_nFirstChild = -1;
    tcDocument* m_pDoc = nullptr;
    wxTimer* m_pTimer = nullptr;
    wxTipWindow* m_pTipWindow = nullptr;
    int32_t m_nCaretFromEnd = -1;
    std::map<uint32_t, int32_t> m_mapElementStyle;
    _tGUID m_FontGUID{};
    bool m_bInTimer = false;
    bool m_bTextChangedPending = false;
    bool m_bRevertPending = false;

    wxDECLARE_EVENT_TABLE();
};

// The editors that exist now.
extern std::set<WQXMLEditor*> g_setXMLEditors;
// Set while an editor replaces its own text for display.
extern bool g_bXMLEditorFilling;
// The node a write-back is parsing into, or null.
extern tcNode* g_pXMLEditNodeBeingParsed;
