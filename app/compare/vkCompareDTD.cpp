/*
 * Builds the DTD comparison as one HTML string and shows it. tBuildCompareDTDPage makes three
 * passes, over elements with their attributes, element styles and attribute styles, pairing items
 * by name and style sets by position. The pairs end in tCompareHelper, which decides whether a row
 * is needed, picks its colour and escapes its text. The string is only appended to, so rows appear
 * in the order of the calls and each table has to be opened and closed around them. Heading rows
 * are written even when equal, while properties get a row just where they differ.
 */
#include "compare/vkCompareDTD.h"
#include "compare/vkCompareText.h"

#include "services/vkAttributeTypeNames.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHTMLPopup.h"

#include <wx/app.h>
#include <wx/string.h>

#include <cstdio>

namespace qcmpdtd
{
// Turns a value into UTF-8 cell text. Escaping comes before the breaks are put in, otherwise the
// break tags would be escaped as well.
std::string Cell(const std::wstring& s, bool bBreaks)
{
    if (s.empty())
        return "&nbsp;";
    std::string u = tToUTF8(tEscapeHTMLChars(s.c_str()));
    if (bBreaks)
    {
        // The two-character line end goes first so that it gives one break; replacing the single
        // characters first would turn it into two.
        tReplaceAllFromStart(u, "\r\n", "<br>");
        tReplaceAllFromStart(u, "\n", "<br>");
        tReplaceAllFromStart(u, "\r", "<br>");
    }
    return u;
}

// Green means the value is in the current document alone, navy in the other alone, red in both but
// different, black equal. The cases rest on emptiness, so a property set on one side and empty on
// the other shows as missing, not as changed: "a" against "" is green, "a" against "b" is red.
const char* RowColour(const std::wstring& a, const std::wstring& b)
{
    if (!a.empty() && b.empty())
        return "green";
    if (a.empty() && !b.empty())
        return "navy";
    if (!a.empty() && a != b)
        return "red";
    return "black";
}

// Values are compared as this text, so with %.4f a difference past the fourth decimal gives no
// row: 1.00001 and 1.00002 both read 1.0000. snprintf cuts the text at 63 characters.
std::wstring Num(const char* sFormat, double f)
{
    char s[64];
    snprintf(s, sizeof s, sFormat, f);
    return std::wstring(s, s + strlen(s));
}

std::wstring Int(int n) { return std::to_wstring(n); }
std::wstring YN(bool b) { return b ? L"Y" : L"N"; }

// Each property passes true for bOnlyIfDifferent, so two equal styles add nothing. Numbers and
// flags are made into text first because tCompareHelper compares strings.
void CompareStyles(std::string& s, const tcStyle& a, const tcStyle& b)
{
    tCompareHelper(s, L"ColourF", a.GetColourF(), b.GetColourF(), true, 1);
    tCompareHelper(s, L"ColourB", a.GetColourB(), b.GetColourB(), true, 1);
    tCompareHelper(s, L"Font", a.GetFont(), b.GetFont(), true, 1);
    tCompareHelper(s, L"FontSize", Num("%.4f", a.GetFontSize()), Num("%.4f", b.GetFontSize()), true, 1);
    tCompareHelper(s, L"Bold", Int(a.GetBold()), Int(b.GetBold()), true, 1);
    tCompareHelper(s, L"Italics", Int(a.GetItalics()), Int(b.GetItalics()), true, 1);
    tCompareHelper(s, L"Underline", Int(a.GetUnderline()), Int(b.GetUnderline()), true, 1);
    tCompareHelper(s, L"Superscript", Int(a.GetSuperscript()), Int(b.GetSuperscript()), true, 1);
    tCompareHelper(s, L"Subscript", Int(a.GetSubscript()), Int(b.GetSubscript()), true, 1);
    tCompareHelper(s, L"SmallCaps", Int(a.GetSmallCaps()), Int(b.GetSmallCaps()), true, 1);
    tCompareHelper(s, L"Caps", Int(a.GetCaps()), Int(b.GetCaps()), true, 1);
    tCompareHelper(s, L"BeforeI", a.GetBeforeI(), b.GetBeforeI(), true, 1);
    tCompareHelper(s, L"AfterI", a.GetAfterI(), b.GetAfterI(), true, 1);
    tCompareHelper(s, L"BeforeO", a.GetBeforeO(), b.GetBeforeO(), true, 1);
    tCompareHelper(s, L"AfterO", a.GetAfterO(), b.GetAfterO(), true, 1);
    tCompareHelper(s, L"BeforeG", a.GetBeforeG(), b.GetBeforeG(), true, 1);
    tCompareHelper(s, L"AfterG", a.GetAfterG(), b.GetAfterG(), true, 1);
    tCompareHelper(s, L"Between", a.GetBetween(), b.GetBetween(), true, 1);
    tCompareHelper(s, L"Paragraph", YN(a.GetParagraph()), YN(b.GetParagraph()), true, 1);
    tCompareHelper(s, L"Alignment", Int(a.GetAlignment()), Int(b.GetAlignment()), true, 1);
    tCompareHelper(s, L"IndentNested", Num("%.4f", a.GetIndentNested()), Num("%.4f", b.GetIndentNested()), true, 1);
    tCompareHelper(s, L"Indent", Num("%.4f", a.GetIndent()), Num("%.4f", b.GetIndent()), true, 1);
    tCompareHelper(s, L"IndentL", Num("%.4f", a.GetIndentL()), Num("%.4f", b.GetIndentL()), true, 1);
    tCompareHelper(s, L"IndentR", Num("%.4f", a.GetIndentR()), Num("%.4f", b.GetIndentR()), true, 1);
    tCompareHelper(s, L"SpaceA", Num("%.4f", a.GetSpaceA()), Num("%.4f", b.GetSpaceA()), true, 1);
    tCompareHelper(s, L"SpaceB", Num("%.4f", a.GetSpaceB()), Num("%.4f", b.GetSpaceB()), true, 1);
    tCompareHelper(s, L"Hidden", YN(a.IsHidden()), YN(b.IsHidden()), true, 1);
    tCompareHelper(s, L"LuaModifier", a.GetLuaModifier(), b.GetLuaModifier(), true, 1);
}

// A style that exists on one side gets a single row in bold; with none on either side nothing is
// written.
void ComparePresence(std::string& s, const tcStyle* a, const tcStyle* b)
{
    if (a && b)
        CompareStyles(s, *a, *b);
    else if (a)
        tCompareHelper(s, L"STYLE", L"(present)", L"(missing)", false, 0);
    else if (b)
        tCompareHelper(s, L"STYLE", L"(missing)", L"(present)", false, 0);
}

// Lets a null name be joined and compared as an empty one; building a wstring from null is
// undefined.
std::wstring Name(const wchar_t* s) { return s ? s : L""; }

std::wstring AttrLabel(const tcElement* e, const tcAttribute* a)
{
    return Name(e->GetName()) + L"/" + Name(a->GetName());
}

// Takes UTF-8 that is already escaped and writes it as is, so callers escape the set names first.
void SetRow(std::string& s, const std::string& sText)
{
    s += "<tr><td colspan=3 style=\"color:#808080;border-top:1px dotted #808080;\">" + sText + "</td></tr>";
}
}

using namespace qcmpdtd;

void tCompareHelper(std::string& sHTML, const std::wstring& sLabel, const std::wstring& sCurrent,
                    const std::wstring& sOther, bool bOnlyIfDifferent, int nIndent)
{
    vkLog(L"CMP:CompareHelper(%s)", sLabel.c_str());
    if (bOnlyIfDifferent && sCurrent == sOther)
        return;
    const std::string sColour = RowColour(sCurrent, sOther);
    // Indent 0 gives a bold label, indent 2 a label shifted by 2em.
    const std::string sLabelStyle =
        nIndent == 0 ? std::string("font-weight:bold") : "padding-left:" + std::to_string(nIndent) + "em";
    sHTML += "<tr><td style=\"color:" + sColour + ";border-top:1px dotted #808080;" + sLabelStyle + "\">" +
             Cell(sLabel, false) + "</td>";
    // Tied to the label CompareStyles passes; renaming it there would lose the preformatted cell
    // that keeps a script's spacing.
    const bool bPre = sLabel == L"LuaModifier";
    for (const std::wstring* p : {&sCurrent, &sOther})
    {
        if (bPre)
            sHTML += "<td valign=top width=\"40%\" style=\"max-width:40%;color:" + sColour +
                     ";border-left:1px dotted #808080;border-top:1px dotted #808080\"><pre "
                     "style=\"font-size:0.8em;max-width:40%;white-space:pre-wrap\">" +
                     Cell(*p, true) + "</pre></td>";
        else
            sHTML += "<td valign=top width=\"40%\" style=\"color:" + sColour +
                     ";border-left:1px dotted #808080;border-top:1px dotted #808080\">" + Cell(*p, true) + "</td>";
    }
    sHTML += "</tr>";
}

std::string tBuildCompareDTDPage(tcDocument* C, tcDocument* O)
{
    std::string s;
    tcDTD* pC = C ? C->GetDTD() : nullptr;
    tcDTD* pO = O ? O->GetDTD() : nullptr;
    // Past this check both documents are non-null too, as a DTD was got from each; the style
    // passes below rely on it.
    if (!pC || !pO)
        return s;
    tAppendHTMLPageHeader(s, "Compare results", false, nullptr, nullptr, nullptr, nullptr);
    s += "<table>";
    for (unsigned i = 0; i < pC->GetNumElements(); ++i)
    {
        tcElement* E1 = pC->GetElement(int(i));
        if (!E1)
            continue;
        tcElement* E2 = pO->FindElementByName(Name(E1->GetName()));
        if (!E2)
        {
            // The empty other value turns the row green, and the element's attributes are not
            // looked at.
            tCompareHelper(s, L"elem", Name(E1->GetName()), L"", false, 0);
            continue;
        }
        tCompareHelper(s, L"elem", Name(E1->GetName()), Name(E2->GetName()), false, 0);
        tCompareHelper(s, L"AllowsPCDATA", E1->AllowsPCDATA() ? L"Y" : L"n", E2->AllowsPCDATA() ? L"Y" : L"n", true,
                       1);
        for (unsigned a = 0; a < E1->GetNumAttributes(); ++a)
        {
            tcAttribute* A1 = E1->GetAttribute(int(a));
            if (!A1)
                continue;
            tcAttribute* A2 = E2->FindAttributeByName(Name(A1->GetName()).c_str());
            if (A2)
            {
                tCompareHelper(s, L"attr", AttrLabel(E1, A1), AttrLabel(E2, A2), false, 1);
                tCompareHelper(s, L"type", tGetAttributeDataTypeName(int(A1->GetType())),
                               tGetAttributeDataTypeName(int(A2->GetType())), true, 2);
            }
            else
                tCompareHelper(s, L"attr", AttrLabel(E1, A1), L"", false, 1);
        }
        // The loop above walks the current element's attributes and so misses those found just in
        // the other. With a, b against b, c it writes a in green and b in black; this one adds c
        // in navy.
        for (unsigned a = 0; a < E2->GetNumAttributes(); ++a)
            if (tcAttribute* A2 = E2->GetAttribute(int(a)); A2 && !E1->FindAttributeByName(Name(A2->GetName()).c_str()))
                tCompareHelper(s, L"attr", L"", AttrLabel(E2, A2), false, 1);
    }
    // The same backward look for elements, so one found only in the other DTD gets a navy row.
    for (unsigned i = 0; i < pO->GetNumElements(); ++i)
        if (tcElement* E2 = pO->GetElement(int(i)); E2 && !pC->FindElementByName(Name(E2->GetName())))
            tCompareHelper(s, L"elem", L"", Name(E2->GetName()), false, 0);

    // Sets are paired by index, so just the positions that both documents have are compared: 3
    // against 5 gives sets 0 to 2.
    const int nSets = std::min(C->GetNumStyleSets(), O->GetNumStyleSets());
    s += "</table><hr><p>Element Styles</p><table>";
    for (unsigned i = 0; i < pC->GetNumElements(); ++i)
    {
        // Elements missing on either side were reported in the first table and are skipped here.
        tcElement* E1 = pC->GetElement(int(i));
        tcElement* E2 = E1 ? pO->FindElementByName(Name(E1->GetName())) : nullptr;
        if (!E2)
            continue;
        tCompareHelper(s, L"elem", Name(E1->GetName()), Name(E2->GetName()), false, 0);
        for (int k = 0; k < nSets; ++k)
        {
            tcStyles* S1 = C->GetStyleSet(k);
            tcStyles* S2 = O->GetStyleSet(k);
            SetRow(s, tToUTF8(tEscapeHTMLChars((Name(S1 ? S1->GetName() : nullptr) + L" : " +
                                                Name(S2 ? S2->GetName() : nullptr)).c_str())));
            ComparePresence(s, S1 ? S1->FindElementStyle(E1) : nullptr, S2 ? S2->FindElementStyle(E2) : nullptr);
        }
    }
    s += "</table><hr><p>Attribute Styles</p><table>";
    for (unsigned i = 0; i < pC->GetNumElements(); ++i)
    {
        tcElement* E1 = pC->GetElement(int(i));
        tcElement* E2 = E1 ? pO->FindElementByName(Name(E1->GetName())) : nullptr;
        if (!E2)
            continue;
        for (unsigned a = 0; a < E1->GetNumAttributes(); ++a)
        {
            tcAttribute* A1 = E1->GetAttribute(int(a));
            tcAttribute* A2 = A1 ? E2->FindAttributeByName(Name(A1->GetName()).c_str()) : nullptr;
            if (!A2)
                continue;
            tCompareHelper(s, L"attr", AttrLabel(E1, A1), AttrLabel(E2, A2), false, 0);
            for (int k = 0; k < nSets; ++k)
            {
                tcStyles* S1 = C->GetStyleSet(k);
                tcStyles* S2 = O->GetStyleSet(k);
                const tcStyle* st1 = S1 ? S1->FindAttributeStyle(E1, A1) : nullptr;
                const tcStyle* st2 = S2 ? S2->FindAttributeStyle(E2, A2) : nullptr;
                // Unlike in the element pass, a set in which neither side has a style for the
                // attribute gets no row at all.
                if (!st1 && !st2)
                    continue;
                SetRow(s, tToUTF8(tEscapeHTMLChars((L"[" + (S1 ? Name(S1->GetName()) : L"-") + L" : " +
                                                    (S2 ? Name(S2->GetName()) : L"-") + L"]").c_str())));
                ComparePresence(s, st1, st2);
            }
        }
    }
    s += "</table>";
    return s;
}

void DoCompareDTD(tcDocument* pCurrent, tcDocument* pOther)
{
    tcDebugInfo trace("DoCompareDTD");
    vkLog(L"DoCompareDTD");
    if (!pCurrent || !pOther)
    {
        vkLogVisibleWarning(L"Need two documents");
        return;
    }
    const std::string sPage = tBuildCompareDTDPage(pCurrent, pOther);
    // The page was built as UTF-8 and must be decoded as such; wxString::FromUTF8 gives an empty
    // string for invalid input.
    tHTMLPopup(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, L"DTD compare results", wxString::FromUTF8(sPage));
}
