// A document of six element types for the schema editor's tests: the root,
// one section, entries with senses, a mixed-content note that is allowed
// under both entries and senses, and examples; two entries hold a few nodes.
#pragma once

#include "vkEnglishCatalogue.h"
#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include "dtdeditor/DlgDTD.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>

namespace qdtd
{
// Ids for AllocateElementByID. They have gaps, so they must not be used as indexes or as row
// numbers.
enum : unsigned
{
    ID_DICT = 1,
    ID_LANG = 2,
    ID_ENTRY = 4,
    ID_SENSE = 5,
    ID_NOTE = 11,
    ID_EXAMPLE = 12,
};

// Owns the document by value and registers its address with the global application object. The
// other pointers refer to objects inside the document and are not to be deleted by a test.
class tcDTDDoc
{
public:
    // The order matters: the types must exist before they can be linked as children, and the tree
    // is allocated from those types by id. The application gets the document last, when it is
    // complete.
    tcDTDDoc()
    {
        qtest::LoadEnglishCatalogueOnce();
        doc.CreateDoc(L"Schema");
        tcDTD& dtd = *doc.GetDTD();
        using qtest::AddAttr;
        using qtest::AddType;
        pDictType = AddType(dtd, L"Dictionary", ID_DICT, NODE_DICTIONARY, ELEMENTFLAG_NOCHILD | ELEMENTFLAG_NODELETE);
        AddAttr(pDictType, 1, ATTR_CDATA, L"Title");
        pLangType = AddType(dtd, L"Language", ID_LANG, NODE_SECTION, ELEMENTFLAG_NODELETE);
        AddAttr(pLangType, 1, ATTR_CDATA, L"Name");
        AddAttr(pLangType, 3, ATTR_CDATA, L"Code");
        pEntryType = AddType(dtd, L"Entry", ID_ENTRY, NODE_ENTRY, ELEMENTFLAG_NODELETE);
        AddAttr(pEntryType, 1, ATTR_CDATA, L"LemmaSign");
        pSenseType = AddType(dtd, L"Sense", ID_SENSE, NODE_NODE);
        AddAttr(pSenseType, 21, ATTR_CDATA, L"Gloss");
        AddAttr(pSenseType, 22, ATTR_CDATA, L"Domain");
        pNoteType = AddType(dtd, L"Note", ID_NOTE, NODE_NODE, ELEMENTFLAG_PCDATA);
        AddAttr(pNoteType, 0, ATTR_CDATA, L"Text");
        pExampleType = AddType(dtd, L"Example", ID_EXAMPLE, NODE_NODE);
        AddAttr(pExampleType, 31, ATTR_CDATA, L"Source");
        pDictType->AddChildElement(pLangType, CHILD_ZEROORMORE, 0);
        pLangType->AddChildElement(pEntryType, CHILD_ZEROORMORE, 0);
        pEntryType->AddChildElement(pSenseType, CHILD_ZEROORMORE, 0);
        pEntryType->AddChildElement(pNoteType, CHILD_ZEROORMORE, 0);
        pSenseType->AddChildElement(pNoteType, CHILD_ZEROORMORE, 0);
        pSenseType->AddChildElement(pExampleType, CHILD_ZEROORMORE, 0);
        pNoteType->AddChildElement(pExampleType, CHILD_ZEROORMORE, 0);
        // Sense allows Note and Note allows Sense, so the schema has a cycle. Code that walks the
        // child types needs a stop of its own.
        pNoteType->AddChildElement(pSenseType, CHILD_ZEROORMORE, 0);

        doc.AddStyleSet(new tcStyles(L"Styles"));
        doc.SetupDefaultSorting();
        pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(ID_DICT, true, false));
        doc.SetDictionary(pDict);
        pLang = pDict->AddLanguage(L"First", 0);
        pApple = NewEntry(L"apple");
        pPear = NewEntry(L"pear");
        pLang->InsertEntries({pApple, pPear});
        g_App.AppSetDoc(&doc);
    }
    // Undoes the constructor from the outside in: the application lets go of the document before
    // its contents are freed, and the document object itself goes last, as a member.
    ~tcDTDDoc()
    {
        doc.GetUserManager()->SetEnabled(false);
        g_App.AppDeleteDoc();
        // Frees the tree, whose sections listen to schema events.
        doc.DeleteDoc();
    }
    // A copy would leave the application and the raw pointers referring to the first object's
    // document.
    tcDTDDoc(const tcDTDDoc&) = delete;
    tcDTDDoc& operator=(const tcDTDDoc&) = delete;

    // The entry is not yet part of the tree. The caller has to insert it, as the constructor does
    // with its two.
    tcEntry* NewEntry(const wchar_t* sLemma)
    {
        auto* p = static_cast<tcEntry*>(doc.AllocateElementByID(ID_ENTRY, true, false));
        p->SetLemmaSign(sLemma);
        return p;
    }
    // Appends the new node as the last child. The schema is not consulted here, so the caller
    // chooses a type that the parent allows.
    tcNode* Add(tcNode* pParent, unsigned uType)
    {
        tcNode* p = doc.AllocateElementByID(uType, true, false);
        pParent->AddChildLast(p);
        return p;
    }
    tcNode* AddText(tcNode* pParent, const wchar_t* sText)
    {
        auto* t = static_cast<tcText*>(doc.AllocateTextNode());
        t->SetText(sText);
        pParent->AddChildLast(t);
        return t;
    }
    // Resets the two fixture entries, so that a test can tell its own changes from those made
    // while building the tree. An entry added later is not covered.
    void ClearChanged()
    {
        pApple->SetChanged(false, false);
        pPear->SetChanged(false, false);
    }

    tcDocument doc;
    tcElement *pDictType = nullptr, *pLangType = nullptr, *pEntryType = nullptr, *pSenseType = nullptr,
              *pNoteType = nullptr, *pExampleType = nullptr;
    tcDictionary* pDict = nullptr;
    tcLanguage* pLang = nullptr;
    tcEntry *pApple = nullptr, *pPear = nullptr;
};

// The real dialog, shown without its modal loop.
class tcDTDDialogTest : public ::testing::Test
{
protected:
    // A skip in SetUp keeps the test body from running, but TearDown still follows, so that has to
    // cope with a dialog that was not opened.
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
    }
    // The dialog goes before the document, which is a member and lives until the fixture object is
    // destroyed. Events are pumped afterwards so that pending work ends while the document still
    // exists.
    void TearDown() override
    {
        if (pDlg)
            delete pDlg;
        pDlg = nullptr;
        qtest::PumpEvents(10);
    }
    // Without a document of its own the test gets the fixture's. A second call would overwrite
    // pDlg, so the first dialog must be deleted before that.
    CDlgDTD* Open(int nMode = 0, tcElement* pPreselect = nullptr, tcDocument* pDoc = nullptr)
    {
        pDlg = new CDlgDTD(nullptr, pDoc ? pDoc : &t.doc, wxSize(900, 640), nMode, pPreselect);
        pDlg->Show();
        qtest::PumpEvents(30);
        return pDlg;
    }
    // A click on a row, or on empty space (-1), as the list reports it.
    void SelectRow(long nRow)
    {
        wxListCtrl* pList = pDlg->m_pElementList;
        if (nRow < 0)
        {
            // Empty space is imitated by deselecting the selected row. With nothing selected there
            // is no state to change and the list reports nothing.
            const long nOld = pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
            if (nOld >= 0)
                pList->SetItemState(nOld, 0, wxLIST_STATE_SELECTED);
        }
        else
            pList->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        qtest::PumpEvents(10);
    }

    // Built with the fixture object, before SetUp, so it exists even when the test is skipped.
    tcDTDDoc t;
    CDlgDTD* pDlg = nullptr;
};
}
