// The filter graph page.
#include "panels/vkFilterGraph.h"

#include "model/vkFilter.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "preview/vkHTMLPage.h"
#include "services/vkSectionFace.h"
#include "preview/vkHTMLPopup.h"

#include <wx/base64.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/utils.h>

#include <cmath>

// Paints the icon pixel by pixel into a wxImage, saves it to memory as PNG and wraps the bytes in
// base64. SaveFile needs the wxWidgets PNG handler to be registered before this runs.
std::string tZoomIconDataURL(bool bPlus)
{
    // Drawn here rather than shipped: a lens ring, a handle and the sign.
    wxImage img(16, 16);
    img.InitAlpha();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // InitAlpha leaves the pixels opaque, so each one is cleared first; fPut then makes
            // opaque just what is drawn.
            img.SetRGB(x, y, 0, 0, 0);
            img.SetAlpha(x, y, 0);
        }
    auto fPut = [&img](int x, int y, unsigned char r, unsigned char g, unsigned char b) {
        if (x >= 0 && x < 16 && y >= 0 && y < 16)
        {
            img.SetRGB(x, y, r, g, b);
            img.SetAlpha(x, y, 255);
        }
    };
    // Distances are taken from pixel (6,6). Along row 6, x = 10 lies at 4.0 and is glass, x = 11
    // at 5.0 is ring, and x = 12 at 6.0 stays transparent.
    const double cx = 6.0, cy = 6.0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const double d = std::hypot(x - cx, y - cy);
            if (d <= 4.2)
                fPut(x, y, 0xE5, 0xEB, 0xFF);
            if (d > 4.2 && d <= 5.6)
                fPut(x, y, 0x00, 0x33, 0x99);
        }
    // The handle starts at (10,10), about 5.66 from the centre and so just outside the ring. Three
    // pixels per step thicken the diagonal, which reaches x = 15 at i = 4, still inside the image.
    for (int i = 0; i < 5; ++i)
    {
        fPut(10 + i, 10 + i, 0x55, 0x33, 0x11);
        fPut(11 + i, 10 + i, 0x55, 0x33, 0x11);
        fPut(10 + i, 11 + i, 0x55, 0x33, 0x11);
    }
    // This bar alone is the minus; the plus adds a column that crosses it at (6,6).
    for (int i = 4; i <= 8; ++i)
        fPut(i, 6, 0x00, 0x33, 0x99);
    if (bPlus)
        for (int i = 4; i <= 8; ++i)
            fPut(6, i, 0x00, 0x33, 0x99);
    wxMemoryOutputStream out;
    img.SaveFile(out, wxBITMAP_TYPE_PNG);
    const size_t n = out.GetSize();
    std::string sBytes(n, '\0');
    out.CopyTo(sBytes.data(), n);
    return "data:image/png;base64," + wxBase64Encode(sBytes.data(), n).ToStdString();
}

std::wstring tBuildFilterGraphPage(tcFilter* pRoot, const std::wstring& sScriptPath)
{
    std::wstring s = L"<html>\n<head>\n";
    s += L"<style>.econode {position: absolute;text-overflow: clip;font-family: Verdana, Geneva, Arial, Helvetica, "
         L"sans-serif;font-size: 6pt;padding: 2px;}</style>\n";
    s += L"<script>\n";
    const std::wstring sPath = sScriptPath.empty()
                                   ? tPathCombineW(g_sDataPath.ToStdWstring(), L"FilterGraph/HTree.js")
                                   : sScriptPath;
    // The script's text is placed inline in the page. A failed read is logged and the page is
    // still built.
    std::string sScript;
    if (!tLoadFileIntoString(sPath, sScript))
        vkLog(L"DoFilterGraph: cannot read %s", sPath.c_str());
    s += wxString::FromUTF8(sScript).ToStdWstring();
    s += L"function CreateTree()\n{\n\tt = new HTree('t','main');\n";
    s += L"\tt.config.iRootOrientation = HTree.RO_LEFT;\n";
    s += L"\tt.config.defaultNodeWidth = 150;\n";
    s += L"\tt.config.defaultNodeHeight = 40;\n";
    s += L"\tt.config.iSubtreeSeparation = 20;\n";
    s += L"\tt.config.iSiblingSeparation = 10;\n";
    s += L"\tt.config.linkType = 'B';\n";
    s += L"\tt.config.useTarget = false;\n";
    s += L"\tt.config.nodeFill = HTree.NF_FLAT;\n";
    s += L"\tt.config.colorStyle = HTree.CS_LEVEL;\n";
    s += L"\tt.config.levelColors = [\"#85A3FF\",\"#B6C8FF\",\"#D3DEFF\"";
    // Three shades are written above and i = 3 to 23 adds 21 more, so the list holds 24 level
    // colours.
    for (int i = 3; i < 24; ++i)
        s += L",\"#E5EBFF\"";
    s += L"];\n";
    s += L"\tt.config.levelBorderColors = [\"#0066FF\"";
    for (int i = 1; i < 23; ++i)
        s += L",\"#0066FF\"";
    s += L"];\n";
    s += L"\tt.config.nodeColor = \"#E5EBFF\";\n";
    s += L"\tt.config.nodeBorderColor = \"#0066FF\";\n";
    s += L"\tt.config.linkColor = \"#0066FF\";\n";
    s += L"\tt.config.selectMode = HTree.SL_SINGLE;\n";
    // The generated nodes land inside the body of CreateTree, after the configuration and before
    // UpdateTree, so they must be script statements that add to t. A null root leaves the tree
    // without nodes.
    if (pRoot)
    {
        std::wstring sNodes;
        int nCounter = 1;
        pRoot->GenerateHTMLTree(sNodes, 1, nCounter);
        s += sNodes;
    }
    // gZoom is assigned without a declaration, which makes it a global that Zoom can read; from
    // 100, one click on zoom in gives 110%.
    s += L"\tt.UpdateTree();\n\tgZoom=100;\n}\n";
    // The page's policy runs no inline handlers: the script binds its own.
    s += L"function Zoom(n)\n{\n\tgZoom+=n;document.getElementById('main').style.zoom=gZoom+'%';\n}\n";
    // The script stands in the head, before the body's elements exist. Waiting for the load event
    // lets getElementById find the two icons and gives the tree its 'main' container.
    s += L"window.addEventListener('load', function() {\n\tCreateTree();\n"
         L"\tdocument.getElementById('zoomin').addEventListener('click', function() { Zoom(10); });\n"
         L"\tdocument.getElementById('zoomout').addEventListener('click', function() { Zoom(-10); });\n});\n";
    s += L"</script>\n</head>\n";
    s += L"<body style='-webkit-user-select: none;'><div id='main' "
         L"style='position:fixed;top:0px;left:0px;width:100%;height:100%;overflow:auto;'></div>\n";
    const std::wstring sIn = wxString::FromUTF8(tZoomIconDataURL(true)).ToStdWstring();
    const std::wstring sOut = wxString::FromUTF8(tZoomIconDataURL(false)).ToStdWstring();
    // The base64 alphabet has no quote character, so the data URL can't end the single-quoted src
    // attribute early.
    s += L"<img id='zoomin' title='Zoom in' alt='Zoom in' src='" + sIn +
         L"' style='position:fixed;left:0px;bottom:20px;width:16px;height:16px;cursor:pointer;'>\n";
    s += L"<img id='zoomout' title='Zoom out' alt='Zoom out' src='" + sOut +
         L"' style='position:fixed;left:20px;bottom:20px;width:16px;height:16px;cursor:pointer;'>\n";
    s += L"</body>\n</html>\n";
    return s;
}
