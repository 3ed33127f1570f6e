// Native files of versions before 46: entry change times become a
// "Modified" attribute, the sounds section becomes sound attributes or
// "Sound" nodes, cross-reference types come from the root's record, and
// files older than the oldest readable version are refused clearly.
#include "io/vkKelvoniFile.h"

#include "foundation/vkPaths.h"
#include "io/vkKelvoniNodes.h"
#include "io/vkKelvoniStream.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Writes a file of an older version by hand: a schema of root (1), section
// (2), entry (4) and references (6) with no style sets, one section named
// "Old" and one entry per lemma, each entry with the given node ID.
struct tsOldFile
{
    int nVersion = 45;
    std::vector<std::pair<unsigned, std::wstring>> aEntries;
    // Written after the tree (the sounds section of versions 28 to 42).
    std::function<void(tcKelvoniWriter&)> fAfterTree;
    // Written at the end of the root's record (versions before 44).
    std::function<void(tcKelvoniWriter&)> fRootRecordTail;
    // References of the first entry: {type, target}.
    std::vector<std::pair<int, unsigned>> aRefs;
    wxDateTime tEntryTime = wxDateTime(5, wxDateTime::Mar, 2019, 14, 30, 0);
    // A child of the first entry announced by class byte 15 (versions 49 on).
    bool bClass15Child = false;

    std::string Bytes() const
    {
        const int v = nVersion;
        wxMemoryOutputStream out;
        tcKelvoniWriter w(&out);
        // Header.
        w.WriteData("KelvoniLex_Dict.", 16);
        for (int i = 0; i < 4; ++i)
            w.WriteByte(0);
        w.WriteInt32(1);
        w.WriteInt32(0);
        w.WriteInt32(5);
        w.WriteInt32(v);
        w.WriteByte(1);
        w.WriteByte(0);
        w.WriteByte(0xFF);
        w.WriteByte(0xFF);
        w.WriteTimestamp(wxDateTime(1, wxDateTime::Jan, 2020, 12, 0, 0));
        w.WriteInt32(1000);
        // Schema section.
        w.WriteInt32(10000);
        w.WriteInt32(1);
        w.WriteInt32(0);
        struct tsAttr
        {
            int nID;
            int nType;
            const wchar_t* sName;
        };
        struct tsType
        {
            int nClass;
            int nID;
            const wchar_t* sName;
            std::vector<tsAttr> aAttrs;
            std::vector<int> aChildren;
        };
        const std::vector<tsType> aTypes = {
            {NODE_DICTIONARY, 1, L"Dictionary", {{1, ATTR_CDATA, L"Name"}}, {2}},
            {NODE_SECTION, 2, L"Language", {{1, ATTR_CDATA, L"Name"}, {2, ATTR_NDATA, L"Options"}}, {4}},
            {NODE_ENTRY, 4, L"Entry", {{1, ATTR_CDATA, L"LemmaSign"}, {6, ATTR_NDATA, L"HomonymNumber"}}, {6, 9}},
            {NODE_REFERENCES, 6, L"References", {}, {}},
            {NODE_NODE, 9, L"Note", {}, {}},
        };
        w.WriteInt32(static_cast<int>(aTypes.size()));
        for (const tsType& t : aTypes)
        {
            w.WriteInt32(t.nClass);
            w.WriteInt32(t.nID);
            w.WriteInt32(0);
            w.WriteString(t.sName);
            w.WriteInt32(static_cast<int>(t.aAttrs.size()));
            for (const tsAttr& a : t.aAttrs)
            {
                w.WriteInt32(a.nID);
                w.WriteInt32(0);
                w.WriteInt32(a.nType);
                w.WriteInt32(ATTRDEF_IMPLIED);
                w.WriteString(a.sName);
                w.WriteString(L"");
                w.WriteInt32(0);
            }
        }
        for (const tsType& t : aTypes)
        {
            w.WriteInt32(static_cast<int>(t.aChildren.size()));
            for (int c : t.aChildren)
            {
                w.WriteInt32(c);
                w.WriteInt32(CHILD_ZEROORMORE);
                w.WriteInt32(0);
            }
        }
        w.WriteInt32(0); // entities
        w.WriteByte(0);
        if (v >= 44)
        {
            w.WriteInt32(0);
            w.WriteInt32(0);
        }
        if (v >= 37)
            w.WriteInt32(0); // style sets
        else
        {
            // The one style set of old sections: no styles, an empty order.
            w.WriteInt32(0);
            w.WriteInt32(0);
        }
        if (v >= 40)
            w.WriteInt32(0); // sort methods
        // Tree: root. From version 49 every node is announced by its class.
        if (v >= 49)
            w.WriteByte(NODE_DICTIONARY);
        w.WriteInt32(1);
        w.WriteInt32(1);
        if (v >= 27 && v <= 40)
            w.WriteString(L"dropped");
        for (int i = 0; i < 5; ++i)
            w.WriteString(i == 0 ? L"Old dictionary" : L"");
        if (fRootRecordTail)
            fRootRecordTail(w);
        w.WriteString(L"Old dictionary");
        w.WriteInt32(1);
        // The section.
        if (v >= 49)
            w.WriteByte(NODE_SECTION);
        w.WriteInt32(2);
        w.WriteInt32(2);
        w.WriteString(L"Old");
        w.WriteInt32(0);
        w.WriteString(L"");
        w.WriteInt32(0);
        if (v >= 36)
        {
            w.WriteInt32(0);
            w.WriteInt32(4);
            w.WriteInt32(3);
        }
        if (v >= 38)
        {
            w.WriteInt32(0);
            w.WriteInt32(0);
        }
        if (v >= 40)
            w.WriteInt32(0);
        w.WriteString(L"Old");
        w.WriteInt32(0);
        w.WriteInt32(static_cast<int>(aEntries.size()));
        for (size_t i = 0; i < aEntries.size(); ++i)
        {
            const bool bRefs = i == 0 && !aRefs.empty();
            const bool bClass15 = i == 0 && bClass15Child;
            if (v >= 49)
                w.WriteByte(NODE_ENTRY);
            w.WriteInt32(4);
            w.WriteInt32(static_cast<int>(aEntries[i].first));
            if (v <= 45)
                w.WriteTimestamp(tEntryTime);
            w.WriteString(aEntries[i].second);
            w.WriteInt32(0);
            w.WriteInt32((bRefs ? 1 : 0) + (bClass15 ? 1 : 0));
            if (bClass15)
            {
                w.WriteByte(15);
                if (v >= 51)
                    w.WriteString(L"<raw/>");
                else
                {
                    w.WriteInt32(9);
                    w.WriteInt32(950);
                }
                w.WriteInt32(0);
            }
            if (bRefs)
            {
                if (v >= 49)
                    w.WriteByte(NODE_REFERENCES);
                w.WriteInt32(6);
                w.WriteInt32(900);
                w.WriteInt32(static_cast<int>(aRefs.size()));
                for (const auto& r : aRefs)
                {
                    w.WriteInt32(r.first);
                    w.WriteInt32(static_cast<int>(r.second));
                    w.WriteInt32(0);
                }
                w.WriteInt32(0);
            }
        }
        if (fAfterTree)
            fAfterTree(w);
        else if (v >= 28 && v <= 42)
        {
            w.WriteString(L"");
            w.WriteInt32(0);
        }
        w.WriteInt32(0); // blocks
        std::string s(out.GetSize(), '\0');
        out.CopyTo(&s[0], s.size());
        return s;
    }
};

void WriteSound(tcKelvoniWriter& w, unsigned nID, const wchar_t* sFile)
{
    w.WriteInt32(static_cast<int>(nID));
    w.WriteInt32(7);
    w.WriteString(sFile);
    w.WriteString(L"");
    w.WriteTimestamp(wxDateTime(1, wxDateTime::Jan, 2010, 0, 0, 0));
}

struct tcLoadedOld
{
    wxString sOldData = g_sDataPath;
    tcDocument doc;
    tcKelvoniFile file;
    int nResult = -1;

    explicit tcLoadedOld(const tsOldFile& f)
    {
        g_sDataPath = QUARN_BIN_DIR;
        static std::string sDir = qtest::MakeTempDir("kelvoniold");
        const std::string sPath = sDir + "/v" + std::to_string(f.nVersion) + ".wqdict";
        qtest::WriteFile(sPath, f.Bytes());
        doc.CreateDoc(L"");
        file.AttachDoc(&doc);
        file.OpenDatasource(wxString::FromUTF8(sPath).wc_str());
        int nPercent = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
    }
    ~tcLoadedOld()
    {
        file.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
        g_sDataPath = sOldData;
    }
    tcLanguage* Section() { return doc.GetDictionary()->GetLanguage(0); }
};
}

TEST(KelvoniOldFile, EntryChangeTimesOfVersion45BecomeTheModifiedAttribute)
{
    tsOldFile f;
    f.aEntries = {{10, L"alpha"}, {11, L"beta"}};
    tcLoadedOld loaded(f);
    ASSERT_EQ(0, loaded.nResult);
    EXPECT_TRUE(loaded.file.GetLoadErrors().empty());
    tcElement* pEntryType = loaded.doc.GetDTD()->GetElementByID(4);
    tcAttribute* pModified = pEntryType->FindAttributeByName(L"Modified");
    ASSERT_NE(nullptr, pModified);
    EXPECT_EQ(ATTRDEF_DATECHANGED, pModified->GetDefaultType());
    EXPECT_GE(pModified->GetID(), 10000u);
    ASSERT_EQ(2, loaded.Section()->GetNumEntries());
    const std::wstring sStamp = loaded.Section()->GetEntry(1)->GetAttributeS(pModified);
    EXPECT_NE(std::wstring::npos, sStamp.find(L"2019")) << sStamp;
    EXPECT_STREQ(L"beta", loaded.Section()->GetEntry(1)->GetLemmaSign());
}

TEST(KelvoniOldFile, SoundsOfVersion42BecomeAttributesOrSoundNodes)
{
    tsOldFile f;
    f.nVersion = 42;
    f.aEntries = {{10, L"alpha"}, {11, L"beta"}};
    f.fRootRecordTail = [](tcKelvoniWriter& w) {
        w.WriteInt32(0);
        w.WriteInt32(0);
    };
    f.fAfterTree = [](tcKelvoniWriter& w) {
        w.WriteString(L"media");
        w.WriteInt32(2);
        WriteSound(w, 10, L"alpha.wav");
        WriteSound(w, 11, L"beta.wav");
    };
    {
        tcLoadedOld loaded(f);
        ASSERT_EQ(0, loaded.nResult);
        EXPECT_STREQ(L"media/", loaded.doc.GetDictionary()->GetSoundPath());
        tcAttribute* pFile = loaded.doc.GetDTD()->GetElementByID(4)->FindAttributeByName(L"SoundFile");
        ASSERT_NE(nullptr, pFile);
        EXPECT_EQ(ATTRDEF_SOUNDFILE, pFile->GetDefaultType());
        EXPECT_STREQ(L"beta.wav", loaded.Section()->GetEntry(1)->GetAttributeS(pFile));
        EXPECT_EQ(nullptr, loaded.doc.GetDTD()->FindElementByName(L"Sound"));
    }
    f.fAfterTree = [](tcKelvoniWriter& w) {
        w.WriteString(L"");
        w.WriteInt32(3);
        WriteSound(w, 10, L"one.wav");
        WriteSound(w, 10, L"two.wav");
        WriteSound(w, 11, L"three.wav");
    };
    tcLoadedOld loaded(f);
    ASSERT_EQ(0, loaded.nResult);
    tcElement* pSound = loaded.doc.GetDTD()->FindElementByName(L"Sound");
    ASSERT_NE(nullptr, pSound);
    tcAttribute* pFile = pSound->FindAttributeByName(L"SoundFile");
    ASSERT_NE(nullptr, pFile);
    tcEntry* pAlpha = loaded.Section()->GetEntry(0);
    ASSERT_EQ(2, pAlpha->GetNumChildrenOfElementType(pSound->GetID()));
    EXPECT_STREQ(L"two.wav", pAlpha->GetNthChildOfElementType(pSound->GetID(), 1)->GetAttributeS(pFile));
    EXPECT_EQ(1, loaded.Section()->GetEntry(1)->GetNumChildrenOfElementType(pSound->GetID()));
}

TEST(KelvoniOldFile, ZeroCrossReferenceTypeOfVersion35MovesEveryTypeUpByOne)
{
    tsOldFile f;
    f.nVersion = 35;
    f.aEntries = {{10, L"alpha"}, {11, L"beta"}};
    f.aRefs = {{0, 11}};
    f.fRootRecordTail = [](tcKelvoniWriter& w) {
        w.WriteInt32(2);
        w.WriteInt32(0);
        w.WriteString(L"See");
        w.WriteInt32(1);
        w.WriteString(L"Compare");
        w.WriteInt32(0);
    };
    tcLoadedOld loaded(f);
    ASSERT_EQ(0, loaded.nResult);
    tcDTD* pDTD = loaded.doc.GetDTD();
    ASSERT_NE(nullptr, pDTD->GetCrossRefTypeByID(1));
    EXPECT_STREQ(L"See", pDTD->GetCrossRefTypeByID(1)->GetName());
    EXPECT_STREQ(L"Compare", pDTD->GetCrossRefTypeByID(2)->GetName());
    EXPECT_EQ(nullptr, pDTD->GetCrossRefTypeByID(0));
    tcReferences* pRefs =
        static_cast<tcReferences*>(loaded.Section()->GetEntry(0)->FindNodeOfClassType(NODE_REFERENCES));
    ASSERT_NE(nullptr, pRefs);
    ASSERT_EQ(1u, pRefs->GetNumRefEntries());
    EXPECT_EQ(1u, pRefs->GetRefType(0));
    EXPECT_STREQ(L"beta", pRefs->GetRefEntry(0)->GetLemmaSign());
}

TEST(KelvoniOldFile, VersionsBeforeTheOldestReadableAreRefusedWithTheReason)
{
    tsOldFile f;
    f.nVersion = KELVONI_FILE_VERSION_READ_MIN - 1;
    tcLoadedOld loaded(f);
    EXPECT_LT(loaded.nResult, 0);
    ASSERT_EQ(1u, loaded.file.GetLoadErrors().size());
    EXPECT_NE(std::wstring::npos, loaded.file.GetLoadErrors()[0].find(L"format version 31")) <<
        wxString(loaded.file.GetLoadErrors()[0]).utf8_str().data();
    EXPECT_EQ(nullptr, loaded.doc.GetDictionary());
}

TEST(KelvoniOldFile, ClassByte15IsAnElementInVersion50AndCDATAInVersion51)
{
    tsOldFile f;
    f.aEntries = {{10, L"alpha"}};
    f.bClass15Child = true;
    for (int v : {50, 51})
    {
        f.nVersion = v;
        tcLoadedOld loaded(f);
        ASSERT_EQ(0, loaded.nResult) << v;
        EXPECT_TRUE(loaded.file.GetLoadErrors().empty()) << v;
        tcEntry* pEntry = loaded.Section()->GetEntry(0);
        ASSERT_EQ(1u, pEntry->GetNumChildren()) << v;
        tcNode* pChild = pEntry->GetChild(0);
        if (v == 50)
        {
            EXPECT_EQ(9u, pChild->GetElementTypeID());
            EXPECT_EQ(950u, pChild->GetID());
        }
        else
        {
            ASSERT_TRUE(pChild->IsClass(NODE_CDATA));
            EXPECT_STREQ(L"<raw/>", static_cast<tcCDATA*>(pChild)->GetText());
        }
        // Files of these versions have no entry change times.
        EXPECT_EQ(nullptr, loaded.doc.GetDTD()->GetElementByID(4)->FindAttributeByName(L"Modified"));
    }
}
