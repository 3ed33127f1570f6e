// Edit-in-preview: the controller that makes a section's preview page
// editable in place. It installs its stylesheets and page script through the
// HTML view, turns the element ids of the page back into entries, nodes and
// attributes, writes the page's edits into the document through the
// modification gate, and carries out the preview toolbar's styling commands.
// GUI thread only.
#pragma once

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CHtmlProvider;
class tcAttribute;
class tcDocument;
class tcEntry;
class tcNode;

// A list of listeners: Add answers a handle by which the client removes
// its listener again; Call runs them in registration order.
template <typename... tArgs>
class tcPreviewListeners
{
public:
    using tfListener = std::function<bool(tArgs...)>;
    using tcHandle = std::shared_ptr<tfListener>;

    tcHandle Add(tfListener f)
    {
        tcHandle h = std::make_shared<tfListener>(std::move(f));
        m_aListeners.push_back(h);
        return h;
    }
    void Remove(const tcHandle& h) { m_aListeners.remove(h); }
    void Call(tArgs... args)
    {
        const std::list<tcHandle> aCopy = m_aListeners;
        for (const tcHandle& h : aCopy)
            if (*h)
                (*h)(args...);
    }
    size_t GetCount() const { return m_aListeners.size(); }

private:
    std::list<tcHandle> m_aListeners;
};

// CPreviewEditController makes one section preview page editable; one per
// preview-area controller.
class CPreviewEditController
{
public:
    CPreviewEditController(tcDocument* pDoc, CHtmlProvider* pProvider);
    virtual ~CPreviewEditController();
    CPreviewEditController(const CPreviewEditController&) = delete;
    CPreviewEditController& operator=(const CPreviewEditController&) = delete;

    // Installs stylesheets, callbacks and the page script (stopping first
    // when started); a page load discards them, so it runs at every load.
    void Start();
    // Takes the page script's observers and listeners off again.
    void Stop();
    bool IsStarted() const { return m_bStarted; }

    // Id translation (no page access). The entry of an id (not checked to
    // be an entry), the node below the entry, the attribute of the node.
    tcNode* GetEntryFromID(const std::wstring& sID);
    tcNode* GetNodeFromID(const std::wstring& sID, tcNode* pEntry);
    tcAttribute* GetAttributeFromID(const std::wstring& sID, tcNode* pNode);
    // The page id of a node: "t..." for a text node, "e..." for an element
    // node of an entry, empty otherwise.
    std::wstring GetNodeID(tcNode* pNode);

    // Page access: each runs one script through the view.
    void HighlightNode(const std::wstring& sID);
    void RemoveHighlightFromNode(const std::wstring& sID);
    void SoftHighlightNode(const std::wstring& sID);
    void EnsureNodeVisible(const std::wstring& sID);
    void DocumentSelectNodeContents(const std::wstring& sID);
    void ClearDocumentSelection();
    std::wstring GetActiveNode();
    std::wstring GetActiveCaretPosition();
    std::wstring GetSelectedText();
    std::wstring GetTextBeforeCaret(const std::wstring& sID, const std::wstring& sCaret);
    std::wstring GetTextAfterCaret(const std::wstring& sID, const std::wstring& sCaret);

    // The section selected a node (highlight and scroll into view) or
    // points at one (soft highlight).
    void SetFocusNode2(tcNode* pNode);
    void SetSoftFocusNode1(tcNode* pNode);
    // True while a selection or an edit from the page is applied.
    bool GetBlockUpdates() const { return m_bBlockUpdates; }

    // Page callbacks.
    void OnDOMCharacterDataModified(const std::wstring& sID, const std::wstring& sText);
    void OnDOMNodeDeleted(const std::wstring& sID);
    void OnDomElementSelected(const std::wstring& sID);
    void OnDomPaste();
    void OnDomNewline(const std::wstring& sID);

    // The one write path from the page into the document: true when the id
    // was handled (changed, refused, or reported with its own warning),
    // false when it cannot take a value. bFromPage: the page shows the
    // change already, so the section must not rebuild under the caret.
    bool SetValFromID(const std::wstring& sID, const std::wstring& sValue, bool bFromPage);

    // The content of an id element as the page shows it (its inner HTML)
    // back as document text: inline marks for attribute values (bXML
    // false), XML text for text nodes (bXML true).
    static std::wstring TransformHTMLTextToVantorText(const std::wstring& sHTML, bool bXML);
    // Pasted clipboard HTML as attribute text with inline marks; empty when
    // unsupported markup remains.
    static std::wstring tConvertPastedHTML(const std::wstring& sHTML);
    // Pasted plain text: line breaks removed.
    static std::wstring tConvertPastedText(const std::wstring& sText);

    // Styling commands of the preview toolbar.
    void Bold();
    void Italic();
    void Underline();
    void StrikeThrough();
    void Superscript();
    void Subscript();
    void ApplyStylingHelper(const std::wstring& sElement, const std::wstring& sAttribute,
                            const std::wstring& sValue, const std::wstring& sMark);
    void ApplyNextStylingRange();
    void DoApplyStyling(const std::wstring& sBefore, const std::wstring& sAfter);
    // Takes a style off the selected text by splitting its element; true
    // when the document changed.
    bool RemoveElementStyling(const std::wstring& sElement, const std::wstring& sAttribute,
                              const std::wstring& sValue);

    // Element menu and value menu of a clicked id.
    void ShowElementMenu(const std::wstring& sID);
    void ShowValueMenu(const std::wstring& sID, tcNode* pEntry, tcNode* pNode, tcAttribute* pAttr);
    // A "ref" id: the cross-reference editor; true when it changed the
    // reference.
    bool EditReference(const std::wstring& sID);

    // Test seams: the clipboard's HTML and plain text (default: the
    // toolkit's clipboard), and the value menu's choice (default
    // tPopupMenu on the view's window).
    std::function<bool(std::wstring& sHTML, std::wstring& sText)> m_fnReadClipboard;
    std::function<int(const std::vector<std::wstring>& asLabels, const std::vector<bool>& abTicks)> m_fnChooseValue;
    // The section window whose page this edits: it shows the element menu
    // and the cross-reference editor. Null: neither is shown.
    class tiSectionFace* m_pSection = nullptr;

    tcPreviewListeners<tcEntry*, tcNode*, unsigned> m_NodeSelectedListeners;
    tcPreviewListeners<tcEntry*> m_EntryChangedListeners;
    // Told when the page shows what the document does not hold (a refused
    // or failed edit): the entry is to be shown again.
    tcPreviewListeners<tcEntry*> m_EntryRerenderListeners;

    std::wstring m_sSoftFocusID;
    bool m_bBlockUpdates = false;
    bool m_bStarted = false;
    // Start runs scripts, during which the page may load again.
    bool m_bStarting = false;
    // Expires with the controller: a script turns the event loop, and the
    // controller's section may close inside it.
    std::shared_ptr<int> m_pAlive = std::make_shared<int>(0);
    CHtmlProvider* m_pProvider = nullptr;
    tcDocument* m_pDoc = nullptr;
    std::wstring m_sPendingPasteID;
    std::wstring m_sPendingPasteCaret;
    std::wstring m_sFocusID;
    std::wstring m_sTextToPaste;
    std::deque<std::wstring> m_asStylingQueue;
    std::wstring m_sStylingMarkup;
    std::wstring m_sStylingOpenTag;
    std::wstring m_sStylingCloseTag;
    std::wstring m_sStylingElement;
    std::wstring m_sStylingAttribute;
    std::wstring m_sStylingAttributeValue;

    bool Gate(tcNode* pEntry, bool bWindow, bool bRequester);
    void MarkEntryChanged(tcEntry* pEntry);

private:
    void RunScript(const std::wstring& sScript, const char* sTag);
    std::wstring RunQuery(const std::wstring& sScript);
    void Rerender(tcNode* pEntry);
};

// The ids that carry a highlight class now, for the debug log.
const std::vector<std::wstring>& tPreviewHighlightedIDs();
