#include "commands/vkDocController.h"

#include "commands/vkController.h"
#include "export/vkExportBusy.h"
#include "filters/vkSearchIndex.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProperties.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "languages/vkLanguageDatabase.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "settings/vkConfig.h"
#include "services/vkSectionFace.h"
#include "services/vkServiceHooks.h"
#include "services/vkTextInput.h"
#include "services/vkUsageLog.h"
#include "services/vkFrameFace.h"
#include "services/vkPrivileges.h"

#include <wx/fileconf.h>
#include <wx/window.h>

#include <memory>

namespace
{
const wchar_t* const ALLOW_REFS_ALL_SECTIONS_HELP =
    L"Allow cross-references to all sections in a multi-section document (if OFF, then cross-references will only be "
    L"allowed within the current section only)";
const wchar_t* const ALLOW_REFS_ALL_TYPES_HELP =
    L"Allow cross-references to any node in the document tree (in Vantor by default, if this is OFF, then only "
    L"cross-references to senses are allowed)";
const wchar_t* const AUTO_NEW_EDIT_CONTROLS_HELP =
    L"[Optional] User interface customization: Newline-separated list of slash-separated parent/child element names "
    L"for which to add auto new text boxes under Attributes (F1) e.g. Sense/Definition (or F2 list attributes, e.g. "
    L"Sense/PartOfSpeechElem:PartOfSpeechAttr)";

// The tree-view signals that become a link for the node's element type.
struct tsLinkSignal
{
    int nSignal;
    const wchar_t* sName;
    const wchar_t* sLink;
    bool bDebugContext;
};
const tsLinkSignal LINK_SIGNALS[] = {
    {10279, L"Node_Element_Stats_Details", L"vantor://SHOW_DETAILS_wqcmdsep_%d/", false},
    {10280, L"Node_Element_Stats_Sibling_Patterns", L"vantor://SHOW_SIBLING_PATTERNS_wqcmdsep_%d/", false},
    {10281, L"Node_Element_Stats_Child_Values", L"vantor://SHOW_CHILD_VALUES_wqcmdsep_%d/", true},
    {10282, L"Node_Element_Stats_Child_ValuesL", L"vantor://SHOW_CHILD_VALUES_L_wqcmdsep_%d/", true},
    {10283, L"Node_Element_Stats_Child_ValuesR", L"vantor://SHOW_CHILD_VALUES_R_wqcmdsep_%d/", true},
    {10284, L"Node_Element_Stats_Child_ValuesBetween", L"vantor://SHOW_CHILD_VALUES_BETWEEN_wqcmdsep_%d/", true},
    {10285, L"Node_Element_Filter", L"vantor://FILTER_ELEMENT_wqcmdsep_%d/", false},
};

// The name a signal writes to the usage log; null for those that write none.
const wchar_t* SignalUsageName(int nSignal)
{
    for (const tsLinkSignal& s : LINK_SIGNALS)
        if (s.nSignal == nSignal)
            return s.sName;
    if (nSignal == 10286)
        return L"Node_tQuery";
    if (nSignal == 26094)
        return L"Format_Styles";
    return nullptr;
}

std::wstring tFormatID(const wchar_t* sFormat, unsigned nFirst)
{
    return wxString::Format(sFormat, static_cast<int>(nFirst)).ToStdWstring();
}

tiSectionFace* tSectionWindowOfNode(tcNode* pNode)
{
    tiFrameFace* pFrame = tFrameFace();
    return pFrame ? pFrame->GetSectionFace(pNode) : nullptr;
}

// Writes each section's language code, looked up by its name, into the
// sections whose xml:lang is empty.
void tFillSectionLanguageCodes(tcDocument* pDoc, tcAttribute* pAttr)
{
    if (!g_pLanguageDatabase)
    {
        vkLog(L"OnDocumentLoaded: no language database, sections keep an empty xml:lang");
        return;
    }
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
    {
        tcNode* pSection = pDoc->GetSection(i);
        const wchar_t* sName = pSection ? pSection->GetAttributeSByID(1) : nullptr;
        if (!sName || !*sName || !tGetXMLLang(pSection).empty())
            continue;
        std::wstring sLanguage = sName;
        const std::wstring sCode = g_pLanguageDatabase->GetLanguageCode(sLanguage, L"", L"", L"");
        if (!sCode.empty())
            pSection->SetAttributeDisplayByString(pAttr, sCode.c_str(), false, wxString(L","));
    }
}

// Adds "xml:lang" to the language section type of a dictionary that has no
// language-code attribute, and fills it from each section's name.
void tAddSectionLanguageCodes(tcDocument* pDoc)
{
    tcDTD* pDTD = pDoc->GetDTD();
    tcElement* pSectionType = pDTD ? pDTD->GetElementByID(2) : nullptr;
    if (!pSectionType)
        return;
    tcIO* pIO = tApp()->GetCurrentIO();
    const bool bDatabase = pIO && !pIO->CanModifyDTDWithoutLocking();
    if (tcAttribute* pHave = tGetXMLLangAttr(pSectionType))
    {
        // A database keeps a section's name but none of its other values:
        // the codes are named again from the names, as they were first.
        if (bDatabase)
            tFillSectionLanguageCodes(pDoc, pHave);
        return;
    }
    if (bDatabase)
        return;
    const int nID = static_cast<int>(pDTD->AssignTypeID());
    tcAttribute* pAttr = AddElementAttribute(pDoc, pSectionType, L"xml:lang", ATTR_CDATA, ATTRDEF_IMPLIED, L"", nID,
                                             0, false, true);
    if (pAttr)
        tFillSectionLanguageCodes(pDoc, pAttr);
}

bool tIsPresetTitle(tcDocument* pDoc)
{
    tcDictionary* pRoot = pDoc->GetDictionary();
    const wchar_t* sTitle = pRoot ? pRoot->GetAttributeSByID(1) : nullptr;
    if (!sTitle)
        return false;
    for (const std::wstring& s : tGetAllowRefsToAllSectionsTitles())
        if (s == sTitle)
            return true;
    return false;
}
}

std::vector<std::wstring> tGetAllowRefsToAllSectionsTitles()
{
    std::vector<std::wstring> aTitles;
    if (!g_pConfig)
        return aTitles;
    wxString sList;
    g_pConfig->Read("/References/AllowRefsToAllSectionsTitles", &sList, wxString());
    const std::wstring s = sList.ToStdWstring();
    size_t nAt = 0;
    while (nAt <= s.size())
    {
        size_t nEnd = s.find(L'|', nAt);
        if (nEnd == std::wstring::npos)
            nEnd = s.size();
        if (nEnd > nAt)
            aTitles.push_back(s.substr(nAt, nEnd - nAt));
        nAt = nEnd + 1;
    }
    return aTitles;
}

void tStylesDialogSize(int nFrameWidth, int nFrameHeight, int& nWidth, int& nHeight)
{
    nWidth = nFrameWidth < 699 ? 620 : nFrameWidth * 8 / 9;
    nHeight = nFrameHeight < 497 ? 440 : nFrameHeight * 8 / 9;
}

CDocController::CDocController() { vkLog(L"CDocController"); }

CDocController::~CDocController()
{
    vkLog(L"~CDocController");
    CloseDupFinder();
    if (m_pDoc)
    {
        tSoftAssert(false, "DocController", __LINE__, "m_pDoc==NULL");
        Cleanup();
    }
}

void CDocController::Init(CFrameWindow* pFrame, tcDocument* pDoc)
{
    if (!pDoc)
        tAssert("DocController", __LINE__, "pDoc!=NULL");
    if (m_pDoc)
        Evt_DTDStructureHasChanged.RemoveHandler(this);
    m_pFrame = pFrame;
    m_pDoc = pDoc;
    Evt_DTDStructureHasChanged.AddHandler(this, &CDocController::OnEvent_DTDChanged);
}

void CDocController::Cleanup()
{
    vkLog(L"Cleanup");
    CloseDupFinder();
    if (m_pDoc)
        Evt_DTDStructureHasChanged.RemoveHandler(this);
    m_pDoc = nullptr;
    m_pFrame = nullptr;
}

void CDocController::CloseDupFinder()
{
    vkLog(L"CloseDupFinder");
    if (!m_bDupFinderOpen)
        return;
    m_bDupFinderOpen = false;
    tCallHook("CloseDupFinder", tServiceHooks().Commands.fCloseDupFinder, m_pDoc);
}

void CDocController::ToggleDuplicateFinder()
{
    vkLog(L"ToggleDuplicateFinder");
    if (!m_pDoc)
        return;
    if (m_bDupFinderOpen)
        tCallHook("CloseDupFinder", tServiceHooks().Commands.fCloseDupFinder, m_pDoc);
    m_bDupFinderOpen = tCallHook("ToggleDuplicateFinder", tServiceHooks().Commands.fOpenDupFinder, m_pDoc);
}

void CDocController::OnEvent_DTDChanged(tcEvent*, void* pContext, void*, void* pSecond)
{
    auto* pThis = static_cast<CDocController*>(pContext);
    if (!pThis || !pThis->m_pDoc)
        return;
    if (pSecond && pSecond != pThis->m_pDoc->GetDTD())
        return;
    pThis->m_DocInfo.InitDocInfo(pThis->m_pDoc);
    pThis->CloseDupFinder();
}

void CDocController::DoDocCommand(int nCommand, const std::vector<tcVariant>& aArgs)
{
    if (nCommand != 6 || !m_pDoc)
        return;
    const int nIndex = aArgs.empty() ? 0 : tcVariant(aArgs[0]).GetInt();
    // The index comes from a link: anything but an existing set is refused.
    if (nIndex < 0 || nIndex >= m_pDoc->GetNumStyleSets())
    {
        vkLog(L"DoDocCommand: style set %d refused, the document has %d", nIndex, m_pDoc->GetNumStyleSets());
        return;
    }
    if (nIndex == m_pDoc->GetCurrentStyleSet())
        return;
    m_pDoc->SetCurrentStyleSet(nIndex);
    Evt_StylesChanged.Trigger(this, nullptr);
}

tcNode* CDocController::LiveNode(void* pObject) const
{
    if (!pObject || !m_pDoc)
        return nullptr;
    tcNode* pRoot = m_pDoc->GetDocumentRoot();
    if (!pRoot)
        return nullptr;
    // Compared by address only: the object is not read before it is found.
    if (pRoot == pObject || pRoot->FindDescendant(static_cast<const tcNode*>(pObject)))
        return static_cast<tcNode*>(pObject);
    return nullptr;
}

tcElement* CDocController::LiveElement(void* pObject) const
{
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    if (!pObject || !pDTD)
        return nullptr;
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
        if (pDTD->GetElement(static_cast<int>(i)) == pObject)
            return pDTD->GetElement(static_cast<int>(i));
    return nullptr;
}

void CDocController::RunLinkForNode(tcNode* pNode, const wchar_t* sFormat)
{
    if (!pNode || !pNode->GetElement())
        return;
    auto* pSection = tSectionWindowOfNode(pNode);
    if (!pSection)
        return;
    pSection->OnLinkClicked(tFormatID(sFormat, pNode->GetElement()->GetID()).c_str());
}

void CDocController::QueryNode(tcNode* pNode)
{
    if (!pNode)
        return;
    std::vector<tsTextInputField> aFields{tsTextInputField(L"Enter tQuery expression", L"")};
    if (!tApp()->GetNoUserInteraction())
    {
        if (!tShowTextInputDialog(nullptr, aFields,
                                  L"Enter tQuery expression (e.g. '@Attribute', '/', '/Child/', "
                                  L"'/Child[1]/Subchild[2]/' etc. - this is a small subset of XPath)",
                                  L"Enter tQuery expression"))
            return;
    }
    const std::wstring sResult = tQueryS(pNode, aFields[0].m_sResult.c_str());
    const std::wstring sText = L"tQuery returned:" + sResult;
    if (tApp()->GetNoUserInteraction())
        vkLogVisibleWarningStr(sText);
    else
    {
        const wchar_t* sTitle = g_LocEngine.FindTranslation("MESSAGETITLE_INFO");
        tPromptMessageBox(sText, sTitle ? sTitle : L"", wxOK | wxICON_INFORMATION, wxOK);
    }
}

void CDocController::OnSignal(int nSignal, void* pObject)
{
    if (!m_pDoc)
        tAssert("DocController", __LINE__, "m_pDoc!=NULL");
    if (const wchar_t* sName = SignalUsageName(nSignal))
        tLogUsage("cmd", tToUTF8(sName).c_str());
    for (const tsLinkSignal& s : LINK_SIGNALS)
        if (s.nSignal == nSignal)
        {
            std::unique_ptr<tcDebugContext> pContext;
            if (s.bDebugContext)
                pContext = std::make_unique<tcDebugContext>(s.sName);
            RunLinkForNode(LiveNode(pObject), s.sLink);
            return;
        }
    switch (nSignal)
    {
    case 10286:
    {
        tcDebugContext context(L"Node_tQuery");
        QueryNode(LiveNode(pObject));
        break;
    }
    case 26072:
        if (tcNode* pNode = LiveNode(pObject))
            if (auto* pSection = tSectionWindowOfNode(pNode))
                pSection->DoCommand2(26072);
        break;
    case 26094:
        if (tMayEditDTD(m_pDoc))
            OpenStylesDialog(LiveElement(pObject));
        break;
    default:
        break;
    }
}

void CDocController::DoNodeCommand(CEdit* pItem, int nCommand)
{
    if (!pItem)
        return;
    tcNode* pNode = tCallHook("CEdit::GetNode", tServiceHooks().Commands.fEditItemNode, pItem);
    if (!pNode)
        return;
    tiSectionFace* pSection = tSectionWindowOfNode(pNode);
    if (!pSection)
    {
        vkLog(L"Warning:DoNodeCommand:Section not found");
        return;
    }
    pSection->RunEditItemCommand(pItem, nCommand, m_pDoc);
}

void CDocController::OpenStylesDialog(tcElement* pElement)
{
    if (!m_pDoc || !tMayEditDTD(m_pDoc))
        return;
    if (!pElement)
        pElement = m_pDoc->GetDTD() ? m_pDoc->GetDTD()->GetElementByID(4) : nullptr;
    int nFrameWidth = 0, nFrameHeight = 0;
    if (m_pFrame)
        tFaceOf(m_pFrame)->GetFrame()->GetSize(&nFrameWidth, &nFrameHeight);
    int nWidth = 0, nHeight = 0;
    tStylesDialogSize(nFrameWidth, nFrameHeight, nWidth, nHeight);
    tCallHook("OpenStylesDialog", tServiceHooks().Commands.fOpenStylesDialog, m_pDoc, pElement, nWidth, nHeight);
}

void CDocController::FilterChildParent(unsigned nSection, tcElement* pParent, tcElement* pChild)
{
    vkLog(L"FilterChildParent");
    if (!m_pDoc || !pParent || !pChild)
        return;
    const int nSections = m_pDoc->GetNumSections();
    if (nSections < 0 || nSection > static_cast<unsigned>(nSections))
        return;
    const std::wstring sLink = wxString::Format(L"vantor://FILTER_CHILD_wqcmdsep_%d,%d/",
                                                static_cast<int>(pParent->GetID()), static_cast<int>(pChild->GetID()))
                                   .ToStdWstring();
    const bool bAll = nSection == static_cast<unsigned>(nSections);
    const std::vector<tiSectionFace*> apWindows = CController::GetAllSectionWindows();
    for (int i = bAll ? 0 : static_cast<int>(nSection); i < (bAll ? nSections : static_cast<int>(nSection) + 1); ++i)
    {
        tcNode* pSectionNode = m_pDoc->GetSection(i);
        // The first window that shows the section runs the link.
        for (tiSectionFace* pSection : apWindows)
            if (pSectionNode && pSection->GetDocument() == m_pDoc && pSection->GetSectionNode() == pSectionNode)
            {
                pSection->OnLinkClicked(sLink.c_str());
                break;
            }
    }
}

void CDocController::OnDocumentLoaded()
{
    if (!m_pDoc)
        return;
    if (m_pDoc->GetDocumentType() == L"Vantor")
        tAddSectionLanguageCodes(m_pDoc);

    m_DocInfo.InitDocInfo(m_pDoc);

    if (tcDocumentProperties* pProps = m_pDoc->GetProperties())
    {
        const bool bPreset = tIsPresetTitle(m_pDoc);
        pProps->AddProperty(tTYPE_BOOL, L"References", L"AllowRefsToAllSections", bPreset ? L"ON" : L"OFF",
                            ALLOW_REFS_ALL_SECTIONS_HELP);
        pProps->AddProperty(tTYPE_BOOL, L"References", L"AllowRefsToAllNodeTypes", L"OFF", ALLOW_REFS_ALL_TYPES_HELP);
        if (bPreset)
            pProps->SetBool(L"References", L"AllowRefsToAllSections", true);
        pProps->AddProperty(tTYPE_STRING, L"UserInterface", L"AutoNewEditControls", wxString(),
                            AUTO_NEW_EDIT_CONTROLS_HELP);
    }

    if (g_bUseSearchIndex)
    {
        tcExportBusyNotice busy(L"Generating search indexes, please wait (if this is an unwanted delay, you can "
                                L"disable this under Options) ...");
        vkLog(L"InitSearchIndexes for doc");
        g_SearchIndexManager.InitSearchIndexes(tApp()->GetDoc());
        vkLog(L"InitSearchIndexes for doc:Done");
    }
}

void Helper_CloneChildren(tcDocument* pDoc, tcNode* pTarget, tcNode* pSource)
{
    if (!pDoc || !pTarget || !pSource)
        return;
    // A copy: adding to a target inside the source changes the list.
    const std::vector<tcNode*> aChildren = pSource->GetChildren().ToVector();
    for (tcNode* pChild : aChildren)
        if (tcNode* pCopy = tCloneTree(pDoc, pChild))
        {
            pTarget->AddChildLast(pCopy);
            // A copy made outside the tree marked no cache.
            tNoteReferencesMoved(pTarget, pCopy);
        }
}

void Helper_DeleteTreeFromDoc(tcDocument* pDoc, tcNode* pTree, tcEntry* pEntry)
{
    if (!pDoc || !pTree || !pEntry)
        return;
    if (pTree == pEntry || !pTree->IsDescendantOf(pEntry) || tGetNodeDoc(pEntry) != pDoc)
    {
        vkLog(L"Helper_DeleteTreeFromDoc refused: the tree does not lie inside the entry of this document");
        return;
    }
    pDoc->DeleteTreeFromDoc(pTree);
    delete pTree;
    tNodeModified(pDoc, pEntry, true, true);
    pEntry->SetChanged(true, false);
    Evt_EntryChanged.Trigger(nullptr, pEntry);
}
