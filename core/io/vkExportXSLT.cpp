// The XSLT stylesheet written beside a document XML file: an HTML view of
// the document in the output order and styles of its current style set.
#include "io/vkExportXML.h"

#include "foundation/vkUtils.h"
#include "foundation/vkXML.h"
#include "io/vkXMLOutput.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"

#include <wx/string.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>

namespace
{
// The stylesheet's own recursive search and replace, as XSLT 1.0 has no function for it. It takes
// the first code in texttoreplacelist. If the text holds that code, the part before it is handled
// with the remaining codes, the replacement is written, and the part after it is handled with the
// same list, since the code may occur again. If not, the whole text goes on with the shorter list,
// and with no codes left it is written out. So "a%%n" gives "a%n": "%%" is split off first, and
// the n after it is not taken for a line break.
const char* const kFormatTemplate[] = {
    "<xsl:template name=\"handleformatting\">",
    "    <xsl:param name=\"texttoreplacelist\" select=\"document('')/*/kelvonilex:definitions/*/@name\"/>",
    "    <xsl:param name=\"text\" select=\".\"/>",
    "    <xsl:choose>",
    "        <xsl:when test=\"not($text)\"/>",
    "        <xsl:when test=\"not($texttoreplacelist)\">",
    "            <xsl:value-of select=\"$text\"/>",
    "        </xsl:when>",
    "        <xsl:otherwise>",
    "            <xsl:variable name=\"texttoreplace\" select=\"$texttoreplacelist[1]\" />",
    "            <xsl:variable name=\"comp\" select=\"document('')/*/kelvonilex:definitions/*/@name\"/>",
    "            <xsl:choose>",
    "                <xsl:when test=\"contains($text, $texttoreplace)\">",
    "                    <xsl:variable name=\"before\" select=\"substring-before($text, $texttoreplace)\" />",
    "                    <xsl:variable name=\"after\"  select=\"substring-after($text, $texttoreplace)\" />",
    "                    <xsl:call-template name=\"handleformatting\">",
    "                        <xsl:with-param name=\"text\" select=\"$before\" />",
    "                        <xsl:with-param name=\"texttoreplacelist\" select=\"$texttoreplacelist[position() >  1]\" />",
    "                    </xsl:call-template>",
    "                    <xsl:choose>",
    "                        <xsl:when test=\"$texttoreplace = $comp[1]\">\t",
    "                            <font>%</font>",
    "                        </xsl:when>",
    "                        <xsl:when test=\"$texttoreplace = $comp[2]\">\t",
    "                            <br/>",
    "                        </xsl:when>",
    "                        <xsl:otherwise/>",
    "                    </xsl:choose>",
    "                    <xsl:call-template name=\"handleformatting\">",
    "                        <xsl:with-param name=\"text\" select=\"$after\" />  ",
    "                        <xsl:with-param name=\"texttoreplacelist\" select=\"$texttoreplacelist\" />  ",
    "                    </xsl:call-template>",
    "                </xsl:when>",
    "                <xsl:otherwise>",
    "                    <xsl:call-template name=\"handleformatting\">",
    "                        <xsl:with-param name=\"text\" select=\"$text\" />",
    "                        <xsl:with-param name=\"texttoreplacelist\" select=\"$texttoreplacelist[position() >  1]\" />",
    "                    </xsl:call-template>",
    "                </xsl:otherwise>",
    "            </xsl:choose>  ",
    "        </xsl:otherwise>",
    "    </xsl:choose>",
    "</xsl:template>",
    "",
};

void Line(tcXMLOutput* o, const char* s)
{
    o->Write(s);
    o->WriteChar('\n');
}

void Line(tcXMLOutput* o, const std::string& s) { Line(o, s.c_str()); }

// Just the four characters XML counts as white space. A no-break space is not one of them: an XSLT
// processor keeps it without help, so a run holding one can stay bare.
bool IsXMLBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

// A style text made markup: an XSLT processor drops text between tags that
// is only white space, so such runs (a blank between two fields) go into
// xsl:text, which keeps them; written bare, two fields would run together
// on the page.
std::wstring KeepBlankRuns(const std::wstring& s)
{
    std::wstring sOut;
    size_t i = 0;
    while (i < s.size())
    {
        if (s[i] == L'<')
        {
            const size_t nEnd = s.find(L'>', i);
            // A tag is copied unchanged up to its closing bracket. If there is none, the rest of
            // the text is taken, so i still moves forward and the loop ends.
            const size_t nNext = nEnd == std::wstring::npos ? s.size() : nEnd + 1;
            sOut.append(s, i, nNext - i);
            i = nNext;
            continue;
        }
        // When no further tag follows, find returns npos, the largest size_t, and the minimum
        // makes the run end with the text. The run holds at least one character, because s[i] is
        // not an opening bracket here.
        const size_t nEnd = std::min(s.find(L'<', i), s.size());
        const std::wstring sRun = s.substr(i, nEnd - i);
        // Only a run that is blank throughout needs wrapping. In "a b" or "a " the other
        // characters keep the blanks, because a processor drops a text node as a whole or not at
        // all.
        if (std::all_of(sRun.begin(), sRun.end(), IsXMLBlank))
            sOut += L"<xsl:text>" + sRun + L"</xsl:text>";
        else
            sOut += sRun;
        i = nEnd;
    }
    return sOut;
}

// One "<font>...</font>" line of a converted style text.
void FontLine(tcXMLOutput* o, const char* sIndent, const wxString& sConverted)
{
    // The indent stays outside the font element and the text touches both tags: a line break or
    // indent next to visible text inside it would become part of the page's text.
    o->Write(sIndent);
    o->Write("<font>");
    o->WriteW(KeepBlankRuns(sConverted.ToStdWstring()));
    o->Write("</font>\n");
}

// The element's own text in the output: its text nodes that hold more than
// white space (the rest is the file's indentation). Applied deliberately
// with the element's other items: without it the page leaves out every
// element's text content.
const char* const kApplyText = "        <xsl:apply-templates select=\"text()[normalize-space()]\"/>";
}

// Compares by pointer, so pElement must be the same object the order refers to, not one with an
// equal name. A null order or an element the order does not list gives nullptr, which the caller
// takes as having no items.
tcElementOrderItems* tFindOrderItems(tcOrder* pOrder, const tcElement* pElement)
{
    for (unsigned i = 0; pOrder && i < pOrder->GetNumElements(); ++i)
    {
        tcElementOrderItems* pItems = pOrder->GetOrderElementByIndex(i);
        if (pItems && pItems->GetElement() == pElement)
            return pItems;
    }
    return nullptr;
}

wxString tcExportXML::ConvertVkStylesToXSLTStyles(wxString sText)
{
    // The text is escaped first, so that only the tags made from the codes
    // are markup: a "<" or "&" in a style text would otherwise make the
    // stylesheet ill-formed, and no browser shows the file at all.
    wxString s = tEscapeXMLContent(m_pDoc, sText.wc_str());
    s.Replace(L"%n", L"<br/>");
    s.Replace(L"%%", L"%");
    // The two arrays run in parallel: the position of a letter in kCodes picks its tag in kTags,
    // so "r" at index 3 gives sup. A new code needs an entry at the same place in both.
    static const wchar_t kCodes[] = L"biurlk";
    static const wchar_t* const kTags[] = {L"b", L"i", L"u", L"sup", L"sub", L"s"};
    // Codes toggle their span; a span closed while others opened inside it
    // are still open closes those first and opens them again after it, so
    // the tags always nest (crossed tags, as codes toggled in any order
    // would give, are ill-formed XML).
    std::vector<int> aOpen;
    std::wstring sOut;
    const std::wstring w = s.ToStdWstring();
    for (size_t i = 0; i < w.size(); ++i)
    {
        const wchar_t* pCode = w[i] == L'%' && i + 1 < w.size() ? std::wcschr(kCodes, w[i + 1]) : nullptr;
        // wcschr also finds the terminating null of kCodes, so a null character after the percent
        // sign would give index 6, past the end of kTags; the test of *pCode rules that out. A
        // percent sign at the end of the text or before any other character is copied as it
        // stands.
        if (!pCode || !*pCode)
        {
            sOut += w[i];
            continue;
        }
        ++i;
        const int nCode = static_cast<int>(pCode - kCodes);
        auto it = std::find(aOpen.begin(), aOpen.end(), nCode);
        if (it == aOpen.end())
        {
            aOpen.push_back(nCode);
            sOut += std::wstring(L"<") + kTags[nCode] + L">";
            continue;
        }
        // Copied before the erase below, which would lose the spans opened inside the one being
        // closed. For "%bx%iy%bz" the list is b, i when the second %b comes: i and b are closed, i
        // is opened again, z is written, and the loop at the end closes i.
        std::vector<int> aReopen(it + 1, aOpen.end());
        for (auto r = aOpen.rbegin(); r != aOpen.rend(); ++r)
        {
            sOut += std::wstring(L"</") + kTags[*r] + L">";
            if (*r == nCode)
                break;
        }
        aOpen.erase(it, aOpen.end());
        for (int n : aReopen)
        {
            aOpen.push_back(n);
            sOut += std::wstring(L"<") + kTags[n] + L">";
        }
    }
    // Codes the text never switches off are closed here, innermost first, so that a style text
    // cannot leave a tag open in the stylesheet around it.
    for (auto r = aOpen.rbegin(); r != aOpen.rend(); ++r)
        sOut += std::wstring(L"</") + kTags[*r] + L">";
    return wxString(sOut);
}

// Puts the document's entity declarations into an internal DTD subset. A parser must have read
// them before it meets a reference to one of these entities, so this has to be written ahead of
// the stylesheet element.
void tcExportXML::WriteXSLTDTD(tcXMLOutput* pOut)
{
    Line(pOut, "<!DOCTYPE stylesheet [");
    tWriteEntityDeclarations(pOut, m_pDoc);
    Line(pOut, "]>");
}

// Writes the part of a style that comes before the content and leaves its font element open.
// WriteXSLTStyleA must follow with the same style to close it, and what is written between the two
// calls takes on the formatting. The texts go from outside to inside: sBeforeG and sBeforeO stand
// before the font element, sBeforeI within it.
void tcExportXML::WriteXSLTStyleB(tcXMLOutput* o, tcStyle* pStyle)
{
    auto Font = [&](const std::wstring& s, const char* sIndent) {
        FontLine(o, sIndent, ConvertVkStylesToXSLTStyles(s));
    };
    // For values that land inside the quoted style attribute, where a raw markup character could
    // end the attribute or make the stylesheet ill-formed.
    auto Esc = [&](const std::wstring& s) { return tToUTF8(tEscapeXMLCharacters(m_pDoc, s.c_str())); };
    if (!pStyle->sBeforeG.empty())
    {
        // position() counts within the nodes chosen by the apply-templates that led to this
        // template, so the text appears once, before the first of a group of like nodes, and not
        // before the others.
        Line(o, "    <xsl:if test=\"position() = 1\">");
        Font(pStyle->sBeforeG, "        ");
        Line(o, "    </xsl:if>");
    }
    if (!pStyle->sBeforeO.empty())
        Font(pStyle->sBeforeO, "    ");
    std::string s = "    <font style=\"";
    if (!pStyle->sFont.empty())
        s += "font-family: " + Esc(pStyle->sFont) + " ; ";
    // A negative size means none is set, and the page then keeps the size of the surrounding text.
    // A size of 12 is written as 12.000000pt.
    if (pStyle->fSize >= 0)
    {
        char a[64];
        std::snprintf(a, sizeof a, "font-size: %fpt ;", static_cast<double>(pStyle->fSize));
        s += a;
    }
    // A setting has three states. STYLE_OFF writes a value of its own, as font-weight: normal must
    // be spelled out to undo bold inherited from an enclosing font element. Any state other than
    // on or off writes nothing and leaves the surrounding formatting in force.
    auto Switch = [&](int n, const char* sOn, const char* sOff) {
        if (n == STYLE_ON)
            s += sOn;
        else if (n == STYLE_OFF)
            s += sOff;
    };
    Switch(pStyle->nB, "font-weight: bold;", "font-weight: normal;");
    Switch(pStyle->nI, "font-style: italic;", "font-style: normal;");
    Switch(pStyle->nU, "text-decoration: underline;", "text-decoration: none;");
    // Both settings use the one property vertical-align, so only one can hold; subscript wins if
    // both are on.
    if (pStyle->nSub == STYLE_ON)
        s += "vertical-align: sub;";
    else if (pStyle->nSup == STYLE_ON)
        s += "vertical-align: super;";
    Switch(pStyle->nSC, "font-variant: small-caps;", "font-variant: normal;");
    Switch(pStyle->nC, "text-transform: uppercase;", "text-transform: none;");
    // The number sign is added here, so the stored colour has to come without it.
    if (!pStyle->sColourF.empty())
        s += "color: #" + Esc(pStyle->sColourF) + ";";
    if (!pStyle->sColourB.empty())
        s += "background-color: #" + Esc(pStyle->sColourB) + ";";
    s += "\">";
    Line(o, s);
    if (!pStyle->sBeforeI.empty())
        Font(pStyle->sBeforeI, "    ");
}

// The counterpart of WriteXSLTStyleB, going from inside to outside: sAfterI, the closing font tag,
// sAfterO, and then the texts that depend on the node's place in its group.
void tcExportXML::WriteXSLTStyleA(tcXMLOutput* o, tcStyle* pStyle)
{
    auto Font = [&](const std::wstring& s, const char* sIndent) {
        FontLine(o, sIndent, ConvertVkStylesToXSLTStyles(s));
    };
    if (!pStyle->sAfterI.empty())
        Font(pStyle->sAfterI, "    ");
    Line(o, "    </font>");
    if (!pStyle->sAfterO.empty())
        Font(pStyle->sAfterO, "    ");
    // An xsl:choose must hold at least one xsl:when, so with neither text set none may be written.
    if (pStyle->sAfterG.empty() && pStyle->sBetween.empty())
        return;
    // The first true branch is the only one taken, so the test for the last node has to come
    // first. With both texts set, three nodes give sBetween after the first and second and sAfterG
    // after the third.
    Line(o, "    <xsl:choose>");
    if (!pStyle->sAfterG.empty())
    {
        Line(o, "        <xsl:when test=\"position() = last()\">");
        Font(pStyle->sAfterG, "            ");
        Line(o, "        </xsl:when>");
    }
    if (!pStyle->sBetween.empty())
    {
        Line(o, "        <xsl:when  test=\"last() > 1\">");
        Font(pStyle->sBetween, "            ");
        Line(o, "        </xsl:when>");
    }
    Line(o, "    </xsl:choose>");
}

void tcExportXML::WriteXSLTDoc(tcXMLOutput* o)
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    tcStyles* pStyles = CurrentStyles();
    tcOrder* pOrder = pStyles ? pStyles->GetOrder() : nullptr;
    // Settles three things that must agree: what an entry's anchor is named after, which children
    // the element with ID 6 applies, and which reference templates are written at the end.
    const bool bRefsAsText = m_pXMLOptions->bCrossReferencesAsText;
    tcElement* pEntryType = pDTD->GetElementByID(4);
    const std::string sEntry = tMakeStrictXMLName8(pEntryType ? pEntryType->GetName() : L"");
    tcAttribute* pHeadword = pEntryType ? pEntryType->FindAttributeByID(1) : nullptr;
    const std::string sHeadword = tMakeStrictXMLName8(pHeadword ? pHeadword->GetName() : L"");
    const std::string& sEntryID = NodeIDAttrName8(pEntryType);

    // Version 1.0, what the stylesheet uses and what browsers and xsltproc
    // run: a higher version puts them into forwards-compatible mode, which
    // warns and passes over mistakes instead of reporting them.
    Line(o, "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
            "xmlns:kelvonilex=\"kelvonilex\" exclude-result-prefixes=\"kelvonilex\">");
    Line(o, "<xsl:output method=\"html\" version=\"1.0\" encoding=\"UTF-8\" indent=\"yes\"/>");
    Line(o, "<xsl:template match=\"//kelvonilexicon\" priority=\"1\">");
    Line(o, "    <html>");
    // The HTML method writes the charset into a head, so that a saved page
    // is not read in a guessed encoding.
    Line(o, "        <head/>");
    // The background of the entry element's style (ID 4) colours the whole page, not just the
    // entries.
    tcStyleElement* pEntryStyle = pStyles ? pStyles->FindElementStyleByID(4) : nullptr;
    Line(o, "        <body style=\"background-color:#" +
                tToUTF8(tEscapeXMLCharacters(m_pDoc, pEntryStyle ? pEntryStyle->GetColourB() : L"")) + "\">");
    // Without a select this passes on the root's children, and the templates written below for the
    // DTD's elements take over from there.
    Line(o, "            <xsl:apply-templates/>");
    Line(o, "        </body>");
    Line(o, "    </html>");
    Line(o, "</xsl:template>");
    Line(o, "");
    // Data for the handleformatting template, which reads it back from the stylesheet itself
    // through document(''). XSLT allows foreign elements at the top level only if they have a
    // namespace, hence the prefix.
    Line(o, "<kelvonilex:definitions>");
    // The order matters: the template compares with the first two names by position, to write a
    // percent sign and a line break. The codes after them are dropped from the text, so "a%bc%b"
    // shows as "ac".
    for (const char* s : {"%%", "%n", "%b", "%B", "%i", "%I", "%u", "%r", "%l", "%k"})
        Line(o, std::string("    <formattag name=\"") + s + "\"/>");
    Line(o, "</kelvonilex:definitions>");
    Line(o, "");
    for (const char* s : kFormatTemplate)
        Line(o, s);

    // Each element of the DTD gets one template. The order items only fill it with apply-templates
    // calls, in output order; what those calls print is decided by the templates of the nodes they
    // select.
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        const std::string& sName = ElementName8(pElement);
        const unsigned nID = pElement->GetID();
        Line(o, "<xsl:template match=\"" + sName + "\" priority=\"1\">");
        // Stays null for IDs 1 and 2 and for elements without a style. No font element is then
        // opened or closed, and no attributes are written.
        tcStyleElement* pStyle = nullptr;
        if (nID == 1)
        {
            Line(o, "    <table border=\"1\">");
            Line(o, "        <caption><xsl:value-of select=\"name()\"/> - <xsl:value-of select=\"@Name\"/></caption>");
        }
        else if (nID == 2)
        {
            // The heading is a cell of the row beside the entries' cell: a
            // th inside a td makes browsers move the entries out of the table.
            Line(o, "    <tr width=\"{100 div last()}%\" valign=\"top\">");
            Line(o, "        <th><xsl:value-of select=\"name()\"/> - <xsl:value-of select=\"@Name\"/></th>");
            Line(o, "        <td>");
            Line(o, "            <xsl:apply-templates select=\"" + sEntry + "\"/>");
            Line(o, "        </td>");
            Line(o, "    </tr>");
        }
        else
        {
            pStyle = pStyles ? pStyles->FindElementStyleByName(pElement->GetName()) : nullptr;
            if (pStyle)
            {
                // The target of the cross-reference links. References kept as text carry the
                // headword in their target, the others the entry's ID, so the anchor must take its
                // name from the matching attribute. It stands before the font element opens.
                if (nID == 4)
                    Line(o, "<a name=\"{@" + (bRefsAsText ? sHeadword : sEntryID) + "}\"/>");
                WriteXSLTStyleB(o, pStyle);
            }
        }
        std::map<std::wstring, tcAttribute*> mapAttrs;
        tcAttribute* pTextAttr = nullptr;
        // The template for ID 2 has already applied its entries inside the cell and closed the
        // row, so anything added here would land outside the row.
        if (nID != 2)
            if (tcElementOrderItems* pItems = tFindOrderItems(pOrder, pElement))
                for (unsigned k = 0; k < pItems->GetNumOrderItems(); ++k)
                {
                    tcOrderItem* pItem = pItems->GetOrderItem(k);
                    if (!pItem->IsVisible())
                        continue;
                    if (pItem->GetType() == ORDER_ELEMENT)
                    {
                        tcElement* pChild = static_cast<tcOrderElement*>(pItem)->GetElement();
                        Line(o, "        <xsl:apply-templates select=\"" + ElementName8(pChild) + "\"/>");
                    }
                    else if (pItem->GetType() == ORDER_PCDATA)
                        Line(o, kApplyText);
                    else if (pItem->GetType() == ORDER_ATTRIBUTE)
                    {
                        tcAttribute* pAttr = static_cast<tcOrderAttribute*>(pItem)->GetAttribute();
                        if (!pAttr)
                            continue;
                        // The text-content attribute is written as the
                        // element's text, not as an attribute.
                        if (pAttr->GetID() == 0)
                        {
                            Line(o, kApplyText);
                            pTextAttr = pAttr;
                            continue;
                        }
                        // Without an element style the attribute is left out of the page
                        // altogether, as its template is written only for styled elements.
                        if (!pStyle)
                            continue;
                        Line(o, "        <xsl:apply-templates select=\"@" + AttributeName8(pAttr) + "\"/>");
                        // Keyed by name, so an attribute the order lists twice still gets a single
                        // template; two with the same match and priority would conflict. The map's
                        // sorting affects only where the templates stand in the stylesheet, not
                        // the order on the page.
                        mapAttrs.emplace(pAttr->GetName(), pAttr);
                    }
                }
        if (nID == 1)
            Line(o, "    </table>");
        else if (pStyle)
        {
            // The references are not taken from the order items: they come after them, still
            // inside the font element, so they share the element's formatting.
            if (nID == 6)
                Line(o, bRefsAsText ? "        <xsl:apply-templates select=\"reftypegroup\"/>"
                                    : "        <xsl:apply-templates select=\"reflemma\"/>");
            else if (nID == 4)
                Line(o, "        <br/>");
            WriteXSLTStyleA(o, pStyle);
        }
        Line(o, "</xsl:template>");
        Line(o, "");
        // pStyles needs no check of its own: pTextAttr is set only from order items, and the order
        // comes from pStyles. The same holds for mapAttrs below.
        if (tcStyleAttribute* pTextStyle = pTextAttr ? pStyles->FindAttributeStyle(pElement, pTextAttr) : nullptr)
        {
            Line(o, "<xsl:template match=\"" + sName + "/text()\" priority=\"1\">");
            WriteXSLTStyleB(o, pTextStyle);
            Line(o, "        <xsl:value-of select=\".\"/>");
            WriteXSLTStyleA(o, pTextStyle);
            Line(o, "</xsl:template>");
            Line(o, "");
        }
        if (!pStyle)
            continue;
        for (const auto& it : mapAttrs)
        {
            tcStyleAttribute* pAttrStyle = pStyles->FindAttributeStyle(pElement, it.second);
            // With no template of its own, an attribute applied above falls to XSLT's built-in
            // rule, which writes its value without style or surrounding texts.
            if (!pAttrStyle)
                continue;
            Line(o, "<xsl:template match=\"" + sName + "/@" + AttributeName8(it.second) + "\" priority=\"1\">");
            WriteXSLTStyleB(o, pAttrStyle);
            // Called without parameters, so the text defaults to the current node, here the
            // attribute, and the list to the full set of codes.
            Line(o, "        <xsl:call-template name=\"handleformatting\"/>");
            WriteXSLTStyleA(o, pAttrStyle);
            Line(o, "</xsl:template>");
            Line(o, "");
        }
    }

    if (!bRefsAsText)
    {
        if (pDTD->GetNumRefLabelSets() > 0)
        {
            Line(o, "<xsl:template match=\"reflemma\" priority=\"1\">");
            tcRefLabelSet* pSet = pDTD->GetRefLabelSet(0);
            for (unsigned n = 0; n < pSet->GetNumLabels(); ++n)
            {
                // The type attribute counts from one and the labels from zero, so the label at
                // index 0 is shown for type 1.
                Line(o, "    <xsl:if test=\"@type = " + std::to_string(n + 1) + "\">");
                const wchar_t* sLabel = pSet->GetLabelS(pSet->GetLabelTypeIDByIndex(n));
                FontLine(o, "        ", ConvertVkStylesToXSLTStyles(sLabel ? sLabel : L""));
                Line(o, "    </xsl:if>");
            }
            // Inside the predicate below, an attribute name refers to the entry being tested and
            // no longer to the reflemma, so the ID has to be held in a variable first.
            Line(o, "    <xsl:variable name=\"lemmaid\" select=\"@lemmaid\"/>");
            Line(o, "    <a href=\"#{@lemmaid}\">");
            // The link shows the headword looked up from the entry with that ID, not a text stored
            // in the reference.
            Line(o, "        <xsl:value-of select=\"//" + sEntry + "[@" + sEntryID + "=$lemmaid]/@" + sHeadword +
                        "\"/>");
            Line(o, "    </a>");
            Line(o, "</xsl:template>");
        }
    }
    else
    {
        Line(o, "    <xsl:template match=\"reftypegroup\" priority=\"1\">");
        Line(o, "        <xsl:value-of select=\"@reftype\"/>");
        Line(o, "            <xsl:apply-templates select=\"reference\"/>");
        Line(o, "    </xsl:template>");
        Line(o, "");
        Line(o, "    <xsl:template match=\"reference\" priority=\"1\">");
        // Here target serves as both the link's address and its visible text; it meets the anchors
        // that are named by headword in this mode.
        Line(o, "        <a href=\"#{@target}\">");
        Line(o, "            <xsl:value-of select=\"@target\"/>");
        Line(o, "            <xsl:value-of select=\"@senses\"/>");
        Line(o, "        </a>");
        Line(o, "    </xsl:template>");
    }
    o->Write("</xsl:stylesheet>");
}
