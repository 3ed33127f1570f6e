/*
 * Shows the characters of a text as an HTML table with code values, UTF-8 bytes, names and links,
 * inside a modeless dialog. The dialog's code box and name-search box turn their input into
 * characters and write them to the text box, whose change event rebuilds the page. Links clicked
 * in the page come back through a handler that opens web links or copies a character to the
 * clipboard. The page's copy links and that handler share one command format, so the two must be
 * changed together. The info-link host is a file-wide setting read at each page build, so a new
 * host takes effect with the next page.
 */
#include "search/DlgCharacterHelper.h"

#include "foundation/vkCSV.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkFonts.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "languages/vkUnicode.h"
#include "languages/vkUnihan.h"
#include "model/vkValueHelpers.h"
#include "options/vkFieldEditControl.h"
#include "options/vkPanelLangSelector.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkUsageLog.h"
#include "services/vkFrameFace.h"

#include <wx/button.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwchar>

namespace
{
const wchar_t* const kDefaultInfoHost = L"www.fileformat.info";
std::wstring g_sInfoHost = kDefaultInfoHost;

// Takes a long long so that a large typed number is tested before it is narrowed. Zero and the
// surrogate range are refused: 0xD7FF and 0xE000 pass, 0xD800 and 0xDFFF do not.
bool tIsScalarValue(long long n) { return n > 0 && n <= 0x10FFFF && !(n >= 0xD800 && n <= 0xDFFF); }

std::string Escaped(const std::wstring& s) { return tToUTF8(tEscapeHTMLChars(s.c_str())); }

// The UTF-8 bytes of one code point, also of a lone surrogate, as the page
// shows them.
std::string tUTF8Bytes(uint32_t c)
{
    // Four bytes are enough for the longest form. Example: 0x20AC takes the three-byte branch and
    // gives E2 82 AC.
    char a[4];
    int n = 0;
    if (c < 0x80)
        a[n++] = static_cast<char>(c);
    else if (c < 0x800)
    {
        a[n++] = static_cast<char>(0xC0 | (c >> 6));
        a[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        a[n++] = static_cast<char>(0xE0 | (c >> 12));
        a[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        a[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        a[n++] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        a[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        a[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        a[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    std::string s;
    char sByte[4];
    for (int i = 0; i < n; ++i)
    {
        // The cast to unsigned char matters where char is signed: 0xE2 would otherwise be widened
        // to FFFFFFE2 and cut to "FFF" by the four-byte buffer.
        std::snprintf(sByte, sizeof sByte, "%02X", static_cast<unsigned char>(a[i]));
        if (i)
            s += ' ';
        s += sByte;
    }
    return s;
}

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format string.
std::string Format(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* sFormat, ...)
{
    // Longer results are cut to 255 characters. The callers here pass only short formats with
    // numbers, so text of open length should be appended to the string directly.
    char s[256];
    va_list args;
    va_start(args, sFormat);
    std::vsnprintf(s, sizeof s, sFormat, args);
    va_end(args);
    return s;
}

// Adapts the link callback to the dialog's handler. The context pointer is ignored because the
// handler needs no dialog state, and a null address becomes an empty link.
bool LinkHandler(void*, const wchar_t* sAddress) { return tCharacterHelperOnLink(sAddress ? sAddress : L""); }
}  // namespace

void tSetCharacterInfoHost(const std::wstring& sHost) { g_sInfoHost = sHost.empty() ? kDefaultInfoHost : sHost; }
std::wstring tGetCharacterInfoHost() { return g_sInfoHost; }

// Null and empty text differ: null gives a page with just an empty paragraph, while an empty
// string still gives the length line and the table header.
std::string tMakeCharacterHelperPage(const std::wstring* pText)
{
    std::string s;
    // An estimate of 900 bytes per table row to save reallocations; the string still grows if a
    // row needs more.
    s.reserve(pText ? 256 + pText->size() * 900 : 1024);
    const char* sBody = vkFontExists(wxString(L"Arial Unicode MS"))
                            ? "style=\"font-family: Arial Unicode MS,Arial,Verdana;font-size:1em\""
                            : "style=\"font-family: Arial,Verdana;font-size:1em\"";
    tAppendHTMLPageHeader(s, nullptr, false, sBody, "000000", "FFFFFF",
                          "table.chartool{padding:3px;box-shadow:1px 1px 4px #808080;}\r\n");
    if (!pText)
        s += "<p>\n";
    else
    {
        const std::wstring& sText = *pText;
        // The length counts wchar_t units, so a surrogate pair adds 2 here although it fills one
        // row.
        s += "<p><b>Text:</b> " + Escaped(sText) + "<br>Length: " + std::to_string(sText.size()) + "<br>\n";
        s += "<table border=0 cellspacing=0 cellpadding=2 style=\"border: 1px solid #404040\" class=\"chartool\">\n";
        s += "<tr><td><b>Character:</td><td><b>Unicode Hex Value:</b></td><td><b>utf-8:</b></td><td><b>Additional "
             "info:</td><td><b>Name</b></td><td><b>Tools</b></td></tr>\n";
        const std::string sInfoSite = "https://" + tToUTF8(g_sInfoHost) + "/info/unicode/char/";
        tsUniBlock block;
        for (size_t i = 0; i < sText.size(); ++i)
        {
            // The bound is tested first because the pair check needs the following unit. A
            // surrogate without its partner falls through and gets a row of its own.
            const bool bPair = i + 1 < sText.size() && tIsSurrogatePair(sText.c_str() + i);
            const uint32_t c = bPair ? static_cast<uint32_t>(tSurrogatePairToChar(sText[i], sText[i + 1]))
                                     : static_cast<uint32_t>(sText[i]);
            s += "<tr><td style=\"background-color:#F0F0F0\">";
            s += Escaped(sText.substr(i, bPair ? 2 : 1));
            s += "</td><td><span style=\"font-size:0.9em\">";
            // For the pair D83D DE00 the cell reads "01f600 (Surrogate pair: d83d de00) (128512)";
            // a plain A reads "0041 (65)".
            s += bPair ? Format("%06x (Surrogate pair: %04x %04x)", c, static_cast<unsigned>(sText[i]),
                                static_cast<unsigned>(sText[i + 1]))
                       : Format("%04x", c);
            s += Format(" (%d)", static_cast<int>(c));
            s += "</span></td><td><span style=\"font-size:0.9em\">" + tUTF8Bytes(c) + "</span></td>";
            s += "<td style=\"background-color:#F0F0F0\"><span style=\"font-size:0.9em\">";
            std::wstring sInfo;
            // The block variable is reused across rows, so it is read only when the lookup
            // succeeds; otherwise it could still hold an earlier row's block.
            if (g_UnicodeDB.GetBlockInfo(static_cast<int32_t>(c), block))
                sInfo = L"[" + block.m_sName + L"]";
            if (const tsUnihanChar* pHan = tFindUnihanChar(static_cast<int32_t>(c)))
                sInfo += L"[Unihan: Radical " + std::to_wstring(pHan->m_nRadical) + L" Strokes " +
                         std::to_wstring(pHan->m_nStrokes) + L" Pinyin " + pHan->GetPinyin() + L"]";
            s += sInfo.empty() ? std::string("&nbsp;") : Escaped(sInfo);
            s += "</span></td>";
            const std::wstring sName = g_UnicodeDB.GetCharName(c);
            s += sName.empty() ? std::string("<td>&nbsp;</td>")
                               : "<td><span style=\"font-size:0.9em\">" + Escaped(sName) + "</span></td>";
            s += "<td style=\"background-color:#F0F0F0\"><a href=\"" +
                 tEscapeHTMLAttr8(sInfoSite + Format("%x", c) + "/") + "\">info</a>&nbsp;";
            // The code is written in decimal because tCharacterHelperOnLink accepts nothing but
            // decimal digits as the argument.
            s += Format("<a href=\"vantor://tCopyUTF32CharToClipboard(%d)\">copy</a>", static_cast<int>(c));
            s += "</td></tr>\n";
            // Steps over the second half of a pair, which the row above has already covered.
            if (bPair)
                ++i;
        }
        s += "</table>\n";
        if (!sText.empty())
        {
            std::wstring sEscapes = L"\"";
            wchar_t sUnit[16];
            for (wchar_t c : sText)
            {
                std::swprintf(sUnit, 16, L"\\u%04x", static_cast<unsigned>(c));
                sEscapes += sUnit;
            }
            sEscapes += L"\"";
            s += "<p>&nbsp;</p><p>C/C++:&nbsp;" + Escaped(sEscapes) + "</p>\n";
        }
    }
    s += "</body></html>";
    return s;
}

// Parts are separated by spaces and read as decimal, or as hex after a leading x. Parts that don't
// parse or aren't scalar values are dropped without notice, so half-typed input is harmless.
// Example: "65 x42 0x43 xD800" gives "AB", as "0x43" has a non-digit and D800 is a surrogate.
std::wstring tCharacterCodesToText(const std::wstring& sCodes)
{
    std::wstring sOut;
    size_t i = 0;
    while (i < sCodes.size())
    {
        while (i < sCodes.size() && sCodes[i] == L' ')
            ++i;
        size_t n = i;
        while (n < sCodes.size() && sCodes[n] != L' ')
            ++n;
        // An empty part can only mean the end of the input, reached after trailing spaces.
        if (n == i)
            break;
        std::wstring sPart = sCodes.substr(i, n - i);
        // Must advance before the checks below, whose continue would otherwise repeat the same
        // part forever.
        i = n;
        int nBase = 10;
        if (sPart[0] == L'x' || sPart[0] == L'X')
        {
            sPart.erase(0, 1);
            nBase = 16;
        }
        // Digits only: no sign, no blank, no prefix such as "0x".
        const bool bDigits = !sPart.empty() && std::all_of(sPart.begin(), sPart.end(), [nBase](wchar_t c) {
            return (c >= L'0' && c <= L'9') ||
                   (nBase == 16 && ((c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F')));
        });
        // Twelve hex digits need 48 bits, so the conversion below cannot overflow.
        if (!bDigits || sPart.size() > 12)
            continue;
        const long long nCode = std::wcstoll(sPart.c_str(), nullptr, nBase);
        if (tIsScalarValue(nCode))
            sOut += static_cast<wchar_t>(nCode);
    }
    return sOut;
}

// The search text is upper-cased, as Unicode character names are. At most the first 1000 matches
// are returned, which bounds the table built from them.
std::wstring tCharacterNameSearchText(const std::wstring& sSearch)
{
    std::vector<uint32_t> aIndices;
    g_UnicodeDB.CharNameSearch(tMakeUpperW(sSearch).c_str(), aIndices);
    std::wstring sOut;
    for (size_t i = 0; i < aIndices.size() && i < 1000; ++i)
        sOut += static_cast<wchar_t>(g_UnicodeDB.GetCharByIndex(aIndices[i]));
    return sOut;
}

// False means the code is not a scalar value, the conversion gave nothing, or the clipboard
// refused the text.
bool tCopyUTF32CharToClipboard(int nCode)
{
    if (!tIsScalarValue(nCode))
        return false;
    const std::wstring s = tUTF32CharToString(nCode);
    return !s.empty() && tCopyTextToClipboard(s);
}

// Web links are tried first. Any link with the program's own scheme then counts as handled, even
// when its command is unknown or the copy fails; other links return false.
bool tCharacterHelperOnLink(const std::wstring& sLink)
{
    vkLog(L"CHARHELPER:LINK:%s", sLink.c_str());
    if (tOpenWebLinkInBrowser(wxString(sLink)))
        return true;
    const std::wstring kScheme = L"vantor://";
    if (sLink.rfind(kScheme, 0) != 0)
        return false;
    const std::wstring sRest = sLink.substr(kScheme.size());
    const size_t nOpen = sRest.find(L'(');
    // Without a parenthesis the whole rest is the command and the argument stays empty. Without a
    // closing one, the argument runs to the end of the link.
    const std::wstring sCommand = sRest.substr(0, nOpen);
    std::wstring sArgument;
    if (nOpen != std::wstring::npos)
    {
        const size_t nClose = sRest.find(L')', nOpen + 1);
        sArgument = sRest.substr(nOpen + 1, nClose == std::wstring::npos ? std::wstring::npos : nClose - nOpen - 1);
    }
    if (sCommand == L"tCopyUTF32CharToClipboard" && !sArgument.empty() && sArgument.size() <= 10 &&
        std::all_of(sArgument.begin(), sArgument.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        tCopyUTF32CharToClipboard(static_cast<int>(std::wcstoll(sArgument.c_str(), nullptr, 10)));
    return true;
}

wxBEGIN_EVENT_TABLE(CDlgCharacterHelper, wxDialog)
    EVT_TEXT(ID_CHARHELPER_TEXT, CDlgCharacterHelper::OnTextText)
    EVT_TEXT(ID_CHARHELPER_CODES, CDlgCharacterHelper::OnTextCodes)
    EVT_TEXT(ID_CHARHELPER_SEARCH, CDlgCharacterHelper::OnTextSearch)
    EVT_BUTTON(wxID_OK, CDlgCharacterHelper::OnClose)
wxEND_EVENT_TABLE()

CDlgCharacterHelper::CDlgCharacterHelper(wxWindow* pParent, int x, int y, int nWidth, int nHeight,
                                         const std::wstring& sText)
    : wxDialog(pParent, wxID_ANY, wxString(tLocText("CHARACTER_TITLE")), wxDefaultPosition, wxSize(nWidth, nHeight),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER)
{
    vkLog(L"CDlgCharacterHelper");
    const std::wstring sIcon = tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/Menu/Character.png");
    if (wxFileExists(sIcon))
    {
        wxIcon icon;
        icon.LoadFile(sIcon, wxBITMAP_TYPE_PNG);
        SetIcon(icon);
    }
    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    // The label and box are created as children of the dialog, which deletes them.
    auto AddBox = [&](const wxString& sLabel, int nID) {
        pSizer->Add(new wxStaticText(this, wxID_ANY, sLabel), 0, wxEXPAND | wxALL, 2);
        CTextCtrl* pBox = new CTextCtrl(this, nID, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
        pSizer->Add(pBox, 0, wxEXPAND | wxALL, 2);
        return pBox;
    };
    m_pText = AddBox(wxString(tLocText("CHARACTER_ENTER")), ID_CHARHELPER_TEXT);
    m_pCodes = AddBox(wxString(tLocText("CHARACTER_ENTERBYCODE")), ID_CHARHELPER_CODES);
    m_pSearch = AddBox(L"Search [Name]", ID_CHARHELPER_SEARCH);
    m_pHTML = CreateHTMLWindow(this, this, &LinkHandler, nullptr, -1);
    // The dialog also works without an HTML view: the text boxes stay usable and the page is still
    // kept in m_sPage.
    if (m_pHTML && m_pHTML->GetWindow())
        pSizer->Add(m_pHTML->GetWindow(), 1, wxEXPAND | wxALL, 0);
    pSizer->Add(new wxButton(this, wxID_OK, wxString(tLocText("DIALOG_CLOSE"))), 0, wxALIGN_CENTER | wxALL, 2);
    SetSizer(pSizer);
    Layout();
    if (x < 0 || y < 0)
        Centre(wxBOTH);
    else
        Move(x, y);
    // Has to follow the creation of the HTML view, because setting the text raises the change
    // event that builds the first page. Without a text no such event is relied on, so the blank
    // page is set directly.
    if (!sText.empty())
        m_pText->SetValue(wxString(sText));
    else
        UpdateHTML(nullptr);
}

CDlgCharacterHelper::~CDlgCharacterHelper()
{
    vkLog(L"~CDlgCharacterHelper");
    // Runs before the wxDialog destructor deletes the remaining child windows.
    DeleteHTMLWindow(m_pHTML);
}

void CDlgCharacterHelper::UpdateHTML(const std::wstring* pText) { SetHtml(tMakeCharacterHelperPage(pText)); }

void CDlgCharacterHelper::SetHtml(const std::string& sPage)
{
    m_sPage = sPage;
    if (m_pHTML)
        m_pHTML->SetPage8(sPage);
}

// Passes a pointer even for empty text, so clearing the box shows an empty table and not the blank
// start page.
void CDlgCharacterHelper::OnTextText(wxCommandEvent&)
{
    const std::wstring sText = m_pText->GetValue().ToStdWstring();
    UpdateHTML(&sText);
}

// Replaces the whole text, including anything typed there by hand; the page follows through the
// text box's own change event.
void CDlgCharacterHelper::OnTextCodes(wxCommandEvent&)
{
    m_pText->SetValue(wxString(tCharacterCodesToText(m_pCodes->GetValue().ToStdWstring())));
}

void CDlgCharacterHelper::OnTextSearch(wxCommandEvent&)
{
    // Stays in scope over SetValue, so the busy cursor also covers the page rebuild that it
    // triggers.
    wxBusyCursor busy;
    m_pText->SetValue(wxString(tCharacterNameSearchText(m_pSearch->GetValue().ToStdWstring())));
}

// Only hides the window, so the frame's pointer to it stays valid until the tool is opened again.
void CDlgCharacterHelper::OnClose(wxCommandEvent&) { Hide(); }

bool tOpenCharacterTool(tiFrameFace* pFrame, const std::wstring& sText)
{
    vkLog(L"OpenCharacterTool");
    if (!pFrame)
        return false;
    if (tcImprovementProgram* pUsage = tGetUsageLog())
        pUsage->Log("ui,OpenCharacterTool");
    // The dialog is sized from the frame: a frame 1000 wide gives w0 700, w 700 and h 525, so the
    // dialog is 760 by 545.
    const int w0 = pFrame->GetFrame()->GetSize().GetWidth() * 7 / 10;
    const int w = std::clamp(w0, 200, 1200);
    const int h = std::clamp(w0 * 3 / 4, 200, 900);
    if (pFrame->GetCharacterDialog())
    {
        // An earlier dialog, shown or hidden, is replaced and not reused, and the frame's pointer
        // is cleared before the new one is built.
        pFrame->GetCharacterDialog()->Destroy();
        pFrame->SetCharacterDialog(nullptr);
    }
    CDlgCharacterHelper* pDialog = new CDlgCharacterHelper(pFrame->GetFrame(), -1, -1, w + 60, h + 20, sText);
    pFrame->SetCharacterDialog(pDialog);
    pDialog->Show();
    return true;
}
