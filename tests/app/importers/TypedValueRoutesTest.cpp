// What a field holds comes back as typed on every route of the program's own
// formats: entry XML written and parsed, the document XML written and read,
// the native file saved and loaded, and the CSV and HTML exports of a
// document read back from its document XML equal to those of the original.
#include "importers/ImportXML.h"

#include "exporters/ExporterCSV.h"
#include "export/vkExportHTML.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDictionary.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDocument.h"
#include "model/vkDTD.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkMask.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"

#include "vkExportFixture.h"
#include "vkTestProcess.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace
{
// A typed value, and the value whose exports those of a document read back
// from its document XML equal: the typed one, but for a numeric reference,
// which an XML reader hands over as its character.
struct tsTypedValue
{
    const wchar_t* sTyped;
    const wchar_t* sExportedAs;
};

const tsTypedValue kRouteValues[] = {
    {L"R&D", L"R&D"},
    {L"a < b", L"a < b"},
    {L"&amp;", L"&amp;"},
    {L"caf&#233;", L"caf\u00E9"},
    {L"x &ndash; y", L"x &ndash; y"},
    {L"tab\there", L"tab\there"},
    {L"two\nlines", L"two\nlines"},
    {L"\"quoted\" 'too'", L"\"quoted\" 'too'"},
    {L"AT&T &nbsp; &amp;ndash; &amp;#233;", L"AT&T &nbsp; &amp;ndash; &amp;#233;"},
};

int tRouteLoad(tcIO& io, tcDocument& doc, const std::string& sPath)
{
    io.OpenDatasource(tFromUTF8(sPath).c_str());
    io.AttachDoc(&doc);
    int nPercent = 0, nResult = 0;
    std::vector<wchar_t> aMessage(8192, 0);
    do
        nResult = io.LoadDictionary(nPercent, aMessage.data());
    while (nResult >= 1);
    io.DetachDoc();
    return nResult;
}

std::string tRouteLoadErrors(const tcIO& io)
{
    std::string s;
    for (const std::wstring& e : io.GetLoadErrors())
        s += tToUTF8(e) + "\n";
    return s;
}

// The document saved as the native file at sPath and loaded into back:
// empty when both went well, else what failed.
std::string tRouteNativeRoundTrip(tcDocument& doc, const std::string& sPath, tcDocument& back)
{
    {
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        const bool bSaved = file.SaveAs(tFromUTF8(sPath).c_str(), nullptr) >= 0;
        file.DetachDoc();
        if (!bSaved)
            return "the native file could not be saved";
    }
    tcKelvoniFile file;
    if (tRouteLoad(file, back, sPath) != 0)
        return "the native file did not load: " + tRouteLoadErrors(file);
    return "";
}

struct tsRouteDoc
{
    tcDocument doc;
    explicit tsRouteDoc(const wchar_t* sType) { doc.CreateDoc(sType); }
    ~tsRouteDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
};

tcEntry* tRouteEntry(tcDocument& doc, const wchar_t* sLemma)
{
    tcLanguage* pSection = doc.GetDictionary() ? doc.GetDictionary()->GetLanguage(0) : nullptr;
    for (int i = 0; pSection && i < pSection->GetNumEntries(); ++i)
        if (pSection->GetEntry(i)->GetLemmaSignL() == sLemma)
            return pSection->GetEntry(i);
    return nullptr;
}

// The definition of the entry's first sense.
std::wstring tRouteKind(tcEntry* pEntry)
{
    std::vector<tcNode*> aSenses;
    if (pEntry)
        for (tcNode* p : pEntry->GetChildren())
            if (p->GetElement() && std::wstring(p->GetElement()->GetName()) == L"Sense")
                aSenses.push_back(p);
    tcAttribute* pDef = aSenses.empty() ? nullptr : aSenses[0]->GetElement()->FindAttributeByName(L"Definition");
    return pDef ? aSenses[0]->GetAttributeDisplayAsString(pDef, L",") : std::wstring(L"(no definition)");
}

tcText* tRouteFirstText(tcNode* pNode)
{
    std::vector<tcNode*> aTexts;
    pNode->FindDescendantsOfClassKind(NODE_TEXTNODE, aTexts);
    return aTexts.empty() ? nullptr : static_cast<tcText*>(aTexts.front());
}

// The schema's entities, name=value.
std::set<std::wstring> tRouteEntities(tcDocument& doc)
{
    std::set<std::wstring> a;
    tcDTD* pDTD = doc.GetDTD();
    for (unsigned i = 0; pDTD && i < pDTD->GetNumEntities(); ++i)
    {
        tcEntity* p = pDTD->GetEntity(static_cast<int>(i));
        a.insert(std::wstring(p->GetEntity() ? p->GetEntity() : L"") + L"=" + (p->GetValue() ? p->GetValue() : L""));
    }
    return a;
}

std::string tRouteCSV(tcDocument& doc, const std::string& sPath)
{
    g_App.nSelectedSection = 0;
    CExporterCSV io;
    io.AttachDoc(&doc);
    SExportOptions options;
    options.bIncludeIncomplete = true;
    EXPECT_EQ(0, io.ExportDictionary(tFromUTF8(sPath).c_str(), options, nullptr));
    io.DetachDoc();
    g_App.nSelectedSection = -1;
    return qtest::ReadFile(sPath);
}

std::string tRouteHTML(tcDocument& doc, const std::string& sPath)
{
    EXPECT_EQ(0, Test_ExportHTML(&doc, doc.GetDictionary()->GetLanguage(0), tFromUTF8(sPath).c_str()));
    // The date and the build of the program that wrote the page vary.
    std::string s = qtest::ReadFile(sPath);
    for (const char* sMeta : {"<meta name=\"date\"", "<meta name=\"generator\""})
        for (size_t n = s.find(sMeta); n != std::string::npos; n = s.find(sMeta))
            s.erase(n, s.find('>', n) + 1 - n);
    return s;
}
// A node and its descendants: element names, the values it has (by name),
// texts as stored.
std::wstring tRouteShape(tcNode* pNode)
{
    std::wstring s;
    if (pNode->GetClassType() == NODE_TEXTNODE)
        return L"text[" + static_cast<tcText*>(pNode)->GetTextStr() + L"]";
    tcElement* pElement = pNode->GetElement();
    if (!pElement)
        return L"?";
    s = std::wstring(pElement->GetName()) + L"(";
    std::set<std::wstring> aValues;
    for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
        const std::wstring sValue = pNode->GetAttributeDisplayAsString(pAttr, L",");
        if (!sValue.empty())
            aValues.insert(std::wstring(pAttr->GetName()) + L"=" + sValue);
    }
    for (const std::wstring& v : aValues)
        s += v + L" ";
    s += L")";
    for (tcNode* pChild : pNode->GetChildren())
        s += L"{" + tRouteShape(pChild) + L"}";
    return s;
}
} // namespace

TEST(TypedValueRoutes, EveryRouteGivesBackWhatWasTyped)
{
    const std::string sDir = qtest::MakeTempDir("typedvalues");
    // Without the predefined names as entities of the schema, and with
    // them, as every new document has them.
    for (const bool bPredefined : {false, true})
    for (const tsTypedValue& v : kRouteValues)
    {
        SCOPED_TRACE(tToUTF8(v.sTyped) + (bPredefined ? " (predefined entities)" : ""));
        qtest::tcExportFixture t;
        // Masks are kept by the native file, not by the document XML.
        t.pStyles->GetMasks()->Destroy();
        const qtest::tsSearchFixtureParts parts = qtest::tAddSearchFixtureParts(t);
        if (bPredefined)
            CreateXMLPredefinedEntities(&t.doc);
        t.doc.GetDTD()->AddEntity(L"ndash", L"\u2013");
        tcEntry* pApple = t.Find(t.pSection1, L"apple");
        ASSERT_TRUE(pApple);
        tcText* pText = tRouteFirstText(pApple);
        ASSERT_TRUE(pText);
        // Text content outside xml:space="preserve" drops line breaks and
        // tabs in the document XML (its indentation): those go to the field.
        const bool bBreaks = std::wcspbrk(v.sTyped, L"\t\n") != nullptr;
        const wchar_t* sText = bBreaks ? L"plain" : v.sTyped;
        pText->SetText(sText);
        pText->GetParent()->SetAttributeS(parts.pDefinition, v.sTyped);
        ASSERT_EQ(v.sTyped, tRouteKind(pApple));
        const std::wstring sEntryXML = pApple->GenerateXML(true, true, true);

        // Entry XML written and parsed: the same values, the same bytes.
        {
            tcNode* pSense = pText->GetParent();
            const std::wstring sSenseXML = pSense->GenerateXML(true, false, true);
            tcNode* pHolder = t.doc.AllocateElementByID(4, true, false);
            std::vector<tcNode*> aParsed;
            ASSERT_TRUE(pHolder->ParseXML(wxString(sSenseXML), &t.doc, -1, &aParsed)) << tToUTF8(sSenseXML);
            ASSERT_EQ(1u, aParsed.size());
            // Where "amp" is the schema's, "&amp;" and "&" are one value.
            const std::wstring sBack = bPredefined && std::wstring(v.sTyped) == L"&amp;" ? L"&" : v.sTyped;
            EXPECT_EQ(sBack, aParsed[0]->GetAttributeDisplayAsString(parts.pDefinition, L","));
            ASSERT_TRUE(tRouteFirstText(aParsed[0]));
            EXPECT_EQ(bBreaks ? std::wstring(sText) : sBack, tRouteFirstText(aParsed[0])->GetTextStr());
            // Written again within the document, as the parsed values.
            pText->SetText(tRouteFirstText(aParsed[0])->GetText());
            pSense->SetAttributeS(parts.pDefinition,
                                  aParsed[0]->GetAttributeDisplayAsString(parts.pDefinition, L",").c_str());
            EXPECT_EQ(sSenseXML, pSense->GenerateXML(true, false, true));
            pText->SetText(sText);
            pSense->SetAttributeS(parts.pDefinition, v.sTyped);
            for (tcNode* p : aParsed)
                delete p;
            delete pHolder;
        }

        // The native file saved and loaded: the same bytes of entry XML.
        {
            tsRouteDoc back(L"");
            ASSERT_EQ("", tRouteNativeRoundTrip(t.doc, sDir + "/values.wqdict", back.doc));
            tcEntry* pBack = tRouteEntry(back.doc, L"apple");
            ASSERT_TRUE(pBack);
            EXPECT_EQ(v.sTyped, tRouteKind(pBack));
            EXPECT_EQ(sEntryXML, pBack->GenerateXML(true, true, true));
        }

        // The document XML written and read: a well-formed file whose value
        // is the typed one, and exports of the re-read document byte for
        // byte those of the original.
        const std::string sDocXML = sDir + "/values.xml";
        {
            tcExportXML w;
            tsXMLExportOptions o;
            SExportOptions eo;
            ASSERT_EQ(0, w.WriteXML(&t.doc, tFromUTF8(sDocXML).c_str(), eo, &o)) << tToUTF8(w.GetLastError());
        }
        std::string sLint;
        EXPECT_TRUE(qtest::XMLWellFormed(sDocXML, &sLint)) << sLint;
        tsRouteDoc back(L"Vantor");
        CXMLImporter imp;
        ASSERT_EQ(0, tRouteLoad(imp, back.doc, sDocXML)) << tRouteLoadErrors(imp);
        // The reader declares the predefined names itself.
        if (bPredefined)
        {
            EXPECT_EQ(tRouteEntities(t.doc), tRouteEntities(back.doc));
        }
        tcEntry* pBack = tRouteEntry(back.doc, L"apple");
        ASSERT_TRUE(pBack);
        if (!std::wcschr(v.sTyped, L'&'))
        {
            EXPECT_EQ(v.sTyped, tRouteKind(pBack));
            ASSERT_TRUE(tRouteFirstText(pBack));
            EXPECT_EQ(sText, tRouteFirstText(pBack)->GetTextStr());
        }
        if (std::wstring(v.sExportedAs) != v.sTyped)
        {
            pText->SetText(bBreaks ? sText : v.sExportedAs);
            pText->GetParent()->SetAttributeS(parts.pDefinition, v.sExportedAs);
        }
        const std::string sCSV = tRouteCSV(t.doc, sDir + "/original.csv");
        EXPECT_NE(std::string::npos, sCSV.find("apple")) << sCSV;
        EXPECT_EQ(sCSV, tRouteCSV(back.doc, sDir + "/reread.csv"));
        const std::string sHTML = tRouteHTML(t.doc, sDir + "/original.html");
        EXPECT_NE(std::string::npos, sHTML.find("apple")) << sHTML;
        EXPECT_EQ(sHTML, tRouteHTML(back.doc, sDir + "/reread.html"));
    }
}

// The document XML read back is the same document: hard values in a
// headword, a sense's text and an attribute come back node by node as they
// were (tabs, line breaks and CR LF inside text too), no attribute appears
// that an entry lacked, an outside reader sees the same characters, and the
// CSV exports of both documents are equal.
TEST(TypedValueRoutes, TheDocumentXMLReadBackIsTheSameDocument)
{
    // The value, and what an outside reader sees of it where that differs
    // (a numeric reference is its character).
    struct tsHard
    {
        const wchar_t* sValue;
        const wchar_t* sRead;
        // sRead only where the schema declares the predefined names.
        bool bOnlyPredefined = false;
        // A text that comes back as it was where the values do not (an
        // XML reader expands an entity in an attribute value unseen).
        bool bTextKept = false;
    };
    const tsHard kHard[] = {
        {L"R&D", nullptr},
        {L"a < b > c", nullptr},
        {L"typed &amp;", L"typed &", true},
        {L"caf&#233;", L"caf\u00E9"},
        {L"x &ndash; y", L"x \u2013 y", false, true},
        {L"x ]]> y", nullptr},
        {L"<b>bold</b>", nullptr},
        {L"\"quoted\" 'too'", nullptr},
        {L"tab\there", nullptr},
        {L"two\nlines", nullptr},
        {L"cr\r\nlf", nullptr},
        {L"\ttab first", nullptr},
        {L"\n", nullptr},
        {L"  lead, double  and trail  ", nullptr},
        {L"emoji \U0001F600\U0001F44D\U0001F3FD", nullptr},
        {L"e\u0301 a\u0308 combining", nullptr},
        {L"\u05E9\u05DC\u05D5\u05DD \u0627\u0644\u0639\u0631\u0628\u064A\u0629", nullptr},
        {L"line\u2028separator", nullptr},
    };
    const std::string sDir = qtest::MakeTempDir("docxmlback");
    for (const bool bPredefined : {false, true})
    {
        SCOPED_TRACE(bPredefined ? "predefined entities" : "no predefined entities");
        qtest::tcExportFixture t;
        t.pStyles->GetMasks()->Destroy();
        const qtest::tsSearchFixtureParts parts = qtest::tAddSearchFixtureParts(t);
        if (bPredefined)
            CreateXMLPredefinedEntities(&t.doc);
        t.doc.GetDTD()->AddEntity(L"ndash", L"\u2013");
        std::vector<tcEntry*> aEntries;
        for (const tsHard& h : kHard)
        {
            // A headword sorts by what it holds: that of an entity's row is
            // its expansion, which an attribute value comes back as.
            tcEntry* pEntry = t.AddEntry(t.pSection1, h.bTextKept ? h.sRead : h.sValue);
            tcNode* pSense = t.AddSense(pEntry, h.sValue);
            pSense->SetAttributeS(parts.pDefinition, h.sValue);
            aEntries.push_back(pEntry);
        }

        // Mixed content: texts with tabs and line breaks beside an element
        // keep them, and no blank is added around the element.
        tcEntry* pMixed = t.AddEntry(t.pSection1, L"mixed");
        {
            tcNode* pSense = t.AddSense(pMixed, L"one\ttwo ");
            t.AddSubentry(pSense, L"sub\theadword");
            tcText* pAfter = static_cast<tcText*>(t.doc.AllocateTextNode());
            pAfter->SetText(L" three\r\nfour\t");
            pSense->AddChildLast(pAfter);
        }

        const std::string sPath = sDir + "/hard.xml";
        {
            tcExportXML w;
            tsXMLExportOptions o;
            SExportOptions eo;
            ASSERT_EQ(0, w.WriteXML(&t.doc, tFromUTF8(sPath).c_str(), eo, &o)) << tToUTF8(w.GetLastError());
        }
        std::string sLint;
        EXPECT_TRUE(qtest::XMLWellFormed(sPath, &sLint)) << sLint;
        // An outside reader: each entry's headword, its sense's text and
        // that sense's Definition, separated by U+001E.
        const std::string sScript =
            "import sys, xml.etree.ElementTree as E\n"
            "out = []\n"
            "for e in E.parse(sys.argv[1]).getroot().iter('Entry'):\n"
            "    s = e.find('Sense')\n"
            "    if s is None: continue\n"
            "    out += [e.get('LemmaSign'), s.text or '', s.get('Definition') or '']\n"
            "sys.stdout.buffer.write('\\x1e'.join(out).encode('utf-8'))\n";
        std::string sRead;
        ASSERT_EQ(0, qtest::RunProgram({"/usr/bin/python3", "-c", sScript, sPath}, std::string(), &sRead)) << sRead;
        std::vector<std::string> aRead;
        for (size_t nFrom = 0;;)
        {
            const size_t n = sRead.find('\x1e', nFrom);
            aRead.push_back(sRead.substr(nFrom, n == std::string::npos ? std::string::npos : n - nFrom));
            if (n == std::string::npos)
                break;
            nFrom = n + 1;
        }
        std::multiset<std::string> aSeen(aRead.begin(), aRead.end());
        const auto fRead = [&](const tsHard& h) {
            return h.sRead && (bPredefined || !h.bOnlyPredefined) ? h.sRead : nullptr;
        };
        for (const tsHard& h : kHard)
        {
            const std::string sWant = tToUTF8(fRead(h) ? fRead(h) : h.sValue);
            EXPECT_EQ(3u, aSeen.count(sWant)) << "outside reader: " << sWant;
        }

        tsRouteDoc back(L"Vantor");
        CXMLImporter imp;
        ASSERT_EQ(0, tRouteLoad(imp, back.doc, sPath)) << tRouteLoadErrors(imp);
        for (size_t i = 0; i < aEntries.size(); ++i)
        {
            const tsHard& h = kHard[i];
            SCOPED_TRACE(tToUTF8(h.sValue));
            const wchar_t* sRead = fRead(h);
            tcEntry* pBack = tRouteEntry(back.doc, sRead ? sRead : h.sValue);
            EXPECT_TRUE(pBack);
            if (!pBack)
                continue;
            // Node by node: the same elements, the same values, the same
            // texts, and no value the entry lacked.
            if (!sRead)
            {
                EXPECT_EQ(tRouteShape(aEntries[i]), tRouteShape(pBack));
            }
            if (h.bTextKept)
            {
                ASSERT_TRUE(tRouteFirstText(pBack));
                EXPECT_EQ(std::wstring(h.sValue), tRouteFirstText(pBack)->GetTextStr());
            }
            for (const wchar_t* sAbsent : {L"Incomplete", L"HomonymNumber"})
            {
                if (tcAttribute* pAttr = pBack->GetElement()->FindAttributeByName(sAbsent))
                {
                    EXPECT_EQ(L"", pBack->GetAttributeDisplayAsString(pAttr, L",")) << tToUTF8(sAbsent);
                }
            }
        }
        tcEntry* pMixedBack = tRouteEntry(back.doc, L"mixed");
        ASSERT_TRUE(pMixedBack);
        EXPECT_EQ(tRouteShape(pMixed), tRouteShape(pMixedBack));
        EXPECT_EQ(tRouteCSV(t.doc, sDir + "/original.csv"), tRouteCSV(back.doc, sDir + "/reread.csv"));
    }
}

// Tabs, line feeds and CRs in a headword and in a sense attribute: the entry
// XML carries them as character references, so an outside XML reader sees
// the characters (raw, it would see blanks), and the values come back as
// stored from the entry XML and from the native file.
TEST(TypedValueRoutes, BreaksInAttributeValuesComeBackFromEveryRoute)
{
    const wchar_t* const kValues[] = {
        L"tab\there", L"two\nlines", L"cr\r\nlf", L"lone\rcr", L"R&D\t&amp;\r\n&amp; end",
    };
    const std::string sDir = qtest::MakeTempDir("attrbreaks");
    qtest::tcExportFixture t;
    t.pStyles->GetMasks()->Destroy();
    const qtest::tsSearchFixtureParts parts = qtest::tAddSearchFixtureParts(t);
    std::vector<tcEntry*> aEntries;
    for (const wchar_t* sValue : kValues)
    {
        tcEntry* pEntry = t.AddEntry(t.pSection1, sValue);
        t.AddSense(pEntry, L"plain")->SetAttributeS(parts.pDefinition, sValue);
        aEntries.push_back(pEntry);
    }
    // By name: the document opened from the native file has types of its own.
    const auto fDefinition = [](tcEntry* pEntry) {
        for (tcNode* p : pEntry->GetChildren())
            if (tcAttribute* pAttr = p->GetElement() ? p->GetElement()->FindAttributeByName(L"Definition") : nullptr)
                return p->GetAttributeDisplayAsString(pAttr, L",");
        return std::wstring(L"(no sense)");
    };

    // The entry XML, and what an outside reader makes of it.
    std::string sFile = "<root>";
    for (size_t i = 0; i < aEntries.size(); ++i)
    {
        SCOPED_TRACE(tToUTF8(kValues[i]));
        const std::wstring sXML = aEntries[i]->GenerateXML(true, false, true);
        EXPECT_EQ(std::wstring::npos, sXML.find_first_of(L"\t\n\r")) << tToUTF8(sXML);
        sFile += tToUTF8(sXML);
        tcNode* pHolder = t.doc.AllocateElement(t.pSection1->GetElement(), false, true);
        std::vector<tcNode*> aParsed;
        ASSERT_TRUE(pHolder->ParseXML(wxString(sXML), &t.doc, -1, &aParsed)) << tToUTF8(sXML);
        ASSERT_EQ(1u, aParsed.size());
        tcEntry* pParsed = static_cast<tcEntry*>(aParsed[0]);
        pHolder->AddChildLast(pParsed);
        EXPECT_EQ(kValues[i], pParsed->GetLemmaSignL());
        EXPECT_EQ(kValues[i], fDefinition(pParsed));
        EXPECT_EQ(sXML, pParsed->GenerateXML(true, false, true));
        t.doc.DeleteTreeFromMem(pHolder);
    }
    sFile += "</root>";
    qtest::WriteFile(sDir + "/entries.xml", sFile);
    const std::string sScript = "import sys, xml.etree.ElementTree as E\n"
                                "out = []\n"
                                "for e in E.parse(sys.argv[1]).getroot():\n"
                                "    out += [e.get('LemmaSign'), e.find('Sense').get('Definition')]\n"
                                "sys.stdout.buffer.write('\\x1e'.join(out).encode('utf-8'))\n";
    std::string sRead;
    ASSERT_EQ(0, qtest::RunProgram({"/usr/bin/python3", "-c", sScript, sDir + "/entries.xml"}, std::string(), &sRead))
        << sRead;
    std::string sWant;
    for (const wchar_t* sValue : kValues)
    {
        // Without "amp" among the schema's entities a typed "&amp;" is
        // those characters.
        const std::wstring sChars = sValue;
        sWant += (sWant.empty() ? "" : "\x1e") + tToUTF8(sChars) + "\x1e" + tToUTF8(sChars);
    }
    EXPECT_EQ(sWant, sRead);

    // The native file saved and opened: the same values, the same entry XML.
    tsRouteDoc back(L"");
    ASSERT_EQ("", tRouteNativeRoundTrip(t.doc, sDir + "/breaks.wqdict", back.doc));
    for (size_t i = 0; i < aEntries.size(); ++i)
    {
        SCOPED_TRACE(tToUTF8(kValues[i]));
        tcEntry* pBack = tRouteEntry(back.doc, kValues[i]);
        ASSERT_TRUE(pBack);
        EXPECT_EQ(kValues[i], fDefinition(pBack));
        EXPECT_EQ(aEntries[i]->GenerateXML(true, true, true), pBack->GenerateXML(true, true, true));
    }
}
