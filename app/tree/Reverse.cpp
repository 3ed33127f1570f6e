#include "tree/Reverse.h"

#include "filters/vkTildeExpansion.h"
#include "model/vkFilter.h"
#include "foundation/vkCSV.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkAutoNumber.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSchemaEdit.h"
#include "model/vkTextNode.h"
#include "options/vkFieldLists.h"
#include "services/vkModifyGate.h"
#include "services/vkPrivileges.h"
#include "server/vkServedDocument.h"
#include "services/vkElementCreation.h"
#include "tree/vkEditHelpers.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

#include <memory>

namespace
{
wxString ReverseLoc(const char* sKey) { return wxString(tLocText(sKey)); }

std::wstring Trimmed(const std::wstring& s)
{
    size_t a = 0, b = s.size();
    while (a < b && tIsWhitespace(s[a]))
        ++a;
    while (b > a && tIsWhitespace(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

int CountWords(const std::wstring& s)
{
    int n = 0;
    bool bIn = false;
    for (wchar_t c : s)
    {
        const bool bSpace = tIsWhitespace(c);
        if (!bSpace && !bIn)
            ++n;
        bIn = !bSpace;
    }
    return n;
}

std::vector<tcNode*> NodesOfType(tcNode* pRoot, unsigned uElementID)
{
    std::vector<tcNode*> a;
    if (pRoot)
        pRoot->FindDescendantsOfElementType(uElementID, a);
    return a;
}
}

tcLanguage* tReverseOtherSection(tcLanguage* pSection)
{
    tcDictionary* pDict = pSection ? pSection->GetDictionary() : nullptr;
    if (!pDict || pDict->GetNumLanguages() < 2)
        return nullptr;
    return pDict->GetLanguage(pDict->GetLanguage(0) == pSection ? 1 : 0);
}

std::vector<tsTEField> tReverseTEFields(tcLanguage* pSection, tcDocument* pDoc, bool bFallback)
{
    std::vector<tsTEField> a;
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pSection || !pDTD)
        return a;
    for (const tcAttributeDesc& desc : pSection->m_aTEDesc)
    {
        tcElement* pType = CheckElementExists(pDTD, desc.idElement);
        if (!pType || (desc.idAttribute != 0 && !pType->FindAttributeByID(desc.idAttribute)))
            continue;
        a.push_back({desc.idElement, desc.idAttribute});
    }
    if (a.empty() && bFallback)
        if (tcElement* p8 = CheckElementExists(pDTD, 8))
            if (p8->AllowsPCDATA())
                a.push_back({8, 0});
    return a;
}

std::wstring tReverseFieldText(tcNode* pNode, unsigned uAttributeID)
{
    if (!pNode || !pNode->GetElement())
        return std::wstring();
    tcElement* pType = pNode->GetElement();
    if (uAttributeID != 0)
    {
        tcAttribute* pAttr = pType->FindAttributeByID(uAttributeID);
        return pAttr ? pNode->GetAttributeDeprecatedAsString(pAttr, L",") : std::wstring();
    }
    if (!pType->AllowsPCDATA())
        return std::wstring();
    std::wstring s;
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && pChild->GetClassType() == NODE_TEXTNODE)
            if (const wchar_t* t = static_cast<tcText*>(pChild)->GetText())
                s += t;
    return Trimmed(s);
}

std::wstring tReverseBackTranslation(tcDocument* pDoc, tcNode* pTE, bool bExpandEntry)
{
    tcNode* pLemma = GetClosestLemmaParent(pTE);
    if (!pLemma || !pLemma->IsKindOfClass(NODE_ENTRY))
        return std::wstring();
    const wchar_t* s = static_cast<tcEntry*>(pLemma)->GetLemmaSign();
    std::wstring sText = s ? s : L"";
    if (bExpandEntry || pLemma->GetClassType() == NODE_SUBENTRY)
        tExpandTilde(pDoc, true, sText, pLemma, false);
    return sText;
}

bool tReverseHasTE(tcLanguage* pOther, tcDocument* pDoc, tcNode* pTarget, const std::wstring& sBack,
                   bool bSectionCompare, bool bFallback)
{
    for (const tsTEField& f : tReverseTEFields(pOther, pDoc, bFallback))
        for (tcNode* p : NodesOfType(pTarget, f.uElementID))
        {
            std::wstring sValue;
            tcAttribute* pAttr = f.uAttributeID ? CheckAttributeExists(p->GetElement(), f.uAttributeID, ATTR_CDATA)
                                                : nullptr;
            sValue = pAttr ? p->GetAttributeDeprecatedAsString(pAttr, L",") : tReverseFieldText(p, 0);
            if (bSectionCompare ? pOther->CmpLemmaSignsSS(sValue.c_str(), sBack.c_str()) == 0 : sValue == sBack)
                return true;
        }
    return false;
}

tcEntry* tReverseCreateEntry(tcDocument* pDoc, tcLanguage* pOther, const std::wstring& sHeadword, bool bIncomplete)
{
    tcNode* pNew = AllocateElementByIDHelper(4, pDoc);
    if (!pNew || !pNew->IsKindOfClass(NODE_ENTRY))
        return nullptr;
    auto* pEntry = static_cast<tcEntry*>(pNew);
    pEntry->SetLemmaSign(sHeadword.c_str());
    pEntry->SetNew(true, true);
    if (bIncomplete)
        pEntry->SetAttributeIByID(tcEntry::ATTRID_INCOMPLETE, 1);
    pOther->InsertEntry(pEntry);
    Evt_LemmaInserted.Trigger(nullptr, pEntry);
    return pEntry;
}

bool tReverseWriteTE(tcDocument* pDoc, tcLanguage* pOther, tcNode* pTarget, const std::wstring& sBack)
{
    if (!pTarget || !pTarget->GetElement())
        return false;
    for (const tsTEField& f : tReverseTEFields(pOther, pDoc, false))
    {
        std::vector<tcFieldsList> aLists;
        tBuildFieldsList(aLists, pTarget->GetElement(), f.uAttributeID == 0, f.uAttributeID != 0);
        const int i = tFindField(aLists, int(f.uElementID), int(f.uAttributeID));
        if (i < 0)
            continue;
        const std::vector<tcField>& path = aLists[size_t(i)].aFields;
        vkLog(L"Found: %d", i);
        vkLog(L"%d", int(path.size()));
        // Levels below the entry element; an attribute field's last step
        // names the attribute of the level before.
        size_t nLevels = path.size();
        if (f.uAttributeID != 0 && nLevels > 0 && path.back().pAttribute)
            --nLevels;
        tcNode* pAt = pTarget;
        for (size_t k = 1; k < nLevels && pAt; ++k)
        {
            tcElement* pType = path[k].pElement;
            if (!pType)
            {
                pAt = nullptr;
                break;
            }
            tcNode* pFirst = nullptr;
            for (tcNode* c : pAt->GetChildren())
                if (c && c->GetElementTypeID() == pType->GetID())
                {
                    pFirst = c;
                    break;
                }
            const bool bLast = k + 1 == nLevels;
            if ((bLast || !pFirst) && tMayAddMoreChildren(pAt, pType->GetID()))
            {
                tcNode* pNew = AllocateElementByIDHelper(int(pType->GetID()), pDoc);
                if (pNew)
                {
                    pAt->AddChildOrdered(pNew);
                    pAt = pNew;
                    continue;
                }
            }
            pAt = pFirst;
        }
        if (pAt && pAt != pTarget && !sBack.empty())
        {
            if (f.uAttributeID != 0)
            {
                tcAttribute* pAttr = pAt->GetElement() ? pAt->GetElement()->FindAttributeByID(f.uAttributeID) : nullptr;
                if (pAttr && pAttr->GetType() == ATTR_CDATA)
                {
                    pAt->SetAttributeS(pAttr, sBack.c_str());
                    return true;
                }
            }
            else if (pAt->GetElement() && pAt->GetElement()->AllowsPCDATA())
            {
                auto* pText = static_cast<tcText*>(pDoc->AllocateTextNode());
                pText->SetText(sBack.c_str());
                pAt->AddChildLast(pText);
                return true;
            }
        }
        return false;
    }
    return false;
}

bool TE_Reverse(tcNode* pNode, void* pContext)
{
    tcDebugContext dc(L"TE_Reverse");
    auto* c = static_cast<tsReverseContext*>(pContext);
    if (!c || !pNode || !pNode->GetElement())
        return true;
    tcAttribute* pAttr = pNode->GetElement()->FindAttributeByID(c->field.uAttributeID);
    const std::wstring sTE = c->field.uAttributeID != 0 && pAttr ? pNode->GetAttributeDeprecatedAsString(pAttr, L",")
                                                                 : tReverseFieldText(pNode, 0);
    if (sTE.empty())
        return true;
    if (c->options.nWordLimit != -1 && CountWords(sTE) > c->options.nWordLimit)
        return true;
    std::vector<tcEntry*> apFound = c->pOther->FindEntries(sTE.c_str());
    tcEntry* pTarget = apFound.empty() ? nullptr : apFound.front();
    const std::wstring sBack = tReverseBackTranslation(c->pDoc, pNode, false);
    if (pTarget)
    {
        if (tReverseHasTE(c->pOther, c->pDoc, pTarget, sBack, false, false))
            return true;
        // Someone else may hold the entry; it is passed over and counted.
        if (!tRequestModify(pTarget, true))
        {
            if (c->pTotals)
                ++c->pTotals->nRefused;
            return true;
        }
    }
    else
    {
        pTarget = tReverseCreateEntry(c->pDoc, c->pOther, sTE, c->options.bMarkIncomplete);
        if (!pTarget)
            return true;
        if (c->pTotals)
            ++c->pTotals->nCreated;
    }
    pTarget->SetChanged(true, true);
    if (tReverseWriteTE(c->pDoc, c->pOther, pTarget, sBack) && c->pTotals)
        ++c->pTotals->nWritten;
    return true;
}

tsReverseTotals tReverseSection(tcLanguage* pSection, const tsReverseOptions& options)
{
    tsReverseTotals totals;
    tcLanguage* pOther = tReverseOtherSection(pSection);
    tcDocument* pDoc = pSection ? tGetNodeDoc(pSection) : nullptr;
    if (!pOther || !pDoc)
        return totals;
    tServerLockForGuiEdit(pDoc);
    tcFilter* pFilter = nullptr;
    if (options.bUseFilters)
    {
        tcDictionary* pDict = pSection->GetDictionary();
        int nIndex = -1;
        for (int i = 0; pDict && i < pDict->GetNumLanguages(); ++i)
            if (pDict->GetLanguage(i) == pSection)
                nIndex = i;
        pFilter = nIndex >= 0 ? pDoc->GetCurrentFilter(nIndex) : nullptr;
        if (pFilter)
            vkLog(L"Using filter.");
    }
    const std::vector<tsTEField> aFields = tReverseTEFields(pSection, pDoc, false);
    // New entries of the other section go in while this runs; the source
    // section's own list does not change.
    const int nEntries = pSection->GetNumEntries();
    for (int i = 0; i < nEntries; ++i)
    {
        tcEntry* pEntry = pSection->GetEntry(i);
        if (!pEntry || (pFilter && !pFilter->Pass(pEntry, nullptr)))
            continue;
        for (const tsTEField& f : aFields)
        {
            tsReverseContext context;
            context.field = f;
            context.pDoc = pDoc;
            context.pSource = pSection;
            context.pOther = pOther;
            context.pEntry = pEntry;
            context.options = options;
            context.pTotals = &totals;
            pEntry->ForAllNodesOfElementType(f.uElementID, &TE_Reverse, &context);
        }
    }
    tFixLangHomonymNumbers(pOther, false);
    if (totals.nCreated > 0 || totals.nWritten > 0)
        pDoc->SetDirty();
    return totals;
}

// The dialog -------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(CDlgReverseAll, wxDialog)
    EVT_RADIOBOX(ID_FULLREVERSAL_OPTIONS, CDlgReverseAll::OnRadio)
    EVT_CHECKBOX(ID_FULLREVERSAL_INCOMPLETE, CDlgReverseAll::OnMarkIncomplete)
    EVT_CHECKBOX(ID_FULLREVERSAL_FILTERS, CDlgReverseAll::OnUseFilters)
    EVT_BUTTON(ID_FULLREVERSAL_OK, CDlgReverseAll::OnOK)
wxEND_EVENT_TABLE()

CDlgReverseAll::CDlgReverseAll(wxWindow* pParent, tcLanguage* pSection)
    : wxDialog(pParent, wxID_ANY, ReverseLoc("FULLREVERSAL_TITLE"), wxDefaultPosition, wxSize(420, 240),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pLanguage(pSection), m_pOther(tReverseOtherSection(pSection))
{
    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    const wxString asChoices[] = {ReverseLoc("FULLREVERSAL_SINGLE"), ReverseLoc("FULLREVERSAL_TWO"), ReverseLoc("FULLREVERSAL_THREE"),
                                  ReverseLoc("FULLREVERSAL_ALL")};
    m_pOptions = new wxRadioBox(this, ID_FULLREVERSAL_OPTIONS, ReverseLoc("FULLREVERSAL_OPTIONS"), wxDefaultPosition,
                                wxDefaultSize, 4, asChoices, 1, wxRA_SPECIFY_COLS);
    m_pOptions->SetSelection(3);
    pSizer->Add(m_pOptions, 0, wxEXPAND | wxALL, 4);
    m_pIncomplete = new wxCheckBox(this, ID_FULLREVERSAL_INCOMPLETE, ReverseLoc("FULLREVERSAL_MARK_INCOMPLETE"));
    m_pIncomplete->SetValue(true);
    pSizer->Add(m_pIncomplete, 0, wxALL, 4);
    m_pFilters = new wxCheckBox(
        this, ID_FULLREVERSAL_FILTERS,
        ReverseLoc("Use filters (restrict reversal to entries passing the current filter, if there is one applied)"));
    m_pFilters->SetValue(true);
    pSizer->Add(m_pFilters, 0, wxALL, 4);
    pSizer->AddStretchSpacer();
    wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
    pButtons->Add(new wxButton(this, ID_FULLREVERSAL_OK, ReverseLoc("FULLREVERSAL_OK")), 0, wxALL, 4);
    pButtons->Add(new wxButton(this, wxID_CANCEL, ReverseLoc("DIALOG_CANCEL")), 0, wxALL, 4);
    pSizer->Add(pButtons, 0, wxALIGN_RIGHT);
    SetSizer(pSizer);
}

CDlgReverseAll::~CDlgReverseAll() = default;

void CDlgReverseAll::OnRadio(wxCommandEvent& event)
{
    static const int anLimits[] = {1, 2, 3, -1};
    const int n = event.GetInt();
    if (n >= 0 && n < 4)
        m_Options.nWordLimit = anLimits[n];
}

void CDlgReverseAll::OnMarkIncomplete(wxCommandEvent&) { m_Options.bMarkIncomplete = !m_Options.bMarkIncomplete; }

void CDlgReverseAll::OnUseFilters(wxCommandEvent&) { m_Options.bUseFilters = !m_Options.bUseFilters; }

void CDlgReverseAll::OnOK(wxCommandEvent&)
{
    tcDebugInfo di("OnOK");
    tcDocument* pDoc = m_pLanguage ? tGetNodeDoc(m_pLanguage) : nullptr;
    if (!tMayCreateEntries(pDoc) || !tMayEditEntries(pDoc))
    {
        vkLogVisibleWarning(L"Reverse section: creating and editing entries is not permitted for this user.");
        return;
    }
    {
        std::unique_ptr<wxBusyInfo> pBusy;
        if (tEditWithUser())
            pBusy = std::make_unique<wxBusyInfo>(ReverseLoc("FULLREVERSAL_REVERSING"), this);
        m_Totals = tReverseSection(m_pLanguage, m_Options);
    }
    vkLog(L"Reverse section: %d new entries, %d translation equivalents written, %d entries refused",
          m_Totals.nCreated, m_Totals.nWritten, m_Totals.nRefused);
    if (m_Totals.nRefused > 0)
        vkLogVisibleWarning(L"Reverse section: %d entries could not be changed (checked out or locked) and were "
                            L"left out.",
                            m_Totals.nRefused);
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
