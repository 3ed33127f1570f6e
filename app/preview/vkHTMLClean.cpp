#include "preview/vkHTMLClean.h"

#include "foundation/vkGUID.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace
{
// Elements dropped with everything inside them. Style sheets go too: an
// attribute selector can send the page's link addresses elsewhere.
const char* const s_asDroppedWithContent[] = {"script", "iframe",  "object",  "applet", "frameset", "noscript",
                                              "template", "noembed", "noframes", "xmp", "style"};
// Elements whose tags are dropped; their text stays (as cleaned text).
// Foreign content (svg, math) has its own parsing rules and animation
// elements that set addresses, so it does not come through at all.
const char* const s_asDroppedTags[] = {"embed",     "frame",        "base",          "meta",   "link",
                                       "svg",       "math",         "set",           "animate", "animatetransform",
                                       "animatemotion", "foreignobject", "handler",  "listener", "portal",
                                       "plaintext", "isindex"};

bool tIn(const std::string& sName, const char* const* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (sName == p[i])
            return true;
    return false;
}

bool tIsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool tIsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char tLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string tLowerText(const std::string& s)
{
    std::string sOut = s;
    for (char& c : sOut)
        c = tLower(c);
    return sOut;
}

bool tIsNameText(const std::string& s, bool bAttribute)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!(tIsAlpha(c) || (c >= '0' && c <= '9') || c == '-' || (bAttribute && (c == '_' || c == ':' || c == '.'))))
            return false;
    return true;
}

// What the browser would read as the value's address: entities decoded,
// blanks and control characters removed, lower case. An entity this does
// not know is removed, so that it cannot hide a scheme.
std::string tAddressForm(const std::string& s)
{
    std::string sOut;
    for (size_t i = 0; i < s.size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '&')
        {
            size_t j = i + 1;
            unsigned long nCode = 0;
            bool bNumeric = false;
            if (j < s.size() && s[j] == '#')
            {
                bNumeric = true;
                ++j;
                const bool bHex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
                if (bHex)
                    ++j;
                while (j < s.size() && (bHex ? isxdigit(static_cast<unsigned char>(s[j])) : isdigit(static_cast<unsigned char>(s[j]))))
                {
                    nCode = nCode * (bHex ? 16 : 10) + static_cast<unsigned long>(isdigit(static_cast<unsigned char>(s[j])) ? s[j] - '0' : (tLower(s[j]) - 'a' + 10));
                    if (nCode > 0x10FFFF)
                        nCode = 0x10FFFF;
                    ++j;
                }
            }
            else
                while (j < s.size() && (tIsAlpha(s[j]) || isdigit(static_cast<unsigned char>(s[j]))))
                    ++j;
            const std::string sName = tLowerText(s.substr(i + 1, j - i - 1));
            if (j < s.size() && s[j] == ';')
                ++j;
            if (bNumeric)
            {
                if (nCode > 0x20 && nCode < 0x7F)
                    sOut += tLower(static_cast<char>(nCode));
                else if (nCode >= 0x80)
                    sOut += '?';
            }
            else if (sName == "colon")
                sOut += ':';
            else if (sName == "amp")
                sOut += '&';
            // Blanks (tab, newline, nbsp and the rest) and unknown names
            // give nothing.
            i = j - 1;
            continue;
        }
        if (c <= 0x20 || c == 0x7F)
            continue;
        sOut += tLower(static_cast<char>(c));
    }
    return sOut;
}

bool tStartsWith(const std::string& s, const char* sPrefix) { return s.compare(0, std::strlen(sPrefix), sPrefix) == 0; }

bool tKeepAttribute(const std::string& sName, const std::string& sValue)
{
    if (!tIsNameText(sName, true))
        return false;
    // A ping sends a request of its own to every address it names.
    if (tStartsWith(sName, "on") || sName == "srcdoc" || sName == "formaction" || sName == "ping" ||
        sName == "xmlns" || sName.find(':') != std::string::npos)
        return false;
    const std::string sAddress = tAddressForm(sValue);
    for (const char* sScheme : {"javascript:", "vbscript:", "livescript:", "mocha:"})
        if (sAddress.find(sScheme) != std::string::npos)
            return false;
    // A local page would run without the page's policy, and the program's
    // own links are the program's to write.
    for (const char* sScheme : {"file:", "vantor:"})
        if (tStartsWith(sAddress, sScheme))
            return false;
    if (tStartsWith(sAddress, "data:"))
        return sName == "src" && tStartsWith(sAddress, "data:image/") && !tStartsWith(sAddress, "data:image/svg");
    // Any escape can spell a function's name, and image-set loads like url.
    if (sName == "style" &&
        (sAddress.find("expression(") != std::string::npos || sAddress.find("url(") != std::string::npos ||
         sAddress.find("image-set") != std::string::npos || sValue.find('\\') != std::string::npos ||
         sAddress.find("\\") != std::string::npos))
        return false;
    return true;
}

void tAppendText(std::string& sOut, char c)
{
    if (c == '<')
        sOut += "&lt;";
    else if (c == '>')
        sOut += "&gt;";
    else if (c != '\0')
        sOut += c;
}

// Position after the end tag of sName from i on, or npos.
size_t tFindEndTag(const std::string& s, size_t i, const std::string& sName)
{
    for (size_t j = i; (j = s.find('<', j)) != std::string::npos; ++j)
    {
        if (j + 1 >= s.size() || s[j + 1] != '/')
            continue;
        if (tLowerText(s.substr(j + 2, sName.size())) != sName)
            continue;
        const size_t k = j + 2 + sName.size();
        if (k < s.size() && !tIsSpace(s[k]) && s[k] != '>' && s[k] != '/')
            continue;
        const size_t nEnd = s.find('>', k);
        return nEnd == std::string::npos ? nEnd : nEnd + 1;
    }
    return std::string::npos;
}
} // namespace

std::string tCleanDocumentHTML(const std::string& s)
{
    std::string sOut;
    sOut.reserve(s.size());
    size_t i = 0;
    while (i < s.size())
    {
        const char c = s[i];
        if (c != '<')
        {
            tAppendText(sOut, c);
            ++i;
            continue;
        }
        // Comments, declarations and instructions: dropped.
        if (s.compare(i, 4, "<!--") == 0)
        {
            const size_t n = s.find("-->", i + 4);
            if (n == std::string::npos)
                break;
            i = n + 3;
            continue;
        }
        if (i + 1 < s.size() && (s[i + 1] == '!' || s[i + 1] == '?'))
        {
            const size_t n = s.find('>', i);
            if (n == std::string::npos)
                break;
            i = n + 1;
            continue;
        }
        const bool bEnd = i + 1 < s.size() && s[i + 1] == '/';
        const size_t nNameStart = i + (bEnd ? 2 : 1);
        if (nNameStart >= s.size() || !tIsAlpha(s[nNameStart]))
        {
            tAppendText(sOut, c);
            ++i;
            continue;
        }
        size_t j = nNameStart;
        while (j < s.size() && !tIsSpace(s[j]) && s[j] != '/' && s[j] != '>')
            ++j;
        const std::string sName = tLowerText(s.substr(nNameStart, j - nNameStart));
        // The attributes, read as the browser reads them.
        struct tsAttr
        {
            std::string sName, sValue;
        };
        std::vector<tsAttr> aAttrs;
        bool bSelfClosing = false;
        bool bClosed = false;
        while (j < s.size())
        {
            while (j < s.size() && (tIsSpace(s[j]) || s[j] == '/'))
            {
                bSelfClosing = s[j] == '/';
                ++j;
            }
            if (j >= s.size())
                break;
            if (s[j] == '>')
            {
                bClosed = true;
                ++j;
                break;
            }
            bSelfClosing = false;
            const size_t nAttr = j++;
            while (j < s.size() && !tIsSpace(s[j]) && s[j] != '/' && s[j] != '>' && s[j] != '=')
                ++j;
            tsAttr attr{tLowerText(s.substr(nAttr, j - nAttr)), std::string()};
            size_t k = j;
            while (k < s.size() && tIsSpace(s[k]))
                ++k;
            if (k < s.size() && s[k] == '=')
            {
                ++k;
                while (k < s.size() && tIsSpace(s[k]))
                    ++k;
                if (k < s.size() && (s[k] == '"' || s[k] == '\''))
                {
                    const size_t nClose = s.find(s[k], k + 1);
                    if (nClose == std::string::npos)
                    {
                        j = s.size();
                        break;
                    }
                    attr.sValue = s.substr(k + 1, nClose - k - 1);
                    j = nClose + 1;
                }
                else
                {
                    size_t m = k;
                    while (m < s.size() && !tIsSpace(s[m]) && s[m] != '>')
                        ++m;
                    attr.sValue = s.substr(k, m - k);
                    j = m;
                }
            }
            aAttrs.push_back(attr);
        }
        // A tag the input leaves open is not written.
        if (!bClosed)
            break;
        i = j;
        if (!tIsNameText(sName, false))
            continue;
        if (tIn(sName, s_asDroppedWithContent, sizeof(s_asDroppedWithContent) / sizeof(*s_asDroppedWithContent)))
        {
            if (!bEnd)
            {
                const size_t n = tFindEndTag(s, i, sName);
                if (n == std::string::npos)
                    break;
                i = n;
            }
            continue;
        }
        if (tIn(sName, s_asDroppedTags, sizeof(s_asDroppedTags) / sizeof(*s_asDroppedTags)))
            continue;
        if (bEnd)
        {
            sOut += "</" + sName + ">";
            continue;
        }
        sOut += "<" + sName;
        for (const tsAttr& attr : aAttrs)
        {
            if (!tKeepAttribute(attr.sName, attr.sValue))
                continue;
            sOut += " " + attr.sName + "=\"";
            for (char v : attr.sValue)
            {
                if (v == '"')
                    sOut += "&quot;";
                else
                    tAppendText(sOut, v);
            }
            sOut += "\"";
        }
        sOut += bSelfClosing ? " />" : ">";
    }
    return sOut;
}

std::string tMakeHTMLPageNonce()
{
    _tGUID g;
    tCreateGUID(g);
    static const char* const s_sDigits = "0123456789abcdef";
    std::string s;
    for (unsigned char b : g.m_aBytes)
    {
        s += s_sDigits[b >> 4];
        s += s_sDigits[b & 15];
    }
    return s;
}

namespace
{
const char* const s_sPolicyMetaStart = "<meta http-equiv=\"Content-Security-Policy\" content=\"";
}

std::string tContentSecurityPolicyMeta(const std::string& sNonce)
{
    // Nothing is fetched from elsewhere and no form goes anywhere: the
    // page holds entries and the program's folders. What loads is the
    // program's own files (style sheets, images, sounds), images inside the
    // page and the scripts with the nonce. Host scripts are wrapped in eval
    // by the toolkit, so eval stays allowed; only code that already runs
    // can reach it.
    return std::string(s_sPolicyMetaStart) + "default-src 'none'; script-src 'nonce-" + sNonce +
           "' 'unsafe-eval'; style-src 'unsafe-inline' file:; img-src file: data:; media-src file:; "
           "font-src file: data:; object-src 'none'; base-uri 'none'; form-action 'none'\">";
}

void tStampScriptNonce(std::string& sHTML, const std::string& sNonce)
{
    const std::string sAttr = " nonce=\"" + sNonce + "\"";
    for (size_t i = 0; (i = sHTML.find('<', i)) != std::string::npos; ++i)
    {
        if (i + 7 >= sHTML.size() || tLowerText(sHTML.substr(i + 1, 6)) != "script")
            continue;
        const char c = sHTML[i + 7];
        if (!tIsSpace(c) && c != '>')
            continue;
        sHTML.insert(i + 7, sAttr);
        i += 7 + sAttr.size();
    }
}

void tSealHTMLPage(std::string& sPage)
{
    if (sPage.find(s_sPolicyMetaStart) != std::string::npos)
        return;
    const std::string sNonce = tMakeHTMLPageNonce();
    tStampScriptNonce(sPage, sNonce);
    const std::string sMeta = tContentSecurityPolicyMeta(sNonce);
    // Right after "<head>" when the page has one, so that it comes before
    // every script of the page.
    const std::string sLower = tLowerText(sPage.substr(0, 4096));
    size_t n = sLower.find("<head");
    if (n != std::string::npos && (n = sPage.find('>', n)) != std::string::npos)
    {
        sPage.insert(n + 1, sMeta);
        return;
    }
    n = sLower.find("<html");
    if (n != std::string::npos && (n = sPage.find('>', n)) != std::string::npos)
        sPage.insert(n + 1, "<head>" + sMeta + "</head>");
    else
        sPage.insert(0, "<head>" + sMeta + "</head>");
}
