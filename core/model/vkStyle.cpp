#include "model/vkStyle.h"

#include "foundation/vkCSV.h"
#include "foundation/vkStrSplit.h"
#include "model/vkAttribute.h"
#include "model/vkDeletionHook.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkMask.h"
#include "model/vkOrder.h"

#include <wx/arrstr.h>

#include <charconv>
#include <cstdlib>
#include <cwchar>

namespace
{
// Six hexadecimal digits, upper or lower case.
bool IsSixHexDigits(const wchar_t* s)
{
    if (!s)
        return false;
    for (int i = 0; i < 6; ++i)
        if (!std::iswxdigit(static_cast<wint_t>(s[i])) || s[i] > 0x7F)
            return false;
    return s[6] == 0;
}

// "%f" of the C locale, whatever the process locale is: other threads may
// format at the same time, so the locale is never switched.
void AppendFloat(wxString& s, float f)
{
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(f), std::chars_format::fixed, 6);
    s.append(wxString::FromAscii(buf, static_cast<size_t>(res.ptr - buf)));
}

void AppendInt(wxString& s, int n)
{
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    s.append(wxString::FromAscii(buf, static_cast<size_t>(res.ptr - buf)));
}

void AppendText(wxString& s, const std::wstring& t)
{
    s.append(tEscapeCSVString(wxString(t)));
}

int ReadInt(const wxString& s)
{
    return static_cast<int>(std::wcstol(s.wc_str(), nullptr, 10));
}

// A decimal number with a point, read the same in every locale; the leading
// number of the field, 0 when there is none.
float ReadFloat(const wxString& s)
{
    std::string a;
    a.reserve(s.length());
    for (wxUniChar c : s)
        a.push_back(c.GetValue() < 0x80 ? static_cast<char>(c.GetValue()) : '?');
    const char* p = a.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    if (*p == '+' && p[1] != '-')
        ++p;
    double d = 0.0;
    if (std::from_chars(p, a.c_str() + a.size(), d, std::chars_format::general).ec != std::errc())
        return 0.0f;
    return static_cast<float>(d);
}

// The four fields of a border in the style line: width, colour, style,
// padding.
void AppendBorder(wxString& s, const tcBorder& b)
{
    AppendFloat(s, b.m_fWidth);
    s += L',';
    AppendText(s, b.m_sColour);
    s += L',';
    AppendInt(s, b.m_nBorderStyle);
    s += L',';
    AppendFloat(s, b.m_fPadding);
}
}

tcStyle::~tcStyle() { tModelObjectDeleted(this); }

// The style line: comma-separated fields in this order (1-based).
//   1 font                 10 text colour       19 paragraph (0/1)
//   2 size (%f)            11 background        20 alignment
//   3-7 bold, italics,     12-13 before/after   21-26 nested indent, indent,
//       underline, super-        inside              left, right, space above,
//       and subscript      14-15 before/after        space below (%f)
//   8 capitals                   outside        27-42 borders top, bottom,
//   9 small capitals       16-17 before/after         left, right: width (%f),
//                                group                colour, style, padding (%f)
//                          18 between           43 Lua modifier
//   44 HTML style, 45 and on the kept future fields; neither is written
//   when all are empty, so the default line has exactly 43 fields. Readers
//   of old lines, which held future fields from 44 on, take field 44 as the
//   HTML style as before.
// Capitals precede small capitals, the reverse of the record's order.
wxString tcStyle::GetStyleAsCSVString() const
{
    wxString s;
    AppendText(s, sFont);
    s += L',';
    AppendFloat(s, fSize);
    for (int n : {nB, nI, nU, nSup, nSub, nC, nSC})
    {
        s += L',';
        AppendInt(s, n);
    }
    for (const std::wstring* p : {&sColourF, &sColourB, &sBeforeI, &sAfterI, &sBeforeO, &sAfterO, &sBeforeG,
                                  &sAfterG, &sBetween})
    {
        s += L',';
        AppendText(s, *p);
    }
    s += L',';
    AppendInt(s, bParagraph ? 1 : 0);
    s += L',';
    AppendInt(s, eAlignment);
    for (float f : {fIndentNested, fIndent, fIndentL, fIndentR, fSpaceA, fSpaceB})
    {
        s += L',';
        AppendFloat(s, f);
    }
    for (const tcBorder* b : {&BorderT, &BorderB, &BorderL, &BorderR})
    {
        s += L',';
        AppendBorder(s, *b);
    }
    s += L',';
    AppendText(s, m_sLuaModifier);
    if (!sHTMLStyle.empty() || !m_asFutureStyles.empty())
    {
        s += L',';
        AppendText(s, sHTMLStyle);
        for (const wxString& f : m_asFutureStyles)
        {
            s += L',';
            AppendText(s, f.ToStdWstring());
        }
    }
    return s;
}

namespace
{
// One field of a style line read the way the general tokeniser reads it: a
// quote switches quoting on or off (commas inside do not split), a doubled
// quote is one quote, and a field enclosed in quotes loses them. Used for
// fields that tEscapeCSVString cannot have written, so that such stored
// lines read as they always did.
size_t ReadLooseField(const wchar_t* p, size_t i, std::wstring& sField)
{
    sField.clear();
    bool bQuoted = false;
    while (p[i] && (bQuoted || p[i] != L','))
    {
        if (p[i] == L'"')
        {
            if (p[i + 1] == L'"')
                ++i;
            else
                bQuoted = !bQuoted;
        }
        sField += p[i];
        ++i;
    }
    if (sField == L"\"")
        sField.clear();
    else if (sField.size() >= 2 && sField.front() == L'"' && sField.back() == L'"')
        sField = sField.substr(1, sField.size() - 2);
    return i;
}

// One field as tEscapeCSVString writes it: a field that opens with a quote
// runs to its closing quote and inside it a doubled quote is one quote; any
// other field runs to the next comma. A quoted field followed by anything
// but a comma or the end was not written that way and is read loosely.
size_t ReadStyleField(const wchar_t* p, size_t i, std::wstring& sField)
{
    if (p[i] != L'"')
        return ReadLooseField(p, i, sField);
    sField.clear();
    size_t j = i + 1;
    for (;;)
    {
        if (!p[j])
            return ReadLooseField(p, i, sField);
        if (p[j] == L'"')
        {
            if (p[j + 1] == L'"')
            {
                sField += L'"';
                j += 2;
                continue;
            }
            ++j;
            break;
        }
        sField += p[j++];
    }
    if (p[j] && p[j] != L',')
        return ReadLooseField(p, i, sField);
    return j;
}

// The fields of a style line; an empty line has none.
void SplitStyleLine(const wxString& sLine, wxArrayString& a)
{
    const wchar_t* p = sLine.wc_str();
    if (!p || !*p)
        return;
    std::wstring sField;
    size_t i = 0;
    for (;;)
    {
        i = ReadStyleField(p, i, sField);
        a.Add(sField);
        if (!p[i])
            break;
        ++i; // the comma; a comma at the end leaves one empty field
    }
}
}

void tcStyle::SetStyleFromCSVString(const wxString& sLine)
{
    wxArrayString a;
    SplitStyleLine(sLine, a);
    const size_t n = a.size();
    auto text = [&](size_t k, std::wstring& out) {
        if (k <= n)
            out = a[k - 1].ToStdWstring();
    };
    auto integer = [&](size_t k, int& out) {
        if (k <= n)
            out = ReadInt(a[k - 1]);
    };
    auto real = [&](size_t k, float& out) {
        if (k <= n)
            out = ReadFloat(a[k - 1]);
    };
    auto border = [&](size_t k, tcBorder& b) {
        real(k, b.m_fWidth);
        text(k + 1, b.m_sColour);
        integer(k + 2, b.m_nBorderStyle);
        real(k + 3, b.m_fPadding);
    };
    text(1, sFont);
    real(2, fSize);
    integer(3, nB);
    integer(4, nI);
    integer(5, nU);
    integer(6, nSup);
    integer(7, nSub);
    integer(8, nC);
    integer(9, nSC);
    text(10, sColourF);
    text(11, sColourB);
    text(12, sBeforeI);
    text(13, sAfterI);
    text(14, sBeforeO);
    text(15, sAfterO);
    text(16, sBeforeG);
    text(17, sAfterG);
    text(18, sBetween);
    if (n >= 19)
        bParagraph = ReadInt(a[18]) > 0;
    integer(20, eAlignment);
    real(21, fIndentNested);
    real(22, fIndent);
    real(23, fIndentL);
    real(24, fIndentR);
    real(25, fSpaceA);
    real(26, fSpaceB);
    border(27, BorderT);
    border(31, BorderB);
    border(35, BorderL);
    border(39, BorderR);
    text(43, m_sLuaModifier);
    text(44, sHTMLStyle);
    // A colour is six hexadecimal digits, whatever the record held.
    for (std::wstring* p : {&sColourF, &sColourB, &BorderT.m_sColour, &BorderB.m_sColour, &BorderL.m_sColour,
                            &BorderR.m_sColour})
        if (!IsSixHexDigits(p->c_str()))
            p->clear();
    m_asFutureStyles.clear();
    for (size_t k = 45; k <= n; ++k)
        m_asFutureStyles.push_back(a[k - 1]);
}

void tcBorder::SetColour(const wchar_t* s)
{
    m_sColour.clear();
    if (IsSixHexDigits(s))
        m_sColour = s;
}

void tcStyle::SetColourF(const wchar_t* s)
{
    sColourF.clear();
    if (IsSixHexDigits(s))
        sColourF = s;
}

void tcStyle::SetColourB(const wchar_t* s)
{
    sColourB.clear();
    if (IsSixHexDigits(s))
        sColourB = s;
}

// ---------------------------------------------------------------------------
// tcStyles

tcStyles::tcStyles(const wchar_t* sName) : m_pOrder(new tcOrder), m_pMasks(new tcMasks)
{
    SetName(sName);
}

tcStyles::~tcStyles()
{
    Destroy();
    delete m_pMasks;
    delete m_pOrder;
    tModelObjectDeleted(this);
}

void tcStyles::Destroy()
{
    for (tcStyle* p : m_apStyles)
        delete p;
    m_apStyles.clear();
    m_sName.clear();
    m_bHasName = false;
    m_pOrder->Destroy();
    m_pMasks->Destroy();
}

const wchar_t* tcStyles::GetName() const
{
    return m_bHasName ? m_sName.c_str() : nullptr;
}

void tcStyles::SetName(const wchar_t* sName)
{
    m_bHasName = sName != nullptr;
    m_sName.assign(sName ? sName : L"");
}

void tcStyles::RenameStyleSet(const wchar_t* sName)
{
    SetName(sName);
    Evt_StyleSetRenamed.Trigger(this, nullptr);
}

void tcStyles::AddStyle(tcStyle* pStyle)
{
    if (pStyle)
        m_apStyles.push_back(pStyle);
}

void tcStyles::DeleteStyle(tcStyle* pStyle)
{
    for (auto it = m_apStyles.begin(); it != m_apStyles.end(); ++it)
        if (*it == pStyle)
        {
            delete *it;
            m_apStyles.erase(it);
            return;
        }
}

tcStyleElement* tcStyles::FindElementStyle(const tcElement* pElement) const
{
    for (tcStyle* p : m_apStyles)
        if (p->GetType() == STYLE_ELEMENT && static_cast<tcStyleElement*>(p)->pElement == pElement)
            return static_cast<tcStyleElement*>(p);
    return nullptr;
}

tcStyleAttribute* tcStyles::FindAttributeStyle(const tcElement* pElement, const tcAttribute* pAttribute) const
{
    for (tcStyle* p : m_apStyles)
    {
        if (p->GetType() != STYLE_ATTRIBUTE)
            continue;
        auto* pA = static_cast<tcStyleAttribute*>(p);
        if (pA->pElement == pElement && pA->pAttribute == pAttribute)
            return pA;
    }
    return nullptr;
}

tcStyleElement* tcStyles::FindElementStyleByID(int nID) const
{
    for (tcStyle* p : m_apStyles)
    {
        if (p->GetType() != STYLE_ELEMENT)
            continue;
        auto* pE = static_cast<tcStyleElement*>(p);
        if (pE->pElement && pE->pElement->GetID() == static_cast<unsigned>(nID))
            return pE;
    }
    return nullptr;
}

namespace
{
bool SameName(const wchar_t* a, const wchar_t* b)
{
    return std::wcscmp(a ? a : L"", b ? b : L"") == 0;
}
}

tcStyleElement* tcStyles::FindElementStyleByName(const wchar_t* sElementName) const
{
    for (tcStyle* p : m_apStyles)
    {
        if (p->GetType() != STYLE_ELEMENT)
            continue;
        auto* pE = static_cast<tcStyleElement*>(p);
        if (pE->pElement && SameName(pE->pElement->GetName(), sElementName))
            return pE;
    }
    return nullptr;
}

tcStyleAttribute* tcStyles::FindAttributeStyleByName(const wchar_t* sElementName,
                                                     const wchar_t* sAttributeName) const
{
    for (tcStyle* p : m_apStyles)
    {
        if (p->GetType() != STYLE_ATTRIBUTE)
            continue;
        auto* pA = static_cast<tcStyleAttribute*>(p);
        if (pA->pElement && pA->pAttribute && SameName(pA->pElement->GetName(), sElementName) &&
            SameName(pA->pAttribute->GetName(), sAttributeName))
            return pA;
    }
    return nullptr;
}

void tcStyles::RemoveElementCompletely(const tcElement* pElement)
{
    for (size_t i = m_apStyles.size(); i-- > 0;)
    {
        tcStyle* p = m_apStyles[i];
        const bool bMatch = (p->GetType() == STYLE_ELEMENT && static_cast<tcStyleElement*>(p)->pElement == pElement) ||
                            (p->GetType() == STYLE_ATTRIBUTE && static_cast<tcStyleAttribute*>(p)->pElement == pElement);
        if (bMatch)
        {
            delete p;
            m_apStyles.erase(m_apStyles.begin() + i);
        }
    }
}

void tcStyles::RemoveAttributeCompletely(const tcAttribute* pAttribute)
{
    for (size_t i = m_apStyles.size(); i-- > 0;)
    {
        tcStyle* p = m_apStyles[i];
        if (p->GetType() == STYLE_ATTRIBUTE && static_cast<tcStyleAttribute*>(p)->pAttribute == pAttribute)
        {
            delete p;
            m_apStyles.erase(m_apStyles.begin() + i);
        }
    }
}

void tcStyles::SetOrder(tcOrder* pOrder)
{
    if (pOrder == m_pOrder)
        return;
    delete m_pOrder;
    // The set always has an order.
    m_pOrder = pOrder ? pOrder : new tcOrder;
}

// ---------------------------------------------------------------------------

namespace
{
std::string PageColour(tcStyles* pStyles, bool bText)
{
    const char* sDefault = bText ? "000000" : "FFFFFF";
    if (!pStyles)
        return sDefault;
    const tcStyleElement* p = pStyles->FindElementStyleByID(4);
    if (!p)
        return sDefault;
    const std::wstring& s = bText ? p->sColourF : p->sColourB;
    if (!IsSixHexDigits(s.c_str()))
        return sDefault;
    std::string out;
    for (wchar_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}
}

std::string tGetColourF(tcStyles* pStyles)
{
    return PageColour(pStyles, true);
}

std::string tGetColourB(tcStyles* pStyles)
{
    return PageColour(pStyles, false);
}

void tInstallStyleHooks()
{
    tsDocumentStyleHooks hooks = tGetDocumentStyleHooks();
    hooks.pfnDeleteStyleSet = [](tcStyles* pStyles) { delete pStyles; };
    hooks.pfnGetOrder = [](tcStyles* pStyles) { return pStyles->GetOrder(); };
    hooks.pfnStyleSetDeleted = [](tcDocument* pDoc) { Evt_StyleSetDeleted.Trigger(pDoc, nullptr); };
    tSetDocumentStyleHooks(hooks);
}
