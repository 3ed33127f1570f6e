#include "services/vkDisplayHelpers.h"

#include "foundation/vkAssert.h"
#include "export/vkExportFileNames.h"
#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "settings/vkAppProperties.h"

#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cmath>

namespace
{
int g_nScreenWidthOverride = 0;
int g_nScreenHeightOverride = 0;

int tScreenWidth()
{
    return g_nScreenWidthOverride > 0 ? g_nScreenWidthOverride : wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
}
int tScreenHeight()
{
    return g_nScreenHeightOverride > 0 ? g_nScreenHeightOverride : wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
}

// The two direction bits of an attribute: neither inherits, 0x100 alone is
// right-to-left, 0x400 alone left-to-right.
constexpr unsigned kDirectionBits = ATTRFLAG_RTL | 0x400u;

bool tIsExplicitlyRTL(const tcAttribute* pAttr)
{
    return pAttr && (pAttr->GetFlags() & kDirectionBits) == ATTRFLAG_RTL;
}

void tOpenFolder(const std::wstring& sFolder)
{
    if (!sFolder.empty() && wxFileName::DirExists(sFolder))
        tShellExecuteW(sFolder, L"");
}
}

void tOverrideScreenSize(int nWidth, int nHeight)
{
    g_nScreenWidthOverride = nWidth;
    g_nScreenHeightOverride = nHeight;
}

unsigned tGetDialogDefaultHeight(unsigned nMinHeight, double fHeightFraction)
{
    const unsigned nScaled = static_cast<unsigned>(tScreenHeight() * fHeightFraction);
    return std::max(nMinHeight, nScaled);
}

unsigned tGetDialogDefaultWidth(unsigned nMinHeight, double fHeightFraction, double fAspect)
{
    const unsigned nHeight = tGetDialogDefaultHeight(nMinHeight, fHeightFraction);
    const unsigned nWidth = static_cast<unsigned>(nHeight * fAspect);
    const unsigned nMaxWidth = static_cast<unsigned>(tScreenWidth() * 0.95);
    return std::min(nWidth, nMaxWidth);
}

bool tListCtrlIsItemVisible(wxListCtrl* pList, int nItem)
{
    if (!pList || nItem < 0 || nItem >= pList->GetItemCount())
        return false;
    const long nTop = pList->GetTopItem();
    return nTop <= nItem && nItem < nTop + pList->GetCountPerPage();
}

void tListCtrlEnsureVisibleWithContext(wxListCtrl* pList, int nItem)
{
    if (!pList || nItem < 0 || nItem >= pList->GetItemCount())
        return;
    const long nTop = pList->GetTopItem();
    if (nTop <= nItem && nItem < nTop + pList->GetCountPerPage())
        return;
    // Down to the end and back up leaves the item near the top of the page.
    tcWindowPaintFreezer freeze(pList);
    pList->EnsureVisible(pList->GetItemCount() - 1);
    const int nContext = std::max(nItem - 2, 0);
    if (nContext != nItem)
        pList->EnsureVisible(nContext);
    pList->EnsureVisible(nItem);
}

bool tDocumentHasDictionary(tcDocument* pDoc) { return pDoc && pDoc->GetDocumentRoot(); }

void tNoOpControlHook(wxWindow*) {}

void tSetWindowRTL(wxWindow* pWindow, bool bRTL)
{
    if (pWindow)
        pWindow->SetLayoutDirection(bRTL ? wxLayout_RightToLeft : wxLayout_LeftToRight);
}

bool tIsAttributeRTL(tcDocument* pDoc, unsigned nElementID, unsigned nAttributeID)
{
    if (!pDoc || !pDoc->GetDTD())
        return false;
    const tcElement* pElement = pDoc->GetDTD()->GetElementByID(nElementID);
    if (!pElement)
        return false;
    return tIsExplicitlyRTL(pElement->FindAttributeByID(nAttributeID));
}

bool tIsHeadwordRTL(tcDocument* pDoc, tcNode* pSection)
{
    // Element type 4 is the entry, its attribute 1 the headword.
    if (tIsAttributeRTL(pDoc, 4, 1))
        return true;
    // Attribute 2 of a section holds its options.
    return pSection && (pSection->GetAttributeIByID(2) & LANG_RTL) != 0;
}

std::set<int> tGetGridSelectedRows(wxGrid* pGrid)
{
    std::set<int> aRows;
    if (!pGrid)
        return aRows;
    const wxArrayInt anRows = pGrid->GetSelectedRows();
    for (size_t i = 0; i < anRows.size(); ++i)
        aRows.insert(anRows[i]);
    const wxGridCellCoordsArray aCells = pGrid->GetSelectedCells();
    for (size_t i = 0; i < aCells.Count(); ++i)
        aRows.insert(aCells[i].GetRow());
    const wxGridCellCoordsArray anSelectedCells1 = pGrid->GetSelectionBlockTopLeft();
    const wxGridCellCoordsArray anSelectedCells2 = pGrid->GetSelectionBlockBottomRight();
    tSoftAssert(anSelectedCells1.Count() == anSelectedCells2.Count(), __FILE__, __LINE__,
                "anSelectedCells1.Count()==anSelectedCells2.Count()");
    const size_t nBlocks = std::min(anSelectedCells1.Count(), anSelectedCells2.Count());
    for (size_t i = 0; i < nBlocks; ++i)
        for (int nRow = anSelectedCells1[i].GetRow(); nRow <= anSelectedCells2[i].GetRow(); ++nRow)
            aRows.insert(nRow);
    return aRows;
}

void tGridDistributeColumnWidths(unsigned nTotalWidth, wxGrid* pGrid, const float* pWeights, unsigned nCount)
{
    if (!pGrid || !pWeights || nCount == 0)
        return;
    const unsigned nWidth = std::max(nTotalWidth, 6 * nCount);
    double fSum = 0;
    for (unsigned j = 0; j < nCount; ++j)
        fSum += pWeights[j];
    const int nCols = pGrid->GetNumberCols();
    auto fSetWidth = [&](unsigned j, int nPixels) {
        if (static_cast<int>(j) < nCols && pGrid->GetColSize(static_cast<int>(j)) != nPixels)
            pGrid->SetColSize(static_cast<int>(j), nPixels);
    };
    double fCarry = 0;
    unsigned nUsed = 0;
    for (unsigned j = 0; j + 1 < nCount; ++j)
    {
        // Weights that add up to nothing share the width equally.
        const double fShare = fSum > 0 ? pWeights[j] / fSum : 1.0 / nCount;
        const double fExact = fShare * nWidth;
        unsigned nPixels = static_cast<unsigned>(std::floor(fExact));
        fCarry += fExact - nPixels;
        while (fCarry > 1)
        {
            ++nPixels;
            fCarry -= 1;
        }
        nUsed += nPixels;
        fSetWidth(j, static_cast<int>(nPixels));
    }
    fSetWidth(nCount - 1, static_cast<int>(nWidth) - static_cast<int>(nUsed));
}

void Tools_OpenDocumentFolder()
{
    // The open document's own folder when it is a file; else (no document,
    // or one in a database or on a server) the default documents folder.
    const std::wstring sFolder = tIOFileFolder(tApp()->GetCurrentIO());
    tOpenFolder(sFolder.empty() ? GetDefaultAppDocumentsFolder() : sFolder);
}

void Tools_OpenLogFolder()
{
    if (g_sLogFilename.empty())
        return;
    wxFileName name(g_sLogFilename);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    tOpenFolder(name.GetPath().ToStdWstring());
}

void tCloseOnEscape(wxTopLevelWindow* pWindow)
{
    pWindow->Bind(wxEVT_CHAR_HOOK, [pWindow](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers())
            pWindow->Close();
        else
            event.Skip();
    });
}

bool tCentredOver(const wxWindow* pOver, const wxSize& size, wxPoint& at)
{
    if (!pOver || !pOver->IsShown())
        return false;
    const wxPoint origin = pOver->ClientToScreen(wxPoint(0, 0));
    const wxSize area = pOver->GetClientSize();
    at = wxPoint(origin.x + std::max(0, (area.x - size.x) / 2), origin.y + std::max(0, (area.y - size.y) / 2));
    return true;
}
