// A batch run's script selects each of 2,000 entries in turn, reading the
// program's memory at the start and at the end of the walk: the entries'
// check-list columns are reused, so the walk ends holding what it held
// after its first hundred entries.
#include "../../support/vkDocFixture.h"
#include "../../support/vkEndToEnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// A termbase of n entries whose element type has two multiple-choice lists.
bool WriteListDocument(const std::string& sPath, int n)
{
    qdoc::tcTestDoc d(true);
    auto* pColours = new tcAttrList(L"Colours");
    pColours->SetID(901);
    pColours->AddListItem(31, L"red", true);
    pColours->AddListItem(32, L"green", true);
    pColours->AddListItem(33, L"blue", true);
    d.doc.GetDTD()->AddAttrListLoad(pColours);
    tcElement* pEntryType = d.doc.GetDTD()->GetElementByID(4);
    tcAttribute* pTags = qnode::AddAttr(pEntryType, 60, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, pColours, L"Tags");
    qnode::AddAttr(pEntryType, 61, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, pColours, L"Marks");
    tcLanguage* pSection = d.pRoot->AddLanguage(L"English", 0);
    if (!pSection)
        return false;
    for (int i = 0; i < n; ++i)
    {
        tcEntry* e = d.Entry((L"entry" + std::to_wstring(100000 + i)).c_str());
        e->AddAttributeListID(pTags, 31 + static_cast<unsigned>(i % 3));
        pSection->AddChildLast(e);
    }
    tcKelvoniFile file;
    file.AttachDoc(&d.doc);
    const int nResult = file.SaveAs(wxString::FromUTF8(sPath).wc_str(), nullptr);
    file.DetachDoc();
    return nResult >= 0;
}

long Figure(const std::vector<std::string>& aLines, const std::string& sTag)
{
    for (const std::string& s : aLines)
    {
        const size_t n = s.find(sTag);
        if (n != std::string::npos)
            return std::atol(s.c_str() + n + sTag.size());
    }
    return -1;
}
}

TEST(AttributesWalkEndToEnd, ABatchScriptSelectingTwoThousandEntriesEndsHoldingWhatItHeldAtItsStart)
{
    const std::string sHome = qtest::MakeTempDir("wqterm-walk");
    const std::string sFile = sHome + "/walk.wqtbase";
    ASSERT_TRUE(WriteListDocument(sFile, 2000));
    qtest::WriteFile(sHome + "/walk.lua",
                     "local function held()\n"
                     "  for line in io.lines('/proc/self/status') do\n"
                     "    local n = line:match('^RssAnon:%s*(%d+)') if n then return n end\n"
                     "  end\n"
                     "end\n"
                     "local w = tFrameWindow():GetLanguageWindow(tFrameWindow():GetSelectedSection())\n"
                     "local n = 0\n"
                     "for i = 0, 1999 do\n"
                     "  local e = w:GetLemmaListEntry(i)\n"
                     "  if e then w:SetNodeSelection(e) n = n + 1 end\n"
                     "  if i == 99 then tLuaLog('WALK START ' .. held()) end\n"
                     "end\n"
                     "tLuaLog('WALK END ' .. held())\n"
                     "tLuaLog('WALK COUNT ' .. n)\n");
    const qe2e::tsRun r = qe2e::tRunAutoExit("--runluascript '" + sHome + "/walk.lua' '" + sFile + "'", sHome);
    ASSERT_EQ(0, r.nExit) << r.sStdout;
    const long nStart = Figure(r.aLines, "WALK START "), nEnd = Figure(r.aLines, "WALK END ");
    ASSERT_EQ(2000, Figure(r.aLines, "WALK COUNT ")) << r.sStdout;
    ASSERT_GT(nStart, 0) << r.sStdout;
    std::printf("held after 100 selections %ld KiB, after 2,000 %ld KiB\n", nStart, nEnd);
    // Each selection once kept some 700 KB of columns until the program was
    // next idle, which a script's walk never lets it be. The address
    // sanitizer holds freed memory back for a while: there the walk's end
    // within the test's time is the measure.
#ifndef QUARN_SANITIZED
    EXPECT_LT(nEnd - nStart, 32 * 1024);
#endif
}
