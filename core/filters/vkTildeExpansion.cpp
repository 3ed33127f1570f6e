/*
 * Replaces tildes in a dictionary text by the headword found above its node, and unwraps ~[text]
 * markings. The public function rejects unsuitable input, chooses the style code P, finds the
 * headword H by climbing the parents, and passes all of it to the document's script or to one of
 * two built-in scanners. Finding a headword can itself need an expansion, so tFindHeadword and
 * tApplyExpansion work together recursively, moving up the tree each time. The scanners edit the
 * string in place and keep their index just behind whatever they inserted.
 */
#include "filters/vkTildeExpansion.h"

#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkScriptRunner.h"

#include <cwctype>

int g_nTildeMethod = 0;
int g_nTildeStyle = 0;

namespace
{
bool tIsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Handles "~[" at i when it is a marking; false when it is not one. On
// return i is where scanning resumes; bEnd is set when the scan is over.
bool tMarking(std::wstring& sText, size_t& i, const std::wstring& P, bool& bEnd)
{
    // A text that consists of nothing but "~[" is not a marking, and its tilde is treated as a
    // plain one.
    if (sText.size() <= 2 || i + 1 >= sText.size() || sText[i + 1] != L'[')
        return false;
    const size_t nClose = sText.find(L']', i + 2);
    // Without a closing bracket the marking runs to the end of the text: with P "%b", "a ~[b"
    // becomes "a %bb%b".
    if (nClose == std::wstring::npos)
    {
        sText = sText.substr(0, i) + P + sText.substr(i + 2) + P;
        bEnd = true;
        return true;
    }
    const std::wstring sInner = sText.substr(i + 2, nClose - i - 2);
    sText = sText.substr(0, i) + P + sInner + P + sText.substr(nClose + 1);
    // Moves past the closing code, so tildes inside the brackets stay as they are. For "x ~[ab] y"
    // with P "%i" the text becomes "x %iab%i y" and i goes from 2 to 8, the blank after the code.
    i += 2 * P.size() + sInner.size();
    return true;
}

void tSimpleMethod(std::wstring& sText, const std::wstring& P, const std::wstring& H, bool bExpand)
{
    size_t i = 0;
    while (i < sText.size())
    {
        if (sText[i] != L'~')
        {
            ++i;
            continue;
        }
        bool bEnd = false;
        // Markings are resolved before bExpand is looked at, so they are unwrapped even when plain
        // tildes have to stay.
        if (tMarking(sText, i, P, bEnd))
        {
            if (bEnd)
                return;
            continue;
        }
        if (bExpand && !H.empty())
        {
            sText = sText.substr(0, i) + P + H + P + sText.substr(i + 1);
            // The inserted headword is skipped; if it held a tilde itself, scanning it again would
            // expand it without end.
            i += 2 * P.size() + H.size();
        }
        else
            ++i;
    }
}

// Word k (from 1) of words separated by single spaces; the whole text when
// it has no space; empty when it has fewer words.
std::wstring tSpaceWord(const std::wstring& H, int k)
{
    // A headword of one word serves for every tilde of a group, whatever its number k.
    if (H.find(L' ') == std::wstring::npos)
        return H;
    size_t nStart = 0;
    for (int n = 1; n < k; ++n)
    {
        const size_t nSpace = H.find(L' ', nStart);
        if (nSpace == std::wstring::npos)
            return std::wstring();
        nStart = nSpace + 1;
    }
    const size_t nEnd = H.find(L' ', nStart);
    return H.substr(nStart, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - nStart);
}

bool tEqualIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::towlower(a[k]) != std::towlower(b[k]))
            return false;
    return true;
}

// Spreads a headword of several words over a group of tildes. With H "give up", "~ a ~" becomes
// "give a up": the first tilde sees another one ahead and takes word 1, the second takes word 2. A
// single tilde gets the whole headword.
void tWordAwareMethod(std::wstring& sText, const std::wstring& P, const std::wstring& H, bool bExpand)
{
    // Number of tildes already passed in the current group; the next one takes word nTildeRun + 1.
    int nTildeRun = 0;
    int nLetterRun = 0;
    size_t i = 0;
    while (i < sText.size())
    {
        const wchar_t c = sText[i];
        if (c == L' ')
        {
            nLetterRun = 0;
            ++i;
            continue;
        }
        if (tIsAsciiLetter(c))
        {
            // One letter between tildes keeps the group together, but two in a row end it. Blanks
            // end the letter run and leave the group alone.
            if (++nLetterRun >= 2)
                nTildeRun = 0;
            ++i;
            continue;
        }
        if (c != L'~')
        {
            nTildeRun = 0;
            nLetterRun = 0;
            ++i;
            continue;
        }
        bool bEnd = false;
        if (tMarking(sText, i, P, bEnd))
        {
            if (bEnd)
                return;
        }
        else if (bExpand && !H.empty())
        {
            std::wstring R;
            if (nTildeRun == 0)
            {
                // Looks ahead over blanks and ASCII letters only; other characters, such as a
                // comma or a bracket, hide a later tilde, and the whole headword is used.
                size_t j = i + 1;
                while (j < sText.size() && (sText[j] == L' ' || tIsAsciiLetter(sText[j])))
                    ++j;
                R = j < sText.size() && sText[j] == L'~' ? tSpaceWord(H, 1) : H;
            }
            else
                R = tSpaceWord(H, nTildeRun + 1);
            // G is what stands directly before the tilde, back to the last blank.
            size_t nPrefix = i;
            while (nPrefix > 0 && sText[nPrefix - 1] != L' ')
                --nPrefix;
            const std::wstring G = sText.substr(nPrefix, i - nPrefix);
            size_t nBefore = i;
            if (!G.empty() && G.size() <= R.size())
            {
                const std::wstring sHead = R.substr(0, G.size());
                // A prefix that repeats the start of the headword in different case replaces that
                // start. With H "give", "G~" becomes "Give"; nBefore moves back to the prefix so
                // that its letter is not left standing twice.
                if (tEqualIgnoringCase(G, sHead) && G != sHead)
                {
                    R = G + R.substr(G.size());
                    nBefore = nPrefix;
                }
            }
            sText = sText.substr(0, nBefore) + P + R + P + sText.substr(i + 1);
            i = nBefore + 2 * P.size() + R.size();
        }
        else
            ++i;
        // Markings and tildes left unexpanded count towards the group as well.
        ++nTildeRun;
        nLetterRun = 0;
    }
}

// The document's script or a built-in method.
void tApplyExpansion(tcDocument* pDoc, bool bExpand, std::wstring& sText, const std::wstring& P,
                     const std::wstring& H)
{
    tcDocumentProperties* pProps = pDoc->GetProperties();
    const wxString sScript = pProps ? pProps->GetValue(L"Lua", L"ExpandTilde", wxString()) : wxString();
    auto pfnRun = tGetScriptRunner().pfnRunDocumentScript;
    // Without a script or a registered runner the built-in methods do the work.
    if (!sScript.empty() && pfnRun)
    {
        // The result goes to a separate string, because the script is given a pointer into sText,
        // which must stay unchanged during the call.
        wxString sResult;
        const int nStatus = pfnRun(pDoc, L"Lua/ExpandTilde", sScript, sResult, "ExpandTilde", 4, L"string",
                                   sText.c_str(), L"string", P.c_str(), L"string", H.c_str(), L"boolean",
                                   bExpand ? 1 : 0);
        if (nStatus == 0)
        {
            sText = sResult.ToStdWstring();
            return;
        }
        // A refused script leaves the built-in expansion; a failed one the
        // text as it was.
        if (nStatus != SCRIPT_NOT_TRUSTED)
            return;
    }
    if (g_nTildeMethod == 1)
        tWordAwareMethod(sText, P, H, bExpand);
    else
        tSimpleMethod(sText, P, H, bExpand);
}

std::wstring tFindHeadword(tcDocument* pDoc, tcNode* pNode, bool bExpand)
{
    // Climbs from pNode until an ancestor supplies a headword; an empty result makes the built-in
    // methods leave plain tildes in place.
    for (tcNode* n = pNode; n; n = n->GetParent())
    {
        if (!pDoc->DocumentTypeIs(L"Vantor"))
            return std::wstring();
        tcNode* pParent = n->GetParent();
        // An entry directly under a section ends the climb with its lemma sign, which is returned
        // without a tilde expansion.
        if (n->IsKindOfClass(NODE_ENTRY) && pParent && pParent->IsKindOfClass(NODE_SECTION))
            return static_cast<tcEntry*>(n)->GetLemmaSign();
        tcSpecialType* pRole = pDoc->FindSpecial(SPECIAL_LEX_LEMMASIGN, false);
        tcElement* pElement = n->GetElement();
        // Nodes without an element, or documents without the lemma-sign role, are passed over and
        // the climb goes on.
        if (!pRole || !pElement)
            continue;
        for (unsigned k = 0; k < pElement->GetNumAttributes(); ++k)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(k));
            if (!pRole->IsSelected(pAttr))
                continue;
            std::wstring H = n->GetAttributeDisplayAsString(pAttr, L",");
            // A headword can abbreviate the one above it. The search for that one begins at the
            // parent, so the recursion ends at the root at the latest. The style code is empty, as
            // the result is inserted into another text.
            if (H.find(L'~') != std::wstring::npos)
                tApplyExpansion(pDoc, bExpand, H, std::wstring(), tFindHeadword(pDoc, pParent, bExpand));
            // The first attribute with the role decides, even when its value is empty.
            return H;
        }
    }
    return std::wstring();
}
}

void tExpandTilde(tcDocument* pDoc, bool bExpand, std::wstring& sText, tcNode* pNode, bool bStyle)
{
    // The text is looked at first: most have no tilde, and the document's
    // type is a look-up among its properties.
    if (!pNode || !pDoc || sText.find(L'~') == std::wstring::npos || !pDoc->DocumentTypeIs(L"Vantor"))
        return;
    std::wstring P;
    // The initial setting 0 falls into the last case, "%u". With bStyle false P stays empty, and
    // "~[ab]" simply becomes "ab".
    if (bStyle)
        P = g_nTildeStyle == 1 ? L"%b" : g_nTildeStyle == 2 ? L"%i" : g_nTildeStyle == 3 ? L"" : L"%u";
    // Starts at the parent, so a node that holds a headword itself is expanded with the one above
    // it.
    const std::wstring H = tFindHeadword(pDoc, pNode->GetParent(), bExpand);
    tApplyExpansion(pDoc, bExpand, sText, P, H);
}

// Works on its own copy of the text and always allows plain tildes to be replaced.
std::wstring tExpandTilde(tcDocument* pDoc, std::wstring sText, tcNode* pNode, bool bStyle)
{
    tExpandTilde(pDoc, true, sText, pNode, bStyle);
    return sText;
}
