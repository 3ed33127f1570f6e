// A section window over ten entries "e0" to "e9" for the tag, snapshot and
// tag-command tests, and an HTML view that records what it is given.
#pragma once

#include "vkRecordingHtmlView.h"
#include "vkSectionFixture.h"

#include "model/vkDocument.h"
#include "model/vkLanguage.h"

#include <wx/listctrl.h>

#include <string>
#include <vector>

class tcTagTest : public tcSectionTest
{
protected:
    // Ten entries "e0" to "e9", made in reverse so that row order and ID
    // order differ.
    CSection* OpenTen()
    {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        qtest::tcExportFixture& f = Doc(o);
        for (int i = 9; i >= 0; --i)
            f.AddEntry(f.pSection1, (L"e" + std::to_wstring(i)).c_str());
        OpenFrame();
        CSection* p = OpenSection(&f.doc, f.pSection1);
        qtest::PumpEvents(10);
        return p;
    }
    static tcNode* Row(CSection* p, int n) { return p->GetSortedEntryAt(static_cast<unsigned>(n)); }
    static void Select(CSection* p, int nRow)
    {
        if (nRow < 0)
        {
            p->SetSelectedEntry(0, true);
            for (long i = 0; i < p->m_pEntryList->GetItemCount(); ++i)
                p->m_pEntryList->SetItemState(i, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        }
        else
            p->SetSelectedEntry(Row(p, nRow)->GetID(), true);
        qtest::PumpEvents(5);
    }
    static std::vector<int> TaggedRows(CSection* p)
    {
        std::vector<int> an;
        for (int i = 0; i < static_cast<int>(p->m_apSorted.size()); ++i)
            if (p->IsTagged(Row(p, i)))
                an.push_back(i);
        return an;
    }
    static void TagRows(CSection* p, const std::vector<int>& anRows)
    {
        p->ClearAllTags();
        for (int n : anRows)
            p->Tag(Row(p, n));
    }
};
