// Native files of versions before 46: entry change times become a
// "Modified" attribute, the sounds section becomes sound attributes or
// "Sound" nodes, cross-reference types come from the root's record, and
// files older than the oldest readable version are refused clearly.
#include "io/vkKelvoniFile.h"

#include "foundation/vkLocalisation.h"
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

#include "KelvoniLegacyFile.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using qlegacy::tsOldFile;

// Writes one record of the sounds section. The owning entry's ID comes first and ties the file
// name to its entry, as 10 does for alpha. The fields carry no tags, so their order and widths
// have to match what the loader reads.
void WriteSound(tcKelvoniWriter& w, unsigned nID, const wchar_t* sFile)
{
    w.WriteInt32(static_cast<int>(nID));
    w.WriteInt32(7);
    w.WriteString(sFile);
    w.WriteString(L"");
    w.WriteTimestamp(wxDateTime(1, wxDateTime::Jan, 2010, 0, 0, 0));
}

using tcLoadedOld = qlegacy::tcLoaded;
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
    // Only the year is sought, which leaves the rest of the date's text form free. Taking the
    // second entry also covers a time that is not the first in the file.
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
    // The section is a sound path, a count and that many records, so the 2 has to agree with the
    // calls of WriteSound. The path has no final slash here and is expected back as "media/".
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
        // No entry has more than one sound here, so an attribute on entry type 4 can hold each
        // file name and no extra element type may appear.
        EXPECT_EQ(nullptr, loaded.doc.GetDTD()->FindElementByName(L"Sound"));
    }
    // Entry 10 now has two sounds, more than one attribute can hold, so the loader turns to
    // "Sound" child nodes for the whole file: alpha gets two, and beta with its single sound gets
    // one as well.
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
    // The index counts from 0, so 1 asks for the second node; finding two.wav there shows that the
    // order of the records is kept.
    EXPECT_STREQ(L"two.wav", pAlpha->GetNthChildOfElementType(pSound->GetID(), 1)->GetAttributeS(pFile));
    EXPECT_EQ(1, loaded.Section()->GetEntry(1)->GetNumChildrenOfElementType(pSound->GetID()));
}

TEST(KelvoniOldFile, ZeroCrossReferenceTypeOfVersion35MovesEveryTypeUpByOne)
{
    tsOldFile f;
    f.nVersion = 35;
    f.aEntries = {{10, L"alpha"}, {11, L"beta"}};
    // The pair is a type and a target, here type 0 and entry 11. After loading, the same reference
    // must have type 1 and still lead to beta, or it would name a type that no longer exists.
    f.aRefs = {{0, 11}};
    // The tail holds the number of types, an ID and a name for each, and one more Int32. Because
    // ID 0 is in the list, all IDs go up by one: See from 0 to 1, Compare from 1 to 2.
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

TEST(KelvoniOldFile, VersionsOutsideTheReadableRangeAreRefusedWithTheReason)
{
    tsOldFile f;
    // Each side of the range has its own reason.
    // (The key itself while no catalogue is loaded.)
    const struct
    {
        int nVersion;
        const char* sKey;
        // The readable version nearest to the refused one: 17 for version 16, 51 for version 52.
        // It goes into the message after the file's own version.
        int nBound;
    } aCases[] = {{16, "WQDICT_OLDER_VERSION", 17}, {52, "WQDICT_NEWER_VERSION", 51}};
    for (const auto& c : aCases)
    {
        const int v = c.nVersion;
        f.nVersion = v;
        tcLoadedOld loaded(f);
        EXPECT_LT(loaded.nResult, 0) << v;
        ASSERT_EQ(1u, loaded.file.GetLoadErrors().size()) << v;
        EXPECT_EQ(loaded.file.GetLoadErrors()[0],
                  wxString::Format(g_LocEngine.FindTranslation(c.sKey), v, c.nBound).ToStdWstring())
            << wxString(loaded.file.GetLoadErrors()[0]).utf8_str().data();
        EXPECT_EQ(nullptr, loaded.doc.GetDictionary());
    }
}

TEST(KelvoniOldFile, ClassByte15IsAnElementInVersion50AndCDATAInVersion51)
{
    tsOldFile f;
    f.aEntries = {{10, L"alpha"}};
    f.bClass15Child = true;
    // Just the version number is changed between the two rounds: class byte 15 has to give element
    // 950 of type 9 in version 50 and a CDATA node in version 51.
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
            // The class is asserted before the cast below, since casting another node class to
            // tcCDATA would be undefined.
            ASSERT_TRUE(pChild->IsClass(NODE_CDATA));
            EXPECT_STREQ(L"<raw/>", static_cast<tcCDATA*>(pChild)->GetText());
        }
        // Files of these versions have no entry change times.
        EXPECT_EQ(nullptr, loaded.doc.GetDTD()->GetElementByID(4)->FindAttributeByName(L"Modified"));
    }
}
