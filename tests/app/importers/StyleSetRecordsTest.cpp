// The style-set records of native document XML: a round trip of two style
// sets with orders, styles, borders and autonumbering, the refusals, and a
// merge that leaves the document's sets alone.
#include "importers/ImportXML.h"

#include "foundation/vkUtils.h"
#include "io/vkExportXML.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Ties one importer to one document for the length of a test. The constructor gives the document
// content before anything attaches to it, and Load does the opening and attaching, so a test only
// has to supply a file path.
struct tsStyleDoc
{
    tcDocument doc;
    CXMLImporter io;
    tsStyleDoc() { doc.CreateDoc(L"Vantor"); }
    ~tsStyleDoc()
    {
        // The importer lets go of the document first, because the next two calls take apart what
        // it was attached to. Some tests have already called DetachDoc by then, so a second call
        // has to be harmless.
        io.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Opens the source, then attaches the document, then reads. The counter and the buffer are
    // there because the load calls ask for them; their contents are ignored, and the tests judge a
    // load by the returned result and by the load errors.
    int Load(const std::string& sPath, bool bMerge = false)
    {
        io.OpenDatasource(tFromUTF8(sPath).c_str());
        io.AttachDoc(&doc);
        int n = 0;
        wchar_t buf[16] = {0};
        return bMerge ? io.LoadMerge(n, buf) : io.LoadDictionary(n, buf);
    }
    // Matches part of a message, so a test can name the wording it cares about and stays
    // independent of whatever else the importer puts into the same message.
    bool HasError(const std::wstring& s) const
    {
        for (const std::wstring& e : io.GetLoadErrors())
            if (e.find(s) != std::wstring::npos)
                return true;
        return false;
    }
};

// Puts the given sets between dtd and Dictionary, where the root's content model has them; an
// empty string gives a file with no sets. The schema declares LemmaSign for Lemma and n for Sense
// but no attribute "extra", so that one can only come from an order record.
std::string NativeFile(const std::string& sStyleSets)
{
    const std::string s = "<?xml version=\"1.0\"?>\n"
                          "<!DOCTYPE kelvonilexicon [\n"
                          "<!ELEMENT kelvonilexicon (dtd,styleset*,Dictionary)>\n"
                          "<!ELEMENT Dictionary (Language+)>\n"
                          "<!ELEMENT Language (Lemma*)>\n"
                          "<!ELEMENT Lemma (Sense*)>\n"
                          "<!ATTLIST Lemma LemmaSign CDATA #IMPLIED>\n"
                          "<!ELEMENT Sense (#PCDATA)>\n"
                          "<!ATTLIST Sense n CDATA #IMPLIED>\n"
                          "]>\n<kelvonilexicon><dtd/>" +
                          sStyleSets +
                          "<Dictionary><Language Name=\"en\"><Lemma LemmaSign=\"a\"><Sense n=\"1\">x</Sense></Lemma>"
                          "</Language></Dictionary></kelvonilexicon>\n";
    const std::string sPath = qtest::MakeTempDir("stylesets") + "/a.xml";
    qtest::WriteFile(sPath, s);
    return sPath;
}

// "Print" holds records that are all accepted. "Screen" starts with an accepted style and then has
// three to refuse: a style that writes attributename before type, a style_autonumber standing
// directly in the set, and a style for an element the schema does not have. Their order matters,
// because the stray numbering comes after an accepted attribute style it might wrongly be added
// to.
const char* const kTwoSets =
    "<styleset name=\"Print\"><order><order_element elementname=\"Lemma\">"
    "<order_item type=\"attribute\" name=\"LemmaSign\" visible=\"yes\"/>"
    "<order_item type=\"element\" name=\"Sense\" visible=\"no\"/></order_element>"
    "<order_element elementname=\"Sense\"><order_item type=\"attribute\" name=\"extra\" visible=\"yes\"/>"
    "<order_item type=\"attribute\" name=\"n\" visible=\"yes\"/>"
    "<order_item type=\"pcdata\" name=\"#\" visible=\"yes\"/></order_element></order>"
    "<style type=\"element\" elementname=\"Lemma\" attributename=\"-1\" font=\"Serif\" fontsize=\"12.5\" bold=\"1\" "
    "between=\"; \" paragraph=\"1\" styleT=\"1\" paddingT=\"2.5\" widthT=\"0.5\" colourT=\"ff0000\"/>"
    "<style type=\"attribute\" elementname=\"Sense\" attributename=\"n\" beforei=\"(\" afteri=\")\" "
    "luaModifier=\"a\\nb\">"
    "<style_autonumber type=\"2\" always=\"yes\" breadth=\"no\" depth=\"yes\"/></style>"
    "</styleset>"
    "<styleset name=\"Screen\"><order><order_element elementname=\"Lemma\">"
    "<order_item type=\"element\" name=\"Sense\" visible=\"yes\"/></order_element></order>"
    "<style type=\"attribute\" elementname=\"Sense\" attributename=\"n\" colourf=\"00ff00\">"
    "<style_autonumber type=\"1\" always=\"no\" breadth=\"yes\" depth=\"no\"/></style>"
    "<style attributename=\"n\" type=\"attribute\" elementname=\"Sense\"/>"
    "<style_autonumber type=\"3\" always=\"no\" breadth=\"no\" depth=\"no\"/>"
    "<style type=\"element\" elementname=\"Missing\" attributename=\"-1\"/>"
    "</styleset>";
}

TEST(StyleSetRecords, TwoStyleSetsReplaceTheDefaultWithOrdersStylesBordersAndNumbering)
{
    tsStyleDoc t;
    // The result is 0 although the file holds three refused records: a refused record becomes a
    // load error and does not fail the load.
    ASSERT_EQ(t.Load(NativeFile(kTwoSets)), 0);
    // Two, not three: the set the document had from its creation gives way to the sets of the
    // file.
    ASSERT_EQ(t.doc.GetNumStyleSets(), 2);
    tcStyles* pPrint = t.doc.GetStyleSet(0);
    tcStyles* pScreen = t.doc.GetStyleSet(1);
    EXPECT_STREQ(pPrint->GetName(), L"Print");
    EXPECT_STREQ(pScreen->GetName(), L"Screen");
    tcStyleElement* pLemma = pPrint->FindElementStyleByName(L"Lemma");
    ASSERT_NE(pLemma, nullptr);
    EXPECT_EQ(pLemma->sFont, L"Serif");
    EXPECT_FLOAT_EQ(pLemma->fSize, 12.5f);
    EXPECT_EQ(pLemma->nB, 1);
    EXPECT_EQ(pLemma->sBetween, L"; ");
    EXPECT_TRUE(pLemma->bParagraph);
    EXPECT_EQ(pLemma->BorderT.GetBorderStyle(), 1);
    EXPECT_FLOAT_EQ(pLemma->BorderT.GetPadding(), 2.5f);
    EXPECT_FLOAT_EQ(pLemma->BorderT.GetWidth(), 0.5f);
    EXPECT_STREQ(pLemma->BorderT.GetColour(), L"ff0000");
    tcStyleAttribute* pN = pPrint->FindAttributeStyleByName(L"Sense", L"n");
    ASSERT_NE(pN, nullptr);
    EXPECT_EQ(pN->sBeforeI, L"(");
    // The file holds a backslash followed by the letter n, since the literal above doubles the
    // backslash. The importer turns the two characters into one line feed.
    EXPECT_EQ(pN->m_sLuaModifier, L"a\nb");
    ASSERT_EQ(pN->aAutoNumber.size(), 1u);
    EXPECT_EQ(pN->aAutoNumber[0].eStyle, 2);
    EXPECT_TRUE(pN->aAutoNumber[0].bAlways);
    EXPECT_FALSE(pN->aAutoNumber[0].bBreadth);
    EXPECT_TRUE(pN->aAutoNumber[0].bDepth);
    // The second set's records go to its own style, also through a style
    // that existed in the set before.
    tcStyleAttribute* pN2 = pScreen->FindAttributeStyleByName(L"Sense", L"n");
    ASSERT_NE(pN2, nullptr);
    EXPECT_EQ(pN2->sColourF, L"00ff00");
    // Exactly one entry also shows that the stray style_autonumber of type 3 was not added to the
    // attribute style read before it.
    EXPECT_EQ(pN2->aAutoNumber.size(), 1u);
    // Orders: the attribute item created "extra", pcdata switched text on.
    tcElement* pSense = t.doc.GetDTD()->FindElementByName(L"Sense");
    ASSERT_NE(pSense->FindAttributeByName(L"extra"), nullptr);
    EXPECT_TRUE(pSense->AllowsPCDATA());
    tcElement* pLemmaType = t.doc.GetDTD()->FindElementByName(L"Lemma");
    tcElementOrderItems* pItems = pPrint->GetOrder()->GetOrderElement(pLemmaType);
    const int nSense = pItems->FindIndexElement(pSense->GetID());
    // Has to stop the test on a negative index, which the cast to unsigned below would turn into a
    // huge position.
    ASSERT_GE(nSense, 0);
    // "Screen" sets the same item to visible, so a hidden one here also shows that each set keeps
    // an order of its own.
    EXPECT_FALSE(pItems->GetOrderItem(static_cast<unsigned>(nSense))->IsVisible());
    // Refusals: attributes out of order, numbering with no attribute style,
    // an unknown element.
    EXPECT_TRUE(t.HasError(L"the 'type' attribute must appear first: not added"));
    EXPECT_TRUE(t.HasError(L"style_autonumber with no valid attribute style"));
    EXPECT_TRUE(t.HasError(L"style with invalid 'elementname': not added"));
}

TEST(StyleSetRecords, WrittenStyleSetsReadBackUnchanged)
{
    tsStyleDoc t;
    ASSERT_EQ(t.Load(NativeFile(kTwoSets)), 0);
    t.io.DetachDoc();
    const std::string sOut = qtest::MakeTempDir("stylesets") + "/out.xml";
    tcExportXML w;
    tsXMLExportOptions o;
    SExportOptions eo;
    ASSERT_EQ(0, w.WriteXML(&t.doc, tFromUTF8(sOut).c_str(), eo, &o));
    tsStyleDoc again;
    // On failure the written file goes into the test output, as the fault may lie in the writer as
    // well as in the reader.
    ASSERT_EQ(again.Load(sOut), 0) << qtest::ReadFile(sOut);
    ASSERT_EQ(again.doc.GetNumStyleSets(), 2);
    for (int i = 0; i < 2; ++i)
    {
        tcStyles* a = t.doc.GetStyleSet(i);
        tcStyles* b = again.doc.GetStyleSet(i);
        EXPECT_STREQ(a->GetName(), b->GetName());
        tcStyleElement* pA = a->FindElementStyleByName(L"Lemma");
        tcStyleElement* pB = b->FindElementStyleByName(L"Lemma");
        // A set may lack a Lemma style, which is fine as long as both documents agree on it. The
        // fields are compared only when the style exists, and this check makes pB as valid as pA
        // there.
        ASSERT_EQ(pA == nullptr, pB == nullptr);
        if (pA)
        {
            EXPECT_EQ(pA->sFont, pB->sFont);
            EXPECT_FLOAT_EQ(pA->fSize, pB->fSize);
            EXPECT_EQ(pA->BorderT.GetBorderStyle(), pB->BorderT.GetBorderStyle());
            EXPECT_STREQ(pA->BorderT.GetColour(), pB->BorderT.GetColour());
        }
        tcStyleAttribute* nA = a->FindAttributeStyleByName(L"Sense", L"n");
        tcStyleAttribute* nB = b->FindAttributeStyleByName(L"Sense", L"n");
        // Both sets carry an accepted attribute record for n of Sense, so the style has to be
        // found in each of them, before and after the round trip.
        ASSERT_TRUE(nA && nB);
        EXPECT_EQ(nA->m_sLuaModifier, nB->m_sLuaModifier);
        // The loop below indexes both lists with one counter, so unequal sizes have to end the
        // test here.
        ASSERT_EQ(nA->aAutoNumber.size(), nB->aAutoNumber.size());
        for (size_t k = 0; k < nA->aAutoNumber.size(); ++k)
        {
            EXPECT_EQ(nA->aAutoNumber[k].eStyle, nB->aAutoNumber[k].eStyle);
            EXPECT_EQ(nA->aAutoNumber[k].bDepth, nB->aAutoNumber[k].bDepth);
        }
    }
}

TEST(StyleSetRecords, AFileWithoutStyleSetsKeepsTheDefaultAndAMergeAddsNone)
{
    tsStyleDoc t;
    ASSERT_EQ(t.Load(NativeFile("")), 0);
    ASSERT_EQ(t.doc.GetNumStyleSets(), 1);
    // Copied into a string before the merge, so the later comparison does not depend on a pointer
    // into the document. A set without a name counts as the empty string.
    const std::wstring sName = t.doc.GetStyleSet(0)->GetName() ? t.doc.GetStyleSet(0)->GetName() : L"";
    // The first importer is detached before a second one is attached to the same document.
    t.io.DetachDoc();
    CXMLImporter merge;
    merge.OpenDatasource(tFromUTF8(NativeFile(kTwoSets)).c_str());
    merge.AttachDoc(&t.doc);
    int n = 0;
    wchar_t buf[16] = {0};
    EXPECT_EQ(merge.LoadMerge(n, buf), 0);
    merge.DetachDoc();
    ASSERT_EQ(t.doc.GetNumStyleSets(), 1);
    EXPECT_EQ(std::wstring(t.doc.GetStyleSet(0)->GetName()), sName);
}
