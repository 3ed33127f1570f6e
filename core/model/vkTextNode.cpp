// Text, CDATA and parse-error nodes.
#include "model/vkTextNode.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkXML.h"
#include "model/vkEvent.h"
#include "model/vkNodeHelpers.h"
#include "model/vkNodeXML.h"
#include "model/vkNodeStore.h"

#include <wx/string.h>

#include <algorithm>
#include <cwchar>

namespace
{
wchar_t* tCopyN(const wchar_t* sText, unsigned int uLen)
{
    wchar_t* p = tNewStoredText(uLen);
    if (sText && uLen > 0)
        std::wmemcpy(p, sText, uLen);
    return p;
}

// A stored copy of the text; null for null.
wchar_t* tDupStored(const wchar_t* sText)
{
    return sText ? tCopyN(sText, static_cast<unsigned int>(std::wcslen(sText))) : nullptr;
}

struct tsParseError
{
    const wchar_t* sText;
    const wchar_t* sSuggestion;
};

// Indexed by code.
const tsParseError kParseErrors[] = {
    {L"General error", L"?"},
    {L"Invalid or undefined element name", L"<?>"},
    {L"Missing attribute name and '='", L"?="},
    {L"Missing attribute name", L"?"},
    {L"Missing '=' after attribute name", L"="},
    {L"Missing attribute value", L"\"?\""},
    {L"Missing \" before attribute value", L"\""},
    {L"Missing \" after attribute value", L"\""},
    {L"'\"' within attribute value is invalid", L"&amp;quot;?"},
    {L"Attribute repeated", L"?"},
    {L"Invalid ID", L"?"},
    {L"Invalid reference", L"invalid reference"},
    {L"Unknown attribute", L"?"},
    {L"Invalid attribute value", L"?"},
    {L"Invalid end tag", L"?>"},
    {L"Unescaped '<'", L"?>"},
    {L"Unescaped '>'", L"<?"},
    {L"Unescaped '/>'", L"<?"},
    {L"Missing tag name", L"?"},
    {L"Unmatched end tag", L"<?>"},
    {L"Unmatched tag", L"</?>"},
    {L"Fixed attribute value differs from DTD", L"?"},
    {L"Unescaped '</'", L"?>"},
};
constexpr int kNumParseErrors = static_cast<int>(sizeof kParseErrors / sizeof kParseErrors[0]);

const tsParseError* tFindParseError(long long nCode)
{
    return (nCode >= 0 && nCode < kNumParseErrors) ? &kParseErrors[nCode] : nullptr;
}
}

std::wstring tGetErrorText(int nCode)
{
    const tsParseError* p = tFindParseError(nCode);
    return p ? p->sText
             : L"Unknown parse error, possibly from newer version of software, please check for updates";
}

// --- tcText -------------------------------------------------------------------

// The text takes the place of the slot pointer, so text nodes are no larger
// than the base.
static_assert(sizeof(tcText) == sizeof(tcNode) && sizeof(tcCDATA) == sizeof(tcNode), "text node grew");

tcText::tcText(const wchar_t* sText, unsigned int uLen)
{
    // Never beyond the text's end, whatever length the caller claims.
    if (sText && uLen > 0 && sText[0] != 0)
        SetNodeText(tCopyN(sText, static_cast<unsigned int>(::wcsnlen(sText, uLen))));
}

tcText::tcText(wchar_t* pBuffer)
{
    SetNodeText(tDupStored(pBuffer));
    delete[] pBuffer;
}

tcText::~tcText()
{
    tNodeStoreFree(GetNodeText());
    SetNodeText(nullptr);
}

int tcText::GetClassType() const
{
    return NODE_TEXTNODE;
}

bool tcText::IsKindOfClass(int nClass) const
{
    return nClass == NODE_NODE || nClass == NODE_TEXTNODE;
}

const wchar_t* tcText::GetClassName() const
{
    return L"NODE_TEXTNODE";
}

std::string tcText::GetName8() const
{
    return "(text)";
}

void tcText::ReplaceText(wchar_t* pNew)
{
    tNodeStoreFree(GetNodeText());
    SetNodeText(pNew);
}

void tcText::SetText(const wchar_t* sText)
{
    ReplaceText(tDupStored(sText));
    Evt_NodeModified.Trigger(this, this);
}

wchar_t* tcText::SetTextWithLen(const wchar_t* sText, unsigned int uLen)
{
    wchar_t* p = tCopyN(sText, uLen);
    ReplaceText(p);
    return p;
}

wchar_t* tcText::AllocTextSpace(unsigned int uCount)
{
    // One more character, terminated, so that a reader that fills less
    // never leaves an unterminated text behind. ReplaceText without its
    // call: a load comes here for every text node.
    wchar_t* p = tNewStoredText(uCount);
    if (wchar_t* pOld = GetNodeText())
        tNodeStoreFree(pOld);
    SetNodeText(p);
    return p;
}

void tcText::Clone(tcNode* pSource, tcCloneContext&)
{
    const tcText* pText = dynamic_cast<const tcText*>(pSource);
    if (!pText)
        return;
    const std::wstring sCopy = pText->GetTextStr(); // the source may be this node
    SetText(sCopy.c_str());
}

namespace
{
thread_local int g_nTextBesideErrorsAsTyped = 0;
}

tcTextBesideErrorsAsTyped::tcTextBesideErrorsAsTyped() { ++g_nTextBesideErrorsAsTyped; }

tcTextBesideErrorsAsTyped::~tcTextBesideErrorsAsTyped() { --g_nTextBesideErrorsAsTyped; }

namespace
{
// The entry XML parser keeps the input around a parse error as it stands,
// so that the editor shows what was typed; such text goes back unchanged.
bool tBesideParseError(const tcNode* pNode)
{
    const tcNode* pPrevious = pNode->GetPrevious();
    const tcNode* pNext = pNode->GetNext();
    return (pPrevious && pPrevious->GetClassType() == NODE_ERROR) || (pNext && pNext->GetClassType() == NODE_ERROR);
}
}

std::wstring tcText::GenerateXML(bool, bool, bool)
{
    if (g_nTextBesideErrorsAsTyped > 0 && GetParent() && tBesideParseError(this))
        return GetTextStr();
    tcEntryXMLWrite write(this);
    // The one ampersand rule of the document, as for attribute values.
    return tEscapeXMLContent(tGetNodeDoc(this), GetText());
}

// --- tcCDATA ------------------------------------------------------------------

tcCDATA::~tcCDATA()
{
    tNodeStoreFree(GetNodeText());
    SetNodeText(nullptr);
}

int tcCDATA::GetClassType() const
{
    return NODE_CDATA;
}

bool tcCDATA::IsKindOfClass(int nClass) const
{
    return nClass == NODE_NODE || nClass == NODE_CDATA;
}

const wchar_t* tcCDATA::GetClassName() const
{
    return L"NODE_CDATA";
}

void tcCDATA::ReplaceText(wchar_t* pNew)
{
    tNodeStoreFree(GetNodeText());
    SetNodeText(pNew);
}

void tcCDATA::SetText(const wchar_t* sText)
{
    ReplaceText(tDupStored(sText));
    Evt_NodeModified.Trigger(this, this);
}

wchar_t* tcCDATA::SetTextWithLen(const wchar_t* sText, unsigned int uLen)
{
    wchar_t* p = tCopyN(sText, uLen);
    ReplaceText(p);
    return p;
}

wchar_t* tcCDATA::AllocTextSpace(unsigned int uCount)
{
    wchar_t* p = tNewStoredText(uCount);
    ReplaceText(p);
    return p;
}

void tcCDATA::Clone(tcNode* pSource, tcCloneContext&)
{
    const tcCDATA* pCData = dynamic_cast<const tcCDATA*>(pSource);
    if (!pCData)
        return;
    const std::wstring sCopy = pCData->GetTextStr();
    ReplaceText(tDupStored(sCopy.c_str()));
    Evt_NodeModified.Trigger(this, this);
}

std::wstring tcCDATA::GenerateXML(bool, bool, bool bCDATA)
{
    tcEntryXMLWrite write(this);
    if (bCDATA)
    {
        // A "]]>" of the content would end the section: it is split over
        // two sections, which the parsers join again.
        std::wstring sContent = GetTextStr();
        if (!std::all_of(sContent.begin(), sContent.end(),
                         [](wchar_t c) { return tIsXMLCharacter(static_cast<uint32_t>(c)); }) &&
            !tKeepsCharactersXMLCannotHold())
        {
            std::wstring sKept;
            for (wchar_t c : sContent)
                if (tIsXMLCharacter(static_cast<uint32_t>(c)))
                    sKept += c;
                else
                    tNoteXMLLeftOut(c);
            sContent.swap(sKept);
        }
        for (size_t n = sContent.find(L"]]>"); n != std::wstring::npos; n = sContent.find(L"]]>", n + 15))
            sContent.replace(n, 3, L"]]]]><![CDATA[>");
        return L"<![CDATA[" + sContent + L"]]>";
    }
    // As plain character data the section's text, which holds no
    // references, has every markup character escaped.
    return tEscapeXMLParsedText(GetText(), false);
}

bool tcCDATA::ParseXML(const wxString& sText, tcDocument*, int, std::vector<tcNode*>*)
{
    ReplaceText(tDupStored(sText.wc_str()));
    Evt_NodeModified.Trigger(this, this);
    return false;
}

// --- tcErrorNode ----------------------------------------------------------------

int tcErrorNode::GetClassType() const
{
    return NODE_ERROR;
}

bool tcErrorNode::IsKindOfClass(int nClass) const
{
    return nClass == NODE_NODE || nClass == NODE_ERROR;
}

const wchar_t* tcErrorNode::GetClassName() const
{
    return L"NODE_ERROR";
}

std::wstring tcErrorNode::GetErrorText() const
{
    const tsParseError* p = tFindParseError(m_uErrorType);
    return p ? p->sText : tGetErrorText(-1);
}

std::wstring tcErrorNode::GetErrorSuggestion() const
{
    const tsParseError* p = tFindParseError(m_uErrorType);
    return p ? p->sSuggestion : L"?";
}

void tcErrorNode::Clone(tcNode* pSource, tcCloneContext&)
{
    if (const tcErrorNode* pError = dynamic_cast<const tcErrorNode*>(pSource))
        m_uErrorType = pError->m_uErrorType;
}

std::wstring tcErrorNode::GenerateXML(bool, bool, bool)
{
    return std::wstring();
}
