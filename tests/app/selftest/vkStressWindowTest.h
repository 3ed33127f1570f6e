// Section-window tests of the stress tester's actions: the document as the
// program's current one in a real frame, an entry selected, an action run.
#pragma once

#include "../../support/vkSectionFixture.h"
#include "vkCaptureStdout.h"

#include "selftest/vkStressTestSystem.h"

#include <string>

namespace qself
{
class tcStressWindowTest : public tcSectionTest
{
protected:
    // The frame and a window on the first section, as the current document.
    CSection* OpenDocumentWindow(qtest::tcExportFixture& f)
    {
        OpenFrame();
        g_App.AppSetDoc(&f.doc);
        CSection* p = OpenSection(&f.doc, f.pSection1);
        g_App.aSections.resize(1);
        g_App.aSections[0].pLanguage = f.pSection1;
        g_App.nSelectedSection = 0;
        qtest::PumpEvents(50);
        return p;
    }
    void Select(CSection* p, tcEntry* e)
    {
        p->SetSelectedEntry(e->GetID(), false);
        qtest::PumpEvents(50);
        ASSERT_EQ(p->GetSelectedEntry(), e);
    }
    // The action's log.
    static std::string Perform(int nId)
    {
        return qtest::tCaptureStdout([nId] { tStressTestPerformAction(nId); });
    }
};
}
