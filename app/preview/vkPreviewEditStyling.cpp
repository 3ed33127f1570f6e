// Edit-in-preview: the conversion of page and clipboard content into
// document text, the paste handler and the styling commands.
#include "preview/vkPreviewEditController.h"

#include "preview/vkHtmlProvider.h"

#include "foundation/vkXML.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkUtils.h"
#include "model/vkEvent.h"
#include "model/vkAttribute.h"
#include "model/vkClone.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "services/vkModifyGate.h"
#include "foundation/vkAppContext.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <algorithm>
#include <cwctype>

namespace
{
bool tStyleStarts(const std::wstring& s, const wchar_t* sPrefix) { return s.rfind(sPrefix, 0) == 0; }

void tReplace(std::wstring& s, const wchar_t* sFrom, const wchar_t* sTo) { tStrReplaceW(s, sFrom, sTo, true); }

std::wstring tRe(const std::wstring& s, const wchar_t* sPattern, const wchar_t* sFormat)
{
    return tRegReplaceW(s, sPattern, sFormat, true);
}

// The inline marks stand for themselves as "%x"; a literal percent sign of
// a value is "%%".
std::wstring tDoublePercent(const std::wstring& s)
{
    std::wstring sOut;
    for (wchar_t c : s)
    {
        sOut += c;
        if (c == L'%')
            sOut += L'%';
    }
    return sOut;
}

// Shown text becomes XML character data where a value is read as XML.
std::wstring tEscapeXMLText(const std::wstring& s) { return tEscapeXMLParsedText(s.c_str(), false); }

// The references that the page's serialisation writes, back to characters.
std::wstring tDecodeEntities(const std::wstring& s)
{
    std::wstring sOut;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == L'&')
        {
            static const std::pair<const wchar_t*, wchar_t> kNamed[] = {
                {L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&#39;", L'\''},
                {L"&apos;", L'\''}, {L"&nbsp;", L' '}};
            bool bDone = false;
            for (const auto& item : kNamed)
                if (s.compare(i, wcslen(item.first), item.first) == 0)
                {
                    sOut += item.second;
                    i += wcslen(item.first) - 1;
                    bDone = true;
                    break;
                }
            if (bDone)
                continue;
        }
        sOut += s[i];
    }
    return sOut;
}

// Every tag taken out.
std::wstring tStripTags(const std::wstring& s) { return tRe(s, L"<[^>]*>", L""); }
}

// Clipboard and page conversion ---------------------------------------------------------

std::wstring CPreviewEditController::tConvertPastedHTML(const std::wstring& sHTML)
{
    std::wstring s = sHTML;
    tReplace(s, L"%", L"%%");
    s = tRe(s, L"</p>[[:space:]]*<p[^>]*>", L"%n");
    s = tRe(s, L"<b[^>]*>([^<>]*)</b>", L"%b\\1%b");
    s = tRe(s, L"<i[^>]*>([^<>]*)</i>", L"%i\\1%i");
    s = tRe(s, L"<u[^>]*>([^<>]*)</u>", L"%u\\1%u");
    s = tRe(s, L"<sup>([^<>]*)</sup>", L"%r\\1%r");
    s = tRe(s, L"<sub[^>]*>([^<>]*)</sub>", L"%l\\1%l");
    tReplace(s, L"<br>", L"");
    tReplace(s, L"<br/>", L"");
    tReplace(s, L"<br />", L"");
    tReplace(s, L"\r\n", L"");
    tReplace(s, L"\r", L"");
    tReplace(s, L"\n", L"");
    s = tRe(s, L"<p[^>]*>", L"");
    tReplace(s, L"</p>", L"");
    s = tRe(s, L"<div[^>]*>", L"");
    tReplace(s, L"</div>", L"");
    s = tRe(s, L"<span[^>]*>", L"");
    tReplace(s, L"</span>", L"");
    s = tRe(s, L"<o:p[^>]*>", L"");
    tReplace(s, L"</o:p>", L"");
    for (const wchar_t* sLeft : {L"</span", L"</div", L"</table", L"</i", L"</b", L"</o"})
        if (s.find(sLeft) != std::wstring::npos)
            return std::wstring();
    return s;
}

std::wstring CPreviewEditController::tConvertPastedText(const std::wstring& sText)
{
    std::wstring s = sText;
    tReplace(s, L"\r\n", L"");
    tReplace(s, L"\r", L"");
    tReplace(s, L"\n", L"");
    return s;
}

std::wstring CPreviewEditController::TransformHTMLTextToVantorText(const std::wstring& sHTML, bool bXML)
{
    if (bXML)
    {
        // A text node holds XML character data, which is what the page's
        // serialisation of its text gives; only the non-breaking blanks the
        // page writes for typed spaces become blanks again.
        std::wstring s = tStripTags(sHTML);
        tReplace(s, L"&nbsp;", L" ");
        tReplace(s, L"\u00a0", L" ");
        return s;
    }
    // The style's own formatting wraps the whole value (a bold headword
    // shows as "<b>apple</b>"): that wrapper is presentation, not marks.
    std::wstring sInner = sHTML;
    for (;;)
    {
        if (sInner.size() < 7 || sInner[0] != L'<')
            break;
        size_t nName = 1;
        while (nName < sInner.size() && iswalpha(sInner[nName]))
            ++nName;
        const std::wstring sTag = sInner.substr(1, nName - 1);
        const size_t nOpenEnd = sInner.find(L'>');
        const std::wstring sClose = L"</" + sTag + L">";
        if (sTag.empty() || nOpenEnd == std::wstring::npos || sInner.size() < nOpenEnd + 1 + sClose.size() ||
            sInner.compare(sInner.size() - sClose.size(), sClose.size(), sClose) != 0)
            break;
        const std::wstring sBody = sInner.substr(nOpenEnd + 1, sInner.size() - sClose.size() - nOpenEnd - 1);
        // Only one element may span it all: "<b>a</b><b>b</b>" stays.
        if (sBody.find(sClose) != std::wstring::npos)
            break;
        sInner = sBody;
    }
    // An attribute value: the paste rules turn markup into inline marks;
    // markup they do not know falls back to the plain text.
    const std::wstring& sHTMLValue = sInner;
    std::wstring s = tConvertPastedHTML(sHTMLValue);
    if (s.empty() && !sHTMLValue.empty())
        s = tDoublePercent(tDecodeEntities(tStripTags(sHTMLValue)));
    else
        s = tDecodeEntities(tStripTags(s));
    tReplace(s, L"\u00a0", L" ");
    return s;
}

// Paste ---------------------------------------------------------------------------------

namespace
{
bool tReadSystemClipboard(std::wstring& sHTML, std::wstring& sText)
{
    if (!wxTheClipboard->Open())
        return false;
    if (wxTheClipboard->IsSupported(wxDF_HTML))
    {
        wxHTMLDataObject data;
        if (wxTheClipboard->GetData(data))
            sHTML = data.GetHTML().ToStdWstring();
    }
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT))
    {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            sText = data.GetText().ToStdWstring();
    }
    wxTheClipboard->Close();
    return true;
}
}

void CPreviewEditController::OnDomPaste()
{
    std::wstring sID = GetActiveNode();
    if (!m_sPendingPasteID.empty())
    {
        sID = m_sPendingPasteID;
        m_sPendingPasteID.clear();
    }
    std::wstring sCaret = GetActiveCaretPosition();
    if (!m_sPendingPasteCaret.empty())
    {
        sCaret = m_sPendingPasteCaret;
        m_sPendingPasteCaret.clear();
    }
    const std::wstring sSelected = GetSelectedText();
    const bool bXML = tStyleStarts(sID, L"t");

    // m_sTextToPaste is already in the target's form (the styling command
    // made it); clipboard text is converted for it here.
    std::wstring sText = m_sTextToPaste;
    if (sText.empty())
    {
        std::wstring sHTML, sPlain;
        const bool bOpened = m_fnReadClipboard ? m_fnReadClipboard(sHTML, sPlain) : tReadSystemClipboard(sHTML, sPlain);
        if (bOpened)
        {
            if (!sHTML.empty())
                sText = tDecodeEntities(tConvertPastedHTML(sHTML));
            if (sText.empty() && !sPlain.empty())
                sText = tDoublePercent(tConvertPastedText(sPlain));
            if (bXML)
                sText = tEscapeXMLText(sText);
        }
    }
    if (!sText.empty())
    {
        if (!sSelected.empty())
        {
            m_sPendingPasteID = sID;
            m_sPendingPasteCaret = sCaret;
            m_sTextToPaste = sText;
            if (m_pProvider)
            {
                m_pProvider->RunScript("document.getSelection().deleteFromDocument()", "EditInPreviewDeletDOMSelection");
                m_pProvider->RunScript("setTimeout(function(){wxWebKitHost.OnDomPaste();},500);", "EditInPreviewPaste");
            }
            return;
        }
        const std::wstring sBefore = GetTextBeforeCaret(sID, sCaret);
        const std::wstring sAfter = GetTextAfterCaret(sID, sCaret);
        // The texts around the caret are shown text: they take the target's
        // form before they join the inserted text.
        const std::wstring sValue = bXML ? tEscapeXMLText(sBefore) + sText + tEscapeXMLText(sAfter)
                                         : tDoublePercent(sBefore) + sText + tDoublePercent(sAfter);
        if (!SetValFromID(sID, sValue, false))
            vkLogVisibleWarning(L"Error handling preview edit insertion/paste, could not set value from ID.");
        std::wstring sSafeID;
        for (wchar_t c : sID)
            if (c != L'\'' && c != L'\\' && c != L'\n' && c != L'\r')
                sSafeID += c;
        if (m_pProvider)
            m_pProvider->RunScript(
                std::string("function wqText(n){var w=document.createTreeWalker(n,NodeFilter.SHOW_TEXT);return "
                            "w.nextNode()||n.firstChild;}") +
                    "setTimeout(function(){var selnode=document.getElementById('" + tToUTF8(sSafeID) +
                    "');var range = document.createRange();var sel = window.getSelection();var "
                    "index=selnode.textContent.length-" +
                    std::to_string(sAfter.size()) +
                    "; "
                    "range.setStart(wqText(selnode),index);range.collapse(true);sel.removeAllRanges();sel."
                    "addRange(range);},50);",
                "EditInPreviewPositionCursorAfterPaste");
        m_sTextToPaste.clear();
    }
    ApplyNextStylingRange();
}

// Styling -----------------------------------------------------------------------------------

void CPreviewEditController::Bold() { ApplyStylingHelper(L"b", L"", L"", L"%b"); }
void CPreviewEditController::Italic() { ApplyStylingHelper(L"i", L"", L"", L"%i"); }
void CPreviewEditController::Underline() { ApplyStylingHelper(L"u", L"", L"", L"%u"); }
void CPreviewEditController::StrikeThrough() { ApplyStylingHelper(L"hi", L"rend", L"strikethrough", L"%k"); }
void CPreviewEditController::Superscript() { ApplyStylingHelper(L"sup", L"", L"", L"%r"); }
void CPreviewEditController::Subscript() { ApplyStylingHelper(L"sub", L"", L"", L"%l"); }

namespace
{
const char* const kFirstTextScript = ""
    "function wqText(n){var w=document.createTreeWalker(n,NodeFilter.SHOW_TEXT);return w.nextNode()||n.firstChild;}";
const char* const kSelectionScript =
    "function wqText(n){var w=document.createTreeWalker(n,NodeFilter.SHOW_TEXT);return w.nextNode()||n.firstChild;}"
    "function rangeIntersectsNode(range, node){if (range.intersectsNode) return range.intersectsNode(node);"
    "var nodeRange = node.ownerDocument.createRange();try{nodeRange.selectNode(node);}catch(e)"
    "{nodeRange.selectNodeContents(node);}return range.compareBoundaryPoints(Range.END_TO_START, nodeRange) == -1 &&"
    " range.compareBoundaryPoints(Range.START_TO_END, nodeRange) == 1;}"
    "function addNodeToList(node,list,range){if (!node.id) return;"
    "var first=wqText(node);var start=(first&&range.startContainer==first)?range.startOffset:0;"
    "var end=(first&&range.endContainer==first)?range.endOffset:node.textContent.length;"
    "list.push(node.id+':'+start+'-'+end);}"
    "function getSelectedElementTags(win){var list=[];var sel=win.getSelection();if(!sel||sel.rangeCount==0)return list;"
    "var range=sel.getRangeAt(0);var container=range.commonAncestorContainer;"
    "if(container.nodeType!=1)container=container.parentNode;"
    // A value's text may sit in the style's formatting inside the span.
    "while(container&&!container.id&&container.parentNode&&container.parentNode.nodeType==1)container=container.parentNode;"
    "var walker=document.createTreeWalker(container,NodeFilter.SHOW_ELEMENT,{acceptNode:function(node){"
    "return rangeIntersectsNode(range,node)?NodeFilter.FILTER_ACCEPT:NodeFilter.FILTER_REJECT;}},false);"
    "addNodeToList(walker.currentNode,list,range);while(walker.nextNode()){addNodeToList(walker.currentNode,list,range);}"
    "return list;}"
    "getSelectedElementTags(window);";
}

void CPreviewEditController::ApplyStylingHelper(const std::wstring& sElement, const std::wstring& sAttribute,
                                                const std::wstring& sValue, const std::wstring& sMark)
{
    const std::wstring sRanges = m_pProvider ? tFromUTF8(m_pProvider->RunScriptWithResult(kSelectionScript)) : L"";
    std::vector<std::wstring> asItems;
    if (!sRanges.empty())
    {
        size_t nStart = 0;
        for (;;)
        {
            const size_t nComma = sRanges.find(L',', nStart);
            asItems.push_back(sRanges.substr(nStart, nComma == std::wstring::npos ? std::wstring::npos : nComma - nStart));
            if (nComma == std::wstring::npos)
                break;
            nStart = nComma + 1;
        }
    }
    // From the end of the selection towards its start, so that earlier
    // offsets stay valid.
    for (auto it = asItems.rbegin(); it != asItems.rend(); ++it)
        m_asStylingQueue.push_back(*it);
    m_sStylingMarkup = sMark;
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    if (pDTD && pDTD->FindElementByName(sElement))
    {
        m_sStylingOpenTag = sAttribute.empty() ? L"<" + sElement + L">"
                                               : L"<" + sElement + L" " + sAttribute + L"=\"" + sValue + L"\">";
        m_sStylingCloseTag = L"</" + sElement + L">";
    }
    else
    {
        m_sStylingOpenTag.clear();
        m_sStylingCloseTag.clear();
    }
    m_sStylingElement = sElement;
    m_sStylingAttribute = sAttribute;
    m_sStylingAttributeValue = sValue;
    ApplyNextStylingRange();
}

void CPreviewEditController::ApplyNextStylingRange()
{
    if (m_asStylingQueue.empty())
        return;
    const std::wstring sItem = m_asStylingQueue.front();
    m_asStylingQueue.pop_front();
    if (tStyleStarts(sItem, L"ri"))
        return;
    const size_t nColon = sItem.rfind(L':');
    const size_t nDash = sItem.rfind(L'-');
    if (nColon == std::wstring::npos || nDash == std::wstring::npos || nDash < nColon)
    {
        ApplyNextStylingRange();
        return;
    }
    const std::wstring sID = sItem.substr(0, nColon);
    // The offsets go into a script: numbers only.
    auto tNumber = [](const std::wstring& s) {
        std::string sOut;
        for (wchar_t c : s)
            if (c >= L'0' && c <= L'9')
                sOut += static_cast<char>(c);
        return sOut.empty() ? std::string("0") : sOut;
    };
    const std::string sStart = tNumber(sItem.substr(nColon + 1, nDash - nColon - 1));
    const std::string sEnd = tNumber(sItem.substr(nDash + 1));
    std::string sSafeID;
    for (char c : tToUTF8(sID))
        if (c != '\'' && c != '\\' && c != '\n' && c != '\r')
            sSafeID += c;
    if (m_pProvider)
        m_pProvider->RunScript(std::string(kFirstTextScript) + "var sel = window.getSelection();var selnode=document.getElementById('" + sSafeID +
                                   "');var range = document.createRange();range.setStart(wqText(selnode)," + sStart +
                                   ");try{range.setEnd(wqText(selnode)," + sEnd +
                                   ");}catch(error){alert(error);}sel.removeAllRanges();sel.addRange(range);",
                               "EditInPreviewApplyStylingHelper1");
    if (tStyleStarts(sID, L"a") || m_sStylingOpenTag.empty())
    {
        DoApplyStyling(m_sStylingMarkup, m_sStylingMarkup);
        return;
    }
    if (RemoveElementStyling(m_sStylingElement, m_sStylingAttribute, m_sStylingAttributeValue))
    {
        ApplyNextStylingRange();
        return;
    }
    DoApplyStyling(m_sStylingOpenTag, m_sStylingCloseTag);
}

void CPreviewEditController::DoApplyStyling(const std::wstring& sBefore, const std::wstring& sAfter)
{
    const std::wstring sSelected = GetSelectedText();
    if (sSelected.empty())
    {
        ApplyNextStylingRange();
        return;
    }
    // Element tags go into a text node, which reads XML: the selected text
    // is escaped, the tags stay markup. Marks go into an attribute value,
    // whose literal percent signs are doubled.
    if (sBefore.size() && sBefore[0] == L'<')
        m_sTextToPaste = sBefore + tEscapeXMLText(sSelected) + sAfter;
    else
        m_sTextToPaste = sBefore + tDoublePercent(sSelected) + sAfter;
    OnDomPaste();
}

// Taking a style off ------------------------------------------------------------------------

namespace
{
bool tNamed(tcNode* p, const std::wstring& sName)
{
    return p && p->GetElement() && sName == p->GetElementName();
}

// Up from a removed text copy: empty text leftovers and emptied styling
// elements go too.
void tPrune(tcDocument* pDoc, tcNode* pD, const std::wstring& sElement)
{
    while (pD)
    {
        if (pD->GetNumChildren() == 1)
        {
            tcNode* pOnly = pD->GetChildren()[0];
            if (pOnly->GetClassType() == NODE_TEXTNODE && !*static_cast<tcText*>(pOnly)->GetText())
            {
                pD->RemoveChild(pOnly);
                delete pOnly;
            }
        }
        if (pD->GetNumChildren() > 0 || !tNamed(pD, sElement))
            return;
        tcNode* pUp = pD->GetParent();
        pDoc->DeleteTreeFromDoc(pD);
        delete pD;
        pD = pUp;
    }
}

tcNode* tCopyOf(tcDocument* pDoc, tcNode* pS)
{
    tcNode* pCopy = pDoc->AllocateElementByID(pS->GetElementTypeID(), true, false);
    if (!pCopy)
        return nullptr;
    tcCloneContext ctx;
    ctx.pTargetDoc = pDoc;
    ctx.pSourceDoc = pDoc;
    ctx.bOverwriteAttributes = true;
    ctx.bSkipDuplicates = false;
    pCopy->CloneTree(pS, ctx);
    return pCopy;
}
}

bool CPreviewEditController::RemoveElementStyling(const std::wstring& sElement, const std::wstring& sAttribute,
                                                  const std::wstring& sValue)
{
    const std::wstring sID = GetActiveNode();
    tcNode* pEntry = GetEntryFromID(sID);
    if (!pEntry || pEntry->GetClassType() != NODE_ENTRY)
        return false;
    if (!tRequestModifyInDocument(m_pDoc, tApp() ? tApp()->GetCurrentIO() : nullptr, pEntry, false,
                                  m_pProvider ? m_pProvider->GetWindow() : nullptr, nullptr))
        return false;
    tcNode* pTextNode = GetNodeFromID(sID, pEntry);
    if (!pTextNode || pTextNode->GetClassType() != NODE_TEXTNODE)
        return false;
    tcNode* pS = pTextNode->GetParent();
    if (!tNamed(pS, sElement))
        return false;
    const std::wstring sCaret = GetActiveCaretPosition();
    // Text nodes hold shown text as it stands.
    const std::wstring sTextBefore = GetTextBeforeCaret(sID, sCaret);
    const std::wstring sSelected = GetSelectedText();
    std::wstring sAfterRaw = GetTextAfterCaret(sID, sCaret);
    sAfterRaw = sSelected.size() <= sAfterRaw.size() ? sAfterRaw.substr(sSelected.size()) : std::wstring();
    const std::wstring& sTextAfter = sAfterRaw;

    std::vector<int> aPath{pTextNode->FindOurIndex()};
    for (;;)
    {
        if (!tNamed(pS, sElement))
            return false;
        std::wstring sHave;
        if (!sAttribute.empty())
            if (tcAttribute* pAttr = pS->GetElement()->FindAttributeByName(sAttribute.c_str()))
                sHave = pS->GetAttributeDisplayAsString(pAttr, nullptr);
        if (sHave == sValue)
            break;
        aPath.push_back(pS->FindOurIndex());
        pS = pS->GetParent();
    }
    tcNode* pTop = pS->GetParent();
    if (!pTop)
        return false;

    // Before-part: the copy cut after the path, its text the text before.
    if (tcNode* pB = tCopyOf(m_pDoc, pS))
    {
        pTop->InsertChild(pS->FindOurIndex(), pB);
        tcNode* pLevel = pB;
        for (size_t k = aPath.size(); k-- > 0;)
        {
            const int nIndex = aPath[k];
            while (static_cast<int>(pLevel->GetNumChildren()) > nIndex + 1)
            {
                tcNode* pLast = pLevel->GetChildren().back();
                pLevel->RemoveChild(pLast);
                delete pLast;
            }
            if (nIndex >= static_cast<int>(pLevel->GetNumChildren()))
                break;
            pLevel = pLevel->GetChildren()[nIndex];
        }
        if (pLevel->GetClassType() == NODE_TEXTNODE)
        {
            if (!sTextBefore.empty())
                static_cast<tcText*>(pLevel)->SetText(sTextBefore.c_str());
            else
            {
                tcNode* pD = pLevel->GetParent();
                pD->RemoveChild(pLevel);
                delete pLevel;
                tPrune(m_pDoc, pD, sElement);
            }
        }
    }
    // After-part: the copy cut before the path, its text the text after.
    if (tcNode* pA = tCopyOf(m_pDoc, pS))
    {
        pTop->InsertChild(pS->FindOurIndex() + 1, pA);
        tcNode* pLevel = pA;
        for (size_t k = aPath.size(); k-- > 0;)
        {
            const int nIndex = aPath[k];
            for (int n = 0; n < nIndex && pLevel->GetNumChildren() > 0; ++n)
            {
                tcNode* pFirst = pLevel->GetChildren().front();
                pLevel->RemoveChild(pFirst);
                delete pFirst;
            }
            if (pLevel->GetNumChildren() == 0)
                break;
            pLevel = pLevel->GetChildren()[0];
        }
        if (pLevel->GetClassType() == NODE_TEXTNODE)
        {
            if (!sTextAfter.empty())
                static_cast<tcText*>(pLevel)->SetText(sTextAfter.c_str());
            else
            {
                tcNode* pD = pLevel->GetParent();
                pD->RemoveChild(pLevel);
                delete pLevel;
                tPrune(m_pDoc, pD, sElement);
            }
        }
    }
    // Middle: the selected text alone, lifted out of the styled element.
    static_cast<tcText*>(pTextNode)->SetText(sSelected.c_str());
    for (tcNode* pChild = pTextNode; pChild != pS; pChild = pChild->GetParent())
    {
        tcNode* pParent = pChild->GetParent();
        while (pParent->GetNumChildren() > 1)
        {
            tcNode* pOther = pParent->GetChildren().front() == pChild ? pParent->GetChildren().back()
                                                                        : pParent->GetChildren().front();
            pParent->RemoveChild(pOther);
            delete pOther;
        }
    }
    tcNode* pInner = pS->GetChildren().empty() ? nullptr : pS->GetChildren()[0];
    if (pInner)
    {
        pS->RemoveChild(pInner);
        pTop->ReplaceChild(pS, pInner);
        delete pS;
    }
    // The split changes the entry like any other edit from the page.
    tcEntry* pE = static_cast<tcEntry*>(pEntry);
    MarkEntryChanged(pE);
    Evt_EntryChanged.Trigger(nullptr, pE);
    tNodeModified(m_pDoc, pTop, true, true);
    return true;
}
