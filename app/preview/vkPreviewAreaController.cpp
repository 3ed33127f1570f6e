#include "preview/vkPreviewAreaController.h"

#include "preview/vkHtmlProvider.h"

#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkWidget.h"
#include "model/vkLanguage.h"
#include "model/vkValueHelpers.h"

bool (*g_fIsTwoSectionSideBySide)() = nullptr;

namespace
{
constexpr unsigned ATTRID_ALPHABET_QUICKLINKS = 4;

std::wstring tTrimmed(const std::wstring& s)
{
    const wchar_t* sBlank = L" \t\r\n";
    const size_t nStart = s.find_first_not_of(sBlank);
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
    Destroy();
    m_pLanguage = pLanguage;
    m_pDoc = pDoc;
    m_pProvider = pProvider;
    m_pToolbar = pToolbar;
    m_pWidgetManager = new CHTMLWidgetManager;
    m_pWidgetManager->Init();
    ParseAlphabetQuicklinks();
    if (m_pProvider)
        m_PageLoadedConnection = m_pProvider->m_PageLoaded.Connect([this] { DocumentLoaded(); });
    // The toolbar's signals are connected once the preview toolbar exists.
}

void CPreviewAreaController::Destroy()
{
    vkLog(L"Destroy");
    if (m_pProvider && m_PageLoadedConnection)
        m_pProvider->m_PageLoaded.Disconnect(m_PageLoadedConnection);
    m_PageLoadedConnection.reset();
    m_pDoc = nullptr;
    ClearAllObjects();
    delete m_pWidgetManager;
    m_pWidgetManager = nullptr;
    m_pToolbar = nullptr;
    m_pProvider = nullptr;
}

void CPreviewAreaController::ClearAllObjects()
{
    if (m_pWidgetManager)
        m_pWidgetManager->Reset();
    m_mapEntryWidgets.clear();
}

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
        const size_t nBar = sRest.find(L'|');
        const std::wstring sItem = sRest.substr(0, nBar);
        // An empty item ends the list, so "||" and a leading "|" stop here.
        if (sItem.empty())
            break;
        const size_t nEq = sItem.rfind(L'=');
        const std::wstring sLeft = tTrimmed(nEq == std::wstring::npos ? std::wstring() : sItem.substr(0, nEq));
        const std::wstring sRight = tTrimmed(nEq == std::wstring::npos ? sItem : sItem.substr(nEq + 1));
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

void CPreviewAreaController::AppendAlphabetBarHTML(std::string& sOut, int nWidth) const
{
    if (m_asQuicklinkLabels.empty())
        return;
    sOut += "<span style=\"font-size:0.7em\">";
    sOut += "[";
    const bool bSideBySide = g_fIsTwoSectionSideBySide && g_fIsTwoSectionSideBySide();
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

void CPreviewAreaController::DocumentLoaded() {}

void CPreviewAreaController::OnSearch(const wxString& sText, bool bForward)
{
    if (m_pProvider)
        m_pProvider->Find(sText, bForward, false, true, true);
}
