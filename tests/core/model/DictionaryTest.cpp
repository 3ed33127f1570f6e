/*
 * Tests the dictionary root node: how it stores and resolves the sound path, fills and empties
 * itself, and adds sections. The fixture supplies a document with a root, while two tests also use
 * a bare tcDictionary to cover a root without a document.
 */
#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

namespace
{
using qdoc::tcTestDoc;

TEST(DictionaryTest, SoundPathStoresATrailingSeparator)
{
    tcTestDoc t;
    struct
    {
        const wchar_t* sIn;
        const wchar_t* sStored;
    } cases[] = {
        {L"sounds", L"sounds/"}, {L"sounds/", L"sounds/"}, {L"media\\sounds\\", L"media\\sounds\\"},
        {L"", L""},              {nullptr, L""},
    };
    // A slash is added only when the text ends in neither kind of separator, so a trailing
    // backslash stays as it is. Empty and null input are stored as empty text and get no slash.
    for (const auto& c : cases)
    {
        t.pRoot->SetSoundPath(c.sIn);
        EXPECT_STREQ(c.sStored, t.pRoot->GetSoundPath());
    }
}

TEST(DictionaryTest, DocumentSoundPathResolvesAgainstTheDocumentFolder)
{
    tcTestDoc t;
    const std::wstring sHome = wxFileName::GetHomeDir().ToStdWstring();
    // The stored path is joined to the folder and then normalised: for media/./a/../b/ under
    // /data/dict the dot is dropped and a cancels with the two dots, leaving /data/dict/media/b/.
    // Without a folder a relative path stays relative.
    struct
    {
        const wchar_t* sStored;
        const wchar_t* sFolder;
        std::wstring sWant;
    } cases[] = {
        {L"", L"/data/dict", L"/data/dict/"},
        {L"../media/", L"/data/dict", L"/data/media/"},
        {L"media/./a/../b/", L"/data/dict", L"/data/dict/media/b/"},
        {L"/abs/media/", L"/data/dict", L"/abs/media/"},
        {L"..\\media\\", L"/data/dict", L"/data/media/"}, // made on Windows
        {L"media\\sounds", L"/data/dict", L"/data/dict/media/sounds/"},
        {L"~/media/", L"/data/dict", sHome + L"/media/"},
        {L"../media/", L"", L"../media/"},
        {L"", L"", L"./"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << wxString(c.sStored) << " in " << wxString(c.sFolder));
        // Writes attribute 8 directly, because SetSoundPath would add a separator and media\sounds
        // could not be tested without one.
        t.pRoot->SetAttributeSByID(8, c.sStored);
        t.doc.SetDocumentPath(c.sFolder);
        EXPECT_EQ(c.sWant, t.pRoot->GetDocumentSoundPath());
    }
    // A dictionary outside a document has no folder to resolve against and answers with the
    // current directory.
    tcDictionary loose;
    EXPECT_EQ(L"./", loose.GetDocumentSoundPath());
}

TEST(DictionaryTest, CreateFillsTheRootAndDestroyEmptiesIt)
{
    tcTestDoc t;
    t.pRoot->Create(L"Name", L"One", 1, L"Two", 2, L"Desc", L"Author");
    t.pRoot->SetCopyright(L"(c)");
    t.pRoot->SetURL(L"http://x");
    t.pRoot->SetSoundPath(L"snd");
    EXPECT_EQ(L"Name", t.pRoot->GetDatabaseName());
    EXPECT_EQ(L"Desc", t.pRoot->GetDescription());
    EXPECT_EQ(L"Author", t.pRoot->GetCreatedBy());
    ASSERT_EQ(2, t.pRoot->GetNumLanguages());
    EXPECT_EQ(L"Two", t.pRoot->GetLanguage(1)->GetName());
    EXPECT_EQ(nullptr, t.pRoot->GetSection(2));
    EXPECT_EQ(nullptr, t.pRoot->GetSection(-1));
    EXPECT_EQ(&t.doc, t.pRoot->GetDoc());

    // Only children of class exactly 2 count as sections.
    tcNode* pOther = t.doc.AllocateElementByID(5, true, false);
    t.pRoot->AddChildLast(pOther);
    EXPECT_EQ(2, t.pRoot->GetNumSections());

    t.pRoot->Destroy();
    // Destroy clears attributes 1 to 5 and the sections. The sound path and the child that is no
    // section survive, which leaves one child.
    for (unsigned id = 1; id <= 5; ++id)
        EXPECT_STREQ(L"", t.pRoot->GetAttributeSByID(id)) << id;
    EXPECT_STREQ(L"snd/", t.pRoot->GetSoundPath());
    EXPECT_EQ(0, t.pRoot->GetNumSections());
    EXPECT_EQ(1u, t.pRoot->GetNumChildren());
    EXPECT_EQ(0u, t.pRoot->GetID());
}

TEST(DictionaryTest, InsertLanguagePlacesTheSectionAndMonolingualMakesOne)
{
    tcTestDoc t;
    t.pRoot->CreateMonolingual(L"M", L"Only", 0, L"d", L"c");
    ASSERT_EQ(1, t.pRoot->GetNumSections());
    tcLanguage* pFirst = t.pRoot->InsertLanguage(L"First", 0, 4);
    // Position 99 lies past the end, so the section is appended; the order is then First, Only,
    // Last.
    tcLanguage* pLast = t.pRoot->InsertLanguage(L"Last", 99, 0);
    ASSERT_EQ(3, t.pRoot->GetNumSections());
    EXPECT_EQ(pFirst, t.pRoot->GetLanguage(0));
    EXPECT_EQ(pLast, t.pRoot->GetLanguage(2));
    EXPECT_EQ(4, pFirst->GetOptions());
    EXPECT_EQ(t.doc.GetSortMethod(0), pLast->GetSectionSortMethod());
    EXPECT_NE(pFirst->GetID(), pLast->GetID());

    // Without a section element type nothing is added.
    t.doc.GetDTD()->DeleteElement(t.doc.GetDTD()->GetElementByID(2));
    EXPECT_EQ(nullptr, t.pRoot->AddLanguage(L"None", 0));
    EXPECT_EQ(3, t.pRoot->GetNumSections());
}

TEST(DictionaryTest, ClassInformation)
{
    tcDictionary d;
    EXPECT_EQ(NODE_DICTIONARY, d.GetClassType());
    EXPECT_TRUE(d.IsKindOfClass(NODE_NODE));
    EXPECT_TRUE(d.IsKindOfClass(NODE_DICTIONARY));
    EXPECT_FALSE(d.IsKindOfClass(NODE_SECTION));
    EXPECT_STREQ(L"NODE_DICTIONARY", d.GetClassName());
    // A dictionary created on its own answers null here and does not crash.
    EXPECT_EQ(nullptr, d.GetDoc());
}
}
