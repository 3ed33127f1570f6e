// The attribute panel's edit handlers and callbacks: typed text, list
// choices, the incomplete box, browsed media files, the edit gate of its
// fields, the focus handler, list placeholders, and the conversions between
// stored values and the text a row shows.
#include "panels/Section_Attributes.h"

#include "options/vkFieldEditControl.h"
#include "panels/WQXMLEditor.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkAutoNumber.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkNodeXML.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "services/vkModifyGate.h"
#include "services/vkElementCreation.h"
#include "services/vkMessageBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstring>

namespace
{
const wchar_t* const sEDIT_FAILED_TEXT = L"Edit failed (entry was possibly externally modified, e.g. by another "
                                         L"user - please reselect and try again, if entry still present)";
const wchar_t* const sEDIT_FAILED_TITLE = L"Edit failed due to entry-changed detection";

std::wstring Loc(const char* sKey, const wchar_t* sFallback)
{
    const wchar_t* s = g_LocEngine.FindTranslation(sKey);
    return s && *s ? s : sFallback;
}

// The leading decimal number of the text, 0 when none.
int LeadingNumber(const std::wstring& s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t'))
        ++i;
    bool bNegative = false;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+'))
        bNegative = s[i++] == L'-';
    long long n = 0;
    bool bAny = false;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i)
    {
        bAny = true;
        if (n < 1000000000000LL)
            n = n * 10 + (s[i] - L'0');
    }
    if (!bAny)
        return 0;
    if (n > 2147483647LL)
        n = 2147483647LL;
    return static_cast<int>(bNegative ? -n : n);
}

// Where a caret at nPos of sOld stands in sNew, another version of the same
// text: it keeps its place beside the unchanged text before or after it,
// and a caret inside the changed part goes to that part's end.
long tMapCaretIntoChangedText(const std::wstring& sOld, const std::wstring& sNew, long nPos)
{
    const size_t nMin = std::min(sOld.size(), sNew.size());
    size_t nPrefix = 0;
    while (nPrefix < nMin && sOld[nPrefix] == sNew[nPrefix])
        ++nPrefix;
    size_t nSuffix = 0;
    while (nSuffix < nMin - nPrefix && sOld[sOld.size() - 1 - nSuffix] == sNew[sNew.size() - 1 - nSuffix])
        ++nSuffix;
    const size_t n = static_cast<size_t>(std::max(0L, nPos));
    if (n <= nPrefix)
        return static_cast<long>(n);
    if (n >= sOld.size() - nSuffix)
        return static_cast<long>(std::min(sNew.size(), n + sNew.size() - sOld.size()));
    return static_cast<long>(sNew.size() - nSuffix);
}

bool RowOwns(const tsF1Control& c, const wxWindow* p)
{
    return p && (c.pText == p || static_cast<const wxWindow*>(c.pXMLEditor) == p || c.pCombo == p ||
                 c.pChoice == p || c.pBrowse == p);
}
} // namespace

// ---------------------------------------------------------------------------
// Value conversions

bool CAttributes1::EditNumberAsLetters(tcNode* pNode, tcAttribute* pAttribute, int& nStyle) const
{
    nStyle = 0;
    if (!pNode || !pAttribute || pAttribute->GetType() != ATTR_NDATA || !m_pDocument)
        return false;
    tcStyles* pStyles = m_pDocument->GetCurrentStyles();
    if (!pStyles || !pNode->GetElement())
        return false;
    tcStyleAttribute* pStyle = pStyles->FindAttributeStyle(pNode->GetElement(), pAttribute);
    if (!pStyle || pStyle->aAutoNumber.empty())
        return false;
    size_t nLevel = 0;
    tcNode* pEntry = tGetNodeEntry(pNode);
    if (pNode != pEntry)
        for (tcNode* p = pNode->GetParent(); p && p->GetElement() == pNode->GetElement(); p = p->GetParent())
        {
            ++nLevel;
            if (p == pEntry)
                break;
        }
    const std::vector<tcAutoNumber>& a = pStyle->aAutoNumber;
    nStyle = a[std::min(nLevel, a.size() - 1)].eStyle;
    return nStyle != AUTONUMBER_HIDE;
}

int CAttributes1::ParseNumberAsLetters(const std::wstring& sText, int nStyle)
{
    for (int n = 1; n < 200; ++n)
        if (AutoNumberHelper_GetString(n, static_cast<teAutoNumberStyle>(nStyle)).ToStdWstring() == sText)
            return n;
    return -1;
}

std::wstring GetAttributes1AttrEditString(CAttributes1* pPanel, tcNode* pNode, tcAttribute* pAttribute)
{
    if (!pNode || !pAttribute)
        return std::wstring();
    switch (pAttribute->GetType())
    {
    case ATTR_CDATA:
    {
        // Shown as a text's row shows a text, so that the same keys store
        // the same value in both.
        const wchar_t* s = pNode->GetAttributeS(pAttribute);
        return tFieldTextShown(tGetNodeDoc(pNode), s ? s : L"");
    }
    case ATTR_LUASCRIPT:
    {
        const wchar_t* s = pNode->GetAttributeS(pAttribute);
        return s ? s : L"";
    }
    case ATTR_NDATA:
    {
        const int v = pNode->GetAttributeI(pAttribute);
        int nStyle = 0;
        if (pPanel && pPanel->m_F1Config.m_bEditNumberingAsLetters &&
            pPanel->EditNumberAsLetters(pNode, pAttribute, nStyle))
        {
            if (v == 0)
                return std::wstring();
            const std::wstring s = AutoNumberHelper_GetString(v, static_cast<teAutoNumberStyle>(nStyle)).ToStdWstring();
            if (!s.empty())
                return s;
        }
        return std::to_wstring(v);
    }
    default:
        tSoftAssert(false, __FILE__, __LINE__, "0");
        return std::wstring();
    }
}

// ---------------------------------------------------------------------------
// Row lookup

tsF1Control* CAttributes1::FindRowByID(int nID)
{
    for (tsF1Control& row : m_aControls)
    {
        if (row.paSubControls)
        {
            for (tsF1Control& sub : *row.paSubControls)
                if (sub.nID == nID && GetEditControl(sub))
                    return &sub;
            continue;
        }
        if (row.nID == nID && GetEditControl(row))
            return &row;
    }
    return nullptr;
}

int CAttributes1::FindRowOwning(wxWindow* pWindow) const
{
    for (size_t i = 0; i < m_aControls.size(); ++i)
    {
        const tsF1Control& row = m_aControls[i];
        if (row.paSubControls)
            for (const tsF1Control& sub : *row.paSubControls)
                if (RowOwns(sub, pWindow))
                    return static_cast<int>(i);
        if (RowOwns(row, pWindow))
            return static_cast<int>(i);
    }
    return -1;
}

void CAttributes1::RestoreRowValue(tsF1Control& row)
{
    if (!row.pNode)
        return;
    std::wstring sValue;
    if (row.idAttr == 0 && row.idElem == 0)
    {
        if (row.pNode->IsClass(NODE_CDATA))
            sValue = static_cast<tcCDATA*>(row.pNode)->GetTextStr();
        else if (row.pNode->IsClass(NODE_TEXTNODE))
            sValue = static_cast<tcText*>(row.pNode)->GetTextStr();
    }
    else if (row.bNewBox)
        sValue.clear();
    else if (tcElement* pElement = row.pNode->GetElement())
        sValue = GetAttributes1AttrEditString(this, row.pNode, pElement->FindAttributeByID(row.idAttr));
    if (row.pText && row.pText->GetValue() != wxString(sValue))
        row.pText->ChangeValue(sValue);
    else if (!row.pText && row.pCombo && row.pCombo->GetValue() != wxString(sValue))
        row.pCombo->ChangeValue(sValue);
}

// ---------------------------------------------------------------------------
// Handlers

void CAttributes1::OnIncomplete(wxCommandEvent& event)
{
    tcNode* pEntry = m_pSection ? m_pSection->pSelectedEntry : nullptr;
    if (!pEntry || !pEntry->GetElement())
        return;
    tcAttribute* pAttribute = pEntry->GetElement()->FindAttributeByID(8);
    if (!pAttribute)
        return;
    const bool bChecked = event.IsChecked();
    const bool bDone = m_pSection->fnSetAttributeI &&
                       m_pSection->fnSetAttributeI(pEntry, pEntry, pAttribute, bChecked ? 1 : 0);
    if (!bDone && m_pIncompleteCheckBox)
        m_pIncompleteCheckBox->SetValue(!bChecked);
}

void CAttributes1::OnTextChange(wxCommandEvent& event)
{
    if (m_bRebuilding)
        return;
    tsF1Control* pControl = FindRowByID(event.GetId());
    if (tSoftAssert(pControl != nullptr, __FILE__, __LINE__, "pControl!=NULL"))
        return;
    // XML editors write through their own callback.
    if (pControl->pXMLEditor)
        return;
    if (tSoftAssert(pControl->pNode != nullptr, __FILE__, __LINE__, "pNode!=NULL"))
        return;
    wxString sNew;
    if (pControl->pText)
        sNew = pControl->pText->GetValue();
    else if (pControl->pCombo)
        sNew = pControl->pCombo->GetValue();
    else
    {
        tSoftAssert(false, __FILE__, __LINE__, "pControl->pCombo!=NULL");
        return;
    }
    tcNode* pNode = pControl->pNode;
    tcNode* pEntry = m_pSection ? m_pSection->pSelectedEntry : nullptr;

    // Pastes, drops, the overlay editor and combo boxes change the text
    // without passing the key gate, so the gate is asked again here.
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    if (!pControl->bNewBox && !tRequestModify(pEntry ? pEntry : tGetNodeEntry(pNode), &eStatus, false, nullptr))
    {
        RestoreRowValue(*pControl);
        if (m_pSection && m_pSection->fnUpdateIfEntryChanged)
            m_pSection->fnUpdateIfEntryChanged(pEntry, static_cast<int>(eStatus));
        return;
    }

    const std::wstring sText = sNew.ToStdWstring();
    if (pControl->idAttr == 0 && pControl->idElem == 0)
    {
        if (pNode->IsClass(NODE_CDATA))
            static_cast<tcCDATA*>(pNode)->SetTextWithLen(sText.c_str(), static_cast<unsigned>(sText.size()));
        else if (pNode->IsClass(NODE_TEXTNODE))
            static_cast<tcText*>(pNode)->SetTextWithLen(sText.c_str(), static_cast<unsigned>(sText.size()));
        if (m_pSection && m_pSection->fnAttributeEdited)
            m_pSection->fnAttributeEdited(pEntry, pNode, nullptr);
        return;
    }
    if (!pControl->bNewBox)
    {
        tcAttribute* pAttribute = pNode->GetElement() ? pNode->GetElement()->FindAttributeByID(pControl->idAttr) : nullptr;
        if (tSoftAssert(pAttribute != nullptr, __FILE__, __LINE__, "pAttribute!=NULL",
                        L"Sorry, an error occurred. Please try select another entry, then re-select the entry you "
                        L"are working on, and try again. If that still doesn't work, please save, close and re-open "
                        L"the database."))
            return;
        switch (pAttribute->GetType())
        {
        case ATTR_CDATA: pNode->SetAttributeS(pAttribute, tTypedAttributeValue(m_pDocument, sText).c_str()); break;
        case ATTR_LUASCRIPT: pNode->SetAttributeS(pAttribute, sText.c_str()); break;
        case ATTR_NDATA:
        {
            int v = LeadingNumber(sText);
            int nStyle = 0;
            if (m_F1Config.m_bEditNumberingAsLetters && EditNumberAsLetters(pNode, pAttribute, nStyle))
            {
                const int n = ParseNumberAsLetters(sText, nStyle);
                if (n != -1)
                    v = n;
            }
            pNode->SetAttributeI(pAttribute, v);
            break;
        }
        default: tMessageBox(L"Error - unknown data type", L"Error - unknown data type", wxOK); break;
        }
        if (m_pSection && m_pSection->fnAttributeEdited)
            m_pSection->fnAttributeEdited(pEntry, pNode, pAttribute);
        return;
    }

    // A new box: a child that does not exist yet, under a sense.
    tcDocument* pDoc = m_pDocument;
    tcLanguage* pSection = nullptr;
    if (!pDoc || !IsSenseNode(pNode, pSection) ||
        !CheckElementAndAttributeExist(pDoc->GetDTD(), pControl->idElem, pControl->idAttr, ATTR_CDATA))
        return;
    if (!tRequestModify(pEntry ? pEntry : tGetNodeEntry(pNode), &eStatus, false, nullptr))
    {
        RestoreRowValue(*pControl);
        if (m_pSection && m_pSection->fnUpdateIfEntryChanged)
            m_pSection->fnUpdateIfEntryChanged(pEntry, static_cast<int>(eStatus));
        return;
    }
    tcNode* pNew = AllocateElementByIDHelper(static_cast<int>(pControl->idElem), pDoc);
    if (!pNew)
        return;
    tcAttribute* pAttribute = pNew->GetElement() ? pNew->GetElement()->FindAttributeByID(pControl->idAttr) : nullptr;
    if (pAttribute)
        pNew->SetAttributeS(pAttribute, tTypedAttributeValue(pDoc, sText).c_str());
    pNode->AddChildOrdered(pNew);
    if (m_pSection)
    {
        m_pSection->pKeptControl = pControl->pText;
        m_pSection->idKeptNode = pNew->GetID();
        m_pSection->idKeptAttr = pControl->idAttr;
        if (m_pSection->fnRebuildAttributes)
            m_pSection->fnRebuildAttributes(true);
        if (m_pSection->fnSelectedEntryHasChanged)
            m_pSection->fnSelectedEntryHasChanged(pEntry);
        // The entry is marked changed and the document dirty like any edit.
        if (m_pSection->fnAttributeEdited)
            m_pSection->fnAttributeEdited(pEntry, pNew, pAttribute);
    }
    tNodeModified(pDoc, pNew, true, true);
}

void CAttributes1::OnAttrChoice(wxCommandEvent& event)
{
    vkLog(L"OnAttrChoice:%d", event.GetId());
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(L"OnAttrChoice(%d)", event.GetId());
    tsF1Control* pControl = nullptr;
    wxObject* pSource = event.GetEventObject();
    for (tsF1Control& row : m_aControls)
    {
        if (row.paSubControls)
            for (tsF1Control& sub : *row.paSubControls)
                if (sub.pChoice && sub.pChoice == pSource)
                    pControl = &sub;
        if (!pControl && row.pChoice && row.pChoice == pSource)
            pControl = &row;
        if (pControl)
            break;
    }
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(L"Changed: Control ID %d", event.GetId());
    if (tSoftAssert(pControl != nullptr, __FILE__, __LINE__, "pControl!=nullptr"))
        return;
    if (tSoftAssert(pControl->pChoice != nullptr, __FILE__, __LINE__, "pControl->pChoice!=NULL"))
        return;
    if (pControl->pfnCallback)
    {
        pControl->pfnCallback(pControl->pCallbackData, 3, pControl->pChoice->GetSelection(), std::wstring());
        return;
    }
    if (tSoftAssert(pControl->pNode != nullptr, __FILE__, __LINE__, "pControl->pNode!=NULL"))
        return;
    const int k = pControl->pChoice->GetSelection();
    tcNode* pNode = pControl->pNode;
    tcAttribute* pAttribute = pNode->GetElement() ? pNode->GetElement()->FindAttributeByID(pControl->idAttr) : nullptr;
    tcAttrList* pList = pAttribute ? pAttribute->GetList() : nullptr;
    if (!pList)
        return;
    unsigned nID = 0;
    if (k >= 1 && static_cast<unsigned>(k - 1) < pList->GetNumItems())
        nID = pList->GetItemID(static_cast<unsigned>(k - 1));
    const unsigned nCurrent = pNode->GetAttributeListID(pAttribute);
    if (nID == nCurrent)
        return;
    tsF1SectionState* pState = m_pSection;
    wxChoice* pChoice = pControl->pChoice;
    const bool bDone = pState && pState->fnSetSingleListItem &&
                       pState->fnSetSingleListItem(pState->pSelectedEntry, pNode, pAttribute, nID);
    if (!bDone)
    {
        // The choice shows the stored item again.
        int nSelection = 0;
        if (nCurrent != 0)
        {
            const int nAt = pList->GetIndexFromID(static_cast<int>(nCurrent));
            nSelection = nAt >= 0 ? nAt + 1 : 0;
        }
        pChoice->SetSelection(nSelection);
    }
}

void CAttributes1::OnBrowse(wxCommandEvent& event)
{
    tsF1Control* pControl = nullptr;
    int nIndex = -1;
    for (size_t i = 0; i < m_aControls.size(); ++i)
        if (m_aControls[i].nID + ID_F1_BROWSE_OFFSET == event.GetId())
        {
            pControl = &m_aControls[i];
            nIndex = static_cast<int>(i);
            break;
        }
    if (tSoftAssert(pControl != nullptr, __FILE__, __LINE__, "nTextBox!=-1"))
        return;
    tcNode* pNode = pControl->pNode;
    tcAttribute* pAttribute =
        pNode && pNode->GetElement() ? pNode->GetElement()->FindAttributeByID(pControl->idAttr) : nullptr;
    if (!pAttribute)
        return;
    tcNode* pEntry = m_pSection ? m_pSection->pSelectedEntry : nullptr;
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    if (!tRequestModify(pEntry ? pEntry : tGetNodeEntry(pNode), &eStatus, false, nullptr))
    {
        if (m_pSection && m_pSection->fnUpdateIfEntryChanged)
            m_pSection->fnUpdateIfEntryChanged(pEntry, static_cast<int>(eStatus));
        return;
    }
    const std::wstring sFilter = tBrowseFilter(pAttribute->GetDefaultType());
    std::wstring sFolder;
    if (tcDictionary* pDict = m_pDocument ? m_pDocument->GetDictionary() : nullptr)
        sFolder = pDict->GetDocumentSoundPath();
    const std::wstring sPath = tDlgFileOpen(sFilter, sFolder, std::wstring(), std::wstring(), true);
    if (sPath.empty())
        return;
    const wxFileName file(sPath);
    const std::wstring sName = file.GetFullName().ToStdWstring();
    // The stored name is looked up in the sound folder only, so a file
    // from elsewhere is offered to be copied there.
    if (!sFolder.empty())
    {
        wxFileName inFolder(sFolder, sName);
        wxFileName chosen(sPath);
        inFolder.Normalize(wxPATH_NORM_ABSOLUTE | wxPATH_NORM_DOTS);
        chosen.Normalize(wxPATH_NORM_ABSOLUTE | wxPATH_NORM_DOTS);
        if (inFolder.GetFullPath() != chosen.GetFullPath())
        {
            if (inFolder.FileExists())
                vkLog(L"OnBrowse: %s already in the sound folder, kept", sName.c_str());
            else if (tPromptMessageBox(L"The file is not in the document's sound folder, so the stored name " + sName +
                                           L" would not find it. Copy it to " + sFolder + L"?",
                                       L"Copy file", wxYES_NO | wxICON_QUESTION, wxYES) == wxYES)
            {
                wxFileName::Mkdir(sFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
                if (!wxCopyFile(sPath, inFolder.GetFullPath(), false))
                    tMessageBox((L"The file could not be copied to " + sFolder).c_str(), L"Copy file", wxOK);
            }
        }
    }
    pNode->SetAttributeS(pAttribute, sName.c_str());
    if (m_pSection && m_pSection->fnAttributeEdited)
        m_pSection->fnAttributeEdited(pEntry, pNode, pAttribute);
    if (nIndex >= 0 && nIndex < static_cast<int>(m_aControls.size()))
    {
        const bool bReadOnly = false;
        if (pAttribute->GetList())
            ModifyComboCtrl(nIndex, pNode, pAttribute, bReadOnly);
        else
            ModifyCtrl_Text(nIndex, pNode, pAttribute, bReadOnly);
    }
}

std::wstring tBrowseFilter(int eDefaultType)
{
    std::wstring s;
    if (eDefaultType == ATTRDEF_VIDEOFILE)
        s = Loc("FILETYPE_VIDEO", L"Video files") +
            L" (*.mov;*.avi;*.mp4;*.flv;*.wmv;*.mpg;*.mpeg)|*.mov;*.avi;*.mp4;*.flv;*.wmv;*.mpg;*.mpeg";
    else if (eDefaultType == ATTRDEF_IMAGEFILE)
        s = Loc("FILETYPE_IMAGE", L"Image files") +
            L" (*.gif;*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.webp)|*.gif;*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.webp";
    else
        s = Loc("FILETYPE_AUDIO", L"Audio files") + L" (*.wav;*.mp3;*.wma;*.ogg)|*.wav;*.mp3;*.wma;*.ogg";
    return s + L"|" + Loc("FILETYPE_ALL", L"All files") + L" (*.*)|*.*";
}

// ---------------------------------------------------------------------------
// Callbacks

namespace
{
// The caret of a text box or an XML field in characters of its text (an
// XML field counts bytes), and back.
void TextSelection(wxWindow* pField, const wxString& sText, long& nFrom, long& nTo)
{
    auto* pEntry = dynamic_cast<wxTextEntryBase*>(pField);
    nFrom = nTo = 0;
    if (!pEntry)
        return;
    pEntry->GetSelection(&nFrom, &nTo);
    if (auto* pEditor = dynamic_cast<WQXMLEditor*>(pField))
    {
        nFrom = static_cast<long>(pEditor->GetTextRange(0, static_cast<int>(nFrom)).length());
        nTo = static_cast<long>(pEditor->GetTextRange(0, static_cast<int>(nTo)).length());
    }
    nFrom = std::min(nFrom, static_cast<long>(sText.length()));
    nTo = std::min(nTo, static_cast<long>(sText.length()));
}

void SetTextSelection(wxWindow* pField, const wxString& sText, long nFrom, long nTo)
{
    auto* pEntry = dynamic_cast<wxTextEntryBase*>(pField);
    if (!pEntry)
        return;
    if (dynamic_cast<WQXMLEditor*>(pField))
    {
        nFrom = static_cast<long>(std::strlen(sText.Left(static_cast<size_t>(nFrom)).utf8_str().data()));
        nTo = static_cast<long>(std::strlen(sText.Left(static_cast<size_t>(nTo)).utf8_str().data()));
    }
    pEntry->SetSelection(nFrom, nTo);
}
} // namespace

wxWindow* CAttributes1::FindFieldOfNode(unsigned nNodeID, uint32_t idAttr, bool bXMLField) const
{
    const auto fIs = [&](const tsF1Control& c) -> wxWindow* {
        if (!c.pNode || c.pNode->GetID() != nNodeID || c.idAttr != idAttr)
            return nullptr;
        return bXMLField ? static_cast<wxWindow*>(c.pXMLEditor) : static_cast<wxWindow*>(c.pText);
    };
    for (const tsF1Control& row : m_aControls)
    {
        if (row.paSubControls)
            for (const tsF1Control& sub : *row.paSubControls)
                if (wxWindow* p = fIs(sub))
                    return p;
        if (wxWindow* p = fIs(row))
            return p;
    }
    return nullptr;
}

bool CAttributes1::OnAttemptEditCallback(wxWindow* pControl)
{
    tcDebugInfo trace("OnAttemptEditCallback");
    const tsF1Control* pRow = nullptr;
    for (const tsF1Control& row : m_aControls)
    {
        if (row.paSubControls)
        {
            for (const tsF1Control& sub : *row.paSubControls)
                if (sub.pText == pControl || static_cast<wxWindow*>(sub.pXMLEditor) == pControl)
                    pRow = &sub;
        }
        else if (row.pText == pControl || static_cast<wxWindow*>(row.pXMLEditor) == pControl)
            pRow = &row;
        if (pRow)
            break;
    }
    if (!pRow)
        return false;
    tcNode* pEntry = m_pSection ? m_pSection->pSelectedEntry : nullptr;
    // The field, its text and caret as the key was typed, should the
    // check-out replace the entry with a newer stored version and the page
    // be built again over it.
    const bool bXMLField = static_cast<wxWindow*>(pRow->pXMLEditor) == pControl;
    const unsigned nNodeID = pRow->pNode ? pRow->pNode->GetID() : 0;
    const uint32_t idAttr = pRow->idAttr;
    auto* pText = dynamic_cast<wxTextEntryBase*>(pControl);
    const wxString sBefore = pText ? pText->GetValue() : wxString();
    long nFrom = 0, nTo = 0;
    TextSelection(pControl, sBefore, nFrom, nTo);
    wxWeakRef<wxWindow> pWeak(pControl);
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    if (tRequestModify(pEntry, &eStatus, false, nullptr))
        return true;
    // A TMX, XLIFF or XML document has no selected entry to ask about.
    tTellDocumentReadOnly(m_pSection ? m_pSection->pDocument : nullptr);
    if (m_pSection && m_pSection->fnUpdateIfEntryChanged)
        m_pSection->fnUpdateIfEntryChanged(pEntry, static_cast<int>(eStatus));
    // The entry is checked out now and shows the stored version: the key,
    // and those typed while the question was up, go where the caret was in
    // the text, not at the same offset of a text that changed around it,
    // in the same field of the page built again. The key itself goes on
    // only in the window it was typed in.
    if (eStatus != CHANGEDSTATUS_RELOADED || !pText || !nNodeID || !m_pSection ||
        m_pSection->pSelectedEntry != pEntry || !tRequestModify(pEntry, &eStatus, true, nullptr))
        return false;
    wxWindow* pField = FindFieldOfNode(nNodeID, idAttr, bXMLField);
    if (!pField || pField != pWeak.get())
        return false;
    const std::wstring sAfter = pText->GetValue().ToStdWstring();
    SetTextSelection(pField, sAfter, tMapCaretIntoChangedText(sBefore.ToStdWstring(), sAfter, nFrom),
                     tMapCaretIntoChangedText(sBefore.ToStdWstring(), sAfter, nTo));
    tCheckoutReloadedField(pField);
    return true;
}

bool Attributes1_OnAttemptEditCallback(wxWindow* pControl, void* pPanel)
{
    tcDebugInfo trace("Attributes1_OnAttemptEditCallback");
    return pPanel && static_cast<CAttributes1*>(pPanel)->OnAttemptEditCallback(pControl);
}

namespace
{
// The field a click or the page's Tab put the focus in, until the next
// idle moment: a focus-in meanwhile is the user's own.
wxWeakRef<wxWindow> s_pUserFocusField;
// A field's text and selection (as the toolkit counts it).
struct tsFieldCaret
{
    wxWeakRef<wxWindow> pField;
    wxString sText;
    long nFrom = 0, nTo = 0;
};
// The field that lost the focus last, as it stood then.
tsFieldCaret s_Left;
// The field that got the focus in the event being handled: the page's Tab
// has focused the field when it asks, a click not yet.
wxWeakRef<wxWindow> s_pJustFocused;
// That field's caret, to be given back when the focus came back to it
// without the user: the toolkit selects the whole text of a text box given
// the focus that way, after the focus event, and the next key replaced the
// field.
tsFieldCaret s_GiveBack;

void RememberFieldOnLeave(wxFocusEvent& event)
{
    event.Skip();
    auto* pWindow = dynamic_cast<wxWindow*>(event.GetEventObject());
    auto* pEntry = dynamic_cast<wxTextEntryBase*>(pWindow);
    if (!pEntry)
        return;
    s_Left.pField = pWindow;
    s_Left.sText = pEntry->GetValue();
    pEntry->GetSelection(&s_Left.nFrom, &s_Left.nTo);
}

// Undoes the toolkit's select-all, once; a text changed meanwhile keeps
// what it has.
void GiveCaretBack()
{
    const tsFieldCaret caret = s_GiveBack;
    s_GiveBack = tsFieldCaret{};
    auto* pEntry = dynamic_cast<wxTextEntryBase*>(caret.pField.get());
    if (!pEntry || pEntry->GetValue() != caret.sText)
        return;
    const long nLast = pEntry->GetLastPosition();
    long nFrom = 0, nTo = 0;
    pEntry->GetSelection(&nFrom, &nTo);
    if (nLast > 0 && nFrom == 0 && nTo == nLast)
        pEntry->SetSelection(caret.nFrom, caret.nTo);
}

// A key waiting behind the focus event comes before the next idle moment:
// the caret is given back before the key acts on the selection.
void GiveCaretBackBeforeKey(wxKeyEvent& event)
{
    event.Skip();
    if (s_GiveBack.pField && s_GiveBack.pField.get() == event.GetEventObject())
        GiveCaretBack();
}

void NoteFocusIn(wxWindow* pField)
{
    // Bound once however often the field gets the focus.
    pField->Unbind(wxEVT_KILL_FOCUS, &RememberFieldOnLeave);
    pField->Bind(wxEVT_KILL_FOCUS, &RememberFieldOnLeave);
    pField->Unbind(wxEVT_KEY_DOWN, &GiveCaretBackBeforeKey);
    pField->Bind(wxEVT_KEY_DOWN, &GiveCaretBackBeforeKey);
    s_GiveBack = tsFieldCaret{};
    s_pJustFocused = pField;
    pField->CallAfter([] { s_pJustFocused = nullptr; });
    auto* pEntry = dynamic_cast<wxTextEntryBase*>(pField);
    if (!pEntry || s_Left.pField.get() != pField || pEntry->GetValue() != s_Left.sText ||
        s_pUserFocusField.get() == pField || wxGetKeyState(WXK_TAB))
        return;
    if (s_Left.nFrom == 0 && s_Left.nTo == pEntry->GetLastPosition())
        return;
    s_GiveBack = s_Left;
    pField->CallAfter([] { GiveCaretBack(); });
}

// A press in the selected text places the caret at the release (the text
// might be dragged). A question asked at the press takes the release, and
// the text stayed selected, so that the next key replaced it: the caret
// goes where the user clicked, as the release would have put it.
void PlaceCaretOfLostRelease(wxWindow* pField, const tsFieldCaret& atPress, const wxPoint& at)
{
    auto* pEntry = dynamic_cast<wxTextEntryBase*>(pField);
    if (!pEntry || pEntry->GetValue() != atPress.sText || wxGetMouseState().LeftIsDown())
        return;
    long nFrom = 0, nTo = 0;
    pEntry->GetSelection(&nFrom, &nTo);
    if (nFrom != atPress.nFrom || nTo != atPress.nTo)
        return;
    long nPos = -1;
    if (auto* pEditor = dynamic_cast<WQXMLEditor*>(pField))
        nPos = pEditor->PositionFromPoint(at);
    else if (auto* pText = dynamic_cast<wxTextCtrl*>(pField); !pText || pText->HitTest(at, &nPos) == wxTE_HT_UNKNOWN)
        return;
    // At either end too: a click at the end of a field whose text is all
    // selected is the commonest.
    if (nPos >= nFrom && nPos <= nTo)
        pEntry->SetSelection(nPos, nPos);
}
} // namespace

void CAttributes1::AskCheckoutBeforeTyping(wxWindow* pField)
{
    // A click (before the toolkit focuses the field) or the page's Tab
    // (after it did, which selects the text as usual) put the focus here.
    s_pUserFocusField = pField;
    if (pField)
        pField->CallAfter([] { s_pUserFocusField = nullptr; });
    if (s_GiveBack.pField.get() == pField)
        s_GiveBack = tsFieldCaret{};
    // Keys typed while the question is up go to the question and are lost,
    // a Ctrl+S among them; asked at the click, the question comes first.
    tcNode* pEntry = m_pSection ? m_pSection->pSelectedEntry : nullptr;
    if (auto* pText = dynamic_cast<wxTextCtrl*>(pField); pText && !pText->IsEditable())
        return;
    if (!pEntry || !pField || FindRowOwning(pField) < 0 || !tEditWouldAsk(pEntry))
        return;
    wxWeakRef<wxWindow> pWeak(pField);
    const bool bClick = s_pJustFocused.get() != pField;
    const wxPoint at = pField->ScreenToClient(wxGetMousePosition());
    // After the click has placed the caret and the focus.
    CallAfter([this, pWeak, pEntry, bClick, at] {
        // A key typed before this ran may have asked already.
        if (!pWeak || FindRowOwning(pWeak.get()) < 0 || !m_pSection || m_pSection->pSelectedEntry != pEntry ||
            tCheckoutQuestionIsUp() || !tEditWouldAsk(pEntry))
            return;
        tsFieldCaret atPress;
        if (auto* pText = dynamic_cast<wxTextEntryBase*>(pWeak.get()))
        {
            atPress.sText = pText->GetValue();
            pText->GetSelection(&atPress.nFrom, &atPress.nTo);
        }
        if (OnAttemptEditCallback(pWeak.get()) && bClick && pWeak && atPress.nFrom < atPress.nTo)
            PlaceCaretOfLostRelease(pWeak.get(), atPress, at);
    });
}

void Attributes1_OnFocus(CAttributes1* pPanel, wxFocusEvent& event)
{
    tcDebugInfo trace("OnFocus");
    wxWindow* pWindow = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!pWindow || !pPanel)
    {
        event.Skip();
        return;
    }
    const int nRow = pPanel->FindRowOwning(pWindow);
    if (nRow < 0)
        return;
    pPanel->EnsureRowVisible(nRow);
    NoteFocusIn(pWindow);
    event.Skip();
}

void tPROC_UI_CONTROL_CALLBACK_NewListElem(tsOnTextChangeData* pData, int /*nKind*/, int nValue,
                                           const std::wstring& /*sText*/)
{
    tcDebugInfo trace("tPROC_UI_CONTROL_CALLBACK_NewListElem");
    if (!pData || !pData->pElement || !pData->pAttribute || !pData->pParent)
        return;
    tcAttrList* pList = pData->pAttribute->GetList();
    if (!pList || pData->pAttribute->GetType() != ATTR_LIST)
        return;
    // The parent may have gone since the placeholder was built.
    if (!pData->NodesStillThere())
        return;
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    if (!tRequestModify(pData->pEntry, &eStatus, false, nullptr))
    {
        tMessageBox(sEDIT_FAILED_TEXT, sEDIT_FAILED_TITLE, wxICON_INFORMATION);
        return;
    }
    tcDocument* pDoc = tGetNodeDoc(pData->pParent);
    if (!pDoc)
        return;
    tcNode* pNew = pDoc->AllocateElement(pData->pElement, true, false);
    if (!pNew)
        return;
    tcNode* pParent = pData->pParent;
    tcNode* pEntry = pData->pEntry;
    tcAttribute* pAttribute = pData->pAttribute;
    pParent->AddChildOrdered(pNew);
    if (nValue < 1)
        pNew->SetAttributeListID(pAttribute, 0);
    else if (static_cast<unsigned>(nValue) <= pList->GetNumItems())
        pNew->SetAttributeListID(pAttribute, pList->GetItemID(static_cast<unsigned>(nValue - 1)));
    if (pEntry && pEntry->IsKindOfClass(NODE_ENTRY))
        static_cast<tcEntry*>(pEntry)->SetChanged(true, true);
    pDoc->SetDirty();
    // The section rebuilds the panel on this, which deletes pData.
    Evt_EntryChanged.Trigger(nullptr, pEntry);
    tNodeModified(pDoc, pParent, true, true);
}
