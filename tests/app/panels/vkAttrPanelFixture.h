// A test frame holding the two attribute pages over a small document, with
// a fake check-out controller that answers as told.
#pragma once

#include "vkEnglishCatalogue.h"
#include "vkTestSupport.h"
#include "vkToolkitFrame.h"
#include "panels/Section_Attributes.h"
#include "panels/WQXMLEditor.h"
#include "options/vkFieldEditControl.h"
#include "vkPanelFakes.h"

#include "vkExportFixture.h"
#include "vkTestSchema.h"

#include "foundation/vkAssert.h"
#include "io/vkCheckout.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <memory>
#include <string>
#include <vector>

namespace qtest
{
extern bool g_bHaveGui;

// Counts failed assertions.
struct tcAssertCounter : tcAssertHandler
{
    tcAssertCounter() { tcErrorHandlers::RegisterAssertHandler(this); }
    ~tcAssertCounter() { tcErrorHandlers::UnregisterAssertHandler(this); }
    void Notify(const char*, int, const char* sCondition, const wchar_t*) override
    {
        ++nCount;
        sLast = sCondition;
    }
    int nCount = 0;
    std::string sLast;
};

inline tsExportFixtureOptions tNoEntries()
{
    tsExportFixtureOptions o;
    o.bEntries = false;
    return o;
}

// The document (export fixture without entries) is the current document,
// with a fake IO and check-out controller; the frame holds both pages,
// F1 at (0, 0) and F2 below it.
class tcAttrPanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_bHaveGui)
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
        io.SetDoc(&f.doc);
        g_App.AppSetDoc(&f.doc);
        g_App.AppSetIO(&io);
        g_CheckoutControllers[&f.doc] = &checkout;
        if (g_Options.m_aUIConfig.empty())
            AddDefaultUIItems(g_Options);
    }
    void TearDown() override
    {
        if (!g_bHaveGui)
            return;
        if (pFrame)
        {
            p1->ClearControls();
            p2->ClearControls();
            pFrame->Destroy();
            wxTheApp->ProcessIdle();
        }
        g_CheckoutControllers.erase(&f.doc);
        g_App.AppSetIO(nullptr);
        g_App.AppDeleteDoc();
    }

    // Makes the frame and the pages; call after the schema is complete.
    void MakePanels(int nWidth = 400, int nHeight = 300)
    {
        pFrame = new wxFrame(nullptr, wxID_ANY, L"attributes", wxDefaultPosition, wxSize(nWidth + 20, 2 * nHeight + 60));
        state.pDocument = &f.doc;
        state.pF1Controller = &controller;
        p1 = new CAttributes1(&state, pFrame, -1, wxPoint(0, 0), wxSize(nWidth, nHeight));
        p2 = new CAttributes2(&state, pFrame, -1, wxPoint(0, nHeight + 10), wxSize(nWidth, nHeight));
        state.pAttributes1 = p1;
        state.pAttributes2 = p2;
        controller.InitF1Controller(&f.doc, p1, p2);
        p1->Init();
        p2->Init();
        pFrame->Show();
        p1->SetSize(nWidth, nHeight);
        p2->SetSize(nWidth, nHeight);
    }

    void Rebuild(tcNode* pEntry, bool bKeep = false)
    {
        state.pSelectedEntry = pEntry;
        tRebuildAttributes(state, bKeep);
        Settle();
        // The page places the controls the toolkit had not placed yet, at
        // no less than their text's width, and the toolkit's next layout
        // gives them the page's sizes: read after that.
        qtest::WaitForToolkitFrame(pFrame);
    }
    // Lets the toolkit lay out and draw what the rebuild made.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            wxYield();
    }

    // A new element node of the type, appended under the parent.
    tcNode* AddNode(tcNode* pParent, tcElement* pType)
    {
        tcNode* p = f.doc.AllocateElement(pType, true, false);
        pParent->AddChildLast(p);
        return p;
    }
    tcNode* AddText(tcNode* pParent, const wchar_t* sText)
    {
        auto* p = static_cast<tcText*>(f.doc.AllocateTextNode());
        p->SetText(sText);
        pParent->AddChildLast(p);
        return p;
    }

    // What each row is, one letter per row: H heading, T text field, C combo,
    // L list choice, X XML editor, D CDATA, G grouped, ? nothing.
    std::string Kinds() const
    {
        std::string s;
        for (const tsF1Control& r : p1->m_aControls)
        {
            if (r.paSubControls)
                s += 'G';
            else if (r.pHeading)
                s += 'H';
            else if (r.pXMLEditor)
                s += 'X';
            else if (r.pCombo)
                s += 'C';
            else if (r.pChoice)
                s += 'L';
            else if (r.pText)
                s += r.idAttr == 0 ? 'D' : 'T';
            else
                s += '?';
        }
        return s;
    }

    tcExportFixture f{tNoEntries()};
    tcFakePanelIO io;
    tcFakeCheckout checkout;
    tsF1SectionState state;
    CF1Controller controller;
    wxFrame* pFrame = nullptr;
    CAttributes1* p1 = nullptr;
    CAttributes2* p2 = nullptr;
};
}
