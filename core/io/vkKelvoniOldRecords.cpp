// Node records of native files before version 32 and the conversion of
// their part-of-speech, usage-label and noun-class data into attribute
// lists once the tree is read.
//
// Part-of-speech block (entries, senses, sub-entries):
//   v 17:  int16 count, that many int32 part-of-speech IDs
//   v 18+: byte b; top bits clear: usage labels b & 7, parts of speech
//          (b >> 3) & 7; b == 0x80: two int16 counts; any other b with a
//          top bit set: two int32 counts; then the usage-label IDs and the
//          part-of-speech IDs, int32 each
// Entry record (v <= 29): byte flags, part-of-speech block, headword,
//   attr 2 string, attr 3 int32, [f&2 attr 4], [f&4 attr 5], [f&8 attr 6
//   int32], [f&16 notes string], (v >= 21) timestamp
// Sub-entry record (v <= 29): the same without the incomplete bit, the 4
//   bytes of f&8 and the notes are dropped
// Sense: part-of-speech block, (v 17) int32 count and usage-label IDs
// Translation equivalent, example, definition: one, three, one strings
// GaSaSe (element type 12): an entry record, read into a scratch entry
//
// Strings of these records are terminated windows-1252 text before the
// version given with each read (Load_StringNew).
#include "io/vkKelvoniFile.h"

#include "foundation/vkLog.h"
#include "io/vkKelvoniNodes.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"

#include <map>
#include <memory>

namespace
{
// Gives the position of a node's section among its parent's children, or -1 when the node has no
// section or the section has no parent. Load_OldPartsOfSpeech stores the result of the same
// FindIndex call with each old part of speech, so ConvertOldPartsOfSpeech can compare the two
// numbers. Both must keep counting the same way.
int SectionIndex(tcNode* pNode)
{
    tcNode* pSection = tGetNodeSection(pNode);
    tcNode* pParent = pSection ? pSection->GetParent() : nullptr;
    return pParent ? pParent->FindIndex(pSection) : -1;
}
}

// Reads an item count and tests it before a caller loops on it. nMinItemBytes is the least one
// item can take in the file, so a count of 1000 with 8-byte items needs 8000 more bytes to be
// plausible. A refused count gives -1, which a loop of the form i < n treats as no items; a caller
// that uses the count for anything else must handle -1 itself.
int tcKelvoniFile::Load_BoundedCount(bool bInt16, unsigned nMinItemBytes)
{
    const int n = bInt16 ? Load_Int16() : Load_Int();
    // A zero is accepted only if the read stayed inside the input; with the position past the end
    // the zero says nothing about the file and takes the failure path below.
    if (n == 0 && m_nPos <= m_nInputSize)
        return 0;
    if (m_nPos > m_nInputSize || !CountFits(n, nMinItemBytes))
    {
        // If CheckTruncated does not report a short file, the count itself is at fault, so the
        // file is marked damaged here.
        if (!CheckTruncated())
            MarkDamaged(g_sTruncatedMessage);
        return -1;
    }
    return n;
}

// Picks the reader by element type ID. Each reader takes its bytes from the shared position
// m_nPos, so it must consume exactly its own record or the following reads start in the wrong
// place. Type IDs without a case consume nothing. The class tests protect the static_casts, since
// the type ID alone does not prove the C++ class.
void tcKelvoniFile::LoadOldRecord(tcNode* pNode)
{
    switch (pNode->GetElementTypeID())
    {
    case 1:
        if (pNode->IsClass(NODE_DICTIONARY))
            Load_Dictionary(static_cast<tcDictionary*>(pNode));
        break;
    case 2:
        if (pNode->IsKindOfClass(NODE_SECTION))
            Load_Language(static_cast<tcLanguage*>(pNode));
        break;
    case 4:
        if (pNode->IsKindOfClass(NODE_ENTRY))
            Load_Entry(static_cast<tcEntry*>(pNode));
        break;
    case 5:
        Load_Sense(pNode);
        break;
    case 6:
        if (pNode->IsClass(NODE_REFERENCES))
            Load_References(static_cast<tcReferences*>(pNode));
        break;
    case 7:
        Load_Subentry(pNode);
        break;
    case 8:
        Load_TE(pNode);
        break;
    case 9:
        Load_Example(pNode);
        break;
    case 10:
        Load_Definition(pNode);
        break;
    case 12:
        Load_GaSaSe(pNode);
        break;
    default:
        break;
    }
}

// Reads the block and stores the old IDs with the node in m_aNodeUL and m_aNodePOS. They stay
// untranslated until ConvertOldPartsOfSpeech has built the lists and knows the new item IDs. A
// null pNode means the block is read just to move past it.
void tcKelvoniFile::Load_PartOfSpeech(tcNode* pNode)
{
    int nUL = 0;
    int nPOS = 0;
    // Usage labels are not part of this block in version 17, so nUL stays 0; Load_Sense reads them
    // from a list of their own.
    if (m_nFileVersion == 17)
    {
        // A count below 1 ends the block.
        const short n = Load_Int16();
        nPOS = n < 1 ? 0 : n;
    }
    else
    {
        const unsigned char b = Load_Byte();
        // Both counts fit into one byte when neither is above 7. For example 0x13 gives 0x13 & 7 =
        // 3 usage labels and (0x13 >> 3) & 7 = 2 parts of speech.
        if ((b & 0xC0) == 0)
        {
            nUL = b & 7;
            nPOS = (b >> 3) & 7;
        }
        else if (b == 0x80)
        {
            nUL = Load_Int16();
            nPOS = Load_Int16();
        }
        else
        {
            nUL = Load_Int();
            nPOS = Load_Int();
        }
    }
    // The sum is formed in 64 bits because two large int32 counts would overflow an int. Both
    // lists have 4-byte items, so one test covers them together.
    if (nUL < 0 || nPOS < 0 || !CountFits(static_cast<int64_t>(nUL) + nPOS, 4))
    {
        if (!CheckTruncated())
            MarkDamaged(g_sTruncatedMessage);
        return;
    }
    tsOldNodeRefs ul{pNode, {}};
    tsOldNodeRefs pos{pNode, {}};
    // The usage-label IDs come first in the file, so the order of these two loops must not change.
    for (int i = 0; i < nUL; ++i)
        ul.aIDs.push_back(Load_Int());
    for (int i = 0; i < nPOS; ++i)
        pos.aIDs.push_back(Load_Int());
    // This test comes after the loops so that the IDs are consumed even when there is no node to
    // keep them for.
    if (!pNode)
        return;
    if (!ul.aIDs.empty())
        m_aNodeUL.push_back(std::move(ul));
    if (!pos.aIDs.empty())
        m_aNodePOS.push_back(std::move(pos));
}

// Reads the fields that old entries and sub-entries have in common, in file order. The node that
// takes the attributes and the node that takes the part-of-speech IDs are passed separately, so
// that a scratch entry can be filled without leaving a reference to it in the lists. Empty strings
// and a zero number leave their attribute unset.
void tcKelvoniFile::Load_OldHeadFields(tcNode* pNode, unsigned char f, tcNode* pPOSNode)
{
    Load_PartOfSpeech(pPOSNode);
    const wchar_t* s = Load_StringNew(26);
    if (*s)
    {
        // Entries take their headword through SetLemmaSign; other nodes hold it as plain text
        // attribute 1.
        if (pNode->IsKindOfClass(NODE_ENTRY))
            static_cast<tcEntry*>(pNode)->SetLemmaSign(s);
        else
            pNode->SetAttributeSByID(1, s);
    }
    if (*(s = Load_StringNew(26)))
        pNode->SetAttributeSByID(2, s);
    const int nFrequency = Load_Int();
    // The position test keeps a number that was read past the end of the input from being stored.
    if (nFrequency != 0 && m_nPos <= m_nInputSize)
        pNode->SetAttributeIByID(3, nFrequency);
    // The optional fields are present just when their flag bit is set. With f = 0x1A (16 + 8 + 2)
    // attribute 4 follows here and attribute 5 does not, then the caller reads the number of bit 8
    // and the notes of bit 16.
    if (f & 2)
        if (*(s = Load_StringNew(26)))
            pNode->SetAttributeSByID(4, s);
    if (f & 4)
        if (*(s = Load_StringNew(26)))
            pNode->SetAttributeSByID(5, s);
}

// With bKeep false the record is read in full, but neither its part-of-speech IDs nor its time are
// remembered. Those lists hold node pointers, and Load_GaSaSe destroys its scratch entry as soon
// as it returns.
void tcKelvoniFile::Load_OldEntryRecord(tcEntry* pEntry, bool bKeep)
{
    const int v = m_nFileVersion;
    const unsigned char f = Load_Byte();
    if (f & 1)
        pEntry->SetAttributeIByID(8, 1);
    Load_OldHeadFields(pEntry, f, bKeep ? pEntry : nullptr);
    if (f & 8)
    {
        const int nHomonym = Load_Int();
        if (nHomonym != 0 && m_nPos <= m_nInputSize)
            pEntry->SetAttributeIByID(6, nHomonym);
    }
    if (f & 16)
    {
        // Copied into a string of its own because the text is still needed for the warning after
        // other calls have been made.
        std::wstring sNotes = Load_StringNew(26);
        tcNode* pSection = tGetNodeSection(pEntry);
        // Notes need a section that really is a tcLanguage, which the class test establishes
        // before the cast. If they cannot be placed, their text goes into the load warning so that
        // the user does not lose it. This also happens to the notes of a scratch entry, as bKeep
        // is false there.
        const bool bPlaced = bKeep && pSection && pSection->IsKindOfClass(NODE_SECTION) &&
                             tSetNotes(pEntry, static_cast<tcLanguage*>(pSection), sNotes.c_str());
        if (!bPlaced && !sNotes.empty() && !m_bTruncated)
            AddLoadError(wxString::Format(L"Warning: The notes of entry '%s' could not be kept: %s",
                                          pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"", sNotes.c_str()));
    }
    if (v >= 21)
    {
        // The time is read even when it is not kept, because its bytes have to be passed.
        wxDateTime dt = Load_Timestamp();
        if (bKeep)
            m_aEntryTimes.emplace_back(pEntry, dt);
    }
}

// From version 30 on the part-of-speech block is all there is to read here. Older records go
// through Load_OldHeadFields like entries, and what follows is stepped over.
void tcKelvoniFile::Load_Subentry(tcNode* pNode)
{
    if (m_nFileVersion >= 30)
    {
        Load_PartOfSpeech(pNode);
        return;
    }
    const unsigned char f = Load_Byte();
    Load_OldHeadFields(pNode, f, pNode);
    // Skips the int32 that Load_OldEntryRecord stores as attribute 6. It must be passed before the
    // notes and the time, in the same order as in an entry.
    if (f & 8)
        m_nPos += 4;
    if (f & 16)
        Load_StringNew(26);
    if (m_nFileVersion >= 21)
        Load_Timestamp();
}

void tcKelvoniFile::Load_Sense(tcNode* pNode)
{
    Load_PartOfSpeech(pNode);
    if (m_nFileVersion != 17)
        return;
    // A refused count comes back as -1, so the loop does not run and no reference is stored.
    const int n = Load_BoundedCount(false, 4);
    tsOldNodeRefs ul{pNode, {}};
    for (int i = 0; i < n; ++i)
        ul.aIDs.push_back(Load_Int());
    if (!ul.aIDs.empty())
        m_aNodeUL.push_back(std::move(ul));
}

void tcKelvoniFile::Load_TE(tcNode* pNode)
{
    // The limit is 25 here and 26 in the other records of this file: the strings of a version 25
    // translation equivalent are already in the newer form. Using 26 would misread them.
    const wchar_t* s = Load_StringNew(25);
    if (*s)
        pNode->SetAttributeSByID(1, s);
}

void tcKelvoniFile::Load_Example(tcNode* pNode)
{
    for (unsigned id = 1; id <= 3; ++id)
    {
        const wchar_t* s = Load_StringNew(26);
        if (*s)
            pNode->SetAttributeSByID(id, s);
    }
}

void tcKelvoniFile::Load_Definition(tcNode* pNode)
{
    const wchar_t* s = Load_StringNew(26);
    if (*s)
        pNode->SetAttributeSByID(1, s);
}

void tcKelvoniFile::Load_GaSaSe(tcNode* pNode)
{
    if (m_nFileVersion >= 30)
        return;
    // The record has an entry's layout; only its headword is kept, as the
    // negative headword of the entry above.
    std::unique_ptr<tcNode> pScratch(m_pDoc->AllocateElementByID(4, false, false));
    if (!pScratch || !pScratch->IsKindOfClass(NODE_ENTRY))
    {
        // Without an entry type the record cannot be read.
        MarkDamaged(g_sTruncatedMessage);
        return;
    }
    tcEntry* pEntry = static_cast<tcEntry*>(pScratch.get());
    Load_OldEntryRecord(pEntry, false);
    tcNode* pParent = pNode->GetParent();
    if (pParent && pParent->IsKindOfClass(NODE_ENTRY))
    {
        const wchar_t* sLemma = pEntry->GetLemmaSign();
        // Attribute 20 is the one CreateGaSaSeDTDEntries adds to the entry type. A missing
        // headword is stored as empty text.
        pParent->SetAttributeSByID(20, sLemma ? sLemma : L"");
    }
}

// Adds element type 12, its place below entries, two entry attributes and their styles to the
// document. It does nothing if there is no entry type or if type 12 already exists, so repeated
// calls do not add a second set.
void tcKelvoniFile::CreateGaSaSeDTDEntries()
{
    if (m_bGaSaSeCreated)
        return;
    tcDTD* pDTD = m_pDoc->GetDTD();
    tcElement* pEntryType = pDTD ? pDTD->GetElementByID(4) : nullptr;
    if (!pEntryType || pDTD->GetElementByID(12))
        return;
    // Set before the work starts, so a failed AddElement is not tried again on the next call.
    m_bGaSaSeCreated = true;
    vkLog(L"Creating ga/sa/se DTD entries");
    tcElement* pGaSaSe = AddElement(m_pDoc, L"GaSaSe", NODE_NODE, 12, 0, false, pDTD);
    if (!pGaSaSe)
        return;
    AddElementChild(m_pDoc, pEntryType, pGaSaSe, CHILD_ZEROORMORE, 0);
    tcAttribute* pNeg =
        InsertElementAttribute(m_pDoc, 2, pEntryType, L"NegLemmaSign", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 20, 0);
    tcAttribute* pNegFreq = AddElementAttribute(m_pDoc, pEntryType, L"NegFrequency", ATTR_NDATA, ATTRDEF_IMPLIED,
                                                nullptr, 21, 0, false, true);
    if (tcElement* pSense = pDTD->FindElementByName(L"Sense"))
        AddElementChild(m_pDoc, pGaSaSe, pSense, CHILD_ONEORMORE, 0);
    // The sub-entry type can have either name; "Combination" is preferred if both exist.
    tcElement* pSub = pDTD->FindElementByName(L"Combination");
    if (!pSub)
        pSub = pDTD->FindElementByName(L"Subentry");
    if (pSub)
        AddElementChild(m_pDoc, pGaSaSe, pSub, CHILD_ZEROORMORE, 0);
    const int I = STYLE_INHERIT;
    tAddStyleElement(m_pDoc, pGaSaSe, nullptr, -1.0f, I, I, I, I, I, L"%b..ga/sa/se..~%b", nullptr, L"; ", nullptr,
                     L"FF66FF", nullptr, nullptr, nullptr, nullptr);
    if (pNeg)
        tAddStyleAttribute(m_pDoc, pEntryType, pNeg, nullptr, -1.0f, STYLE_ON, I, I, I, I, L", ", nullptr, nullptr,
                           nullptr, L"88AAFF", nullptr, nullptr, nullptr, nullptr);
    if (pNegFreq)
        tAddStyleAttribute(m_pDoc, pEntryType, pNegFreq, nullptr, -1.0f, I, I, I, I, I, L" (", L")", nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr);
    // The negative headword follows the headword directly.
    for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
    {
        tcOrder* pOrder = m_pDoc->GetOrderByIndex(i);
        tcElementOrderItems* pList = pOrder ? pOrder->GetOrderElement(pEntryType) : nullptr;
        const int nLemma = pList ? pList->FindIndexAttribute(1) : -1;
        int nNeg = pList ? pList->FindIndexAttribute(20) : -1;
        // Skips a style set that lacks one of the two attributes, since a missing one has index
        // -1, and one where the negative headword already stands directly behind the headword or
        // in front of it.
        if (nLemma < 0 || nNeg <= nLemma + 1)
            continue;
        // Moves the item forward one place at a time, so the items it passes keep their order.
        // With the headword at 0 and the negative headword at 4 the swaps are 4-3, 3-2 and 2-1,
        // and it ends at 1.
        for (; nNeg > nLemma + 1; --nNeg)
            pList->SwopItems(static_cast<unsigned>(nNeg), static_cast<unsigned>(nNeg - 1));
    }
}

// Collects the usage labels and their label sets for ConvertOldPartsOfSpeech. The n-th label of a
// set belongs to the n-th usage label in m_aOldUL, so the order of both must be kept.
void tcKelvoniFile::Load_OldDictionaryLabels()
{
    int nLabels = Load_BoundedCount(false, 4 + StringMinBytes(26));
    for (int i = 0; i < nLabels && !m_bTruncated; ++i)
    {
        const int nID = Load_Int();
        m_aOldUL.push_back({nID, Load_StringNew(26)});
    }
    // After a truncated label list there is no valid position from which to read the sets.
    if (m_bTruncated)
        return;
    const int nSets = Load_BoundedCount(false, StringMinBytes(26) + 4);
    for (int i = 0; i < nSets && !m_bTruncated; ++i)
    {
        tsOldLabelSet set;
        set.sName = Load_StringNew(26);
        const int n = Load_BoundedCount(false, 4 + StringMinBytes(26));
        for (int j = 0; j < n && !m_bTruncated; ++j)
        {
            // These 4 bytes are not needed because labels are matched by position.
            m_nPos += 4;
            set.aszLabels.push_back(Load_StringNew(26));
        }
        // A set that was cut short is discarded as a whole.
        if (!CheckTruncated())
            m_aULLabelSets.push_back(std::move(set));
    }
}

// Is run for each section and appends to lists shared by all of them. Entry 0 of m_aPOSLabelSets
// grows with every section, so its n-th label belongs to the n-th entry of m_aOldPOS over the
// whole file. The sets added further down cover just the parts of speech of their own section.
void tcKelvoniFile::Load_OldPartsOfSpeech(tcLanguage* pSection)
{
    tcNode* pParent = pSection->GetParent();
    const int nSection = pParent ? pParent->FindIndex(pSection) : -1;
    // The first section starts the set that labels every part of speech.
    if (m_aPOSLabelSets.empty())
    {
        m_aPOSLabelSets.emplace_back();
        m_aPOSLabelSets.back().sName = L"Default";
        m_aPOSLabelSets.back().nSection = nSection;
    }
    const unsigned nStr = StringMinBytes(26);
    const int nPOS = Load_BoundedCount(false, 4 + nStr + nStr + 4);
    for (int i = 0; i < nPOS; ++i)
    {
        const int nID = Load_Int();
        std::wstring sText = Load_StringNew(26);
        std::wstring sLabel = Load_StringNew(26);
        const int nKind = Load_Int();
        // Tested before either list grows, so m_aOldPOS and the labels of the first set stay the
        // same length.
        if (CheckTruncated())
            return;
        m_aOldPOS.push_back({nID, nKind, nSection, sText});
        m_aPOSLabelSets.front().aszLabels.push_back(sLabel);
        vkLog(L"POS: %d/%d: %s", i + 1, nPOS, sLabel.c_str());
    }
    // Turns a refused count of -1 into 0, because P serves below as the target length of each set.
    const int P = nPOS < 0 ? 0 : nPOS;
    vkLog(L"Lang %d => %d total default labels", nSection, static_cast<int>(m_aPOSLabelSets.front().aszLabels.size()));
    const int nSets = Load_BoundedCount(false, nStr + 4);
    for (int i = 0; i < nSets; ++i)
    {
        tsOldLabelSet set;
        set.sName = Load_StringNew(26);
        set.nSection = nSection;
        const int n = Load_BoundedCount(false, 4 + nStr);
        for (int j = 0; j < n; ++j)
        {
            const int nIndex = Load_Int();
            std::wstring sLabel = Load_StringNew(26);
            // Both values are read first, so a label that is not kept still moves the position. A
            // negative index drops the label, and so does a set that already has P labels.
            if (nIndex >= 0 && static_cast<int>(set.aszLabels.size()) < P)
                set.aszLabels.push_back(sLabel);
        }
        if (CheckTruncated())
            return;
        vkLog(L"Lang %d => %d total labels in %s", nSection, static_cast<int>(set.aszLabels.size()),
              set.sName.c_str());
        // Fills the set up to one label per part of speech. With P = 4 and three labels in the
        // file, one of them with index -1, two labels are kept and two "-" are added.
        while (static_cast<int>(set.aszLabels.size()) < P)
            set.aszLabels.push_back(L"-");
        vkLog(L"Lang %d => %d total labels in %s", nSection, static_cast<int>(set.aszLabels.size()),
              set.sName.c_str());
        m_aPOSLabelSets.push_back(std::move(set));
    }
}

// Empties what the readers collected for ConvertOldPartsOfSpeech, so it must not run before that
// conversion. The references hold node pointers and must not be used after the tree they point
// into is gone. The times in m_aEntryTimes are left alone.
void tcKelvoniFile::OldPOS_Cleanup()
{
    m_aOldUL.clear();
    m_aULLabelSets.clear();
    m_aOldPOS.clear();
    m_aPOSLabelSets.clear();
    m_aNodePOS.clear();
    m_aNodeUL.clear();
}

namespace
{
// Sets or adds one item ID to a list-valued attribute of a node.
void AddListValue(tcNode* pNode, tcAttribute* pAttr, unsigned uID)
{
    // A single-valued attribute holds one item, so a later value replaces an earlier one. For the
    // other list types the ID is added once; duplicates do occur, because old parts of speech of
    // the same name share an item.
    if (pAttr->GetType() == ATTR_LIST)
        pNode->SetAttributeListID(pAttr, uID);
    else if (!pNode->HasAttributeListID(pAttr, uID))
        pNode->AddAttributeListID(pAttr, uID);
}

// Labels for the list's items from the labels of an old set; items no label
// reached read "-". False when the set was out of step with its items.
bool AddLabelSet(tcAttrList* pList, const std::wstring& sName, const std::vector<unsigned>& aItemIDs,
                 const std::vector<std::wstring>& aszLabels)
{
    tcLabelSet* pSet = new tcLabelSet;
    pSet->SetName(sName.c_str());
    std::map<unsigned, std::wstring> mapLabel;
    // An ID of 0 stands for a position that belongs to another list: it uses up its label without
    // assigning it. When an item occurs twice, its first label stays. IDs {7, 0, 7} with labels
    // {"n", "v", "noun"} give item 7 the label "n".
    for (size_t i = 0; i < aItemIDs.size(); ++i)
        if (aItemIDs[i] && !mapLabel.count(aItemIDs[i]))
            mapLabel[aItemIDs[i]] = i < aszLabels.size() ? aszLabels[i] : std::wstring(L"-");
    for (unsigned k = 0; k < pList->GetNumItems(); ++k)
    {
        auto it = mapLabel.find(pList->GetItemID(k));
        pSet->AddLabel(pList->GetItemID(k), it != mapLabel.end() ? it->second.c_str() : L"-");
    }
    // The set is handed to the list here, and this function does not free it.
    pList->AddLabelSetLoad(pSet);
    return aszLabels.size() == aItemIDs.size();
}
}

// Turns the collected old data into attribute lists and node values, once the whole tree has been
// read. The order matters: the lists must exist before items are added, the items before label
// sets can refer to them, and the node values come last because they need the new item IDs. What
// cannot be converted is counted and reported at the end.
void tcKelvoniFile::ConvertOldPartsOfSpeech()
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    tcDictionary* pDictionary = m_pDoc->GetDictionary();
    if (!pDTD || !pDictionary)
        return;
    const int v = m_nFileVersion;
    if (v == 30 || v == 31)
        CreatePOSAndLabelLists(m_pDoc);
    bool bNounClasses = false;
    const int nSections = pDictionary->GetNumSections();
    auto HasNounClasses = [&](int n) {
        tcLanguage* p = pDictionary->GetLanguage(n);
        return p && (p->GetAttributeIByID(2) & LANG_NOUNCLASSES) != 0;
    };
    // The noun-class list is wanted if the options of the first section, or of the second in a
    // two-section dictionary, ask for it, or if any old part of speech has a nonzero kind.
    if ((nSections >= 1 && HasNounClasses(0)) || (nSections == 2 && HasNounClasses(1)))
        bNounClasses = true;
    for (const tsOldPOS& r : m_aOldPOS)
        bNounClasses = bNounClasses || r.nKind != 0;
    if (bNounClasses)
        CreateNounClassList(m_pDoc);

    int nOutOfStep = 0;
    int nDropped = 0;

    // Usage labels.
    tcAttrList* pULList = pDTD->FindListByName(L"Usage label");
    // Two views of the same items: mapUL translates the old IDs stored with nodes, and aULItems
    // keeps file order for the label sets. For a repeated old ID, emplace keeps the first item.
    std::map<int, unsigned> mapUL;
    std::vector<unsigned> aULItems;
    if (pULList)
    {
        for (const tsOldLabel& ul : m_aOldUL)
        {
            const unsigned uID = Helper_AddListItem(pDTD, pULList, ul.sText.c_str());
            aULItems.push_back(uID);
            mapUL.emplace(ul.nID, uID);
        }
        for (const tsOldLabelSet& set : m_aULLabelSets)
            if (!AddLabelSet(pULList, set.sName, aULItems, set.aszLabels))
                ++nOutOfStep;
    }
    else
        nDropped += static_cast<int>(m_aOldUL.size());

    // Parts of speech and noun classes: a repeated name in the same section
    // shares the earlier item.
    tcAttrList* pPOSList = pDTD->FindListByName(L"Part of speech");
    tcAttrList* pNCList = pDTD->FindListByName(L"Noun class");
    // Runs parallel to m_aOldPOS; 0 marks an entry that has no new item.
    std::vector<unsigned> aItems(m_aOldPOS.size(), 0);
    for (size_t i = 0; i < m_aOldPOS.size(); ++i)
    {
        const tsOldPOS& r = m_aOldPOS[i];
        tcAttrList* pList = r.nKind ? pNCList : pPOSList;
        if (!pList)
        {
            ++nDropped;
            continue;
        }
        // Kinds count as equal when both are zero or both are not, because that alone decides the
        // list. "Noun" listed twice in section 0 gives one item, while "Noun" in sections 0 and 1
        // is passed to Helper_AddListItem for each section.
        for (size_t j = 0; j < i && !aItems[i]; ++j)
            if (aItems[j] && m_aOldPOS[j].sText == r.sText && m_aOldPOS[j].nSection == r.nSection &&
                (m_aOldPOS[j].nKind != 0) == (r.nKind != 0))
                aItems[i] = aItems[j];
        if (!aItems[i])
            aItems[i] = Helper_AddListItem(pDTD, pList, r.sText.c_str());
    }
    for (size_t s = 0; s < m_aPOSLabelSets.size(); ++s)
    {
        const tsOldLabelSet& set = m_aPOSLabelSets[s];
        // The first set labels every part of speech; a section's sets label
        // that section's.
        for (int nKind = 0; nKind < 2; ++nKind)
        {
            tcAttrList* pList = nKind ? pNCList : pPOSList;
            if (!pList)
                continue;
            std::vector<unsigned> aScope;
            std::vector<std::wstring> aszLabels;
            bool bAny = false;
            size_t nInScope = 0;
            for (size_t i = 0; i < m_aOldPOS.size(); ++i)
            {
                if (s != 0 && m_aOldPOS[i].nSection != set.nSection)
                    continue;
                const bool bThisList = (m_aOldPOS[i].nKind != 0) == (nKind != 0);
                // Entries of the other list keep their place as 0, which keeps the labels aligned.
                // For noun, masculine (a noun class) and verb with labels n, m and v, the
                // part-of-speech list sees {noun, 0, verb}, and v still reaches verb.
                aScope.push_back(bThisList ? aItems[i] : 0);
                if (nInScope < set.aszLabels.size())
                    aszLabels.push_back(set.aszLabels[nInScope]);
                ++nInScope;
                bAny = bAny || bThisList;
            }
            if (!bAny)
                continue;
            AddLabelSet(pList, set.sName, aScope, aszLabels);
            // aszLabels was cut to the length of the scope, so surplus labels show only when the
            // old set's own size is compared. A set that feeds both lists is counted once for
            // each.
            if (set.aszLabels.size() != nInScope)
                ++nOutOfStep;
        }
    }

    // Node values.
    bool bNoAttribute = false;
    for (const tsOldNodeRefs& refs : m_aNodePOS)
    {
        const int nSection = SectionIndex(refs.pNode);
        for (int nOld : refs.aIDs)
        {
            size_t k = 0;
            // Old part-of-speech IDs are looked up together with the section, so the same number
            // can mean different things in two sections.
            while (k < m_aOldPOS.size() && !(m_aOldPOS[k].nID == nOld && m_aOldPOS[k].nSection == nSection))
                ++k;
            if (k == m_aOldPOS.size() || !aItems[k])
            {
                ++nDropped;
                continue;
            }
            tcElement* pType = refs.pNode->GetElement();
            // The kind of the old value decides which attribute of the node receives it, matching
            // the list its item was put in.
            tcAttribute* pAttr = pType->FindAttributeByName(m_aOldPOS[k].nKind ? L"NounClass" : L"PartOfSpeech");
            if (!pAttr || !pAttr->GetList())
            {
                bNoAttribute = true;
                ++nDropped;
                continue;
            }
            AddListValue(refs.pNode, pAttr, aItems[k]);
        }
    }
    for (const tsOldNodeRefs& refs : m_aNodeUL)
    {
        tcAttribute* pAttr = refs.pNode->GetElement()->FindAttributeByName(L"UsageLabel");
        for (int nOld : refs.aIDs)
        {
            // Usage labels belong to the whole file, so the old ID is enough and no section is
            // compared.
            auto it = mapUL.find(nOld);
            if (it == mapUL.end() || !pAttr || !pAttr->GetList())
            {
                bNoAttribute = bNoAttribute || !pAttr;
                ++nDropped;
                continue;
            }
            AddListValue(refs.pNode, pAttr, it->second);
        }
    }
    // Problems are summed into at most two warnings, so a large file does not produce one message
    // for each value.
    if (nOutOfStep)
        AddLoadError(wxString::Format(L"Warning: %d label set(s) did not match their list; missing labels were "
                                      L"filled with \"-\" and extra labels dropped.",
                                      nOutOfStep));
    if (nDropped)
        AddLoadError(wxString::Format(L"Warning: %d part-of-speech, noun-class or usage-label value(s) could not be "
                                      L"converted and were dropped%s.",
                                      nDropped, bNoAttribute ? L" (the element type has no such attribute)" : L""));
}
