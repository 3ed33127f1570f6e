// The preview-area controller of one language section window: the widget
// tree behind the page's updatable elements, the widgets per entry and the
// alphabet quick-link bar. GUI thread only.
#pragma once

#include "preview/vkHTMLPageSignal.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CHTMLWidgetManager;
class CPreviewEditController;
class CHtmlProvider;
class CWQHTMLToolbar;
class tcDocument;
class tcLanguage;
class tcNode;
class tcWidget;
class wxString;

// True while the main frame shows exactly two section windows side by side;
// set by the frame, unset means no.
extern bool (*g_fIsTwoSectionSideBySide)();

class CPreviewAreaController
{
public:
    CPreviewAreaController() = default;
    // Runs Destroy.
    virtual ~CPreviewAreaController();
    CPreviewAreaController(const CPreviewAreaController&) = delete;
    CPreviewAreaController& operator=(const CPreviewAreaController&) = delete;

    // Once per section window; a second Init first destroys what the first
    // made. The toolbar may be null.
    virtual void Init(tcDocument* pDoc, tcLanguage* pLanguage, CHtmlProvider* pProvider, CWQHTMLToolbar* pToolbar);
    // Reads the section's AlphabetQuicklinks text ("A=a|B=b|Ch=ch").
    virtual void ParseAlphabetQuicklinks();

    void Destroy();
    // Before every rebuild of the page: all widgets and the map go.
    void ClearAllObjects();
    // Appends the quick-link bar for a view nWidth pixels wide.
    void AppendAlphabetBarHTML(std::string& sOut, int nWidth) const;

    // A new page was loaded into the view: edit-in-preview puts its scripts
    // into it again.
    void DocumentLoaded();
    // Finds the text in the page (the toolbar's search).
    void OnSearch(const wxString& sText, bool bForward);
    // The toolbar's formatting commands, carried out by edit-in-preview.
    void OnBold();
    void OnItalic();
    void OnUnderline();
    void OnStrikeThrough();
    void OnSuperscript();
    void OnSubscript();
    // While a change from the page is applied, the section leaves the
    // preview alone.
    bool BlockUpdates() const;
    // The section selected a node, or points at one.
    void SetFocusNode1(tcNode* pNode);
    void SetSoftFocusNode(tcNode* pNode);

    // Entry ID to that entry's widgets; the widgets belong to the manager.
    std::map<unsigned, std::vector<tcWidget*>> m_mapEntryWidgets;
    tcDocument* m_pDoc = nullptr;
    tcLanguage* m_pLanguage = nullptr;
    CHTMLWidgetManager* m_pWidgetManager = nullptr;
    CHtmlProvider* m_pProvider = nullptr;
    CWQHTMLToolbar* m_pToolbar = nullptr;
    // Owned.
    CPreviewEditController* m_pEditController = nullptr;
    // The section window the area belongs to, handed to each edit
    // controller; null outside a window.
    class tiSectionFace* m_pSection = nullptr;
    std::vector<std::wstring> m_asQuicklinkLabels;
    std::vector<std::wstring> m_asQuicklinkTargets;
    // The connection to the provider's page-loaded signal while initialised.
    tcSignal<>::tcIdentity m_PageLoadedConnection;
    // The toolbar's search and styling connections, taken off again when
    // the controller goes before its toolbar.
    std::shared_ptr<std::function<void(const wxString&, bool)>> m_SearchConnection;
    std::vector<tcSignal<>::tcIdentity> m_aToolbarConnections;
    // Deferred calls check that the controller still exists.
    std::shared_ptr<int> m_pAlive = std::make_shared<int>(0);
};
