// Usage examples handed over by the corpus program as a small XML text (on
// the clipboard or through the document server): each sentence becomes a
// usage-example node below the node selected in the tree view. Main thread
// only; the server's request threads hand the call over first.
#include "section/Section.h"

#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkTextNode.h"
#include "services/vkEntryHelpers.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "server/vkDocumentServer.h"
#include "services/vkElementCreation.h"
#include "services/vkMessageBox.h"
#include "services/vkWindowList.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <memory>
#include <string>

namespace
{
// Works left to right and resumes behind the inserted text, so a replacement is not scanned again.
// sFrom must not be empty, because an empty string is found at every position.
void ReplaceAllIn(std::wstring& s, const wchar_t* sFrom, const wchar_t* sTo)
{
    const std::wstring from = sFrom, to = sTo;
    for (size_t n = s.find(from); n != std::wstring::npos; n = s.find(from, n + to.size()))
        s.replace(n, from.size(), to);
}

// The first capture group of the first match, trimmed; empty without one.
std::wstring ExampleCapture(const std::wstring& sText, const std::wstring& sPattern)
{
    // An unset option arrives here as an empty pattern and counts as no match.
    if (sPattern.empty())
        return std::wstring();
    const std::vector<tcMatch> aMatches = tRegSearch(sText, sPattern, true);
    // Submatch 0 is the first capture group, not the whole match, so a pattern without a group
    // yields nothing.
    if (aMatches.empty() || aMatches[0].GetNumSubmatches() < 1)
        return std::wstring();
    std::wstring s = aMatches[0].GetSubmatch(0).GetStrW();
    tStrTrimL(s);
    tStrTrimR(s);
    return s;
}

// Class type 13 is the one callers cast to tcText. A null node gives null, so callers test only
// the result.
tcNode* FirstTextChild(tcNode* pNode)
{
    return pNode ? pNode->GetNthChildOfClassType(13, 0) : nullptr;
}

void ExampleError(const std::wstring& sText) { tMessageBox(sText.c_str(), L"Error", wxOK | wxICON_ERROR); }
} // namespace

// Undoes one level of escaping for the five named entities; numeric references stay as they are.
std::wstring tUnescapeBasicEntities(const std::wstring& sText)
{
    std::wstring s = sText;
    ReplaceAllIn(s, L"&lt;", L"<");
    ReplaceAllIn(s, L"&gt;", L">");
    ReplaceAllIn(s, L"&apos;", L"'");
    ReplaceAllIn(s, L"&quot;", L"\"");
    // The ampersand comes last so that only one level is undone: "&amp;lt;" becomes "&lt;".
    // Replaced first, it would go on to become "<".
    ReplaceAllIn(s, L"&amp;", L"&");
    return s;
}

// Parses the text into a throwaway document with its own small DTD, then passes plain strings to
// AddExample. No node of the temporary document reaches the section's document.
void CSection::AddExampleFromXML(const std::wstring& sText)
{
    vkLog(L"AddExampleFromXML");
    // The text must start with exactly these ten characters; leading white space or an attribute
    // on the tag makes the call do nothing.
    if (sText.compare(0, 10, L"<wqCorpus>") != 0)
        return;
    auto pDoc = std::make_unique<tcDocument>();
    tcDTD* pDTD = pDoc->GetDTD();
    if (!pDTD)
        return;
    // The order matters: index 0 becomes the root's type and index 3 is compared below to
    // recognise a source.
    tcElement* apTypes[4] = {};
    const wchar_t* asNames[] = {L"wqInterchangeRoot", L"wqCorpus", L"sentence", L"source"};
    for (int i = 0; i < 4; ++i)
    {
        apTypes[i] = new tcElement(pDTD);
        apTypes[i]->SetName(asNames[i]);
        // The ID is taken from the element count before the type is added, so it has to be set
        // ahead of AddElement.
        apTypes[i]->SetID(static_cast<unsigned>(pDTD->GetNumElements() + 1));
        apTypes[i]->SetClass(0);
        pDTD->AddElement(apTypes[i]);
    }
    // The root is an extra wrapper: the text is parsed beneath it, which makes the corpus element
    // its first child.
    tcNode* pRoot = pDoc->AllocateElement(apTypes[0], true, false);
    pDoc->SetDocumentRoot(pRoot);
    vkLog(L"Parse");
    pRoot->ParseXML(wxString(sText), pDoc.get(), 0, nullptr);
    vkLog(L"Parse: Done");
    vkLog(L"Parse: Resulting Mini Doc: %s", pRoot->GenerateXMLChildren(true, true).c_str());
    // A single node of class type 14 anywhere in the result stops the whole import, including the
    // sentences that parsed well.
    std::vector<tcNode*> apErrors;
    pRoot->FindDescendantsOfClassType(14, apErrors);
    if (pRoot->GetNumChildren() > 0 && apErrors.empty())
        if (tcNode* pCorpus = pRoot->GetChild(0))
        {
            vkLog(L"NumSentences: %d", static_cast<int>(pCorpus->GetNumChildren()));
            for (tcNode* pExample : pCorpus->GetChildren())
            {
                tcNode* pText = FirstTextChild(pExample);
                if (!pText)
                    continue;
                // The parser has decoded the XML layer; the corpus program
                // escapes its sentences once more.
                const std::wstring sSentence = tUnescapeBasicEntities(static_cast<tcText*>(pText)->GetTextStr());
                vkLog(L"Example: %s", sSentence.c_str());
                std::wstring sSource;
                for (tcNode* pChild : pExample->GetChildren())
                    if (pChild->GetElement() == apTypes[3])
                    {
                        if (tcNode* pSourceText = FirstTextChild(pChild))
                            sSource = static_cast<tcText*>(pSourceText)->GetTextStr();
                        // Only the first source child counts, even when it holds no text.
                        break;
                    }
                vkLog(L"Add example");
                // The result is not looked at, so a sentence that can't be added does not stop the
                // ones after it.
                AddExample(sSentence, sSource);
            }
        }
    vkLog(L"~doc");
}

// Checks everything that can refuse the example before it allocates a node, so a refusal leaves
// the tree unchanged. Returns the new node, or null when nothing was added.
tcNode* CSection::AddExample(const std::wstring& sExample, const std::wstring& sSource)
{
    if (sExample.empty())
        return nullptr;
    vkLog(L"AddExample");
    tcOptions* pOptions = tGetOptions();
    std::wstring sText = sExample;
    // Both patterns run on the full sentence, before it is shortened. For "Hello [Bonjour]", the
    // patterns "\[(.*)\]" and "^(.*)\[" give the translation "Bonjour" and the example "Hello".
    const std::wstring sTranslation =
        ExampleCapture(sText, pOptions->GetStringS(L"/Corpus", L"RegexExtractTranslation", L""));
    const std::wstring sTrimmed = ExampleCapture(sText, pOptions->GetStringS(L"/Corpus", L"RegexExtractExample", L""));
    // Without a match the whole sentence is kept.
    if (!sTrimmed.empty())
        sText = sTrimmed;
    tcNode* pStart = m_pSelectedNode ? m_pSelectedNode : m_pSelectedEntry;
    if (!pStart)
    {
        ExampleError(L"Please first select a node in the Tree View that is capable of holding usage examples (e.g. "
                     L"Sense).");
        return nullptr;
    }
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    tcElement* pElement = pDTD ? pDTD->GetElementByID(9) : nullptr;
    if (!pElement)
    {
        ExampleError(L"The DTD of this document does not have a usage example 'special type' element (set element "
                     L"ID 9)");
        return nullptr;
    }
    // Attribute ID 1 takes the sentence and is required; ID 3, looked up further down, takes the
    // source and may be missing.
    tcAttribute* pExampleAttr = pElement->FindAttributeByID(1);
    if (!pExampleAttr)
    {
        ExampleError(L"The DTD of this document does not have a usage example 'special type' attribute on element " +
                     std::wstring(pElement->GetName()) +
                     L" (or set the element type ID to 9 and attributes to ID 1 and 3 respectively for example and "
                     L"source/citation)");
        return nullptr;
    }
    // Climbs from the selection to the nearest ancestor that accepts the element, so a selected
    // node deep inside a sense still works.
    tcNode* pParent = pStart;
    while (pParent && !MayAddChild(pParent, pElement))
        pParent = pParent->GetParent();
    if (!pParent)
    {
        ExampleError(L"The selected node can not have a child of type " + std::wstring(pElement->GetName()));
        return nullptr;
    }
    tcEntry* pEntry = static_cast<tcEntry*>(tGetNodeEntry(pParent));
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    // Permission to modify must be granted before anything changes. A refusal may come with a
    // changed entry status, which the window then shows.
    if (pEntry && !tRequestModify(pEntry, &eStatus, false, nullptr))
    {
        UpdateSectionUIIfEntryChanged(static_cast<int>(eStatus));
        return nullptr;
    }
    tcNode* pNode = m_pDoc->AllocateElement(pElement, true, false);
    if (!pNode)
        return nullptr;
    pNode->SetAttributeS(pExampleAttr, sText.c_str());
    // The source is left out without a message if the attribute is missing, the source is empty or
    // the option is off; the option defaults to on.
    if (tcAttribute* pSourceAttr = pElement->FindAttributeByID(3))
        if (!sSource.empty() && pOptions->GetBool(L"/Corpus", L"GrabExampleSource", true))
            pNode->SetAttributeDisplayByString(pSourceAttr, sSource.c_str(), true, wxString(L","));
    if (!sTranslation.empty())
    {
        // A DTD without this attribute costs only the translation, with a warning; the example is
        // still added.
        if (tcAttribute* pTranslation = pElement->FindAttributeByName(L"Translation"))
            pNode->SetAttributeDisplayByString(pTranslation, sTranslation.c_str(), false, wxString(L","));
        else
            vkLogVisibleWarning(L"Extracted translation (%s) but no attribute named Translation",
                                sTranslation.c_str());
    }
    // The required children are added first, so the node is complete when it enters the tree and
    // OnNodeAdded runs.
    AutoAddRequiredChildren(pNode);
    pParent->AddChildOrdered(pNode);
    // A parent outside any entry has no entry to mark, so the document itself is marked as
    // changed.
    if (pEntry)
        MarkEntryChanged(pEntry);
    else if (m_pDoc)
        m_pDoc->SetDirty();
    OnNodeAdded(pNode);
    return pNode;
}
