#include "options/vkDlgViewSource.h"

#include "foundation/vkLocalisation.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>

const char* const g_sViewSourceHTMLKeywords =
    "a b body br center cite code col colgroup dd dfn div dl dt em font form frame frameset h1 h2 h3 h4 h5 h6 head "
    "hr html i iframe img input kbd li link map meta noframes noscript object ol optgroup option p param pre q s "
    "samp script select small span strong style sub sup table tbody td textarea tfoot th thead title tr tt u ul";

const char* const g_sViewSourceJSKeywords =
    "abstract boolean break byte case catch char class const continue debugger default delete do double else enum "
    "export extends false final finally float for function goto if implements import in instanceof int interface "
    "long native new null package private protected public return short static super switch synchronized this "
    "throw throws transient true try typeof var void volatile while with alert Array Date decodeURI "
    "decodeURIComponent encodeURI encodeURIComponent escape eval Infinity isFinite isFinite NaN Number Object "
    "parseFloat parseInt String undefined unescape document.anchors document.forms document.images document.links "
    "document.cookie document.close document.domain document.getElementById document.getElementsByName "
    "document.getElementsByTagName document.open document.write document.writeIn document.lastModified "
    "document.referrer document.title document.URL";

const char* const g_sViewSourcePHPKeywords =
    "addcslashes addslashes and array array_chunk array_combine array_count_values array_diff array_fill "
    "array_flip array_intersect array_keys array_key_exists array_map array_merge array_pad array_pop array_push "
    "array_shift array_slice array_splice array_sum array_values array_walk array_walk_recursive as base64_decode "
    "base64_encode break case chdir checkdate chgrp chmod chop chown chr chroot class closedir closelog compact "
    "const constant continue connection_aborted connection_status connection_timeout copy count count_chars "
    "current date date_create date_format debug_zval_dump declare default define defined delete die dir dirname "
    "display_startup_errors display_errors do docref_ext docref_root each doubleval echo else elseif empty end "
    "enddeclare endfor endforeach endif endswitch endwhile error_append_string error_log error_prepend_string "
    "error_reporting eval exception exit explode extends extract ezmlm_hash false fclose feof fflush file "
    "file_exists file_get_contents file_put_contents fileatime filectime filegroup fileinode filemtime fileowner "
    "fileperms filesize filetype fopen for foreach floatval fpassthru fputs fread fscanf fseek fstat ftell "
    "ftruncate fwrite function get_browser getcwd getdate gettype get_defined_vars get_headers get_meta_tags "
    "get_resource_type glob global idate header highlight_file highlight_string html_errors htmlentities "
    "htmlspecialchars htmlspecialchars_ decode http_build_query if import implode request_variables "
    "ignore_repeated_errors ignore_repeated_source implode intval in_array include include_once isset is_array "
    "is_binary is_bool is_buffer is_callable is_double is_dir is_executable is_float is_file is_int is_integer "
    "is_link is_long is_null is_numeric is_object is_readable is_real is_resource is_scalar is_string "
    "is_unicodeis_uploaded_file is_writable is_writeable join key link linkinfo list localtime log_errors "
    "log_errors_max_len lstat mail mkdir mktime move_uploaded_file new NULL opendir openlog or ord pack "
    "parse_ini_file parse_url pathinfo pclose popen php_check_syntax php_strip_whitespace pos preg_grep "
    "preg_last_error preg_match_all preg_match preg_quote preg_replace_ callback preg_replace preg_split prev "
    "print printf print_r private public range rawurldecode rawurlencode readdir report_memleaks readfile "
    "readlink realpath rename rewind require require_once reset return rewinddir rmdir rtrim scandir serialize "
    "setcookie setrawcookie settype show_source sizeof sleep split stat static strchr str_ireplace str_replace "
    "strcmp strcoll stripcslashes stripslashes stristr strlen strpos strstr strtok strtotime strval substr "
    "substr_compare substr_count substr_replace switch symlink syslog tempnam time tmpfile touch track_errors "
    "trim true umask uniqid unlink unpack unserialize unset use urldecode urlencode usleep var var_dump "
    "var_export vfprintf vprintf vsprintf while xor";

namespace
{
// Foreground colours by style number of the HTML lexer; other styles keep
// the editor's defaults.
struct tsViewSourceColour
{
    int nStyle;
    unsigned char r, g, b;
};
const tsViewSourceColour kViewSourceColours[] = {
    {0, 0, 0, 0},         {1, 0, 0, 255},       {2, 0, 0, 255},       {3, 127, 179, 255},   {5, 0, 179, 179},
    {6, 0, 179, 179},     {7, 0, 179, 179},     {8, 127, 179, 255},   {9, 179, 179, 179},   {10, 0, 127, 0},
    {12, 0, 0, 255},      {13, 0, 0, 255},      {14, 255, 0, 0},      {15, 255, 0, 0},      {16, 255, 0, 0},
    {17, 255, 0, 0},      {18, 0, 0, 255},      {21, 179, 0, 0},      {24, 179, 0, 0},      {25, 179, 0, 0},
    {26, 179, 0, 0},      {41, 0, 0, 0},        {42, 179, 179, 179},  {43, 179, 179, 179},  {44, 179, 179, 179},
    {45, 0, 0, 255},      {46, 0, 0, 0},        {47, 0, 0, 255},      {48, 127, 0, 127},    {49, 127, 0, 127},
    {52, 179, 0, 0},      {118, 0, 0, 0},       {119, 127, 0, 127},   {120, 127, 0, 127},   {121, 0, 0, 255},
    {122, 0, 0, 255},     {123, 0, 127, 0},     {124, 179, 179, 179}, {125, 179, 179, 179}, {126, 0, 127, 0},
    {127, 0, 0, 0},
};
}

wxBEGIN_EVENT_TABLE(CDlgViewSource, wxDialog)
    EVT_BUTTON(wxID_OK, CDlgViewSource::OnOK)
wxEND_EVENT_TABLE()

CDlgViewSource::CDlgViewSource(wxWindow* pParent, const wxString& sText)
    : wxDialog(pParent, wxID_ANY, "Source", wxDefaultPosition, wxSize(640, 640),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    m_pEditor = new wxStyledTextCtrl(this, wxID_ANY);
    m_pEditor->SetLexer(wxSTC_LEX_HTML);
    for (const tsViewSourceColour& c : kViewSourceColours)
        m_pEditor->StyleSetForeground(c.nStyle, wxColour(c.r, c.g, c.b, 255));
    m_pEditor->SetKeyWords(0, g_sViewSourceHTMLKeywords);
    m_pEditor->SetKeyWords(1, g_sViewSourceJSKeywords);
    m_pEditor->SetKeyWords(4, g_sViewSourcePHPKeywords);
    m_pEditor->SetText(sText);

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pEditor, 1, wxEXPAND);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(new wxButton(this, wxID_OK, tLocText("DIALOG_OK")), 1);
    pRow->Add(new wxButton(this, wxID_CANCEL, tLocText("DIALOG_CANCEL")), 1);
    pSizer->Add(pRow, 0, wxALIGN_RIGHT);
    SetSizer(pSizer);
    Centre(wxBOTH);
}

CDlgViewSource::~CDlgViewSource() { m_aOKListeners.clear(); }

void CDlgViewSource::OnOK(wxCommandEvent& event)
{
    const wxString sEdited = m_pEditor->GetText();
    const wxScopedCharBuffer utf8 = sEdited.ToUTF8();
    const std::string sText = utf8.data() ? std::string(utf8.data(), utf8.length()) : std::string();
    // A copy: a listener may change the list.
    const std::vector<tfOKListener> aListeners = m_aOKListeners;
    for (const tfOKListener& fListener : aListeners)
        if (fListener)
            fListener(sText);
    event.Skip();
}
