/*
 * Carries edits made in the preview page back into the document, and marks document nodes in the
 * page. Start puts styles, callbacks and the page script into the view; the page then reports
 * through the tCb adapters, which check the argument count and forward to the On handlers. Those
 * turn an id such as "t12-34_0" into an entry, a node and an attribute or child, ask the gate,
 * change the document and then tell listeners. In the other direction GetNodeID builds ids from
 * nodes, and short scripts add or strip CSS classes. The set of highlighted ids is shared by all
 * controllers.
 */
#include "preview/vkPreviewEditController.h"

#include "preview/vkHtmlProvider.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkTextNode.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"

#include <wx/window.h>

#include <fstream>
#include <set>
#include <sstream>

namespace
{
// One set for the whole process, created at first use. HighlightNode inserts,
// RemoveHighlightFromNode erases, and an id highlighted twice is held once.
std::set<std::wstring>& tHighlighted()
{
    static std::set<std::wstring> s;
    return s;
}

// With a start position of 0, rfind can match at the front alone, so the rest of the string is not
// searched.
bool tStarts(const std::wstring& s, const wchar_t* sPrefix) { return s.rfind(sPrefix, 0) == 0; }

// A decimal number from s[nFrom, nTo); false when that is empty or holds
// anything but digits.
bool tParseNumber(const std::wstring& s, size_t nFrom, size_t nTo, unsigned& uOut)
{
    // npos is accepted as "to the end", so callers can pass the result of a failed find directly:
    // "e12-34" has no underscore, and its node number simply runs to the end.
    if (nTo == std::wstring::npos || nTo > s.size())
        nTo = s.size();
    if (nFrom >= nTo)
        return false;
    unsigned long long u = 0;
    for (size_t i = nFrom; i < nTo; ++i)
    {
        if (s[i] < L'0' || s[i] > L'9')
            return false;
        u = u * 10 + static_cast<unsigned>(s[i] - L'0');
        // Tested after each digit, so the 64-bit sum cannot wrap however long the input is:
        // 4294967295 passes, 4294967296 fails. On failure uOut keeps its old value.
        if (u > 0xFFFFFFFFull)
            return false;
    }
    uOut = static_cast<unsigned>(u);
    return true;
}

// An id or caret goes into a single-quoted script string: the page's ids
// are not trusted to be free of quotes.
std::wstring tJS(const std::wstring& s)
{
    std::wstring sOut;
    for (wchar_t c : s)
    {
        if (c == L'\\' || c == L'\'')
            sOut += L'\\';
        // A raw line break would end the script's string literal, so line breaks are dropped
        // rather than escaped. For example, a'b becomes a\'b, while a break between two letters
        // vanishes.
        if (c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029)
            continue;
        sOut += c;
    }
    return sOut;
}

// A caret as the page's scripts take it: a plain number, 0 otherwise.
std::wstring tCaretNumber(const std::wstring& s)
{
    unsigned u = 0;
    return tParseNumber(s, 0, s.size(), u) ? std::to_wstring(u) : std::wstring(L"0");
}

// The rules go unescaped into a single-quoted script string, so they must hold no single quote,
// backslash or line break. The div is just a parser for the markup: its first child, the finished
// style element, is what moves into the head.
std::wstring tStyleScript(const std::wstring& sRules)
{
    return L"var htmlDiv = document.createElement('div');htmlDiv.innerHTML = '<style>" + sRules +
           L"</style>';document.getElementsByTagName('head')[0].appendChild(htmlDiv.childNodes[0]);";
}

// The class names here are the ones HighlightNode, SoftHighlightNode and their removal scripts
// write as literals; a renamed class must change in all of these places.
const wchar_t* const kFocusCSS =
    L".softfocusnode2{outline: 1px dotted #90CC99;background-color:#E3FFE3;}"
    L".editfocusnode{outline: 1px dashed #FFBBA8;background-color:#fFeaea !important;}"
    L".editfocusnodeelem, .editfocusnodeelem *{outline: 1px dashed #FFA0A0;background-color:#fFeaea !important;}"
    L".softfocusnodeelem, .softfocusnodeelem *{outline: 1px dashed #B0F0B0;background-color:#EEFFEE;}";
const wchar_t* const kEditCSS = L".editinpreviewelemmarker:hover{outline: 1px solid #8B78F9;cursor: pointer}"
                                L".editinpreviewelemmarker{}"
                                L".editinpreviewelemmarkerend{display:none;}";

// Defines a script function that returns the first text node at any depth below n, or n's first
// child when there is no text. The caret queries put it in front of their own function.
const wchar_t* const kFirstText =
    L"function wqText(n){var w=document.createTreeWalker(n,NodeFilter.SHOW_TEXT);return w.nextNode()||n.firstChild;};";

// An unreadable file and an empty one both give an empty string, which Start reports as a failed
// read. The bytes are read in binary mode so that they reach the UTF-8 conversion unchanged.
std::wstring tReadDataFile(const wchar_t* sRelative)
{
    const std::string sPath = tToUTF8(g_sDataPath.ToStdWstring() + L"/" + sRelative);
    std::ifstream in(sPath, std::ios::binary);
    if (!in)
        return std::wstring();
    std::ostringstream ss;
    ss << in.rdbuf();
    return tFromUTF8(ss.str());
}

void tLogHighlights(const wchar_t* sWhat, const std::wstring& sID)
{
    // Leaves before the text is built, as listing the whole set at each highlight would be wasted
    // work with debugging off.
    if (!g_bShowDebugInfo)
        return;
    std::wstring s = std::wstring(sWhat) + L"[" + sID + L"]:HIGHLIGHTED(" + std::to_wstring(tHighlighted().size()) +
                     L"){";
    for (const std::wstring& sItem : tHighlighted())
        s += L"(" + sItem + L")";
    s += L"}";
    // The text goes through "%s" because it contains page ids: a percent sign in one must not be
    // read as a format.
    vkLog(L"%s", s.c_str());
}

// The page's callbacks arrive as argument lists; a wrong count is a fault
// of the page, reported and ignored rather than ending the program.
bool tArgCount(const std::vector<std::wstring>& asArgs, size_t n)
{
    if (asArgs.size() == n)
        return true;
    tSoftAssert(false, __FILE__, __LINE__, "0");
    return false;
}

// The pointer must be the one Start registered, a CPreviewEditController passed as void*; the cast
// back checks nothing.
CPreviewEditController* tSelf(void* p) { return static_cast<CPreviewEditController*>(p); }

void tCbCharData(void* p, const std::vector<std::wstring>& a)
{
    if (tArgCount(a, 2))
        tSelf(p)->OnDOMCharacterDataModified(a[0], a[1]);
}
void tCbDeleted(void* p, const std::vector<std::wstring>& a)
{
    if (tArgCount(a, 1))
        tSelf(p)->OnDOMNodeDeleted(a[0]);
}
void tCbSelected(void* p, const std::vector<std::wstring>& a)
{
    if (tArgCount(a, 1))
        tSelf(p)->OnDomElementSelected(a[0]);
}
void tCbPaste(void* p, const std::vector<std::wstring>& a)
{
    if (tArgCount(a, 0))
        tSelf(p)->OnDomPaste();
}
void tCbNewline(void* p, const std::vector<std::wstring>& a)
{
    if (tArgCount(a, 1))
        tSelf(p)->OnDomNewline(a[0]);
}
// Adapts a void handler to the string-returning form that Start registers with the web engine. The
// page gets an empty answer whatever the handler did.
template <void (*F)(void*, const std::vector<std::wstring>&)>
std::wstring tStringForm(void* p, const std::vector<std::wstring>& a)
{
    F(p, a);
    return std::wstring();
}
}

// The ids come in sorted order, from the set. The vector is refilled at each call, so a reference
// kept from an earlier call shows the new contents; copy it to keep a snapshot.
const std::vector<std::wstring>& tPreviewHighlightedIDs()
{
    static std::vector<std::wstring> a;
    a.assign(tHighlighted().begin(), tHighlighted().end());
    return a;
}

CPreviewEditController::CPreviewEditController(tcDocument* pDoc, CHtmlProvider* pProvider)
    : m_pProvider(pProvider), m_pDoc(pDoc)
{
}

// Stop runs its script here while the members still exist. They are destroyed afterwards, m_pAlive
// among them, which is how a Start still on the stack learns that its object is gone.
CPreviewEditController::~CPreviewEditController() { Stop(); }

void CPreviewEditController::RunScript(const std::wstring& sScript, const char* sTag)
{
    if (m_pProvider)
        m_pProvider->RunScript(tToUTF8(sScript), sTag);
}

// Runs a script and returns its answer, or an empty string without a provider. Queries must have
// the form "function F(){...};F();", with the last "};" directly before the final call.
std::wstring CPreviewEditController::RunQuery(const std::wstring& sScript)
{
    if (!m_pProvider)
        return std::wstring();
    std::wstring s = L"";
    if (g_nHTMLProvider != 2)
    {
        // The other engine answers a function's return: the last call gets
        // a "return" in front.
        const size_t nLast = sScript.rfind(L"};");
        // The split falls just after the last "};", so "function F(){...};F();" becomes "function
        // F(){...};return F();". A script without "};" runs unchanged.
        s = nLast == std::wstring::npos ? sScript : sScript.substr(0, nLast + 2) + L"return " + sScript.substr(nLast + 2);
    }
    else
        s = sScript;
    return tFromUTF8(m_pProvider->RunScriptWithResult(tToUTF8(s)));
}

// Start and stop ---------------------------------------------------------------

void CPreviewEditController::Start()
{
    // A script run below can turn the event loop and bring a second Start in; it leaves here, so
    // styles and callbacks are not installed twice.
    if (m_bStarting)
        return;
    // Each script may end with this controller deleted; then nothing more.
    const std::weak_ptr<int> alive = m_pAlive;
    // Starting again first takes the old handlers off the page, otherwise each edit would be
    // reported by two sets of them.
    if (m_bStarted)
    {
        Stop();
        if (alive.expired())
            return;
    }
    if (!m_pProvider)
        return;
    // Raised after the last early return that leaves the object alive. The returns further down
    // happen when the object is gone, so they must not touch the flag or any other member.
    m_bStarting = true;
    if (tGetOptions()->GetBool(L"/UserInterface", L"HighlightSelected", true))
    {
        RunScript(tStyleScript(kFocusCSS), "InsertFocusCSS");
        if (alive.expired())
            return;
    }
    // Inserted whatever the HighlightSelected option says: these rules serve the element markers
    // and not the focus marks.
    RunScript(tStyleScript(kEditCSS), "InsertEditInPreviewCSS");
    if (alive.expired())
        return;
    const bool bWeb = g_nHTMLProvider == 2;
    if (bWeb)
    {
        // The first registration installs the page's host script.
        m_pProvider->RegisterCallback(L"OnDOMCharacterDataModified", this, tStringForm<tCbCharData>);
        if (alive.expired())
            return;
        m_pProvider->RegisterCallback(L"OnDOMNodeDeleted", this, tStringForm<tCbDeleted>);
        m_pProvider->RegisterCallback(L"OnDomElementSelected", this, tStringForm<tCbSelected>);
        m_pProvider->RegisterCallback(L"OnDomPaste", this, tStringForm<tCbPaste>);
        m_pProvider->RegisterCallback(L"OnDomNewline", this, tStringForm<tCbNewline>);
    }
    else
    {
        // This engine takes the void handlers directly, without the string adapter. The names must
        // match those used for the web engine, since the page calls them by name.
        m_pProvider->RegisterVoidCallback(L"OnDOMCharacterDataModified", this, tCbCharData);
        m_pProvider->RegisterVoidCallback(L"OnDOMNodeDeleted", this, tCbDeleted);
        m_pProvider->RegisterVoidCallback(L"OnDomElementSelected", this, tCbSelected);
        m_pProvider->RegisterVoidCallback(L"OnDomPaste", this, tCbPaste);
        m_pProvider->RegisterVoidCallback(L"OnDomNewline", this, tCbNewline);
    }
    // Only the web view runs page scripts on this platform; the script is
    // shipped beside the program.
    if (bWeb)
    {
        const std::wstring sScript = tReadDataFile(L"Preview/EditInPreview.js");
        if (sScript.empty())
            vkLogError(L"Edit-in-preview: the page script Preview/EditInPreview.js could not be read");
        else
        {
            RunScript(sScript, "InsertEditInPreviewMutationObservers");
            if (alive.expired())
                return;
        }
    }
    m_bStarted = true;
    m_bStarting = false;
}

// Takes the handlers off the page. A second call, or one before Start, does no more than forget
// the soft focus.
void CPreviewEditController::Stop()
{
    // Cleared even when not started: SoftHighlightNode ignores an id equal to the remembered one,
    // so a stale id would keep the same node from being marked again later.
    m_sSoftFocusID.clear();
    if (!m_bStarted)
        return;
    // The handler names are globals of the page and must match the page script. The last argument
    // must equal the capture flag used when the listener was added, or the browser leaves the
    // listener in place.
    std::wstring s = L"observer.disconnect();observer=null;"
                     L"document.body.removeEventListener('click', focushandler, true);"
                     L"document.body.removeEventListener('paste',pastehandler,true);"
                     L"document.body.removeEventListener('keypress', enterhandler, true);"
                     L"document.body.removeEventListener('mouseup', righthandler, false);"
                     L"document.body.removeEventListener('contextmenu', cmhandler, false);";
    if (g_nHTMLProvider == 2)
        s = L"clearInterval(interval);" + s;
    // The web view turns the event loop while it runs a script: a nested
    // Stop must find the controller stopped already.
    m_bStarted = false;
    RunScript(s, "EditInPreviewStopMutationObservers");
}

// Id translation ----------------------------------------------------------------

tcNode* CPreviewEditController::GetEntryFromID(const std::wstring& sID)
{
    unsigned uID = 0;
    if (!m_pDoc || sID.size() < 2 || !tParseNumber(sID, 1, sID.find(L'-'), uID))
        return nullptr;
    // Entries sit in their sections; looking there spares a walk over the
    // whole document at every keystroke.
    for (int n = 0; n < m_pDoc->GetNumSections(); ++n)
        if (tcNode* pSection = m_pDoc->GetSection(n))
            if (pSection->IsKindOfClass(NODE_SECTION))
                if (tcEntry* pEntry = static_cast<tcLanguage*>(pSection)->FindEntryByID(uID))
                    return pEntry;
    // This fallback can return a node that is no entry, so callers must check for NODE_ENTRY
    // before casting.
    tcNode* pRoot = m_pDoc->GetDocumentRoot();
    return pRoot ? pRoot->FindDescendantByID(uID) : nullptr;
}

// Resolves the part after the dash within pEntry: "e12-34" and "a12-34_5" give node 34, "t12-34_0"
// gives the first child of node 34. Null comes back for a null entry, a missing dash, an unknown
// prefix or a malformed number.
tcNode* CPreviewEditController::GetNodeFromID(const std::wstring& sID, tcNode* pEntry)
{
    if (!pEntry)
        return nullptr;
    const size_t nDash = sID.find(L'-');
    if (nDash == std::wstring::npos)
        return nullptr;
    unsigned uID = 0;
    if (tStarts(sID, L"ref"))
        return tParseNumber(sID, nDash + 1, std::wstring::npos, uID) ? pEntry->FindDescendantByID(uID) : nullptr;
    const size_t nUnder = sID.find(L'_');
    if (tStarts(sID, L"a") || tStarts(sID, L"e"))
        return tParseNumber(sID, nDash + 1, nUnder, uID) ? pEntry->FindDescendantByID(uID) : nullptr;
    if (tStarts(sID, L"t"))
    {
        // A text node is named by its parent's id and its place among the children, so the id
        // holds just as long as no sibling before it is added or removed.
        unsigned uIndex = 0;
        if (nUnder == std::wstring::npos || !tParseNumber(sID, nDash + 1, nUnder, uID) ||
            !tParseNumber(sID, nUnder + 1, std::wstring::npos, uIndex))
            return nullptr;
        tcNode* pParent = pEntry->FindDescendantByID(uID);
        if (!pParent)
        {
            vkLogVisibleWarning(L"Error handling preview edit, could not get node from ID.");
            return nullptr;
        }
        return uIndex < pParent->GetNumChildren() ? pParent->GetChildren()[uIndex] : nullptr;
    }
    return nullptr;
}

// Reads the number after the underscore: "a12-34_5" gives attribute 5 of the node's element. Other
// prefixes give null, so callers may pass any id to find out whether it names an attribute.
tcAttribute* CPreviewEditController::GetAttributeFromID(const std::wstring& sID, tcNode* pNode)
{
    if (!pNode || !pNode->GetElement() || !tStarts(sID, L"a"))
        return nullptr;
    const size_t nUnder = sID.find(L'_');
    unsigned uID = 0;
    if (nUnder == std::wstring::npos || !tParseNumber(sID, nUnder + 1, std::wstring::npos, uID))
        return nullptr;
    return pNode->GetElement()->FindAttributeByID(uID);
}

// The reverse of GetNodeFromID for text and element nodes: the first text child of node 34 in
// entry 12 becomes "t12-34_0", the node itself "e12-34". Attribute ids are not built here. An
// empty result means the node has no entry, no parent for a text, or no element.
std::wstring CPreviewEditController::GetNodeID(tcNode* pNode)
{
    if (!pNode)
        return std::wstring();
    tcNode* pEntry = tGetNodeEntry(pNode);
    if (!pEntry)
        return std::wstring();
    if (pNode->GetClassType() == NODE_TEXTNODE)
    {
        tcNode* pParent = pNode->GetParent();
        if (!pParent)
            return std::wstring();
        return L"t" + std::to_wstring(pEntry->GetID()) + L"-" + std::to_wstring(pParent->GetID()) + L"_" +
               std::to_wstring(pNode->FindOurIndex());
    }
    if (pNode->GetElement())
        return L"e" + std::to_wstring(pEntry->GetID()) + L"-" + std::to_wstring(pNode->GetID());
    return std::wstring();
}

// Highlights -----------------------------------------------------------------------

void CPreviewEditController::SetFocusNode2(tcNode* pNode)
{
    if (!m_sFocusID.empty())
        RemoveHighlightFromNode(m_sFocusID);
    if (!pNode || pNode->GetClassType() == NODE_ENTRY || pNode->GetClassType() == NODE_REFERENCES ||
        !tGetNodeEntry(pNode))
        return;
    const std::wstring sID = GetNodeID(pNode);
    if (sID.empty())
        return;
    m_sFocusID = sID;
    HighlightNode(sID);
    EnsureNodeVisible(sID);
}

// Null removes the soft mark; a node outside any entry, or one without an id, leaves the current
// mark where it is.
void CPreviewEditController::SetSoftFocusNode1(tcNode* pNode)
{
    if (!pNode)
    {
        SoftHighlightNode(std::wstring());
        return;
    }
    if (!tGetNodeEntry(pNode))
        return;
    const std::wstring sID = GetNodeID(pNode);
    if (!sID.empty())
        SoftHighlightNode(sID);
}

// Keeps at most one soft mark: the old class is stripped before the new one is added. An empty id
// just strips.
void CPreviewEditController::SoftHighlightNode(const std::wstring& sID)
{
    // Without this test a repeated call would strip and append the same class for nothing.
    if (sID == m_sSoftFocusID)
        return;
    if (!m_sSoftFocusID.empty())
    {
        const std::wstring sOld = tJS(m_sSoftFocusID);
        // For element ids the page is searched with an X in front, "e12-34" as "Xe12-34"; other
        // ids are used as they are. The pattern removes the class as a whole word, so "b
        // softfocusnode2" becomes "b" and longer names that contain it stay.
        if (tStarts(m_sSoftFocusID, L"e"))
            RunScript(L"var sel=document.getElementById('X" + sOld +
                          L"');sel.className=sel.className.replace(/(?:^|\\s)softfocusnodeelem(?!\\S)/g ,'')",
                      "EditInPreviewRemoveSoftHighlightFromNode");
        else
            RunScript(L"var sel=document.getElementById('" + sOld +
                          L"');sel.className=sel.className.replace(/(?:^|\\s)softfocusnode2(?!\\S)/g ,'')",
                      "EditInPreviewRemoveSoftHighlightFromNode");
    }
    m_sSoftFocusID = sID;
    if (sID.empty())
        return;
    if (tStarts(sID, L"e"))
        RunScript(L"document.getElementById('X" + tJS(sID) + L"').className+=' softfocusnodeelem';",
                  "EditInPreviewHighlightNode");
    else
        RunScript(L"document.getElementById('" + tJS(sID) + L"').className+=' softfocusnode2';",
                  "EditInPreviewHighlightNode");
}

void CPreviewEditController::HighlightNode(const std::wstring& sID)
{
    if (!tGetOptions()->GetBool(L"/Preview", L"NoPreviewHighlights", false))
    {
        if (tStarts(sID, L"e"))
            RunScript(L"document.getElementById('X" + tJS(sID) + L"').className+=' editfocusnodeelem';",
                      "EditInPreviewHighlightNode");
        else
            RunScript(L"document.getElementById('" + tJS(sID) + L"').className+=' editfocusnode';",
                      "EditInPreviewHighlightNode");
    }
    // Recorded even when the option keeps the class off the page, so tPreviewHighlightedIDs lists
    // the id either way.
    tHighlighted().insert(sID);
    tLogHighlights(L"ADDHIGHLIGHT", sID);
}

// Does not look at the NoPreviewHighlights option: a mark set before the option was switched on
// still has to come off. Where the class is absent, the replacement changes nothing.
void CPreviewEditController::RemoveHighlightFromNode(const std::wstring& sID)
{
    tHighlighted().erase(sID);
    tLogHighlights(L"REMOVEHIGHLIGHT", sID);
    if (tStarts(sID, L"e"))
        RunScript(L"var sel=document.getElementById('X" + tJS(sID) +
                      L"');sel.className=sel.className.replace(/(?:^|\\s)editfocusnodeelem(?!\\S)/g ,'')",
                  "EditInPreviewRemoveHighlightFromNode");
    else
        RunScript(L"var sel=document.getElementById('" + tJS(sID) +
                      L"');sel.className=sel.className.replace(/(?:^|\\s)editfocusnode(?!\\S)/g ,'')",
                  "EditInPreviewRemoveHighlightFromNode");
}

// Scrolls just when needed. In a window 600 high, a node reaching down to 640 is aligned to the
// bottom edge, and one starting at -20 to the top. The rectangle is measured once, so a node
// overlapping both edges ends up aligned to the top.
void CPreviewEditController::EnsureNodeVisible(const std::wstring& sID)
{
    RunScript(L"var elem = document.getElementById('" + tJS(sID) +
                  L"'); var rect = elem.getBoundingClientRect(); if(rect.bottom > window.innerHeight) { "
                  L"elem.scrollIntoView(false);} if (rect.top < 0) { elem.scrollIntoView(); }",
              "EditInPreviewEnsureNodeVisible");
}

// The id plays no part: the selection becomes the whole node that holds the current selection's
// focus.
void CPreviewEditController::DocumentSelectNodeContents(const std::wstring&)
{
    RunScript(L"var sel=document.getSelection().focusNode;document.getSelection().removeAllRanges();selrange = "
              L"document.createRange();selrange.selectNode(sel);document.getSelection().addRange(selrange);",
              "EditInPreviewSelectNodeContents");
}

void CPreviewEditController::ClearDocumentSelection()
{
    RunScript(L"document.getSelection().removeAllRanges();", "EditInPreviewClearDocumentSelection");
}

// Climbs from the selection's anchor to the nearest element with an id. A text node (type 3) has
// no id, so the climb starts at its parent.
std::wstring CPreviewEditController::GetActiveNode()
{
    return RunQuery(L"function GetActiveNodeID(){var node = document.getSelection().anchorNode;var startNode = "
                    L"(node.nodeType == 3 ? node.parentNode : "
                    L"node);while(startNode&&!startNode.id){startNode=startNode.parentNode};return "
                    L"startNode.id;};GetActiveNodeID();");
}

// The offset comes back as text and counts within the range's start container: characters in a
// text node, children in an element.
std::wstring CPreviewEditController::GetActiveCaretPosition()
{
    return RunQuery(L"function GetActiveNodeCursorPosition(){return "
                    L"document.getSelection().getRangeAt(0).startOffset};GetActiveNodeCursorPosition();");
}

std::wstring CPreviewEditController::GetSelectedText()
{
    return RunQuery(L"function GetActiveNodeSelectionText(){return "
                    L"document.getSelection().getRangeAt(0).toString()};GetActiveNodeSelectionText();");
}

// With "abcdef" as the first text node and caret 2 the answer is "ab". The range starts at the
// beginning of the element, and setEnd then pulls its end back to the caret.
std::wstring CPreviewEditController::GetTextBeforeCaret(const std::wstring& sID, const std::wstring& sCaret)
{
    // The value's text may sit inside the style's formatting elements: the
    // caret counts in the span's first text node.
    return RunQuery(std::wstring(kFirstText) + L"function GetTextBeforeCursor(){var selnode=document.getElementById('" + tJS(sID) +
                    L"');selrange = "
                    L"document.createRange();selrange.selectNodeContents(selnode);selrange.setEnd(wqText(selnode), " +
                    tCaretNumber(sCaret) + L");return selrange.toString();};GetTextBeforeCursor();");
}

// The mirror of GetTextBeforeCaret: "abcdef" with caret 2 gives "cdef". The end stays at the end
// of the element, so text after the first text node is included.
std::wstring CPreviewEditController::GetTextAfterCaret(const std::wstring& sID, const std::wstring& sCaret)
{
    return RunQuery(std::wstring(kFirstText) + L"function GetTextAfterCursor(){var selnode=document.getElementById('" + tJS(sID) +
                    L"');selrange = "
                    L"document.createRange();selrange.selectNodeContents(selnode);selrange.setStart(wqText(selnode), " +
                    tCaretNumber(sCaret) + L");return selrange.toString();};GetTextAfterCursor();");
}

// Marks and the gate ---------------------------------------------------------------

bool CPreviewEditController::Gate(tcNode* pEntry, bool bWindow, bool bRequester)
{
    wxWindow* pWindow = bWindow && m_pProvider ? m_pProvider->GetWindow() : nullptr;
    return tRequestModifyInDocument(m_pDoc, tApp() ? tApp()->GetCurrentIO() : nullptr, pEntry, false, pWindow,
                                    bRequester ? this : nullptr);
}

// Asks the listeners to draw the entry again, which brings the page back in line with the document
// after a refused or failed edit. Null and non-entry nodes are ignored.
void CPreviewEditController::Rerender(tcNode* pEntry)
{
    if (pEntry && pEntry->GetClassType() == NODE_ENTRY)
        m_EntryRerenderListeners.Call(static_cast<tcEntry*>(pEntry));
}

// Needs a document and a real entry; both callers have found the entry through m_pDoc. The
// suppressor lasts until the function returns, so it also covers the listener call.
void CPreviewEditController::MarkEntryChanged(tcEntry* pEntry)
{
    m_pDoc->SetDirty();
    tcEventSuppressor suppress(&Evt_AttributeModified);
    // Read before SetChanged overwrites it: the listeners hear of the step from unchanged to
    // changed, not of each further keystroke.
    const bool bWasChanged = pEntry->HasChanged();
    pEntry->SetChanged(true, true);
    if (!bWasChanged)
        m_EntryChangedListeners.Call(pEntry);
}

// The write path -------------------------------------------------------------------

bool CPreviewEditController::SetValFromID(const std::wstring& sID, const std::wstring& sValue, bool bFromPage)
{
    unsigned uEntry = 0;
    tcNode* pEntryNode = nullptr;
    if (m_pDoc && sID.size() > 1 && tParseNumber(sID, 1, sID.find(L'-'), uEntry))
        pEntryNode = GetEntryFromID(sID);
    if (!pEntryNode || pEntryNode->GetClassType() != NODE_ENTRY)
    {
        vkLogVisibleWarning(L"Error handling preview edit, could not find entry on which edit occured.");
        return true;
    }
    tcEntry* pEntry = static_cast<tcEntry*>(pEntryNode);
    const bool bAttr = tStarts(sID, L"a");
    if (!bAttr && !tStarts(sID, L"t"))
        return false;

    // Everything is looked up before anything is marked, so that a failed
    // look-up leaves the entry as it was.
    const size_t nDash = sID.find(L'-');
    // For "a12-34_5" the number after the dash is the node that owns the attribute, for "t12-34_0"
    // the parent of the text. So pNode stays valid below even if the text node is deleted.
    const size_t nUnder = sID.find(L'_');
    unsigned uNode = 0;
    tcNode* pNode = nullptr;
    if (nDash != std::wstring::npos && tParseNumber(sID, nDash + 1, nUnder, uNode))
        pNode = pEntry->FindDescendantByID(uNode);
    tcAttribute* pAttr = nullptr;
    tcText* pText = nullptr;
    if (bAttr)
    {
        if (!pNode)
        {
            vkLogVisibleWarning(L"Error handling preview edit, could not find node on which edit occured.");
            return true;
        }
        pAttr = GetAttributeFromID(sID, pNode);
        if (!pAttr)
        {
            vkLogVisibleWarning(L"Error handling preview edit, could not find attribute on which edit occured.");
            return true;
        }
    }
    else
    {
        if (!pNode)
        {
            vkLogVisibleWarning(
                L"Error handling preview edit, could not find parent node on which text edit occured.");
            return true;
        }
        unsigned uIndex = 0;
        if (nUnder == std::wstring::npos || !tParseNumber(sID, nUnder + 1, std::wstring::npos, uIndex) ||
            uIndex >= pNode->GetNumChildren())
            return false;
        tcNode* pChild = pNode->GetChildren()[uIndex];
        if (!pChild || pChild->GetClassType() != NODE_TEXTNODE)
            return false;
        pText = static_cast<tcText*>(pChild);
    }

    if (!Gate(pEntry, true, true))
    {
        // The page already shows the refused edit: show the entry again.
        Rerender(pEntry);
        return true;
    }

    // The earlier value is saved and put back, rather than false, so that an edit made while
    // updates are already blocked does not lift the outer block.
    const bool bBlockBefore = m_bBlockUpdates;
    if (bFromPage)
        m_bBlockUpdates = true;
    bool bOK = true;
    if (pAttr)
        bOK = pNode->SetAttributeDisplayByString(pAttr, sValue.c_str(), true, wxString(","));
    else if (sValue.empty())
        pText->SetText(L"");
    else
    {
        pText->ParseXML(wxString(sValue), m_pDoc, -1, nullptr);
        // Parsing can leave the text node itself empty. It is then taken out of the document first
        // and freed second; pText must not be used after this.
        if (pText->GetParent() == pNode && !*pText->GetText())
        {
            m_pDoc->DeleteTreeFromDoc(pText);
            delete pText;
        }
    }
    // Lowered before the failure branch, so no return leaves it raised.
    m_bBlockUpdates = bBlockBefore;
    if (!bOK)
    {
        vkLogVisibleWarning(L"Error handling preview edit, the value could not be set.");
        Rerender(pEntry);
        return true;
    }
    // Runs with the block back at its earlier state, so listeners told of the entry's first change
    // are not under it. The block is raised again just for the node events that follow.
    MarkEntryChanged(pEntry);
    if (bFromPage)
        m_bBlockUpdates = true;
    tNodeModified(m_pDoc, pNode, true, true);
    Evt_NodeModified.Trigger(pNode, pNode);
    m_bBlockUpdates = bBlockBefore;
    return true;
}

// Page callbacks --------------------------------------------------------------------

void CPreviewEditController::OnDOMCharacterDataModified(const std::wstring& sID, const std::wstring& sText)
{
    if (tStarts(sID, L"ri"))
        return;
    if (!SetValFromID(sID, TransformHTMLTextToVantorText(sText, tStarts(sID, L"t")), true))
        vkLogVisibleWarning(L"Error handling preview edit change, could not set value from ID.");
}

// An "e" id deletes the node from the document; an "a" or "t" id just empties its value through
// SetValFromID, which asks the gate again, this time with the window.
void CPreviewEditController::OnDOMNodeDeleted(const std::wstring& sID)
{
    if (tStarts(sID, L"ri"))
        return;
    tcNode* pEntry = GetEntryFromID(sID);
    if (!pEntry || pEntry->GetClassType() != NODE_ENTRY)
        return;
    if (!Gate(pEntry, false, true))
    {
        Rerender(pEntry);
        return;
    }
    if (tStarts(sID, L"e"))
    {
        // An id such as "e12-34end" ends in no number and names no node; it is dropped here so
        // that it causes no warning.
        if (sID.size() >= 3 && sID.compare(sID.size() - 3, 3, L"end") == 0)
            return;
        tcNode* pNode = GetNodeFromID(sID, pEntry);
        // The entry itself must not be deleted this way: its pointer is needed below, and by the
        // listeners.
        if (!pNode || pNode == pEntry)
        {
            vkLogVisibleWarning(L"Error handling preview edit deletion, could not delete node from ID.");
            return;
        }
        // The parent is fetched and the node reported while the node still exists. After the
        // delete only pParent and pEntry may be used.
        tcNode* pParent = pNode->GetParent();
        tNodeModified(m_pDoc, pNode, true, true);
        Evt_NodeModified.Trigger(pNode, pNode);
        m_pDoc->DeleteTreeFromDoc(pNode);
        delete pNode;
        // A deletion changes the entry like any other edit.
        MarkEntryChanged(static_cast<tcEntry*>(pEntry));
        Evt_EntryChanged.Trigger(nullptr, pEntry);
        if (pParent)
            tNodeModified(m_pDoc, pParent, true, true);
        return;
    }
    if (GetNodeFromID(sID, pEntry))
        if (!SetValFromID(sID, std::wstring(), true))
            vkLogVisibleWarning(L"Error handling preview edit deletion, could not set value from ID.");
}

// Moves the mark to the selected place, opens the menu that fits, and tells the listeners. With
// "a12-34_5" they get entry 12, node 34 and attribute 5; for a text the attribute is 0.
void CPreviewEditController::OnDomElementSelected(const std::wstring& sID)
{
    if (!m_sFocusID.empty())
        RemoveHighlightFromNode(m_sFocusID);
    if (tStarts(sID, L"ri"))
        return;
    std::wstring sLookup = sID;
    if (tStarts(sID, L"ref"))
    {
        EditReference(sID);
        // A "ref" id names no entry of its own below; the selection stops.
        return;
    }
    else if (tStarts(sID, L"a") || tStarts(sID, L"t"))
    {
        m_sFocusID = sID;
        HighlightNode(sID);
    }
    else if (tStarts(sID, L"el"))
    {
        m_sFocusID.clear();
        HighlightNode(sID);
    }
    else if (tStarts(sID, L"e"))
    {
        m_sFocusID.clear();
        // An element marker opens its menu and ends here; the selection listeners are not called.
        ShowElementMenu(sID);
        return;
    }
    else
        m_sFocusID.clear();

    tcNode* pEntry = GetEntryFromID(sLookup);
    tcNode* pNode = GetNodeFromID(sLookup, pEntry);
    if (!pEntry || !pNode || pEntry->GetClassType() != NODE_ENTRY)
        return;
    unsigned uAttr = 0;
    if (pNode->GetElement())
        if (tcAttribute* pAttr = GetAttributeFromID(sID, pNode))
        {
            uAttr = pAttr->GetID();
            if (pAttr->GetType() == ATTR_LIST || pAttr->GetType() == ATTR_LISTN || pAttr->GetType() == ATTR_LISTNS)
                ShowValueMenu(sID, pEntry, pNode, pAttr);
        }
    // Updates are blocked while the listeners react, since the selection came from the page
    // itself.
    m_bBlockUpdates = true;
    m_NodeSelectedListeners.Call(static_cast<tcEntry*>(pEntry), pNode, uAttr);
    m_bBlockUpdates = false;
}

void CPreviewEditController::OnDomNewline(const std::wstring& sID)
{
    if (tStarts(sID, L"ri"))
        return;
    tcNode* pEntry = GetEntryFromID(sID);
    tcNode* pNode = GetNodeFromID(sID, pEntry);
    // Only an id that resolves to an attribute gets past this line; text and element ids leave
    // here.
    if (!pEntry || !pNode || pNode->GetClassType() == NODE_TEXTNODE || !GetAttributeFromID(sID, pNode))
        return;
    // What a line break in a value should become is not settled: the texts
    // around the caret are read and nothing changes.
    const std::wstring sCaret = GetActiveCaretPosition();
    GetTextBeforeCaret(sID, sCaret);
    GetTextAfterCaret(sID, sCaret);
}
