// Shared helpers of the rule parser tests: a schema with Sense, Example,
// Subentry, Definition, TE and Note below an Entry, sibling runs written as
// short texts, and readable forms of match records and touched sets.
#pragma once

#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "filters/vkParserRules.h"
#include "filters/vkParserRulesLoader.h"

#include "vkTestSchema.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qparser
{
// What one parse gave.
struct tsOutcome
{
    bool bMatch = false;
    // The node label at the cursor afterwards ("end" past the run), with
    // "@position" when the position is not 0.
    std::wstring sCursor;
    // "node:rule" per record, "[start+length]" for a text range; "-" for no
    // node. Joined by blanks.
    std::wstring sRecords;
    // The touched nodes' labels, sorted, joined by blanks.
    std::wstring sTouched;
};

struct tcFixture
{
    tcDocument doc;
    tcElement *pEntry, *pSense, *pExample, *pSubentry, *pDefinition, *pTE, *pNote;
    tcAttribute* pLabel;
    // The runs built so far, each below its own Entry node.
    std::vector<std::unique_ptr<tcNode>> apHolders;
    std::map<const tcNode*, std::wstring> names;
    std::map<std::wstring, int> counters;

    tcFixture()
    {
        doc.CreateDoc(L"Rules");
        tcDTD& dtd = *doc.GetDTD();
        pEntry = qtest::AddType(dtd, L"Entry", 4, NODE_NODE);
        pSense = qtest::AddType(dtd, L"Sense", 5, NODE_NODE);
        pExample = qtest::AddType(dtd, L"Example", 9, NODE_NODE);
        pSubentry = qtest::AddType(dtd, L"Subentry", 7, NODE_NODE);
        pDefinition = qtest::AddType(dtd, L"Definition", 10, NODE_NODE);
        pTE = qtest::AddType(dtd, L"TE", 8, NODE_NODE);
        pNote = qtest::AddType(dtd, L"Note", 11, NODE_NODE);
        pLabel = qtest::AddAttr(pSense, 20, ATTR_CDATA, L"label");
    }
    ~tcFixture()
    {
        apHolders.clear();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    tcNode* Element(tcElement* pType)
    {
        tcNode* p = new tcElementNode;
        p->SetElement(pType, true);
        return p;
    }

    // A run of siblings below a new Entry: element names separated by
    // blanks, 'text' for a text node ('' for an empty one), Name{value} for
    // a Sense label, and (...) after a node for its children. Each element
    // is labelled with its name and its number among its namesakes
    // (Sense1, Sense2 ...), each text node with its quoted text.
    tcNode* Run(const std::wstring& sRun)
    {
        apHolders.emplace_back(Element(pEntry));
        tcNode* pHolder = apHolders.back().get();
        names[pHolder] = L"Entry" + std::to_wstring(apHolders.size());
        counters.clear();
        size_t i = 0;
        Fill(pHolder, sRun, i);
        return pHolder;
    }

    void Fill(tcNode* pParent, const std::wstring& s, size_t& i)
    {
        tcNode* pLast = nullptr;
        while (i < s.size())
        {
            const wchar_t c = s[i];
            if (c == L' ')
                ++i;
            else if (c == L')')
            {
                ++i;
                return;
            }
            else if (c == L'(')
            {
                ++i;
                Fill(pLast, s, i);
            }
            else if (c == L'\'')
            {
                const size_t nEnd = s.find(L'\'', i + 1);
                const std::wstring sText = s.substr(i + 1, nEnd - i - 1);
                tcText* t = sText.empty() ? new tcText() : new tcText(sText.c_str(), unsigned(sText.size()));
                pParent->AddChildLast(t);
                names[t] = L"'" + sText + L"'";
                pLast = t;
                i = nEnd + 1;
            }
            else
            {
                size_t j = i;
                while (j < s.size() && std::wstring(L" (){").find(s[j]) == std::wstring::npos && s[j] != L')')
                    ++j;
                const std::wstring sName = s.substr(i, j - i);
                tcNode* p = Element(doc.GetDTD()->FindElementByName(sName));
                pParent->AddChildLast(p);
                names[p] = sName + std::to_wstring(++counters[sName]);
                pLast = p;
                i = j;
                if (i < s.size() && s[i] == L'{')
                {
                    const size_t nEnd = s.find(L'}', i);
                    p->SetAttributeS(pLabel, s.substr(i + 1, nEnd - i - 1).c_str());
                    i = nEnd + 1;
                }
            }
        }
    }

    std::wstring Name(const tcNode* p) const
    {
        if (!p)
            return L"-";
        auto it = names.find(p);
        return it == names.end() ? L"?" : it->second;
    }

    std::wstring Records(const std::vector<tsParseMatch>& a) const
    {
        std::wstring s;
        for (const tsParseMatch& m : a)
        {
            if (!s.empty())
                s += L" ";
            s += Name(m.pNode) + L":" + (m.pRule ? m.pRule->sName : L"?");
            if (m.nStart != -1 || m.nLength != -1)
                s += L"[" + std::to_wstring(m.nStart) + L"+" + std::to_wstring(m.nLength) + L"]";
        }
        return s;
    }

    std::wstring Touched(const std::set<tcNode*>& set) const
    {
        std::set<std::wstring> sorted;
        for (tcNode* p : set)
            sorted.insert(Name(p));
        std::wstring s;
        for (const std::wstring& n : sorted)
            s += (s.empty() ? L"" : L" ") + n;
        return s;
    }

    // Loads the text into the parser and prepares it; the loader's and the
    // preparation's errors, in order, go to pErrors.
    bool Load(tcParser& parser, const std::wstring& sRules, std::vector<std::wstring>* pErrors = nullptr)
    {
        tcParserRulesLoader loader;
        const bool bLoaded = loader.LoadRulesFromMultiLineString(&parser.m_Rules, sRules, &doc);
        std::vector<std::wstring> asPrep;
        const bool bPrepared = parser.PrepParseGraph(asPrep);
        if (pErrors)
        {
            *pErrors = loader.m_asErrors;
            pErrors->insert(pErrors->end(), asPrep.begin(), asPrep.end());
        }
        return bLoaded && bPrepared;
    }

    // Parses "root" from the first child of the run with record references
    // on and a touched set.
    tsOutcome Parse(tcParser& parser, tcNode* pRun)
    {
        tsOutcome o;
        tsParseMatchInfo info;
        info.bRecordReferences = true;
        std::set<tcNode*> touched;
        info.pTouched = &touched;
        tsNodeEat eat;
        eat.pNode = pRun->GetNumChildren() ? pRun->GetChild(0) : nullptr;
        o.bMatch = parser.Parse(eat, parser.m_Rules.FindRule(L"root"), &info);
        o.sCursor = eat.pNode ? Name(eat.pNode) : L"end";
        if (eat.nPos)
            o.sCursor += L"@" + std::to_wstring(eat.nPos);
        if (!info.frames.empty())
            o.sRecords = Records(info.frames.back());
        o.sTouched = Touched(touched);
        return o;
    }
};
}
