/*
 * Keeps on disk the edits that a client of a served document has not got stored, one folder per
 * run, and finds what earlier runs with the same address and user left. Begin names the run's
 * folder and must come first, since without a name nothing is written. BeforeSend puts a save's
 * entries into a journal, Answered settles them when the reply is in, and KeepUnsaved writes every
 * edited entry as a copy of its own. These steps share m_mapWritten (entry ID to the hash of its
 * copy on disk), m_setJournal and m_setUnstored, which End clears.
 */
#include "server/vkClientRecovery.h"

#include "dbcache/vkNodeBinaryStream.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "services/vkRecoveryFiles.h"

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/mstream.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// Letters, digits, "." and "-" of the text, the rest as "_", cut short.
std::wstring tSafeNamePart(const std::wstring& s, size_t nMax)
{
    // With room enough, "a b:80" gives "a_b_80". Different texts can give the same part, so Begin
    // adds a key made from the whole address and user to the folder's name.
    std::wstring sOut;
    for (wchar_t c : s)
    {
        if (sOut.size() >= nMax)
            break;
        const bool bPlain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                            c == L'.' || c == L'-';
        sOut += bPlain ? c : L'_';
    }
    return sOut.empty() ? std::wstring(L"_") : sOut;
}

// The host and port of an address "scheme://host:port/path".
std::wstring tHostOf(const std::wstring& sAddress)
{
    const size_t nScheme = sAddress.find(L"://");
    const size_t nHost = nScheme == std::wstring::npos ? 0 : nScheme + 3;
    const size_t nEnd = sAddress.find(L'/', nHost);
    return sAddress.substr(nHost, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - nHost);
}

// These bytes stand for the entry's content: TellFound compares them with the stored entry's, and
// Write and BeforeSend compare their hash with that of the copy on disk. False when the entry
// belongs to no document or the stream cannot be written.
bool tNodeBytes(tcEntry* pEntry, std::string& sBytes)
{
    tcDocument* pDoc = tGetNodeDoc(pEntry);
    wxMemoryOutputStream out;
    if (!pDoc || !tcNodeStreamCodec(pDoc).WriteNode(&out, pEntry, true))
        return false;
    sBytes.resize(out.GetSize());
    if (!sBytes.empty())
        out.CopyTo(&sBytes[0], sBytes.size());
    return true;
}

// The entry ID of a copy's file name "entry_<ID>.node"; 0 when it is none.
unsigned tCopyID(const wxString& sFile)
{
    // "entry_12.node" has the name "entry_12", and the text from position 6 on gives 12.
    // "entry_12a" gives 0, as ToULong wants the whole rest to be a number.
    unsigned long nID = 0;
    const wxString sName = wxFileName(sFile).GetName();
    return sName.StartsWith(L"entry_") && sName.Mid(6).ToULong(&nID) ? static_cast<unsigned>(nID) : 0;
}

// The bytes of a copy's node stream; empty when there are none.
std::string tCopyNodes(const wxString& sNodes)
{
    wxFile in;
    if (!wxFileExists(sNodes) || !in.Open(sNodes) || in.Length() <= 0)
        return std::string();
    std::string aBytes(static_cast<size_t>(in.Length()), '\0');
    // A short read counts as no bytes, so that part of a copy is never taken for the whole.
    if (in.Read(&aBytes[0], aBytes.size()) != static_cast<ssize_t>(aBytes.size()))
        return std::string();
    return aBytes;
}

// The headword a copy's node stream holds, read with the document's schema;
// empty when it does not read.
std::wstring tCopyHeadword(tcDocument* pDoc, const std::string& aBytes)
{
    if (!pDoc || aBytes.empty())
        return L"";
    // The stream is read into a scratch node, so that the document's own entries stay as they are;
    // each path below this point must free it.
    tcNode* pScratch = pDoc->AllocateElementByID(4, false, true);
    if (!pScratch)
        return L"";
    wxMemoryInputStream nodes(aBytes.data(), aBytes.size());
    std::wstring sHeadword;
    // The class is checked before the cast, and the headword is copied into sHeadword, so it
    // outlives the scratch tree.
    if (tcNodeStreamCodec(pDoc).ReadNode(&nodes, pScratch) && pScratch->IsKindOfClass(NODE_ENTRY))
        if (const wchar_t* s = static_cast<tcEntry*>(pScratch)->GetLemmaSign())
            sHeadword = s;
    pDoc->DeleteTreeFromMem(pScratch);
    return sHeadword;
}

bool tBatchRun() { return tPromptNoUserInteraction() || tAppNoUserInteraction(); }

// The toolkit's removal complains of a file that is not there.
void tRemoveIfThere(const wxString& sPath)
{
    if (wxFileExists(sPath))
        wxRemoveFile(sPath);
}

// A journal is this mark of four bytes, then one record per entry: the ID and the length, four
// bytes each, then the node stream. One entry with a stream of 3 bytes makes a file of 4 + 8 + 3 =
// 15 bytes.
const char kJournalMark[] = "QJR1";

// Lowest byte first, whatever the machine's order: 0x01020304 is written as 04 03 02 01.
void tPutU32(std::string& s, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((n >> (8 * i)) & 0xFF);
}

// The caller makes sure that four bytes follow nAt. The cast to unsigned char matters where char
// is signed: a byte of 0x80 or more would otherwise set the higher bits too.
uint32_t tGetU32(const std::string& s, size_t nAt)
{
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<uint32_t>(static_cast<unsigned char>(s[nAt + i])) << (8 * i);
    return n;
}

// The entries of a journal, in its order; a record cut short ends it.
std::vector<std::pair<unsigned, std::string>> tReadJournal(const std::wstring& sPath)
{
    std::vector<std::pair<unsigned, std::string>> a;
    wxFile in;
    if (!wxFileExists(sPath) || !in.Open(sPath) || in.Length() <= 0)
        return a;
    std::string s(static_cast<size_t>(in.Length()), '\0');
    // A file shorter than the mark fails the comparison as well, so the loop below starts with at
    // least four bytes.
    if (in.Read(&s[0], s.size()) != static_cast<ssize_t>(s.size()) || s.compare(0, 4, kJournalMark) != 0)
        return a;
    // nAt never passes the end, because the header and the length are both checked against what is
    // left; the unsigned difference therefore cannot wrap.
    for (size_t nAt = 4; s.size() - nAt >= 8;)
    {
        const unsigned nID = tGetU32(s, nAt);
        const size_t nBytes = tGetU32(s, nAt + 4);
        nAt += 8;
        // The records before the cut one are whole and are still returned.
        if (nBytes > s.size() - nAt)
            break;
        a.emplace_back(nID, s.substr(nAt, nBytes));
        nAt += nBytes;
    }
    return a;
}
}

tcClientRecovery::~tcClientRecovery()
{
    // Closing the descriptor gives up the lock but leaves the folder. With no End before, there is
    // no "ended" file in it, and the next open takes the run for one that broke off.
    if (m_nLock >= 0)
        ::close(m_nLock);
}

void tcClientRecovery::Begin(const std::wstring& sAddress, const std::wstring& sUser)
{
    // One run at a time: a second call does nothing until End has cleared the folder's name.
    if (!m_sRunFolder.empty())
        return;
    static std::atomic<int> s_nRuns{0};
    // The line break between address and user keeps the pairs "a", "bc" and "ab", "c" apart in the
    // key's input.
    m_sDocFolder = tRecoveryRoot() + L"/served_" + tSafeNamePart(tHostOf(sAddress), 40) + L"_" +
                   tSafeNamePart(sUser.empty() ? std::wstring(L"nobody") : sUser, 40) + L"_" +
                   tRecoveryFolderKey(sAddress + L"\n" + sUser);
    // The folder is only named here; MakeRunFolder makes it at the first write, so a run with
    // nothing to keep leaves none. The process ID and the counter tell apart runs begun within the
    // same second.
    m_sRunFolder = m_sDocFolder + L"/run_" + wxDateTime::Now().Format(L"%Y%m%d_%H%M%S").ToStdWstring() + L"_" +
                   std::to_wstring(::getpid()) + L"_" + std::to_wstring(++s_nRuns);
    wxDir dir;
    wxString sSub;
    if (!wxDirExists(m_sDocFolder) || !dir.Open(m_sDocFolder) || !dir.GetFirst(&sSub, L"run_*", wxDIR_DIRS))
        return;
    do
    {
        const std::wstring sFolder = m_sDocFolder + L"/" + sSub.ToStdWstring();
        // A run that still lives holds its lock; one whose folder is being
        // made has none yet. Neither is looked into.
        const int fd = ::open(tToUTF8(sFolder + L"/lock").c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The try does not wait. It fails while another descriptor holds the lock, even one of
        // this same process, so a second open document here counts as a live run too.
        const bool bLive = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        if (bLive)
            continue;
        wxArrayString aFiles;
        wxDir::GetAllFiles(sFolder, &aFiles, L"entry_*.node", wxDIR_FILES);
        // A journal alone is worth keeping: the run may have ended between sending a save and its
        // answer, before any entry had its own file.
        if (aFiles.empty() && !wxFileExists(sFolder + L"/save.journal"))
        {
            // Nothing left in it.
            wxFileName::Rmdir(sFolder, wxPATH_RMDIR_RECURSIVE);
            continue;
        }
        tsFoundRun run;
        run.sFolder = sFolder;
        for (const wxString& f : aFiles)
            run.aFiles.push_back(f.ToStdWstring());
        std::sort(run.aFiles.begin(), run.aFiles.end());
        // End writes this file when it leaves something behind; TellFound chooses its wording by
        // it.
        run.bEndedNormally = wxFileExists(sFolder + L"/ended");
        m_aFound.push_back(std::move(run));
    } while (dir.GetNext(&sSub));
    // Folder names start with date and time, so the order of paths within the document's folder is
    // oldest first, which a directory listing does not promise.
    std::sort(m_aFound.begin(), m_aFound.end(),
              [](const tsFoundRun& a, const tsFoundRun& b) { return a.sFolder < b.sFolder; });
}

int tcClientRecovery::TellFound(tcDocument* pDoc, const std::function<tcEntry*(unsigned)>& fStored)
{
    // Told once per object: End does not reset m_bTold.
    if (m_bTold || m_aFound.empty())
        return 0;
    m_bTold = true;
    std::vector<std::wstring> aNames;
    std::wstring sFolders;
    bool bAbnormal = false;
    int nStored = 0;
    for (tsFoundRun& run : m_aFound)
    {
        // A save's journal holds the newest version of each of its entries:
        // it becomes their copies of their own.
        const std::wstring sJournal = run.sFolder + L"/save.journal";
        bool bAllTaken = true;
        for (const auto& entry : tReadJournal(sJournal))
        {
            const std::wstring sBase = run.sFolder + L"/entry_" + std::to_wstring(entry.first);
            // Asked before the write, as afterwards the file is there in any case; a copy already
            // listed must not be listed and counted twice.
            const bool bHad = wxFileExists(sBase + L".node");
            if (!entry.first || !tWriteRecoveryBytes(sBase + L".node", entry.second.data(), entry.second.size()))
            {
                bAllTaken = false;
                continue;
            }
            // An XML file from before shows an older version than the node stream just written.
            tRemoveIfThere(sBase + L".xml");
            if (!bHad)
                run.aFiles.push_back(sBase + L".node");
        }
        if (bAllTaken)
            tRemoveIfThere(sJournal);
        std::sort(run.aFiles.begin(), run.aFiles.end());
        std::vector<std::wstring> aLeft;
        for (const std::wstring& f : run.aFiles)
        {
            const std::string aBytes = tCopyNodes(f);
            // Stored as it is here (a run that went before its answer
            // came): nothing of it is lost.
            std::string aStored;
            tcEntry* pStored = fStored ? fStored(tCopyID(f)) : nullptr;
            // A copy is dropped only on proof: its bytes were read, the stored entry was found and
            // both streams are equal. An unreadable copy, a missing entry or an empty fStored
            // keeps it.
            if (!aBytes.empty() && pStored && tNodeBytes(pStored, aStored) && aStored == aBytes)
            {
                const wxFileName name(f);
                tRemoveIfThere(name.GetPathWithSep() + name.GetName() + L".xml");
                tRemoveIfThere(f);
                ++nStored;
                continue;
            }
            aLeft.push_back(f);
            std::wstring sName = tCopyHeadword(pDoc, aBytes);
            // An entry whose headword is empty or cannot be read is named by its ID, as "#12".
            aNames.push_back(sName.empty() ? L"#" + std::to_wstring(tCopyID(f)) : sName);
        }
        run.aFiles = aLeft;
        if (aLeft.empty())
        {
            wxFileName::Rmdir(run.sFolder, wxPATH_RMDIR_RECURSIVE);
            continue;
        }
        sFolders += (sFolders.empty() ? L"" : L"\n") + run.sFolder;
        // One run that broke off is enough for the sterner wording, though the text covers all the
        // runs.
        bAbnormal = bAbnormal || !run.bEndedNormally;
    }
    if (nStored)
        vkLog(L"ClientRecovery: %d copies of earlier runs hold what the server stores; removed", nStored);
    // Counted per copy: an entry kept by two earlier runs counts twice.
    const size_t n = aNames.size();
    if (!n)
        return 0;
    std::wstring sText =
        std::wstring(bAbnormal ? L"Your previous session on this served document did not end normally."
                               : L"Your previous session on this served document ended without storing all of "
                                 L"its changes.") +
        L" Its unsaved changes to " + std::to_wstring(n) + (n == 1 ? L" entry (" : L" entries (") +
        tKeptHeadwords(aNames) + L") were kept, one node stream and (where it could be written) one document XML file "
                             L"per entry, in:\n" + sFolders +
        L"\nThey stay there until you remove them.";
    vkLog(L"ClientRecovery: %d unsaved entries of %d earlier runs found", static_cast<int>(n),
          static_cast<int>(m_aFound.size()));
    // A batch run's user reads its standard error, not its log.
    if (tBatchRun())
        vkLogVisibleWarning(L"%ls", sText.c_str());
    else
        tPromptMessageBox(sText, L"Warning", wxOK | wxICON_WARNING, wxOK);
    return static_cast<int>(n);
}

bool tcClientRecovery::MakeRunFolder()
{
    if (m_bMade)
        return true;
    if (m_sRunFolder.empty() || !tMakeRecoveryFolder(m_sRunFolder))
        return false;
    // Locked at once: an open of the same document meanwhile sees a run
    // that lives.
    m_nLock = ::open(tToUTF8(m_sRunFolder + L"/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_nLock >= 0 && ::flock(m_nLock, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(m_nLock);
        m_nLock = -1;
    }
    m_bMade = true;
    return true;
}

// True means that a copy with the entry's present bytes is on disk, whether written now or before.
bool tcClientRecovery::Write(tcEntry* pEntry, bool bSync)
{
    const unsigned nID = pEntry ? pEntry->GetID() : 0;
    std::string sBytes;
    if (!nID || !tNodeBytes(pEntry, sBytes))
        return false;
    const size_t nHash = std::hash<std::string>()(sBytes);
    auto it = m_mapWritten.find(nID);
    // Unchanged since its last copy: repeated calls cost no disk writes.
    if (it != m_mapWritten.end() && it->second == nHash)
        return true;
    if (!MakeRunFolder())
        return false;
    const std::wstring sBase = m_sRunFolder + L"/entry_" + std::to_wstring(nID);
    // The node stream first: an XML file found means both are there.
    if (!tWriteRecoveryBytes(sBase + L".node", sBytes.data(), sBytes.size(), bSync) ||
        !tWriteEntryXMLFile(pEntry, sBase + L".xml", bSync))
    {
        vkLog(L"ClientRecovery: the copy of entry %d could not be written to %ls", static_cast<int>(nID),
              m_sRunFolder.c_str());
        return false;
    }
    // Noted only once both files are written, so after a failure the next call with these bytes
    // tries again.
    m_mapWritten[nID] = nHash;
    return true;
}

void tcClientRecovery::Remove(unsigned nID)
{
    // Only copies noted by this run are touched; for any other ID nothing happens.
    if (!m_mapWritten.erase(nID))
        return;
    const std::wstring sBase = m_sRunFolder + L"/entry_" + std::to_wstring(nID);
    // The XML first: a node stream alone is no copy.
    tRemoveIfThere(sBase + L".xml");
    tRemoveIfThere(sBase + L".node");
}

void tcClientRecovery::BeforeSend(const std::vector<tcEntry*>& aEntries)
{
    // One file for all, handed to the kernel before the request leaves and
    // not synced: a kill of this program does not lose it, and a save does
    // not wait for the disk or make a file per entry.
    std::string sJournal(kJournalMark, 4);
    std::set<unsigned> aIDs;
    for (tcEntry* pEntry : aEntries)
    {
        const unsigned nID = pEntry ? pEntry->GetID() : 0;
        std::string sBytes;
        if (!nID || !tNodeBytes(pEntry, sBytes))
            continue;
        auto it = m_mapWritten.find(nID);
        // Its own copy already holds exactly these bytes, so the journal need not repeat them.
        if (it != m_mapWritten.end() && it->second == std::hash<std::string>()(sBytes))
            continue;
        tPutU32(sJournal, nID);
        tPutU32(sJournal, static_cast<uint32_t>(sBytes.size()));
        sJournal += sBytes;
        aIDs.insert(nID);
    }
    // What an earlier save's journal still holds for nobody else stays in it.
    if (!m_setJournal.empty())
        for (const auto& entry : tReadJournal(m_sRunFolder + L"/save.journal"))
            if (m_setJournal.count(entry.first) && !aIDs.count(entry.first) && !m_mapWritten.count(entry.first))
            {
                // The new file replaces the old, so these records must be carried over. If the
                // journal held 5 and 7 and this save sends 7 and 9, the new one holds 7 and 9 as
                // sent and the old record of 5, provided that 5 has no copy of its own.
                tPutU32(sJournal, entry.first);
                tPutU32(sJournal, static_cast<uint32_t>(entry.second.size()));
                sJournal += entry.second;
                aIDs.insert(entry.first);
            }
    if (aIDs.empty())
        return;
    if (!MakeRunFolder() ||
        !tWriteRecoveryBytes(m_sRunFolder + L"/save.journal", sJournal.data(), sJournal.size(), false))
    {
        vkLog(L"ClientRecovery: the %d entries of the save could not be kept in %ls", static_cast<int>(aIDs.size()),
              m_sRunFolder.c_str());
        return;
    }
    // Set only after the write, so that m_setJournal names what the file really holds; after a
    // failure the earlier set stays.
    m_setJournal = aIDs;
    m_bHasJournal = true;
}

// For an entry that no longer shows the user's version: the journal's bytes are written as they
// are, without an XML file, which would have to be made from the entry.
void tcClientRecovery::WriteFromJournal(unsigned nID)
{
    for (const auto& entry : tReadJournal(m_sRunFolder + L"/save.journal"))
        if (entry.first == nID)
        {
            // A copy of the same ID written before is older than this.
            const std::wstring sBase = m_sRunFolder + L"/entry_" + std::to_wstring(nID);
            tRemoveIfThere(sBase + L".xml");
            // The hash noted here counts as a copy of its own, so the ResolveJournal that follows
            // in Answered takes the entry off the journal.
            if (tWriteRecoveryBytes(sBase + L".node", entry.second.data(), entry.second.size(), false))
                m_mapWritten[nID] = std::hash<std::string>()(entry.second);
            return;
        }
}

// Drops journal entries that no longer need it. With null, only those with a copy of their own go;
// with a set, also those neither in it nor refused. Given a journal of 3, 5 and 8 without own
// copies, unsaved 5 and refused 8, entry 3 goes and the others stay.
void tcClientRecovery::ResolveJournal(const std::set<unsigned>* pUnsaved)
{
    if (!m_bHasJournal)
        return;
    bool bNewerCopy = false;
    for (auto it = m_setJournal.begin(); it != m_setJournal.end();)
    {
        const bool bOwnCopy = m_mapWritten.count(*it) != 0;
        if (bOwnCopy || (pUnsaved && !pUnsaved->count(*it) && !m_setUnstored.count(*it)))
        {
            bNewerCopy = bNewerCopy || bOwnCopy;
            it = m_setJournal.erase(it);
        }
        else
            ++it;
    }
    const std::wstring sJournal = m_sRunFolder + L"/save.journal";
    if (m_setJournal.empty())
    {
        tRemoveIfThere(sJournal);
        m_bHasJournal = false;
    }
    else if (bNewerCopy)
    {
        // The journal must not hold an older version of an entry than its
        // own copy does: the next open takes the journal's.
        std::string s(kJournalMark, 4);
        for (const auto& entry : tReadJournal(sJournal))
            if (m_setJournal.count(entry.first))
            {
                tPutU32(s, entry.first);
                tPutU32(s, static_cast<uint32_t>(entry.second.size()));
                s += entry.second;
            }
        tWriteRecoveryBytes(sJournal, s.data(), s.size(), false);
    }
}

// To be called once the reply has been applied to the entries, as their new and changed flags are
// read here.
void tcClientRecovery::Answered(const std::vector<tcEntry*>& aSent, const std::set<unsigned>& aRefused)
{
    for (tcEntry* pEntry : aSent)
    {
        const unsigned nID = pEntry ? pEntry->GetID() : 0;
        if (!nID)
            continue;
        // An entry still new or changed counts as not stored even if the server did not name it as
        // refused.
        if (aRefused.count(nID) || pEntry->IsNew() || pEntry->HasChanged())
        {
            // Refused: the entry may show the stored version now, so its
            // copy of its own is written from the journal's bytes.
            m_setUnstored.insert(nID);
            // While the entry is still marked as edited, it holds the user's version itself and is
            // the better source than the journal.
            if (pEntry->IsNew() || pEntry->HasChanged())
                Write(pEntry, false);
            else if (!m_mapWritten.count(nID) && m_setJournal.count(nID))
                WriteFromJournal(nID);
            continue;
        }
        m_setUnstored.erase(nID);
        Remove(nID);
        m_setJournal.erase(nID);
    }
    // Null, because this answer says nothing about journal entries that were not part of the save.
    ResolveJournal(nullptr);
}

// Returns how many unsaved entries have a current copy, including those written earlier;
// pHeadwords, when given, receives one headword for each, possibly empty.
int tcClientRecovery::KeepUnsaved(tcDocument* pDoc, bool bPrune, std::vector<std::wstring>* pHeadwords)
{
    if (!pDoc || m_sRunFolder.empty())
        return 0;
    int nKept = 0;
    std::set<unsigned> aUnsaved;
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
        if (tcNode* pSection = pDoc->GetSection(i))
            for (tcNode* pChild : pSection->GetChildren())
            {
                if (!pChild || !pChild->IsKindOfClass(NODE_ENTRY))
                    continue;
                tcEntry* pEntry = static_cast<tcEntry*>(pChild);
                if (!pEntry->IsNew() && !pEntry->HasChanged())
                    continue;
                // Noted before the write, so that an entry whose copy fails still counts as
                // unsaved and keeps its record in the journal.
                aUnsaved.insert(pEntry->GetID());
                if (!Write(pEntry, true))
                    continue;
                ++nKept;
                if (pHeadwords)
                    pHeadwords->push_back(pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"");
            }
    ResolveJournal(&aUnsaved);
    if (bPrune)
    {
        std::vector<unsigned> aGone;
        // Removes copies of entries no longer edited, but not of refused ones: the copy may be the
        // only place left with the user's version. The IDs are gathered first, as Remove erases
        // from the map being walked.
        for (const auto& it : m_mapWritten)
            if (!aUnsaved.count(it.first) && !m_setUnstored.count(it.first))
                aGone.push_back(it.first);
        for (unsigned nID : aGone)
            Remove(nID);
    }
    return nKept;
}

void tcClientRecovery::End(bool bKeep)
{
    if (m_bMade)
    {
        wxArrayString aFiles;
        if (wxDirExists(m_sRunFolder))
            wxDir::GetAllFiles(m_sRunFolder, &aFiles, L"entry_*.node", wxDIR_FILES);
        // The empty "ended" file marks a normal end. With bKeep false, or with neither copies nor
        // journal entries left, the whole folder goes.
        if (bKeep && (!aFiles.empty() || !m_setJournal.empty()))
            tWriteRecoveryBytes(m_sRunFolder + L"/ended", "", 0);
        else
            wxFileName::Rmdir(m_sRunFolder, wxPATH_RMDIR_RECURSIVE);
    }
    // The lock is given up last, so that another open of the document does not look into the
    // folder before it is marked or removed.
    if (m_nLock >= 0)
        ::close(m_nLock);
    m_nLock = -1;
    m_bMade = false;
    // The empty name lets Begin start a new run, and the maps must go with it, as their hashes
    // speak of files in the old folder.
    m_sRunFolder.clear();
    m_mapWritten.clear();
    m_setUnstored.clear();
    m_setJournal.clear();
    m_bHasJournal = false;
}
