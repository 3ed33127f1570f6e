/*
 * Joins a page view, its toolbar and the edit controller for one document. Init connects the
 * toolbar's and view's signals, and Destroy takes those connections down again. A finished page
 * load starts the edit controller, toolbar format commands are passed on to it, and searches go
 * straight to the view. The quick links are parsed from the language's text in Init and later
 * written out as an HTML bar.
 */
#include "preview/vkPreviewAreaController.h"

#include "preview/vkHTMLToolbar.h"
#include "preview/vkHtmlProvider.h"
#include "preview/vkPreviewEditController.h"

#include "foundation/vkLog.h"
#include <wx/app.h>
#include <wx/timer.h>
#include "foundation/vkUtils.h"
#include "foundation/vkWidget.h"
#include "model/vkLanguage.h"
#include "model/vkValueHelpers.h"

// Optional hook: while it is null, the alphabet bar is laid out as if the sections were not side
// by side.
bool (*g_fIsTwoSectionSideBySide)() = nullptr;

namespace
{
constexpr unsigned ATTRID_ALPHABET_QUICKLINKS = 4;

std::wstring tTrimmed(const std::wstring& s)
{
    const wchar_t* sBlank = L" \t\r\n";
    const size_t nStart = s.find_first_not_of(sBlank);
    // Text of blanks only has no first character to keep, and substr with npos as its start would
    // throw.
    if (nStart == std::wstring::npos)
        return std::wstring();
    return s.substr(nStart, s.find_last_not_of(sBlank) - nStart + 1);
}
}

CPreviewAreaController::~CPreviewAreaController() { Destroy(); }

void CPreviewAreaController::Init(tcDocument* pDoc, tcLanguage* pLanguage, CHtmlProvider* pProvider,
                                  CWQHTMLToolbar* pToolbar)
{
    vkLog(L"Init");
    // A repeated Init must drop the old connections while m_pProvider and m_pToolbar still point
    // to the objects that hold them.
    Destroy();
    m_pLanguage = pLanguage;
    m_pDoc = pDoc;
    m_pProvider = pProvider;
    m_pToolbar = pToolbar;
    m_pWidgetManager = new CHTMLWidgetManager;
    m_pWidgetManager->Init();
    // Started with each page it is to edit (DocumentLoaded): a page load
    // discards the scripts, and starting before any page would make a view
    // that is only made when its tab is first shown.
    m_pEditController = new CPreviewEditController(m_pDoc, m_pProvider);
    m_pEditController->m_pSection = m_pSection;
    // Reads m_pLanguage, so it has to follow the assignment above.
    ParseAlphabetQuicklinks();
    if (m_pProvider)
        m_PageLoadedConnection = m_pProvider->m_PageLoaded.Connect([this] { DocumentLoaded(); });
    m_aToolbarConnections.clear();
    if (m_pToolbar)
    {
        m_SearchConnection = m_pToolbar->m_Search.Connect([this](const wxString& s, bool b) { OnSearch(s, b); });
        m_aToolbarConnections.push_back(m_pToolbar->m_Bold.Connect([this] { OnBold(); }));
        m_aToolbarConnections.push_back(m_pToolbar->m_Italic.Connect([this] { OnItalic(); }));
        m_aToolbarConnections.push_back(m_pToolbar->m_Underline.Connect([this] { OnUnderline(); }));
        m_aToolbarConnections.push_back(m_pToolbar->m_StrikeThrough.Connect([this] { OnStrikeThrough(); }));
        m_aToolbarConnections.push_back(m_pToolbar->m_Superscript.Connect([this] { OnSuperscript(); }));
        m_aToolbarConnections.push_back(m_pToolbar->m_Subscript.Connect([this] { OnSubscript(); }));
    }
}

// Can run repeatedly, since each step checks or clears its pointer. The provider and toolbar given
// to Init must still exist here, because their signals are used to disconnect.
void CPreviewAreaController::Destroy()
{
    vkLog(L"Destroy");
    if (m_pProvider && m_PageLoadedConnection)
        m_pProvider->m_PageLoaded.Disconnect(m_PageLoadedConnection);
    m_PageLoadedConnection.reset();
    if (m_pToolbar)
    {
        if (m_SearchConnection)
            m_pToolbar->m_Search.Disconnect(m_SearchConnection);
        // The list does not record which signal a handle came from, so each handle is offered to
        // all six format signals.
        for (auto& h : m_aToolbarConnections)
        {
            m_pToolbar->m_Bold.Disconnect(h);
            m_pToolbar->m_Italic.Disconnect(h);
            m_pToolbar->m_Underline.Disconnect(h);
            m_pToolbar->m_StrikeThrough.Disconnect(h);
            m_pToolbar->m_Superscript.Disconnect(h);
            m_pToolbar->m_Subscript.Disconnect(h);
        }
    }
    m_SearchConnection.reset();
    m_aToolbarConnections.clear();
    m_pDoc = nullptr;
    // Runs while the edit controller and the widget manager still exist, so that editing is
    // stopped and the widgets are reset before either is deleted.
    ClearAllObjects();
    // Out of reach first: its destructor runs a script, which turns the
    // event loop, and a page load there must not start it again.
    CPreviewEditController* pEdit = m_pEditController;
    m_pEditController = nullptr;
    delete pEdit;
    delete m_pWidgetManager;
    m_pWidgetManager = nullptr;
    // Toolbar and provider are borrowed: the pointers are forgotten here, not deleted.
    m_pToolbar = nullptr;
    m_pProvider = nullptr;
}

// Empties the state of the current page but keeps both helper objects, so a later page load can
// start editing again.
void CPreviewAreaController::ClearAllObjects()
{
    if (m_pEditController)
        m_pEditController->Stop();
    if (m_pWidgetManager)
        m_pWidgetManager->Reset();
    m_mapEntryWidgets.clear();
}

// Splits the language's text into label and target pairs, held in two lists that share an index.
// "A-C=abc|D=def" gives the labels "A-C" and "D" with the targets "abc" and "def". Without a
// language or text both lists stay empty.
void CPreviewAreaController::ParseAlphabetQuicklinks()
{
    vkLog(L"Lang: ParseAlphabetQuicklinks");
    m_asQuicklinkLabels.clear();
    m_asQuicklinkTargets.clear();
    const wchar_t* sText = m_pLanguage ? m_pLanguage->GetAttributeSByID(ATTRID_ALPHABET_QUICKLINKS) : nullptr;
    if (!sText || !*sText)
        return;
    std::wstring sRest = sText;
    for (;;)
    {
        // Without a further bar nBar is npos, and substr then takes the whole rest as the last
        // item.
        const size_t nBar = sRest.find(L'|');
        const std::wstring sItem = sRest.substr(0, nBar);
        // An empty item ends the list, so "||" and a leading "|" stop here.
        if (sItem.empty())
            break;
        // The last equals sign divides the item, so a label may contain one: "a=b=c" gives label
        // "a=b" and target "c".
        const size_t nEq = sItem.rfind(L'=');
        const std::wstring sLeft = tTrimmed(nEq == std::wstring::npos ? std::wstring() : sItem.substr(0, nEq));
        const std::wstring sRight = tTrimmed(nEq == std::wstring::npos ? sItem : sItem.substr(nEq + 1));
        // An item without an equals sign has an empty label and lands in the error branch. It is
        // logged and skipped, and parsing goes on with the next item.
        if (!sLeft.empty() && !sRight.empty())
        {
            m_asQuicklinkLabels.push_back(sLeft);
            m_asQuicklinkTargets.push_back(sRight);
        }
        else
            vkLogError(L" Invalid quicklink pair: (%s,%s)", sLeft.c_str(), sRight.c_str());
        if (nBar == std::wstring::npos)
            break;
        sRest = sRest.substr(nBar + 1);
    }
}

// Appends the bar to sOut, or nothing when there are no quick links. The width decides how tightly
// it is set: for labels A and B with no sections side by side, 600 gives "[ A | B ]", 350 gives
// "[A|B]" and 340 gives "[AB]".
void CPreviewAreaController::AppendAlphabetBarHTML(std::string& sOut, int nWidth) const
{
    if (m_asQuicklinkLabels.empty())
        return;
    sOut += "<span style=\"font-size:0.7em\">";
    sOut += "[";
    const bool bSideBySide = g_fIsTwoSectionSideBySide && g_fIsTwoSectionSideBySide();
    // Below 390 the spaces are always dropped; from 390 to 800 only when two sections are side by
    // side; from 801 they are always there.
    const std::string sSpacer = (nWidth < 390 || (nWidth < 801 && bSideBySide)) ? "" : " ";
    for (size_t i = 0; i < m_asQuicklinkLabels.size(); ++i)
    {
        // The target sits inside an attribute, so it goes through the
        // attribute escaper; the label is text.
        sOut += "<a href=\"vantor://ALPHABET/";
        sOut += tEscapeHTMLAttr8(tToUTF8(m_asQuicklinkTargets[i]));
        sOut += "/\"><font color=\"#000000\">";
        sOut += sSpacer;
        sOut += tToUTF8(tEscapeHTMLChars(m_asQuicklinkLabels[i].c_str()));
        sOut += sSpacer;
        sOut += "</font></a>";
        if (i + 1 < m_asQuicklinkLabels.size() && nWidth > 340)
            sOut += "|";
    }
    sOut += "]";
    sOut += "</span>";
}

// Runs on every page load the view reports. After Destroy there is no edit controller, so a late
// call ends at the first check.
void CPreviewAreaController::DocumentLoaded()
{
    if (!m_pEditController)
        return;
    // A load noticed while another script runs waits until it has ended:
    // the view's scripts do not nest.
    if (tHTMLScriptRunning())
    {
        // A timer, not a queued call: queued calls run inside the script's
        // own loop again and would keep it from ending.
        std::weak_ptr<int> alive = m_pAlive;
        auto* pTimer = new wxTimer;
        pTimer->Bind(wxEVT_TIMER, [this, alive, pTimer](wxTimerEvent&) {
            pTimer->Stop();
            // The timer cannot be deleted inside its own handler, which would destroy the running
            // lambda and its captures; the deletion is queued for the event loop instead.
            if (wxTheApp)
                wxTheApp->CallAfter([pTimer] { delete pTimer; });
            // The controller may be gone by the time the timer fires, so this is tested before the
            // captured pointer is used. If a script is still running then, DocumentLoaded sets up
            // a fresh timer.
            if (!alive.expired())
                DocumentLoaded();
        });
        // Fires once after 30 milliseconds; repeated waiting comes from DocumentLoaded calling
        // itself through new timers.
        pTimer->StartOnce(30);
        return;
    }
    m_pEditController->Start();
}

void CPreviewAreaController::OnBold()
{
    if (m_pEditController)
        m_pEditController->Bold();
}
void CPreviewAreaController::OnItalic()
{
    if (m_pEditController)
        m_pEditController->Italic();
}
void CPreviewAreaController::OnUnderline()
{
    if (m_pEditController)
        m_pEditController->Underline();
}
void CPreviewAreaController::OnStrikeThrough()
{
    if (m_pEditController)
        m_pEditController->StrikeThrough();
}
void CPreviewAreaController::OnSuperscript()
{
    if (m_pEditController)
        m_pEditController->Superscript();
}
void CPreviewAreaController::OnSubscript()
{
    if (m_pEditController)
        m_pEditController->Subscript();
}
// Without an edit controller nothing holds updates back, so the answer is false.
bool CPreviewAreaController::BlockUpdates() const
{
    return m_pEditController && m_pEditController->GetBlockUpdates();
}
void CPreviewAreaController::SetFocusNode1(tcNode* pNode)
{
    if (m_pEditController)
        m_pEditController->SetFocusNode2(pNode);
}
void CPreviewAreaController::SetSoftFocusNode(tcNode* pNode)
{
    if (m_pEditController)
        m_pEditController->SetSoftFocusNode1(pNode);
}

// The toolbar supplies only the text and the direction; the search always ignores case, wraps
// around at the end and highlights.
void CPreviewAreaController::OnSearch(const wxString& sText, bool bForward)
{
    if (m_pProvider)
        m_pProvider->Find(sText, bForward, false, true, true);
}
