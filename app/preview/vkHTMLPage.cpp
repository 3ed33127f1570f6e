#include "preview/vkHTMLPage.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkFonts.h"
#include "foundation/vkPaths.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"
#include "preview/vkHTMLClean.h"
#include "preview/vkHtmlProvider.h"

#include <wx/string.h>

#include <cstdio>


namespace
{
std::string tUTF8(const std::wstring& s) { return wxString(s).utf8_string(); }

std::wstring tWide(const char* s) { return s ? wxString::FromUTF8(s).ToStdWstring() : std::wstring(); }
}

void tAppendHTMLPageHeader(std::string& sOut, const char* sTitle, bool bRTL, const char* sBodyAttributes,
                           const char* sTextColour, const char* sBackgroundColour, const char* sExtraCSS,
                           const std::vector<std::string>* pHeadLines, std::string* pNonce)
{
    tcStyles* pStyles = nullptr;
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (pDoc)
    {
        const int n = pDoc->GetCurrentStyleSet();
        if (n >= 0 && n < pDoc->GetNumStyleSets())
            pStyles = pDoc->GetStyleSet(n);
    }
    std::string sBackground, sText;
    bool bDarkLinks = false;
    if (sBackgroundColour)
        sBackground = sBackgroundColour;
    else
    {
        sBackground = pDoc ? tGetColourB(pStyles) : std::string("FFFFFF");
        bDarkLinks = sBackground.size() == 6 && tIsColourDarkish(tWide(sBackground.c_str()));
    }
    if (sTextColour)
        sText = sTextColour;
    else
        sText = pDoc ? tGetColourF(pStyles) : std::string("000000");

    sOut += "<!DOCTYPE html>\r\n";
    sOut += bRTL ? "<html DIR=\"RTL\">\r\n" : "<html DIR=\"LTR\">\r\n";
    sOut += "<head>\r\n";
    sOut += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n";
    // Only scripts that carry this page's nonce run: the program's own.
    const std::string sNonce = tMakeHTMLPageNonce();
    if (pNonce)
        *pNonce = sNonce;
    sOut += tContentSecurityPolicyMeta(sNonce) + "\r\n";
    if (pHeadLines)
        for (const std::string& sLine : *pHeadLines)
        {
            std::string sStamped = sLine;
            tStampScriptNonce(sStamped, sNonce);
            sOut += sStamped + "\r\n";
        }
    const std::string sScriptOpen = "<script nonce=\"" + sNonce + "\"";
    const std::wstring sBase64 = tPathCombineW(g_sDataPath.ToStdWstring(), L"base64.js");
    sOut += sScriptOpen + " src=\"" + tEscapeHTMLAttr8(tUTF8(tCreateLocalFileURL2(sBase64, true))) + "\"></script>\r\n";
    // The policy refuses inline handlers; the entry pages' toggle headings
    // ("tToggleVisibleInlineBlock('ID');" in onclick) are run from here,
    // in that one form only.
    sOut += sScriptOpen + ">function tToggleVisibleInlineBlock(ID)\r\n{var x = document.getElementById(ID); if (x == null) "
            "return; \r\nvar ob = x.style;ob.display = (ob.display == 'inline-block') ? 'none' : "
            "'inline-block';}\r\n"
            "document.addEventListener('click', function(e) { for (var n = e.target; n && n.getAttribute; n = "
            "n.parentNode) { var m = /^tToggleVisibleInlineBlock\\('([A-Za-z0-9_-]+)'\\);?$/.exec(n.getAttribute('onclick') "
            "|| ''); if (m) { tToggleVisibleInlineBlock(m[1]); return; } } }, true);\r\n"
            "</script>\r\n<style>.tClickable{font-weight:bold} "
            ".tClickable:hover{text-decoration:underline;cursor:pointer}</style>\r\n";
    std::string sPageTitle = sTitle ? std::string(sTitle) : g_sAppName.utf8_string();
    for (char& c : sPageTitle)
        if (c == '<' || c == '>')
            c = '_';
    sOut += "<title>" + sPageTitle + "</title>\r\n";
    sOut += "<style><!--\r\n";
    sOut += bRTL ? ".Indent{margin-right:5pt;text-indent:-5pt;}\r\n" : ".Indent{margin-left:5pt;text-indent:-5pt;}\r\n";
    if (sExtraCSS)
        sOut += sExtraCSS;
    if (bDarkLinks)
        sOut += "a{color:#5060FF;text-decoration:none;}\r\na:hover{color:#5060FF;text-decoration:underline}\r\n";
    sOut += "//-->\r\n</style>\r\n";
    sOut += "</head>\r\n";
    // The colours come from callers and documents: they stay inside their
    // attribute values.
    sOut += "<body contentEditable=\"false\" scroll=\"auto\" text=\"#" + tEscapeHTMLAttr8(sText) + "\" bgcolor=\"#" +
            tEscapeHTMLAttr8(sBackground) + "\" " + (sBodyAttributes ? sBodyAttributes : "") + ">\r\n";
}

void tAddStylesheetToHTMLHead(const std::wstring& sPath, std::vector<std::string>& asHeadLines)
{
    if (tFileExists(sPath))
    {
        std::string sLine = "<style>\n";
        if (tLoadFileIntoString(sPath, sLine))
        {
            sLine += "</style>\n";
            asHeadLines.push_back(sLine);
            return;
        }
    }
    asHeadLines.push_back("<link href=\"" + tEscapeHTMLAttr8(tUTF8(tCreateLocalFileURL2(sPath, true))) +
                          "\" rel=\"stylesheet\" type=\"text/css\" >");
}

bool tLoadFileIntoString(const std::wstring& sPath, std::string& sOut)
{
    return tForEachTextFileLine(wxString(sPath), static_cast<teEncoding>(29), [&](const std::wstring& sLine) {
        sOut += tUTF8(sLine) + "\n";
        return true;
    });
}

std::string tMakeSetElementContentScript(const wchar_t* sElementId, const char* sHTML)
{
    std::wstring sLiteral;
    for (wchar_t c : tWide(sHTML))
    {
        if (c == L'\\')
            sLiteral += L"\\\\";
        else if (c == L'\'')
            sLiteral += L"\\'";
        else if (c == L'\r' || c == L'\n' || c == 0x2028 || c == 0x2029)
            sLiteral += L' ';
        else if (c == L'<')
            // "</script>" in the literal would end an inline script.
            sLiteral += L"\\x3c";
        else
            sLiteral += c;
    }
    std::wstring sId;
    for (const wchar_t* p = sElementId; p && *p; ++p)
    {
        if (*p == L'\\' || *p == L'\'')
            sId += L'\\';
        if (*p != L'\r' && *p != L'\n')
            sId += *p;
    }
    return tUTF8(L"document.getElementById('" + sId + L"').innerHTML='" + sLiteral + L"';");
}

void tScriptSetElementContent(CHtmlProvider* pProvider, const wchar_t* sElementId, const char* sHTML)
{
    if (!sElementId || !pProvider)
        return;
    pProvider->RunScript(tMakeSetElementContentScript(sElementId, sHTML), "SetElementContent");
}

std::wstring tRunScriptInHtmlWindow(CHtmlProvider* pProvider, const std::wstring& sScript)
{
    if (!pProvider)
        return std::wstring();
    const std::string sResult = pProvider->RunScriptWithResult(std::string(wxString(sScript).utf8_str()));
    return wxString::FromUTF8(sResult.c_str()).ToStdWstring();
}

std::wstring tPathToHTMLFileURL(const std::wstring& sPath)
{
    std::wstring s = sPath;
    if (g_nHTMLProvider != 0 && s.compare(0, 8, L"file:///") != 0)
        s = L"file:///" + s;
    std::wstring sOut;
    for (wchar_t c : s)
    {
        if (c == L' ')
            sOut += L"%20";
        else if (c == L'\\')
            sOut += L'/';
        else
            sOut += c;
    }
    if (sOut.compare(0, 9, L"file:////") == 0)
        sOut.replace(0, 9, L"file:///");
    return sOut;
}

bool tOpenWebLinkInBrowser(const wxString& sAddress)
{
    if (sAddress.empty())
        return false;
    if (!sAddress.StartsWith("https://") && !sAddress.StartsWith("http://"))
        return false;
    tShellExecuteW(sAddress.ToStdWstring(), std::wstring());
    return true;
}
