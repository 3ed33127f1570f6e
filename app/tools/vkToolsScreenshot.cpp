// Material for checking the program's output: a screenshot of the whole
// screen, and the report of what the style modifiers make of the styles.
#include "tools/vkToolsUtilities.h"
#include "tools/vkTools.h"

#include "export/vkExportInfo.h"
#include "export/vkStyleModifier.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"
#include "settings/vkAppProperties.h"
#include "model/vkLuaCurrent.h"
#include "services/vkLoadGuards.h"
#include "services/vkMessageBox.h"
#include "preview/vkHTMLPopup.h"
#include "services/vkUsageLog.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include <dlfcn.h>

#include <algorithm>
#include <cwchar>
#include <ctime>

namespace
{
// The root window read through GDK, looked up at run time: on this toolkit
// a blit from the screen context can hand back the first picture of the
// process again on later calls.
bool tScreenshotFromRoot(wxBitmap& bitmap)
{
    using tfRoot = void* (*)();
    using tfSize = int (*)(void*);
    using tfGet = GdkPixbuf* (*)(void*, int, int, int, int);
    // RTLD_DEFAULT searches the libraries already loaded into the process, so nothing new is
    // loaded here. A name that is not found gives a null pointer, which is tested before use.
    auto fRoot = reinterpret_cast<tfRoot>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
    auto fWidth = reinterpret_cast<tfSize>(dlsym(RTLD_DEFAULT, "gdk_window_get_width"));
    auto fHeight = reinterpret_cast<tfSize>(dlsym(RTLD_DEFAULT, "gdk_window_get_height"));
    auto fGet = reinterpret_cast<tfGet>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
    void* pRoot = fRoot ? fRoot() : nullptr;
    // Returning false is no error for the user: tTakeScreenshotToFolder then falls back to the
    // blit from the screen context.
    if (!pRoot || !fWidth || !fHeight || !fGet)
        return false;
    // The area starts at 0, 0 and takes the root window's full width and height. The call hands
    // back a new pixel buffer that belongs to the caller, or null on failure.
    GdkPixbuf* pPixels = fGet(pRoot, 0, 0, fWidth(pRoot), fHeight(pRoot));
    if (!pPixels)
        return false;
    // The bitmap takes the pixel buffer over.
    bitmap = wxBitmap(pPixels);
    return bitmap.IsOk();
}
}  // namespace

// The month is expected as 1 to 12, so callers holding a std::tm must add one first. Zero padding
// makes names of the same program sort by time: hour 9, minute 5 and second 2 end the name in
// 09h05-02.png.
std::wstring tScreenshotFileName(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    wchar_t s[256];
    std::swprintf(s, 256, L"%ls_screenshot_%04d-%02d-%02d %02dh%02d-%02d.png", g_sAppName.wc_str(), nYear, nMonth,
                  nDay, nHour, nMinute, nSecond);
    return s;
}

// Returns the full path of the written PNG, or an empty string after a visible warning. Callers
// need only test for empty and should not warn a second time.
std::wstring tTakeScreenshotToFolder(const std::wstring& sFolder)
{
    if (!tFolderExists(sFolder) && !tEnsureFolderTreeExists(sFolder))
    {
        vkLogVisibleWarning(L"The screenshot could not be saved: the folder %s could not be made", sFolder.c_str());
        return std::wstring();
    }
    wxBitmap bitmap;
    if (!tScreenshotFromRoot(bitmap))
    {
        wxScreenDC screen;
        const wxSize size = screen.GetSize();
        // A screen without extent cannot give a bitmap, so this ends before Create is called with
        // a zero or negative size.
        if (size.GetWidth() <= 0 || size.GetHeight() <= 0)
        {
            vkLogVisibleWarningStr(std::wstring(L"The screenshot could not be taken: there is no screen"));
            return std::wstring();
        }
        bitmap.Create(size.GetWidth(), size.GetHeight(), -1);
        // The memory context holds the bitmap selected while it lives. It is destroyed at the end
        // of this block, which releases the bitmap before SaveFile reads it.
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.GetWidth(), size.GetHeight(), &screen, 0, 0, wxCOPY, false);
    }
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    std::wstring sPath = sFolder;
    // std::tm counts years from 1900 and months from 0, hence the two additions; tm_mon 0 becomes
    // month 1.
    const std::wstring sName =
        tScreenshotFileName(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    tStrPathAppendW(sPath, sName.c_str());
    // SaveFile needs a PNG handler. It is added only when none is registered, so repeated
    // screenshots do not pile up handlers, and wxImage takes ownership of the new object.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // The file must also exist afterwards; a save that claims success without leaving a file
    // counts as failed.
    if (!bitmap.SaveFile(wxString(sPath), wxBITMAP_TYPE_PNG) || !tFileExists(sPath))
    {
        vkLogVisibleWarning(L"The screenshot could not be saved to %s", sPath.c_str());
        return std::wstring();
    }
    return sPath;
}

void tTakeScreenshot()
{
    tcDebugInfo debug("tTakeScreenshot");
    vkLog(L"tTakeScreenshot");
    if (tcImprovementProgram* pLog = tGetUsageLog())
        pLog->Log("func,tTakeScreenshot");
    const std::wstring sPath = tTakeScreenshotToFolder(GetDefaultAppDocumentsFolder());
    // An empty path means the warning has already been shown, so only success is announced here.
    if (!sPath.empty())
        tMessageBox((L"Saved to: " + sPath).c_str());
}

// ---- Smart-style report ----

bool tsSmartStyleRow::operator<(const tsSmartStyleRow& o) const
{
    // The first column that differs decides the order, so element names sort before attribute
    // names and those before the style texts. Rows equal in all eight columns are equivalent to
    // the std::set, which keeps one of them.
    for (int i = 0; i < 8; ++i)
        if (s[i] != o.s[i])
            return s[i] < o.s[i];
    return false;
}

namespace
{
// Runs the copy's modifier for the node with the current objects of the
// scripts set, and puts them back afterwards.
void tSmartStyleRunModifier(tcNode* pNode, tcStyle* pCopy, tcAttribute* pAttr, const std::wstring& sElement,
                            const std::wstring& sAttr)
{
    tcDocument* pDoc = tGetNodeDoc(pNode);
    if (!pDoc)
        pDoc = g_App.GetCurrentDoc();
    // The modifier came with the document: it runs only when trusted.
    if (!tStyleModifierMayRun(pDoc, pCopy, false))
        return;
    // The current objects are globals, so they are saved before the first is overwritten. The
    // return for a modifier that may not run comes earlier and therefore needs no restoring.
    tcNode* const pOldNode = gCurrentNode;
    tcEntry* const pOldEntry = gCurrentEntry;
    tcStyle* const pOldStyle = gCurrentStyle;
    tcAttribute* const pOldAttr = gCurrentStyleAttribute;
    tcNode* pEntry = tGetNodeEntry(pNode);
    // The cast is made only after tIsEntryNode has confirmed the type. For other nodes the script
    // runs with no current entry.
    gCurrentEntry = tIsEntryNode(pEntry) ? static_cast<tcEntry*>(pEntry) : nullptr;
    gCurrentNode = pNode;
    gCurrentStyleAttribute = pAttr;
    gCurrentStyle = pCopy;
    // A result other than 0 is reported with element and attribute, and the caller still adds a
    // row from the copy as it then stands. For an element style the part after the two colons is
    // empty.
    if (tStyleModifierRun(pDoc, pCopy) != 0)
        vkLogVisibleWarning(L"[SmartStyle]%s::%s", sElement.c_str(), sAttr.c_str());
    gCurrentNode = pOldNode;
    gCurrentEntry = pOldEntry;
    gCurrentStyle = pOldStyle;
    gCurrentStyleAttribute = pOldAttr;
}

// The order of these slots is shared with the headings in tSmartStyleReportHTML and with the
// sorting in operator<. A column moved or added here has to be changed there too, along with the
// loops that run to 8.
tsSmartStyleRow tSmartStyleRowOf(const std::wstring& sElement, const std::wstring& sAttr, const tcStyle& style)
{
    tsSmartStyleRow row;
    row.s[0] = sElement;
    row.s[1] = sAttr;
    row.s[2] = style.sBeforeI;
    row.s[3] = style.sBeforeO;
    row.s[4] = style.sAfterI;
    row.s[5] = style.sAfterO;
    row.s[6] = style.sBetween;
    row.s[7] = style.sHTMLStyle;
    return row;
}
}  // namespace

// Walks the tree below pNode and adds one row for the element's style and one for each styled
// attribute. Nodes whose styles come out the same fall together in the set, so a hundred equal
// nodes give a single row.
void tSmartStyleReportRec(tcNode* pNode, std::set<tsSmartStyleRow>& aRows, tcStyles* pStyleSet)
{
    if (!pNode || !pStyleSet)
        return;
    // The load is requested before the children are counted, because the loop below reads whatever
    // children the node has at that time.
    if (tcNode* pEntry = tGetNodeEntry(pNode))
        tRequestLoadSafe(pEntry);
    // Descendants first.
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
        tSmartStyleReportRec(pNode->GetChildren()[i], aRows, pStyleSet);
    tcElement* pElement = pNode->GetElement();
    if (!pElement)
        return;
    const std::wstring sElementName = pElement->GetName() ? pElement->GetName() : L"";
    if (tcStyleElement* pStyle = pStyleSet->FindElementStyle(pElement))
    {
        // The modifier works on a copy, so its changes reach the report but not the document's
        // style set, and the next node starts from the unmodified style again.
        tcStyleElement copy = *pStyle;
        if (copy.HasLuaModifier())
            tSmartStyleRunModifier(pNode, &copy, nullptr, sElementName, L"");
        aRows.insert(tSmartStyleRowOf(pNode->GetElementName(), L"", copy));
    }
    for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
        // A missing attribute gives a null style, so the one test below covers both cases.
        tcStyleAttribute* pStyle = pAttr ? pStyleSet->FindAttributeStyle(pElement, pAttr) : nullptr;
        if (!pStyle)
            continue;
        tcStyleAttribute copy = *pStyle;
        const std::wstring sAttrName = pAttr->GetName() ? pAttr->GetName() : L"";
        if (copy.HasLuaModifier())
            tSmartStyleRunModifier(pNode, &copy, pAttr, sElementName, sAttrName);
        aRows.insert(tSmartStyleRowOf(pNode->GetElementName(), sAttrName, copy));
    }
}

std::wstring tSmartStyleReportHTML(const std::set<tsSmartStyleRow>& aRows)
{
    // The headings stand in the order of the slots filled by tSmartStyleRowOf, s[0] to s[7].
    std::wstring s = L"<html><body><table border=2px><tr><td>Element</td><td>Attribute</td><td>BeforeI</td><td>"
                     L"BeforeO</td><td>AfterI</td><td>AfterO</td><td>Between</td><td>CSS</td></tr>";
    for (const tsSmartStyleRow& row : aRows)
    {
        s += L"<tr>";
        // Style texts may themselves hold markup. Escaping makes a text such as <b> appear as
        // written instead of changing the table.
        for (int i = 0; i < 8; ++i)
            s += L"<td>" + tEscapeHTMLChars(row.s[i].c_str()) + L"</td>";
    }
    s += L"</table></body></html>";
    return s;
}

void Tool_GenerateSmartStyleReport()
{
    tcDebugInfo debug("Tool_GenerateSmartStyleReport");
    if (tcImprovementProgram* pLog = tGetUsageLog())
        pLog->Log("func,Tool_GenerateSmartStyleReport");
    tcDocument* pDoc = tToolDocument();
    if (!pDoc)
        return;
    tcExportInfo& info = tGetExportInfo(pDoc);
    // The flag is raised after the last early return, so the line that lowers it at the end is
    // reached whether or not a report is made.
    info.SetPreviewExport(true);
    if (pDoc && tRequestLoadAll(nullptr, false) > 0)
    {
        const int nSet = pDoc->GetCurrentStyleSet();
        // A style-set number out of range gives a null set. tSmartStyleReportRec then returns at
        // once and the popup shows the headings alone.
        tcStyles* pStyles = nSet >= 0 && nSet < pDoc->GetNumStyleSets() ? pDoc->GetStyleSet(nSet) : nullptr;
        std::set<tsSmartStyleRow> aRows;
        tSmartStyleReportRec(pDoc->GetDocumentRoot(), aRows, pStyles);
        // The report's place, moved left as far as needed to stay on a
        // screen narrower than that place allows.
        int x = 1050, y = 150;
        const wxRect area = wxDisplay(0u).GetClientArea();
        // 400 is the room kept for the popup. On an area from 0 to 1279, 1050 + 400 exceeds 1279,
        // so x becomes 879. On one narrower than 400 the maximum keeps x at the left edge.
        if (area.GetWidth() > 0 && x + 400 > area.GetRight())
            x = std::max(area.GetLeft(), area.GetRight() - 400);
        tHTMLPopup(nullptr, wxT("Smart Style Report"), wxString(tSmartStyleReportHTML(aRows)), x, y);
    }
    info.SetPreviewExport(false);
}
