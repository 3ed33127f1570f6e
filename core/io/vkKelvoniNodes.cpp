/*
 * Reads and writes the bodies of dictionary, language, entry and reference records, rebuilds
 * single entries from the input, and converts data of older files. The readers advance the shared
 * position m_nPos, and m_nFileVersion decides which fields they expect, so a wrong version test
 * misplaces everything read after it. Some results are kept for later steps: the dictionary record
 * sets the type shift that the references add, and entry records collect the change times that the
 * 'Modified' conversion uses. The writers test no version and produce the newest layout, so a
 * field added there needs its counterpart in the reader.
 */
#include "io/vkKelvoniNodes.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "io/vkKelvoniFile.h"
#include "io/vkKelvoniFileWriter.h"
#include "model/vkSortMethod.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"
#include "model/vkEntity.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkValueHelpers.h"

#include <map>
#include <set>

namespace
{
// Climbs from the node itself through its parents to the nearest entry, so an entry passed in
// gives its own lemma sign. Without an entry above, the result is an empty string.
const wchar_t* EntryLemma(tcNode* pNode)
{
    for (tcNode* p = pNode; p; p = p->GetParent())
        if (p->IsKindOfClass(NODE_ENTRY))
            return static_cast<tcEntry*>(p)->GetLemmaSign();
    return L"";
}

// The same climb as EntryLemma, giving the ID; 0 stands for a node outside any entry.
unsigned EntryID(tcNode* pNode)
{
    for (tcNode* p = pNode; p; p = p->GetParent())
        if (p->IsKindOfClass(NODE_ENTRY))
            return p->GetID();
    return 0;
}
}

void tKelvoniSetOldEntryParagraphStyle(tcDocument* pDoc)
{
    // The null test sits in the loop condition, so a null document simply runs no pass.
    for (int i = 0; pDoc && i < pDoc->GetNumStyleSets(); ++i)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(i);
        tcStyleElement* pStyle = pStyles ? pStyles->FindElementStyleByID(4) : nullptr;
        if (!pStyle)
            continue;
        // The two indents cancel out, -5 against 5; changing one without the other shifts the
        // paragraph's start.
        pStyle->SetParagraph(true);
        pStyle->SetIndent(-5.0f);
        pStyle->SetIndentL(5.0f);
    }
}

// ---------------------------------------------------------------------------
// Readers

void tcKelvoniFile::Load_Dictionary(tcDictionary* pDictionary)
{
    const int v = m_nFileVersion;
    // Read and dropped: these versions hold a string here, and the position must get past it
    // before the attributes.
    if (v >= 27 && v <= 40)
        Load_StringNew(27);
    for (unsigned id = 1; id <= 5; ++id)
    {
        // Files up to version 22 store three strings; reading a fourth would eat into the fields
        // that follow.
        if (id >= 4 && v <= 22)
            break;
        const wchar_t* s = Load_StringNew(24);
        // An empty string leaves the attribute as it was instead of setting it to empty.
        if (*s)
            pDictionary->SetAttributeSByID(id, s);
    }
    if (v >= 23 && v <= 26)
        Load_StringNew(24);
    if (v <= 31)
        Load_OldDictionaryLabels();
    // Reset before the early return below, so that a file from version 44 on reads its references
    // with no shift.
    m_nZeroTypeShift = 0;
    if (v >= 44)
        return;
    // Cross-reference types and their labels lived here before the schema
    // section held them.
    tcDTD* pDTD = pDictionary->GetDTD();
    if (!pDTD)
        return;
    std::vector<tcRefType*> apTypes;
    // Up to version 28 the file lists no types; the fixed IDs 1 to 5 stand in, and so the shift
    // stays 0 for them.
    if (v <= 28)
    {
        const wchar_t* aNames[] = {L"Equivalence", L"See", L"Synonym", L"Antonym", L"Compare"};
        for (int i = 0; i < 5; ++i)
            apTypes.push_back(new tcRefType(i + 1, aNames[i]));
    }
    else
    {
        int nTypes = Load_Int();
        // A type takes at least 8 bytes, 4 for its ID and 4 for the string count, so a count that
        // cannot fit in the input is refused before the loop allocates anything.
        if (!CountFits(nTypes, 8))
            nTypes = 0;
        for (int i = 0; i < nTypes && !m_bTruncated; ++i)
        {
            int nID = Load_Int();
            apTypes.push_back(new tcRefType(nID, Load_StringNew(29)));
        }
    }
    // A single type with ID 0 moves the whole list up by one: 0, 1, 2 become 1, 2, 3. The types
    // are held back from the schema until this is settled, and the labels below and
    // Load_References add the same shift, so that their type numbers still match.
    for (tcRefType* pType : apTypes)
        if (pType->GetID() == 0)
            m_nZeroTypeShift = 1;
    if (m_nZeroTypeShift)
    {
        vkLog(L"File uses zero cross-reference type ID");
        for (tcRefType* pType : apTypes)
            pType->SetID(pType->GetID() + 1);
    }
    for (tcRefType* pType : apTypes)
        pDTD->AddCrossRefType(pType);
    int nSets = Load_Int();
    if (!CountFits(nSets, 8))
        nSets = 0;
    for (int i = 0; i < nSets && !m_bTruncated; ++i)
    {
        tcRefLabelSet* pSet = new tcRefLabelSet;
        pSet->SetName(Load_StringNew(26));
        int nLabels = Load_Int();
        // The least size of a label: the type and two string counts, 4 bytes each.
        if (!CountFits(nLabels, 12))
            nLabels = 0;
        for (int j = 0; j < nLabels && !m_bTruncated; ++j)
        {
            int nType = Load_Int() + static_cast<int>(m_nZeroTypeShift);
            // The two strings are read in statements of their own because C++ leaves the order of
            // evaluating call arguments open, and the singular comes first in the file.
            std::wstring sSingular = Load_StringNew(26);
            std::wstring sPlural = Load_StringNew(26);
            pSet->AddLabel(nType, sSingular.c_str(), sPlural.c_str());
        }
        pDTD->AddRefLabelSet(pSet);
    }
    // The loops above stop quietly once m_bTruncated is set; this check comes after them for the
    // record as a whole.
    CheckTruncated();
}

void tcKelvoniFile::Load_AttributeDescList(std::vector<tcAttributeDesc>& aOut, const wchar_t* sLogFormat)
{
    // The stored list replaces the one a new section starts with.
    aOut.clear();
    int nCount = Load_Int();
    if (nCount == 0)
        return;
    // Each pair is two numbers of 4 bytes. A count too large for the input ends the list empty and
    // marks damage, unless CheckTruncated has already found the file cut short.
    if (!CountFits(nCount, 8))
    {
        if (!CheckTruncated())
            MarkDamaged(g_sTruncatedMessage);
        return;
    }
    aOut.reserve(aOut.size() + static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i)
    {
        unsigned idElement = static_cast<unsigned>(Load_Int());
        unsigned idAttribute = static_cast<unsigned>(Load_Int());
        aOut.emplace_back(idElement, idAttribute);
        vkLog(sLogFormat, static_cast<int>(idElement), static_cast<int>(idAttribute));
    }
}

void tcKelvoniFile::Load_Language(tcLanguage* pSection)
{
    // The fields come in file order, each behind the version that introduced or dropped it.
    // Language in the writer below produces the layout expected from version 40 on.
    const int v = m_nFileVersion;
    const wchar_t* sName = Load_StringNew(26);
    if (*sName)
        pSection->SetAttributeSByID(1, sName);
    int nOptions = Load_Int();
    // A position beyond the input means the number was not really read, so neither the options nor
    // the flag tested below may be used.
    if (nOptions != 0 && m_nPos <= m_nInputSize)
        pSection->SetAttributeIByID(2, nOptions);
    if (v <= 29 && m_nPos <= m_nInputSize && (nOptions & LANG_GASASE_DEPRECATED))
        CreateGaSaSeDTDEntries();
    // Versions 19 to 29 have one more string before the alphabet; it is read only to step over it.
    if (v >= 19 && v <= 29)
        Load_StringNew(26);
    if (v >= 20)
    {
        const wchar_t* sAlphabet = Load_StringNew(26);
        if (*sAlphabet)
            pSection->SetAttributeSByID(4, sAlphabet);
    }
    else
        pSection->SetAttributeSByID(4, L"A=a|B=b|D=d|E=e|F=f|G=g|H=h|I=i|J=j|K=k|L=l|M=m|N=n|O=o|P=p|R=r|S=s|T=t|U=u|"
                                       L"V=v|W=w|X=x|Y=y|Z=z");
    // Stops here when the old list was cut short, since the lists after it would be read from a
    // wrong place.
    if (v <= 31)
    {
        Load_OldPartsOfSpeech(pSection);
        if (m_bTruncated)
            return;
    }
    if (v >= 34)
        Load_AttributeDescList(pSection->m_aTEDesc, L"LanguageTEDesc: %d, %d");
    if (v >= 36)
    {
        Load_AttributeDescList(pSection->m_aSenseDesc, L"LanguageSenseDesc: %d, %d");
        unsigned idElement = static_cast<unsigned>(Load_Int());
        unsigned idAttribute = static_cast<unsigned>(Load_Int());
        pSection->m_FreqDesc = tcAttributeDesc(idElement, idAttribute);
    }
    if (v >= 38)
    {
        Load_AttributeDescList(pSection->m_aOutputLemmaSignDesc, L"LanguageOutputLemmaSignDesc: %d, %d");
        Load_AttributeDescList(pSection->m_aNotesDesc, L"LanguageNotesDesc: %d, %d");
    }
    // Files before version 40 store no index and get method 0, which still goes through the checks
    // below.
    int nSort = v >= 40 ? Load_Int() : 0;
    if (m_bTruncated || m_nPos > m_nInputSize)
        return;
    // Also catches a document without sort methods, where even index 0 is out of range; the
    // section then has no method.
    if (nSort < 0 || nSort >= m_pDoc->GetNumSortMethods())
    {
        pSection->SetSortMethod(nullptr);
        return;
    }
    tcSortMethod* pMethod = m_pDoc->GetSortMethod(nSort);
    vkLog(L"LANGUAGE: SortMethod: %d (%s)", nSort, pMethod->GetName() ? pMethod->GetName() : L"");
    // A method with no sort behind it is not assigned. The first one in the document that has a
    // sort takes its place and m_bSortSubstituted records the change; if none has, the section
    // keeps the method it had.
    if (pMethod->GetSort())
    {
        pSection->SetSortMethod(pMethod);
        return;
    }
    for (int i = 0; i < m_pDoc->GetNumSortMethods(); ++i)
        if (m_pDoc->GetSortMethod(i)->GetSort())
        {
            pSection->SetSortMethod(m_pDoc->GetSortMethod(i));
            m_bSortSubstituted = true;
            return;
        }
}

void tcKelvoniFile::Load_Entry(tcEntry* pEntry)
{
    // Versions up to 29 have a record of their own, and 30 to 45 a timestamp, kept with the entry
    // for CreateModifiedAttribute. From version 46 on nothing is read here. The list holds plain
    // pointers, so the entries must outlive that conversion.
    if (m_nFileVersion <= 29)
        Load_OldEntryRecord(pEntry, true);
    else if (m_nFileVersion >= 30 && m_nFileVersion <= 45)
        m_aEntryTimes.emplace_back(pEntry, Load_Timestamp());
}

void tcKelvoniFile::Load_References(tcReferences* pRefs)
{
    int nCount = Load_Int();
    if (nCount == 0)
        return;
    // Type, target and sense count.
    if (!CountFits(nCount, 12))
    {
        if (!CheckTruncated())
            MarkDamaged(g_sTruncatedMessage);
        return;
    }
    pRefs->ReserveSpaceForRefEntries(static_cast<unsigned>(nCount));
    for (int i = 0; i < nCount; ++i)
    {
        // The shift found by Load_Dictionary is added here, so the dictionary record must be read
        // first: with a shift of 1, a stored type 0 becomes 1.
        const unsigned idType = static_cast<unsigned>(Load_Int()) + m_nZeroTypeShift;
        const unsigned idEntry = static_cast<unsigned>(Load_Int());
        const int nSenses = Load_Int();
        // The sense count is checked against the bytes left, 4 per sense, before the loop trusts
        // it.
        if (m_nPos > m_nInputSize || !CountFits(nSenses, 4))
        {
            if (!CheckTruncated())
                MarkDamaged(g_sTruncatedMessage);
            return;
        }
        // A repeated target keeps the type read first, but its senses are still read and merged.
        // Type 2 to entry 40 with sense 7, then type 3 to entry 40 with senses 7 and 9, leaves one
        // reference of type 2 with senses 7 and 9, and a warning for each repeat.
        if (pRefs->HasRefEntry(idEntry))
            AddLoadError(wxString::Format(L"Warning: Duplicate reference. This will automatically be corrected. "
                                          L"%s(id=%d)->(id=%d)",
                                          EntryLemma(pRefs), static_cast<int>(EntryID(pRefs)),
                                          static_cast<int>(idEntry)));
        else
            pRefs->AddRefEntry(idEntry, idType);
        for (int s = 0; s < nSenses; ++s)
        {
            const unsigned idSense = static_cast<unsigned>(Load_Int());
            if (!pRefs->AddRefSenseOnce(idEntry, idSense))
                AddLoadError(L"Warning: Duplicate reference sense. This will automatically be corrected.");
        }
    }
}

// ---------------------------------------------------------------------------
// Writers

void tcKelvoniNodeWriter::Dictionary(tcDictionary* pDictionary)
{
    // Empty strings are written too: Load_Dictionary counts on five strings in this order.
    for (unsigned id = 1; id <= 5; ++id)
        String(pDictionary->GetAttributeSByID(id));
}

void tcKelvoniNodeWriter::AttributeDescList(const std::vector<tcAttributeDesc>& aDesc)
{
    // The count goes first, as Load_AttributeDescList sizes its loop by it; an empty list is just
    // a 0.
    Int32(static_cast<int>(aDesc.size()));
    for (const tcAttributeDesc& d : aDesc)
    {
        Int32(static_cast<int>(d.idElement));
        Int32(static_cast<int>(d.idAttribute));
    }
}

void tcKelvoniNodeWriter::Language(tcLanguage* pSection)
{
    String(pSection->GetAttributeSByID(1));
    Int32(pSection->GetAttributeIByID(2));
    String(pSection->GetAttributeSByID(4));
    AttributeDescList(pSection->m_aTEDesc);
    AttributeDescList(pSection->m_aSenseDesc);
    Int32(static_cast<int>(pSection->m_FreqDesc.idElement));
    Int32(static_cast<int>(pSection->m_FreqDesc.idAttribute));
    AttributeDescList(pSection->m_aOutputLemmaSignDesc);
    AttributeDescList(pSection->m_aNotesDesc);
    // Stored as a position in the document's list of sort methods, so it is right only if that
    // list is read back in the same order.
    Int32(m_Shared.pDoc->GetSortMethodIndex(pSection->GetSectionSortMethod()));
}

void tcKelvoniNodeWriter::References(tcReferences* pRefs)
{
    const tcExclusionHelper* pExclusions = m_Shared.pExclusions;
    std::vector<int> aIncluded;
    // With nothing excluded, or no file to look targets up in, the references are written
    // unfiltered.
    if (!pExclusions || pExclusions->GetNumExcluded() == 0 || !m_Shared.pFile)
    {
        aIncluded.reserve(pRefs->GetRefRecords().size());
        for (size_t i = 0; i < pRefs->GetRefRecords().size(); ++i)
            aIncluded.push_back(static_cast<int>(i));
    }
    else
    {
        // Targets by node ID from the sorted list the export built, so that
        // a reference into any section is tested.
        std::vector<tcEntry*> aTargets;
        // One target per reference, in the same order, so the indexes that come back can be used
        // on the reference records.
        aTargets.reserve(pRefs->GetRefRecords().size());
        for (const tcRef& ref : pRefs->GetRefRecords())
            aTargets.push_back(m_Shared.pFile->FindEntryByID(ref.idEntry));
        pExclusions->CalculateIncludedRefs(aTargets, aIncluded);
    }
    // The number of references kept, not of those present: the reader loops exactly this often.
    // One with two senses then takes 12 + 8 = 20 bytes.
    Int32(static_cast<int>(aIncluded.size()));
    for (int i : aIncluded)
    {
        const tcRef& ref = pRefs->GetRefRecords()[static_cast<size_t>(i)];
        Int32(static_cast<int>(ref.idRefType));
        Int32(static_cast<int>(ref.idEntry));
        Int32(static_cast<int>(ref.aidSenses.size()));
        for (unsigned id : ref.aidSenses)
            Int32(static_cast<int>(id));
    }
}

// ---------------------------------------------------------------------------
// Restore

tcEntry* tcKelvoniFile::Restore(tcEntry* pEntry)
{
    // Reads the stored state of an entry again into a new node with the same ID. This method does
    // not put the node into the tree; the caller gets it, or null when the entry is not in the
    // restore index or its record cannot be read.
    if (tSoftAssert(CanRestore(), __FILE__, __LINE__, "CanRestore()"))
        return nullptr;
    if (!pEntry || !m_pDoc || !m_pInput)
        return nullptr;
    // m_aRestoreIDs and m_aRestorePositions run in parallel: the index found in one gives the file
    // position in the other.
    size_t n = 0;
    while (n < m_aRestoreIDs.size() && m_aRestoreIDs[n] != pEntry->GetID())
        ++n;
    if (n == m_aRestoreIDs.size())
        return nullptr;
    tcNode* pNode = m_pDoc->AllocateElementByID(pEntry->GetElementTypeID(), false, false);
    if (!pNode)
        return nullptr;
    // Checked here because the result is cast to tcEntry without a further test at the end.
    if (!pNode->IsKindOfClass(NODE_ENTRY))
    {
        delete pNode;
        return nullptr;
    }
    // Position and truncation flag are put back afterwards on success and failure alike. The flag
    // is cleared in between, so that earlier damage is not taken for damage in this entry.
    const uint64_t nOldPos = m_nPos;
    const bool bOldTruncated = m_bTruncated;
    m_bTruncated = false;
    m_nPos = m_aRestorePositions[n];
    pNode->SetID(pEntry->GetID());
    // Restore only reads entries; the restore index must not grow.
    std::vector<unsigned> aIDs;
    std::vector<uint64_t> aPositions;
    // LoadNode works on empty lists meanwhile; the second swap brings the real index back and
    // leaves whatever was added in the locals, which are dropped.
    aIDs.swap(m_aRestoreIDs);
    aPositions.swap(m_aRestorePositions);
    int nResult = LoadNode(pNode, 1);
    m_aRestoreIDs.swap(aIDs);
    m_aRestorePositions.swap(aPositions);
    const bool bDamaged = m_bTruncated;
    m_bTruncated = bOldTruncated;
    m_nPos = nOldPos;
    if (nResult < 0 || bDamaged)
    {
        delete pNode;
        return nullptr;
    }
    return static_cast<tcEntry*>(pNode);
}

// ---------------------------------------------------------------------------
// Conversions of older files

void tcKelvoniFile::CreateModifiedAttribute()
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    tcElement* pEntryType = pDTD ? pDTD->GetElementByID(4) : nullptr;
    if (!pEntryType)
        return;
    if (tcAttribute* pOld = pEntryType->FindAttributeByName(L"Modified"))
    {
        // The fixed schema of old files has the attribute already; the
        // change times still belong in it.
        if (m_bDefaultDTD && pOld->GetDefaultType() == ATTRDEF_DATECHANGED)
            for (const auto& t : m_aEntryTimes)
                tSetChangedTimestampAttr(t.first, pOld, t.second);
        return;
    }
    vkLog(L"Creating 'modified' attribute for older file");
    // The ID comes from the schema's own counter, so it must be drawn before the attribute is made
    // with it.
    const int nID = static_cast<int>(pDTD->AssignTypeID());
    tcAttribute* pAttr = AddElementAttribute(m_pDoc, pEntryType, L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED,
                                             nullptr, nID, 0, false, true);
    if (!pAttr)
        return;
    tAddStyleAttribute(m_pDoc, pEntryType, pAttr, nullptr, 8.0f, STYLE_INHERIT, STYLE_INHERIT, STYLE_INHERIT,
                       STYLE_INHERIT, STYLE_INHERIT, L" [", L"]", nullptr, nullptr, L"AAAAAA", nullptr, nullptr,
                       nullptr, nullptr);
    vkLog(L"Converting timestamp attribute values");
    for (const auto& t : m_aEntryTimes)
        tSetChangedTimestampAttr(t.first, pAttr, t.second);
}

void tcKelvoniFile::LoadSounds()
{
    // The whole list is read before any node is touched, because how the sounds are stored depends
    // on whether two of them share a node.
    tcDictionary* pDictionary = m_pDoc->GetDictionary();
    std::wstring sFolder = Load_StringNew(0);
    pDictionary->SetSoundPath(sFolder.c_str());
    vkLog(L"LOADSOUNDS: Path: %s", sFolder.c_str());
    int nCount = Load_Int();
    // Node ID, number, two string counts, timestamp.
    if (!CountFits(nCount, 25))
    {
        if (!CheckTruncated())
            MarkDamaged(g_sTruncatedMessage);
        return;
    }
    struct tsSound
    {
        unsigned nID;
        std::wstring sFile;
    };
    std::vector<tsSound> aSounds;
    for (int i = 0; i < nCount; ++i)
    {
        const unsigned nID = static_cast<unsigned>(Load_Int());
        int nSecond = Load_Int();
        std::wstring sFile = Load_StringNew(0);
        std::wstring sOther = Load_StringNew(0);
        Load_Timestamp();
        if (m_nFileVersion < 32)
            nSecond = 1;
        // An incomplete sound is not added, while those read before it are kept and still applied
        // below.
        if (CheckTruncated())
            break;
        vkLog(L"LoadSounds: %d (%d %d %s %s)", i, static_cast<int>(nID), nSecond, sFile.c_str(), sOther.c_str());
        aSounds.push_back({nID, sFile});
    }
    if (aSounds.empty())
        return;

    // One pass over the tree collects the nodes the sounds name, instead of a search per sound. If
    // an ID occurs twice in the tree, emplace keeps the first node.
    std::map<unsigned, tcNode*> mapNodes;
    {
        std::set<unsigned> setWanted;
        for (const tsSound& s : aSounds)
            setWanted.insert(s.nID);
        std::vector<tcNode*> apAll;
        pDictionary->GetAllDescendants(apAll);
        for (tcNode* p : apAll)
            if (p->IsElementNode() && setWanted.count(p->GetID()))
                mapNodes.emplace(p->GetID(), p);
    }
    bool bShared = false;
    {
        std::set<unsigned> setSeen;
        // An insert that fails means the ID was seen before: with 12, 15, 12 the third one sets
        // the flag. A single repeat switches all sounds of the file to child elements.
        for (const tsSound& s : aSounds)
            bShared = bShared || !setSeen.insert(s.nID).second;
    }
    tcDTD* pDTD = m_pDoc->GetDTD();
    if (bShared)
    {
        // Several sounds on one node: each becomes a "Sound" child.
        const int nElementID = static_cast<int>(pDTD->AssignTypeID());
        const int nAttrID = static_cast<int>(pDTD->AssignTypeID());
        tcElement* pSound = AddElement(m_pDoc, L"Sound", NODE_NODE, nElementID, 0, false, pDTD);
        if (!pSound)
            return;
        if (tcElement* pEntryType = pDTD->GetElementByID(4))
            AddElementChild(m_pDoc, pEntryType, pSound, CHILD_ZEROORMORE, 0);
        tcAttribute* pFile = AddElementAttribute(m_pDoc, pSound, L"SoundFile", ATTR_CDATA, ATTRDEF_SOUNDFILE, nullptr,
                                                 nAttrID, 0, false, true);
        tcStyle style;
        tAddStyleAttribute(m_pDoc, pSound, pFile, style);
        tAddStyleElement(m_pDoc, pSound, nullptr, -1.0f, STYLE_INHERIT, STYLE_INHERIT, STYLE_INHERIT, STYLE_INHERIT,
                         STYLE_INHERIT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr);
        for (const tsSound& s : aSounds)
        {
            auto it = mapNodes.find(s.nID);
            if (it == mapNodes.end())
                continue;
            tcNode* pNode = it->second;
            // The node's type must allow the child before one is added; testing first avoids a
            // second entry when several nodes have the same type.
            if (!pNode->GetElement()->FindChildByID(static_cast<unsigned>(nElementID)))
                AddElementChild(m_pDoc, pNode->GetElement(), pSound, CHILD_ZEROORMORE, 0);
            tcNode* pChild = m_pDoc->AllocateElement(pSound, true, false);
            pChild->SetAttributeS(pFile, s.sFile.c_str());
            // Added at the end, so several sounds on one node keep the order of the file.
            pNode->AddChildLast(pChild);
        }
        return;
    }
    for (const tsSound& s : aSounds)
    {
        auto it = mapNodes.find(s.nID);
        if (it == mapNodes.end())
            continue;
        tcNode* pNode = it->second;
        tcElement* pType = pNode->GetElement();
        // Attributes belong to the element type, so the first node of a type creates it and later
        // nodes of that type find it by name.
        tcAttribute* pFile = pType->FindAttributeByName(L"SoundFile");
        if (!pFile)
        {
            pFile = AddElementAttribute(m_pDoc, pType, L"SoundFile", ATTR_CDATA, ATTRDEF_SOUNDFILE, nullptr,
                                        static_cast<int>(pDTD->AssignTypeID()), 0, false, true);
            tcStyle style;
            tAddStyleAttribute(m_pDoc, pType, pFile, style);
        }
        pNode->SetAttributeS(pFile, s.sFile.c_str());
    }
}

void tcKelvoniFile::RemoveOldRootAttribute()
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    tcElement* pRootType = pDTD ? pDTD->GetElementByID(1) : nullptr;
    // Runs only while element type 1 still has attribute 6, so files without it are left alone.
    if (pRootType && pRootType->FindAttributeByID(6))
        DeleteAttributeHelper(m_pDoc, 1, 6);
}
