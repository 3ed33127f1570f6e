#include "filters/vkResultsHTML.h"

#include "foundation/vkUtils.h"
#include "foundation/vkXML.h"
#include "model/vkValueHelpers.h"

const wchar_t* const g_aResultLineColours[10] = {L"970000", L"AD4A18", L"AD9410", L"6B6B21", L"425A10",
                                                 L"184A18", L"004A4A", L"005263", L"08215A", L"21004A"};

namespace
{
// Every value inside an attribute goes through the attribute escaper.
std::string tAttrValue8(const std::wstring& s) { return tToUTF8(tEscapeXMLCharacters(nullptr, s.c_str())); }

std::string tAttrValue8(int n) { return tAttrValue8(std::to_wstring(n)); }
}

void tcResultsHTMLGenerator::GenerateLines(std::string& sHtml, int nResultIndex, const std::vector<tsLineInfo>& aLines)
{
    if (aLines.empty())
        return;
    const bool bLinks = nResultIndex >= 0;
    if (bLinks)
    {
        sHtml += "<span style=\"font-size:0.9em\">";
        sHtml += "<a href=\"vantor://MULTIDOC_CREATE_ENTRY_ALL_LINES/";
        sHtml += tAttrValue8(nResultIndex);
        sHtml += "\">";
        sHtml += "&nbsp;&#x25B6;&nbsp;Create new entry with all lines";
        sHtml += "</a> ";
        sHtml += "</span>";
    }
    for (size_t i = 0; i < aLines.size(); ++i)
    {
        const tsLineInfo& line = aLines[i];
        sHtml += "<div style=\"margin:0;padding:0.1em;color:#";
        sHtml += tAttrValue8(g_aResultLineColours[i % 10]);
        if (line.nHighlightLength > 0)
            sHtml += ";border:1px dotted grey";
        sHtml += ";font-size:0.9em\">";
        if (bLinks && !line.sText.empty())
        {
            sHtml += "<a href=\"vantor://TEXT_COMMAND_MENU/";
            sHtml += tAttrValue8(nResultIndex);
            sHtml += "/";
            sHtml += tAttrValue8(static_cast<int>(i));
            sHtml += "\">";
            sHtml += "&nbsp;&#x25B6;&nbsp;";
            sHtml += "</a> ";
        }
        if (!line.sLabel.empty())
        {
            sHtml += "[";
            sHtml += tEscapeHTMLText8(line.sLabel);
            sHtml += "] ";
        }
        sHtml += tEscapeHTMLChars8(tToUTF8(line.sText).c_str());
        sHtml += "</div>";
    }
}
