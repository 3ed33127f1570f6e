// Writes native document files of any readable version (17 to 51) by hand,
// field by field as each version laid them out: one section named "Old"
// with one entry per lemma. Versions from 30 carry a small schema of root
// (1), section (2), entry (4), references (6) and note (9) with no style
// sets; older versions imply the fixed schema and use the old records.
#pragma once

#include "foundation/vkPaths.h"
#include "io/vkKelvoniFile.h"
#include "io/vkKelvoniStream.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkNode.h"

#include <wx/datetime.h>
#include <wx/mstream.h>

#include "vkTestSupport.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qlegacy
{
struct tsLabelSetDef
{
    std::wstring sName;
    std::vector<std::wstring> aLabels;
};

struct tsPOSDef
{
    int nID;
    std::wstring sText;
    std::wstring sLabel;
    // Not 0: a noun class.
    int nKind = 0;
};

struct tsOldFile
{
    int nVersion = 45;
    std::vector<std::pair<unsigned, std::wstring>> aEntries;
    // Written after the tree (the sounds section of versions 28 to 42).
    std::function<void(tcKelvoniWriter&)> fAfterTree;
    // Written at the end of the root's record (versions before 44) instead
    // of the cross-reference types of aRefTypes and no label sets.
    std::function<void(tcKelvoniWriter&)> fRootRecordTail;
    // Cross-reference types of versions 29 to 43: {ID, name}.
    std::vector<std::pair<int, std::wstring>> aRefTypes;
    // References of the first entry: {type, target}; a target may repeat.
    std::vector<std::pair<int, unsigned>> aRefs;
    wxDateTime tEntryTime = wxDateTime(5, wxDateTime::Mar, 2019, 14, 30, 0);
    // A child of the first entry announced by class byte 15 (versions 49 on).
    bool bClass15Child = false;
    unsigned nNextID = 1000;
    std::wstring sAlphabet = L"A=a|B=b";
    std::wstring aRootTexts[5] = {L"Old dictionary", L"Described", L"Made by", L"Rights", L"http://x"};
    int nSectionOptions = 0;

    // Versions before 32: usage labels {old ID, text} and their label sets
    // in the root record; parts of speech and their sets in the section.
    std::vector<std::pair<int, std::wstring>> aUsageLabels;
    std::vector<tsLabelSetDef> aULSets;
    std::vector<tsPOSDef> aPOS;
    std::vector<tsLabelSetDef> aPOSSets;
    // The part-of-speech block of the first entry (versions 17 to 31; in 17
    // only parts of speech).
    std::vector<int> aEntryUL;
    std::vector<int> aEntryPOS;
    // Versions 18 on: always the two-int32 form of the block.
    bool bWidePOSBlock = false;
    // Versions before 30: a sense (800) with a translation equivalent (801)
    // under the first entry; its usage labels (the count list of version 17,
    // else in its part-of-speech block).
    bool bSense = false;
    std::vector<int> aSenseUL;
    std::wstring sTE = L"equivalent";
    // Versions before 30: GaSaSe records (entries under the first entry).
    std::vector<std::wstring> aGaSaSe;
    // Versions before 30: notes and homonym number of the first entry.
    std::wstring sNotes;
    int nHomonym = 0;

    // A string field counted from nFrom; terminated windows-1252 before it.
    void Str(tcKelvoniWriter& w, int nFrom, const std::wstring& s) const
    {
        if (nVersion >= nFrom)
        {
            w.WriteString(s);
            return;
        }
        std::string b;
        for (wchar_t c : s)
            b += static_cast<char>(c < 0x100 ? c : '?');
        b += '\0';
        w.WriteData(b.data(), b.size());
    }

    void POSBlock(tcKelvoniWriter& w, const std::vector<int>& aUL, const std::vector<int>& aPOSIDs) const
    {
        if (nVersion == 17)
        {
            w.WriteInt16(static_cast<short>(aPOSIDs.size()));
            for (int n : aPOSIDs)
                w.WriteInt32(n);
            return;
        }
        const size_t nUL = aUL.size();
        const size_t nPOS = aPOSIDs.size();
        if (!bWidePOSBlock && nUL <= 7 && nPOS <= 7)
            w.WriteByte(static_cast<unsigned char>((nPOS << 3) | nUL));
        else
        {
            w.WriteByte(0xC0);
            w.WriteInt32(static_cast<int>(nUL));
            w.WriteInt32(static_cast<int>(nPOS));
        }
        for (int n : aUL)
            w.WriteInt32(n);
        for (int n : aPOSIDs)
            w.WriteInt32(n);
    }

    void Child(tcKelvoniWriter& w, int nClass, int nType) const
    {
        if (nVersion >= 49)
            w.WriteByte(static_cast<unsigned char>(nClass));
        w.WriteInt32(nType);
    }

    void Schema(tcKelvoniWriter& w) const
    {
        const int v = nVersion;
        w.WriteInt32(10000);
        if (v >= 32)
        {
            // Attribute lists: next ID, none.
            w.WriteInt32(1);
            w.WriteInt32(0);
        }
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
                if (v >= 32)
                    w.WriteInt32(0); // list ID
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
        if (v >= 34)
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
    }

    void RootRecord(tcKelvoniWriter& w) const
    {
        const int v = nVersion;
        if (v >= 27 && v <= 40)
            Str(w, 27, L"dropped");
        for (int i = 0; i < 3; ++i)
            Str(w, 24, aRootTexts[i]);
        if (v >= 23)
        {
            Str(w, 24, aRootTexts[3]);
            Str(w, 24, aRootTexts[4]);
            if (v <= 26)
                Str(w, 24, L"dropped");
        }
        if (v <= 31)
        {
            w.WriteInt32(static_cast<int>(aUsageLabels.size()));
            for (const auto& ul : aUsageLabels)
            {
                w.WriteInt32(ul.first);
                Str(w, 26, ul.second);
            }
            w.WriteInt32(static_cast<int>(aULSets.size()));
            for (const tsLabelSetDef& set : aULSets)
            {
                Str(w, 26, set.sName);
                w.WriteInt32(static_cast<int>(set.aLabels.size()));
                for (const std::wstring& s : set.aLabels)
                {
                    w.WriteInt32(0x55555555);
                    Str(w, 26, s);
                }
            }
        }
        if (fRootRecordTail)
            fRootRecordTail(w);
        else if (v <= 43)
        {
            if (v >= 29)
            {
                w.WriteInt32(static_cast<int>(aRefTypes.size()));
                for (const auto& t : aRefTypes)
                {
                    w.WriteInt32(t.first);
                    Str(w, 29, t.second);
                }
            }
            w.WriteInt32(0); // reference label sets
        }
        if (v >= 30)
            w.WriteString(aRootTexts[0]);
    }

    void SectionRecord(tcKelvoniWriter& w) const
    {
        const int v = nVersion;
        Str(w, 26, L"Old");
        w.WriteInt32(nSectionOptions);
        if (v >= 19 && v <= 29)
            Str(w, 26, L"dropped");
        if (v >= 20)
            Str(w, 26, sAlphabet);
        if (v <= 31)
        {
            w.WriteInt32(static_cast<int>(aPOS.size()));
            for (const tsPOSDef& p : aPOS)
            {
                w.WriteInt32(p.nID);
                Str(w, 26, p.sText);
                Str(w, 26, p.sLabel);
                w.WriteInt32(p.nKind);
            }
            w.WriteInt32(static_cast<int>(aPOSSets.size()));
            for (const tsLabelSetDef& set : aPOSSets)
            {
                Str(w, 26, set.sName);
                w.WriteInt32(static_cast<int>(set.aLabels.size()));
                for (size_t i = 0; i < set.aLabels.size(); ++i)
                {
                    w.WriteInt32(static_cast<int>(i));
                    Str(w, 26, set.aLabels[i]);
                }
            }
        }
        if (v >= 34)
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
        if (v >= 30)
        {
            w.WriteString(L"Old");
            w.WriteInt32(nSectionOptions);
        }
    }

    // The old entry record (versions before 30), also the GaSaSe record.
    void OldEntryRecord(tcKelvoniWriter& w, const std::wstring& sLemma, bool bFirst) const
    {
        const int v = nVersion;
        unsigned char f = 0;
        if (bFirst && nHomonym)
            f |= 8;
        if (bFirst && !sNotes.empty())
            f |= 16;
        w.WriteByte(f);
        POSBlock(w, bFirst ? aEntryUL : std::vector<int>(), bFirst ? aEntryPOS : std::vector<int>());
        Str(w, 26, sLemma);
        Str(w, 26, L"");
        w.WriteInt32(0);
        if (f & 8)
            w.WriteInt32(nHomonym);
        if (f & 16)
            Str(w, 26, sNotes);
        if (v >= 21)
            w.WriteTimestamp(tEntryTime);
    }

    void References(tcKelvoniWriter& w) const
    {
        Child(w, NODE_REFERENCES, 6);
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

    void Entry(tcKelvoniWriter& w, size_t i) const
    {
        const int v = nVersion;
        const bool bFirst = i == 0;
        const bool bRefs = bFirst && !aRefs.empty();
        Child(w, NODE_ENTRY, 4);
        w.WriteInt32(static_cast<int>(aEntries[i].first));
        if (v <= 29)
        {
            OldEntryRecord(w, aEntries[i].second, bFirst);
            const bool bSenseHere = bFirst && bSense;
            const size_t nGaSaSe = bFirst ? aGaSaSe.size() : 0;
            w.WriteInt32((bRefs ? 1 : 0) + (bSenseHere ? 1 : 0) + static_cast<int>(nGaSaSe));
            if (bRefs)
                References(w);
            for (size_t g = 0; g < nGaSaSe; ++g)
            {
                w.WriteInt32(4);
                w.WriteInt32(static_cast<int>(700 + g));
                OldEntryRecord(w, aGaSaSe[g], false);
                w.WriteInt32(0);
            }
            if (bSenseHere)
            {
                w.WriteInt32(5);
                w.WriteInt32(800);
                if (v == 17)
                {
                    POSBlock(w, {}, {});
                    w.WriteInt32(static_cast<int>(aSenseUL.size()));
                    for (int n : aSenseUL)
                        w.WriteInt32(n);
                }
                else
                    POSBlock(w, aSenseUL, {});
                w.WriteInt32(1);
                w.WriteInt32(8);
                w.WriteInt32(801);
                Str(w, 25, sTE);
                w.WriteInt32(0);
            }
            return;
        }
        const bool bClass15 = bFirst && bClass15Child;
        if (v <= 31)
            POSBlock(w, bFirst ? aEntryUL : std::vector<int>(), bFirst ? aEntryPOS : std::vector<int>());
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
            References(w);
    }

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
        if (v >= 28)
            w.WriteTimestamp(wxDateTime(1, wxDateTime::Jan, 2020, 12, 0, 0));
        if (v >= 22)
            w.WriteInt32(static_cast<int>(nNextID));
        else
        {
            w.WriteInt32(1);
            w.WriteData("skipped!", 8);
        }
        if (v >= 30)
            Schema(w);
        if (v >= 40)
            w.WriteInt32(0); // sort methods
        // Tree: root. From version 49 every node is announced by its class.
        if (v >= 49)
            w.WriteByte(NODE_DICTIONARY);
        w.WriteInt32(1);
        w.WriteInt32(1);
        RootRecord(w);
        w.WriteInt32(1);
        Child(w, NODE_SECTION, 2);
        w.WriteInt32(2);
        SectionRecord(w);
        w.WriteInt32(static_cast<int>(aEntries.size()));
        for (size_t i = 0; i < aEntries.size(); ++i)
            Entry(w, i);
        if (fAfterTree)
            fAfterTree(w);
        else if (v >= 28 && v <= 42)
        {
            Str(w, 0, L"");
            w.WriteInt32(0);
        }
        if (v >= 35)
            w.WriteInt32(0); // blocks
        std::string s(out.GetSize(), '\0');
        out.CopyTo(&s[0], s.size());
        return s;
    }
};

// A document loaded from a file through the native file IO, with the
// program's data folder pointing at the build's data or at sDataFolder.
struct tcLoaded
{
    wxString sOldData = g_sDataPath;
    tcDocument doc;
    tcKelvoniFile file;
    int nResult = -1;
    std::string sPath;
    std::string sDataFolder = QUARN_BIN_DIR;

    // Loads the file at sFilePath.
    explicit tcLoaded(const std::string& sFilePath) : sPath(sFilePath) { Load(); }
    // Writes the bytes to a file named sName in a temporary folder first.
    tcLoaded(const std::string& sBytes, const std::string& sName, const std::string& sData = QUARN_BIN_DIR)
        : sDataFolder(sData)
    {
        static std::string sDir = qtest::MakeTempDir("kelvonilegacy");
        sPath = sDir + "/" + sName + ".wqdict";
        qtest::WriteFile(sPath, sBytes);
        Load();
    }
    explicit tcLoaded(const tsOldFile& f) : tcLoaded(f.Bytes(), "v" + std::to_string(f.nVersion)) {}
    ~tcLoaded()
    {
        file.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
        g_sDataPath = sOldData;
    }
    tcLanguage* Section() { return doc.GetDictionary() ? doc.GetDictionary()->GetLanguage(0) : nullptr; }
    std::string Errors() const
    {
        std::string s;
        for (const auto& e : file.GetLoadErrors())
            s += wxString(e).utf8_str().data() + std::string("\n");
        return s;
    }

private:
    void Load()
    {
        g_sDataPath = wxString::FromUTF8(sDataFolder);
        doc.CreateDoc(L"");
        file.AttachDoc(&doc);
        file.OpenDatasource(wxString::FromUTF8(sPath).wc_str());
        int nPercent = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
    }
};
} // namespace qlegacy
