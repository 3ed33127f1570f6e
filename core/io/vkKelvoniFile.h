// The IO object of the native document file: opening and loading a file in
// three steps, saving, Save As, filtered export and re-reading one entry.
// The file layout itself is described beside the primitives
// (io/vkKelvoniStream.h), the schema section (io/vkKelvoniDTD.h), the users
// and masks blocks (io/vkKelvoniBlocks.h) and the node records
// (io/vkKelvoniNodes.h).
#pragma once

#include "io/vkExportOptions.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class tcDictionary;
class tcEntry;
class tcLanguage;
class tcNode;
class tcReferences;
class tcText;
class tcCDATA;
class tcElement;
class tcOutputPipe;
class tcKelvoniNodeWriter;
class tcKelvoniMatchScan;
struct tcAttributeDesc;

// The damage warning of a load that met the end of the file too early.
extern const wchar_t* const g_sTruncatedMessage;

// The registry GUID of the native file type (tag "wqdict").
extern const _tGUID g_KelvoniFileGUID;
// The registry flags of the native file type: file, open, Save As, save a
// copy and save.
constexpr int g_nKelvoniFileIOFlags = IOFLAG_FILE | IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVEACOPY | IOFLAG_SAVE;
// The allocate procedure of the type.
tcIO* tAllocateKelvoniFile();
// Registers the type under "wqdict" with the program's file chooser (may be
// null where nobody chooses, as in tools and tests).
void tRegisterKelvoniFile(tcIORegistry* pRegistry, IO_SELECTDATASOURCE pSelectProc);

// tcKelvoniFile is the IO object of one native document file. After a load
// or a save the file stays mapped, so that single entries can be read again
// from their recorded positions (Restore).
class tcKelvoniFile : public tcIO
{
public:
    // Node records nest at most this deep; a deeper file is damaged.
    static constexpr int MAX_NODE_DEPTH = 4096;

    tcKelvoniFile();
    ~tcKelvoniFile() override;

    // Records the path; nothing is read until LoadDictionary. Returns 1.
    int OpenDatasource(const wchar_t* sPath) override;
    // The stored path; "" before OpenDatasource.
    wxString GetDatasource() override;
    // The folder of the stored path, without a trailing separator.
    wxString GetRelativeRoot() override;
    // True while the restore index names at least one entry.
    bool CanRestore() override;
    // A new entry read from the entry's record in the file, or null. The
    // document's entry is not touched.
    tcEntry* Restore(tcEntry* pEntry) override;
    void ClearRestoreInfo() override;
    // One load step per call: 1 go on, 0 done, negative failed.
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override;
    // Rewrites the file at the stored path; appends the new and changed
    // entries to aChanged and clears their flags on success.
    int Save(std::vector<tcEntry*>& aChanged) override;
    // Writes the whole document to sTarget, which becomes the data source
    // once the write succeeded.
    int SaveAs(const wchar_t* sTarget, tcProgress* pProgress) override;
    // Writes a copy without the entries the options leave out and without
    // the references to them; entry flags are not touched.
    int ExportDictionary(const wchar_t* sTarget, const SExportOptions& options, tcProgress* pProgress) override;

    // Writes the whole document to a temporary file beside sPath and puts it
    // in place only when every write succeeded. 0 on success, negative on
    // failure (the file at sPath is then as it was).
    int SaveEntire(const wchar_t* sPath);

    // How many threads encode a section's entries on save and how many
    // consecutive entries each takes at a time; 0 chooses (the processors,
    // at most 4, and 128 entries); one thread writes everything itself. The
    // bytes written are the same whatever the choice.
    void SetSaveThreads(unsigned nThreads, size_t nChunkEntries = 0)
    {
        m_nSaveThreads = nThreads;
        m_nSaveChunkEntries = nChunkEntries;
    }

    // While set (not owned), a load reads the children of the sections with
    // the scan instead of making them (io/vkKelvoniMatchScan.h).
    void SetMatchScan(tcKelvoniMatchScan* pScan) { m_pMatchScan = pScan; }

    // Maps the file at the stored path; true when mapped.
    bool OpenInputStream();
    void CloseInputStream();

    // The entry of that node ID while references are being resolved.
    tcEntry* FindEntryByID(unsigned nID) const;
    void BuildEntryListSortedByID();
    // True once the input was found cut short or damaged; the first time it
    // is found, the one warning about it is added to the load errors.
    // Asked after nearly every read, so the common answer is inline.
    bool CheckTruncated() { return (m_bTruncated || m_nPos > m_nInputSize) && NoteTruncated(); }

    // The version of the open input (0 when none) and its text flag.
    int GetFileVersion() const { return m_nFileVersion; }
    bool GetTextFlag() const { return m_bTextFlag; }
    bool IsTruncated() const { return m_bTruncated; }
    // Entries of the restore index, with the offsets of their records.
    size_t GetNumRestoreEntries() const { return m_aRestoreIDs.size(); }
    uint64_t GetRestorePosition(size_t n) const { return m_aRestorePositions[n]; }
    // Whether a sort method had to stand in for one whose plug-in is missing.
    bool SortMethodSubstituted() const { return m_bSortSubstituted; }

    // Read primitives on the mapped input. The position advances by the
    // size even past the end; a value that does not fit keeps its default
    // (int16/int32 -1, byte 0, float -1.0, timestamp now, string "").
    unsigned char Load_Byte()
    {
        unsigned char n = 0;
        if (m_nPos < m_nInputSize)
            n = m_pInput[m_nPos];
        m_nPos += 1;
        return n;
    }
    short Load_Int16();
    // Little-endian, as the file stores it.
    int Load_Int()
    {
        int n = -1;
        if (m_nPos <= m_nInputSize && m_nInputSize - m_nPos >= 4)
        {
            const unsigned char* p = m_pInput + m_nPos;
            n = static_cast<int>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
        }
        m_nPos += 4;
        return n;
    }
    float Load_Float();
    wxDateTime Load_Timestamp();
    // False when fewer than nSize bytes remained (pDest untouched).
    bool Load_Data(void* pDest, unsigned nSize);
    // A counted string from fromVersion on, else a terminated one. Valid
    // until the next string read.
    const wchar_t* Load_StringNew(int nFromVersion);

    tcKelvoniFile(const tcKelvoniFile&) = delete;
    tcKelvoniFile& operator=(const tcKelvoniFile&) = delete;

private:
    friend class tcKelvoniNodeRecords;
    friend class tcKelvoniMatchScan;

    // Load steps.
    int Load0();
    int Load1();
    int Load2();
    // nClass: the node's class when the caller knows it, else -1.
    int LoadNode(tcNode* pNode, int nDepth, int nClass = -1);
    // The part of LoadNode after the node's own record: its children.
    int LoadChildren(tcNode* pNode, int nDepth, int nClass);
    int Load_NodeAttributes(tcNode* pNode);
    void LoadSortMethods();
    void LoadBlocks();
    void ReadUsersAndMasks();
    void ResolveReferences();
    // Reads a counted UTF-16 string into a fresh buffer from pAlloc(n);
    // false (nothing allocated) for an invalid count.
    template <typename F>
    bool Load_CountedUTF16Into(F pAlloc);
    void Load_String_TextNode(tcText* pText);
    void Load_String_CDATANode(tcCDATA* pCDATA);
    void Load_String_AttrS(tcNode* pNode, int nIndex);
    // Counts that the rest of the input cannot hold are damage. Counts come
    // from 32-bit fields (or the sum of two) and items are a few bytes, so
    // the product cannot overflow.
    bool CountFits(int64_t nCount, unsigned nItemBytes) const
    {
        if (nCount < 0)
            return false;
        if (m_nPos > m_nInputSize)
            return nCount == 0;
        if (nCount > (int64_t(1) << 40))
            return false;
        return static_cast<uint64_t>(nCount) * (nItemBytes ? nItemBytes : 1) <= m_nInputSize - m_nPos;
    }
    // The damage found by CheckTruncated: marks it once; always true.
    bool NoteTruncated();
    // Adds sText unless the input was already found damaged, and marks it so.
    void MarkDamaged(const wxString& sText);
    // A new element node of that type ID for the tree reader; null (logged
    // by the document) for an unknown ID.
    // rnClass is the new node's class type when the cache knows it, else
    // left as it was.
    tcNode* AllocateChildByID(unsigned nID, int& rnClass);
    // Hands the pages of the input read so far back to the system once
    // enough have gathered (bAll: whatever was read), so that a large file
    // does not stay resident next to the document built from it.
    void ReleaseReadInput(bool bAll);

    // Save steps.
    void SaveSortMethods();
    void SaveBlocks();
    // Fills the exclusion set for every section before anything is written,
    // so that no section refers to an entry left out of another.
    void BuildExclusions();

    // Node records (io/vkKelvoniNodes.cpp).
    void Load_Dictionary(tcDictionary* pDictionary);
    void Load_Language(tcLanguage* pSection);
    void Load_Entry(tcEntry* pEntry);
    void Load_References(tcReferences* pRefs);
    // Records of files before version 30 (io/vkKelvoniOldRecords.cpp).
    void Load_Sense(tcNode* pNode);
    void Load_Subentry(tcNode* pNode);
    void Load_TE(tcNode* pNode);
    void Load_Example(tcNode* pNode);
    void Load_Definition(tcNode* pNode);
    void Load_GaSaSe(tcNode* pNode);
    void Load_PartOfSpeech(tcNode* pNode);
    // The record of a node of a file before version 30, by element type ID.
    void LoadOldRecord(tcNode* pNode);
    void CreateGaSaSeDTDEntries();
    // The old entry record; a scratch entry (bKeep false) leaves nothing in
    // the load state.
    void Load_OldEntryRecord(tcEntry* pEntry, bool bKeep);
    // The fields entries and sub-entries share: part-of-speech block (kept
    // for pPOSNode), headword, attributes 2 to 5.
    void Load_OldHeadFields(tcNode* pNode, unsigned char f, tcNode* pPOSNode);
    void Load_OldDictionaryLabels();
    void Load_OldPartsOfSpeech(tcLanguage* pSection);
    // Reads an int32 (or int16) count and checks it against the bytes left;
    // -1 (with the one truncation warning) when they cannot hold it.
    int Load_BoundedCount(bool bInt16, unsigned nMinItemBytes);
    // The fewest bytes a string field of that threshold can take.
    unsigned StringMinBytes(int nFromVersion) const { return m_nFileVersion < nFromVersion ? 1u : 4u; }
    // Parts of speech, usage labels and noun classes of files before
    // version 32 become attribute lists and values.
    void ConvertOldPartsOfSpeech();
    void OldPOS_Cleanup();
    void Load_AttributeDescList(std::vector<tcAttributeDesc>& aOut, const wchar_t* sLogFormat);
    // Conversions of files before version 46 (io/vkKelvoniNodes.cpp).
    void LoadSounds();
    void CreateModifiedAttribute();
    void RemoveOldRootAttribute();

    std::wstring m_sPath;
    bool m_bHavePath = false;
    bool m_bWriteError = false;
    std::unique_ptr<SExportOptions> m_pEO;
    tcExclusionHelper m_Exclusions;
    std::vector<unsigned> m_aRestoreIDs;
    std::vector<uint64_t> m_aRestorePositions;
    std::wstring m_sLastString;
    unsigned m_nStep = 0;
    bool m_bDefaultDTD = false;
    bool m_bResort = false;
    bool m_bSortSubstituted = false;
    bool m_bRefSeparator = false;
    // 1 when a file before version 44 used cross-reference type ID 0: every
    // type ID read is moved up by one.
    unsigned m_nZeroTypeShift = 0;

    // Mapped input; the position may run past the size.
    const unsigned char* m_pInput = nullptr;
    uint64_t m_nInputSize = 0;
    uint64_t m_nPos = 0;
    int m_nFileVersion = 0;
    bool m_bTextFlag = true;
    bool m_bTruncated = false;
    tcKelvoniMatchScan* m_pMatchScan = nullptr;

    // Output of a save in progress: a file descriptor, the pipe that writes
    // filled buffers and the writer that fills them.
    int m_nOutFD = -1;
    std::unique_ptr<tcOutputPipe> m_pOutPipe;
    std::unique_ptr<tcKelvoniNodeWriter> m_pWriter;
    // Threads and entries per chunk of a save (0: chosen by the machine).
    unsigned m_nSaveThreads = 0;
    size_t m_nSaveChunkEntries = 0;

    std::vector<std::pair<tcEntry*, wxDateTime>> m_aEntryTimes;
    // The entry list and, at the same positions, the entries' node IDs.
    std::vector<tcEntry*> m_apEntriesByID;
    std::vector<unsigned> m_aEntryIDs;
    // The references nodes the tree reader made, in reading order; used
    // instead of a walk of the tree when nothing reordered it since.
    std::vector<tcReferences*> m_apLoadedRefs;
    // The entries of the sections as the tree reader attached them, in
    // reading order, so that resolving needs no second walk of the tree.
    std::vector<tcEntry*> m_apLoadedEntries;
    bool m_bCollectRefs = false;
    // The tree reader attaches without Evt_NodeInserted (its triggers would
    // all be dropped).
    bool m_bInsertsUnseen = false;
    bool m_bRefsCollected = false;
    // Element types by ID as the tree reader last found them (a small
    // direct-mapped cache in front of the schema's look-up).
    // With each its model node: a node of the type with its defaults, whose
    // values a new node copies (tcNode::SetElementLike); owned here.
    struct tsTypeCacheSlot
    {
        unsigned nID = 0;
        tcElement* pElement = nullptr;
        tcNode* pModel = nullptr;
        int nClass = -1;
    };
    tsTypeCacheSlot m_aTypeCache[32];
    // Empties the cache, its model nodes destroyed.
    void ClearTypeCache();
    // Mapped input before this offset has been read and its pages handed
    // back (they come in again from the file if read once more).
    uint64_t m_nInputReleased = 0;

    // Legacy load state of files before version 32, filled while the tree
    // is read and consumed after it.
    struct tsOldLabel
    {
        int nID;
        std::wstring sText;
    };
    struct tsOldLabelSet
    {
        std::wstring sName;
        int nSection = -1;
        std::vector<std::wstring> aszLabels;
    };
    struct tsOldPOS
    {
        int nID;
        int nKind;
        int nSection;
        std::wstring sText;
    };
    struct tsOldNodeRefs
    {
        tcNode* pNode;
        std::vector<int> aIDs;
    };
    std::vector<tsOldLabel> m_aOldUL;
    std::vector<tsOldLabelSet> m_aULLabelSets;
    std::vector<tsOldPOS> m_aOldPOS;
    std::vector<tsOldLabelSet> m_aPOSLabelSets;
    std::vector<tsOldNodeRefs> m_aNodePOS;
    std::vector<tsOldNodeRefs> m_aNodeUL;
    bool m_bGaSaSeCreated = false;
};
