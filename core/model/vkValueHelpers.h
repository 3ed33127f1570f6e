// Text and value helpers shared by the exporters, the preview and scripts:
// inline markup removal, entity expansion, HTML escaping, file URLs, colour
// and digit strings, and the date-time text of timestamp attributes
// ("%Y-%m-%d %H:%M:%S", local time). Error reports are in
// foundation/vkErrorReport.h.
#pragma once

#include "foundation/vkColour.h"

#include <string>

class tcAttribute;
class tcDTD;
class tcNode;
class wxColour;
class wxDateTime;
class wxString;

// Drops the formatting codes %B %I %b %i %k %l %n %r %s %u; "%%" gives "%";
// any other "%" stays with its character.
std::wstring tStripMarkup(const wchar_t* sText);
// Replaces the schema's entity references and numeric references, decimal
// ("&#233;") and hexadecimal ("&#xE9;") alike.
std::wstring tExpandEntities(tcDTD* pDTD, const wchar_t* sText);
// "&", "<", ">" as entities; every blank after a blank as "&nbsp;".
std::wstring tEscapeHTMLChars(const wchar_t* sText);
std::string tEscapeHTMLChars8(const char* sText);
// tEscapeHTMLChars of the text, in UTF-8: the escaper of text content.
std::string tEscapeHTMLText8(const std::wstring& sText);
// The one escaper of values inside HTML attributes (UTF-8): "&", "<", ">",
// the double and the single quote as entities; blanks stay as they are.
std::string tEscapeHTMLAttr8(const std::string& sText);
// "file:///" in front (with bAddPrefix), blanks as "%20", backslashes as "/".
std::wstring tCreateLocalFileURL2(const std::wstring& sPath, bool bAddPrefix);
std::string tGetFilenameString8(const std::wstring& sPath);

bool IsValidOctalString(const wchar_t* sText);
bool IsValidHexString(const wchar_t* sText);
// Exactly six hexadecimal digits.
bool IsValidColourString(const wchar_t* sText);

wxString tDateTimeToStr(const wxDateTime& dt);
// Invalid when the text does not begin with a date and time in the layout.
wxDateTime tStrToDateTime(const wxString& sText);
void tSetChangedTimestampAttr(tcNode* pNode, tcAttribute* pAttr, const wxDateTime& dt);
// Every date-changed attribute of the node, in slot order.
void tSetChangedTimestamp(tcNode* pNode, const wxDateTime& dt);
wxDateTime tGetChangedTimestampAttr(tcNode* pNode, tcAttribute* pAttr);
// The first date-changed attribute; invalid when there is none.
wxDateTime tGetChangedTimestamp(tcNode* pNode);
