// CEDICT import: tone marks from numbered pinyin, the line format, a new
// dictionary and a merge.
#include "importers/ImporterCEDICT.h"

#include "foundation/vkUtils.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(CEDICTPinyin, NumberedPinyinTakesToneMarksOnTheRightVowel)
{
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    } aCases[] = {
        {L"ni3 hao3", L"nǐ hǎo"}, {L"xiao3", L"xiǎo"},  {L"liu2", L"liú"},   {L"gui4", L"guì"},
        {L"xue2", L"xué"},        {L"you3", L"yǒu"},    {L"er2", L"ér"},     {L"ma5", L"ma"},
        {L"A A zhi4", L"  zhì"},  {L"nu:3", L"nǚ"},     {L"lu:e4", L"lüè"},  {L"Ou1", L"Ōu"},
        {L"Ai4", L"Ài"},          {L"Bei3", L"Běi"},    {L"lu:5", L"lü"},    {L"", L""},
        {L"ni3  hao3", L"nǐ  hǎo"}, {L"xx", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tCEDICTPinyinToToneMarks(c.sIn), c.sOut) << c.sIn;
}

namespace
{
const char* const kCEDICT = "# CC-CEDICT\n"
                            "#! version=1\n"
                            "\n"
                            "你好 你好 [ni3 hao3] /hello/hi/\n"
                            "中國 中国 [Zhong1 guo2] /China/\n"
                            "女 女 [nu:3] /female/woman/\n"
                            "行 行 [xing2] /to walk//OK/\n"
                            "行 行 [hang2] /row/\n"
                            "空 空 [kong1] /\n"
                            "無 无 [wu2]\n"
                            "單 单 [dan1] /single/\n"
                            "謝謝 谢谢 [xie4 xie5] /thanks/\n"
                            "學 学 [xue2] /to learn/\n"
                            "書 书 [shu1] /book/\n"
                            "綠 绿 [lu:4] /green/\n"
                            "歐 欧 [Ou1] /Europe/\n"
                            "愛 爱 [ai4] /love/\n"
                            "水 水 [shui3] /water/\n"
                            "山 山 [shan1] /mountain/\n"
                            "noline\n"
                            "火 火 [huo3] /fire/\n"
                            "月 月 [yue4] /moon/ month/\n"
                            "日 日 [ri4] /sun/";

struct tsCEDICT
{
    tcDocument doc;
    CImporterCEDICT io;
    explicit tsCEDICT(const std::string& sPath)
    {
        doc.CreateDoc(L"Vantor");
        io.OpenDatasource(tFromUTF8(sPath).c_str());
        io.AttachDoc(&doc);
    }
    ~tsCEDICT()
    {
        io.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcNode* Find(const std::wstring& sTraditional, int nSkip = 0)
    {
        tcLanguage* p = doc.GetDictionary()->GetLanguage(0);
        tcAttribute* pAttr = doc.GetDTD()->GetElementByID(4)->FindAttributeByName(L"Traditional");
        for (tcNode* e : p->GetChildren())
            if (e->GetAttributeDisplayAsString(pAttr, L",") == sTraditional && nSkip-- == 0)
                return e;
        return nullptr;
    }
    std::wstring Value(tcNode* p, const wchar_t* s)
    {
        return p->GetAttributeDisplayAsString(p->GetElement()->FindAttributeByName(s), L",");
    }
    int Glosses(tcNode* pEntry)
    {
        int n = 0;
        for (tcNode* s : pEntry->GetChildren())
            n += static_cast<int>(s->GetNumChildren());
        return n;
    }
};
}

TEST(CEDICTImport, ANewDictionaryHoldsOneEntryPerLineWithFieldsAndSenses)
{
    const std::string sPath = qtest::MakeTempDir("cedict") + "/a.u8";
    qtest::WriteFile(sPath, kCEDICT);
    tsCEDICT t(sPath);
    int n = 0;
    wchar_t buf[16] = {0};
    ASSERT_EQ(t.io.LoadDictionary(n, buf), 0);
    tcDictionary* pRoot = t.doc.GetDictionary();
    ASSERT_EQ(pRoot->GetNumSections(), 2);
    EXPECT_EQ(pRoot->GetLanguage(0)->GetNumChildren(), 19u);
    tcElement* pEntryType = t.doc.GetDTD()->GetElementByID(4);
    EXPECT_EQ(pEntryType->FindAttributeByName(L"LemmaSign"), nullptr);
    EXPECT_NE(pEntryType->FindAttributeByName(L"Simplified"), nullptr);
    tcNode* p = t.Find(L"中國");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(t.Value(p, L"Simplified"), L"中国");
    EXPECT_EQ(t.Value(p, L"Pinyin"), L"Zhōng guó");
    EXPECT_EQ(t.Value(p, L"PinyinNum"), L"Zhong1 guo2");
    EXPECT_EQ(t.Value(t.Find(L"女"), L"Pinyin"), L"nǚ");
    EXPECT_EQ(t.Glosses(t.Find(L"你好")), 2);
    // Two slashes in a row add nothing; a single slash gives a sense without
    // glosses; no glosses give no sense.
    EXPECT_EQ(t.Glosses(t.Find(L"行")), 2);
    EXPECT_EQ(t.Find(L"空")->GetNumChildren(), 1u);
    EXPECT_EQ(t.Glosses(t.Find(L"空")), 0);
    EXPECT_EQ(t.Find(L"無")->GetNumChildren(), 0u);
    // Same simplified form: two entries in file order; the last line without
    // a line end is read.
    EXPECT_EQ(t.Value(t.Find(L"行", 1), L"PinyinNum"), L"hang2");
    EXPECT_NE(t.Find(L"日"), nullptr);
}

TEST(CEDICTImport, AMergeAddsToTheFirstSectionAndKeepsLemmaSign)
{
    const std::string sDir = qtest::MakeTempDir("cedictmerge");
    qtest::WriteFile(sDir + "/a.u8", kCEDICT);
    qtest::WriteFile(sDir + "/b.u8", "人 人 [ren2] /person/\n");
    tsCEDICT t(sDir + "/a.u8");
    int n = 0;
    wchar_t buf[16] = {0};
    ASSERT_EQ(t.io.LoadDictionary(n, buf), 0);
    CImporterCEDICT second;
    second.OpenDatasource(tFromUTF8(sDir + "/b.u8").c_str());
    second.AttachDoc(&t.doc);
    EXPECT_EQ(second.LoadMerge(n, buf), 0);
    second.DetachDoc();
    EXPECT_EQ(t.doc.GetDictionary()->GetLanguage(0)->GetNumChildren(), 20u);
    EXPECT_EQ(t.Value(t.Find(L"人"), L"Pinyin"), L"rén");
    CImporterCEDICT missing;
    missing.OpenDatasource(L"/nonexistent/file.u8");
    missing.AttachDoc(&t.doc);
    EXPECT_EQ(missing.LoadMerge(n, buf), -1);
    missing.DetachDoc();
}
