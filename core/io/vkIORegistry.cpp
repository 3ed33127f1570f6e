/*
 * Keeps the registered IO types and exporters in one list keyed by GUID and answers every question
 * about them by a linear search. An entry carries either an allocator or an export procedure,
 * which decides whether AllocateIO or Export accepts it; both kinds may have a procedure for
 * choosing a data source. The registry owns its entries, so text pointers it hands out end with
 * the entry. The table of built-in kinds stands apart from that list.
 */
#include "io/vkIORegistry.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "io/vkIO.h"

#include <algorithm>
#include <cwchar>

// Tags live in settings and commands, names in menus; both keep the lengths
// that stored settings have always had room for.
namespace
{
const size_t nMaxTagLen = 63;
const size_t nMaxNameLen = 127;

std::wstring BoundedCopy(const wchar_t* s, size_t nMax)
{
    // The limit is tested before the character is read, so the source needs no terminator within
    // the first nMax characters. It must not be null.
    size_t n = 0;
    while (n < nMax && s[n])
        ++n;
    return std::wstring(s, n);
}
}

// A tag is not a unique key in this table, as "hw" shows; code that looks for a row by tag must
// reckon with more than one.
const tsBuiltinIOKind g_aBuiltinIOKinds[] = {
    {L"wqdict", false, IOFLAG_FILE | IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVEACOPY | IOFLAG_SAVE},
    {L"odbc", false, 0x11F},
    {L"cached", false, 0x111},
    {L"wqclient", false, 0x117},
    {L"exportcsv", false, IOFLAG_EXPORT},
    {L"csv", false, 0x8A0},
    {L"html", true, IOFLAG_FORMATTED | IOFLAG_EXPORT},
    {L"rtf", true, IOFLAG_FORMATTED | IOFLAG_EXPORT},
    {L"text", true, IOFLAG_FORMATTED | IOFLAG_EXPORT},
    {L"exportxmlf", true, IOFLAG_FORMATTED | IOFLAG_EXPORT},
    {L"online", true, IOFLAG_FORMATTED | IOFLAG_EXPORT},
    {L"xml", true, IOFLAG_EXPORT},
    {L"xml_tree", true, IOFLAG_EXPORT},
    {L"xml_tree_file", true, IOFLAG_EXPORT},
    // Two exporters share "hw": the headword list, then the index.
    {L"hw", true, IOFLAG_EXPORT},
    {L"hw", true, IOFLAG_EXPORT},
    {L"xml_tree_entry", true, IOFLAG_EXPORTENTRY},
    {L"cedict", false, IOFLAG_CANMERGE | IOFLAG_IMPORT},
    {L"XMLImporter", false, IOFLAG_CANMERGE | IOFLAG_IMPORT},
    {L"TBXImporter", false, IOFLAG_CANMERGE | IOFLAG_IMPORT | IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVE},
    {L"TBXImpIATE", false, IOFLAG_CANMERGE | IOFLAG_IMPORT | IOFLAG_OPEN | IOFLAG_SAVE},
    {L"TMXImporter", false, IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVE},
    {L"SRXImporter", false, IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVE},
    {L"XLIFFImporter", false, IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVE},
    {L"xmllinebyline", false, IOFLAG_CANMERGE | IOFLAG_IMPORT},
};
// Derived from the array, so a new row needs no change here.
const size_t g_nBuiltinIOKinds = sizeof(g_aBuiltinIOKinds) / sizeof(g_aBuiltinIOKinds[0]);

tcIORegistry::~tcIORegistry()
{
    // Frees the entries only. Objects made by AllocateIO are not recorded here and are left alone.
    for (tsEntry* p : m_apEntries)
        delete p;
    m_apEntries.clear();
}

tcIORegistry::tsEntry* tcIORegistry::Find(const _tGUID& guid) const
{
    // Both register functions refuse a GUID that is already present, so at most one entry can
    // match.
    for (tsEntry* p : m_apEntries)
        if (tCmpGUID(p->guid, guid))
            return p;
    return nullptr;
}

void tcIORegistry::Append(const _tGUID& guid, int nFlags, const wchar_t* sTag, const wchar_t* sName,
                          IO_ALLOCATER pAllocateProc, IO_SELECTDATASOURCE pSelectProc, IO_EXPORTPROC pExportProc)
{
    // Values are given by position and must follow the order of the fields in tsEntry. Neither the
    // GUID nor the texts are checked here; that is left to the two register functions.
    tsEntry* p = new tsEntry{guid, nFlags, BoundedCopy(sTag, nMaxTagLen), BoundedCopy(sName, nMaxNameLen),
                             pAllocateProc, pSelectProc, pExportProc};
    m_apEntries.push_back(p);
}

void tcIORegistry::RegisterIO(const _tGUID& guid, int nFlags, const wchar_t* sTag, const wchar_t* sName,
                              IO_ALLOCATER pAllocateProc, IO_SELECTDATASOURCE pSelectProc)
{
    if (!nFlags)
        tAssert("vkIORegistry", __LINE__, "nFlags");
    if (!pAllocateProc)
        tAssert("vkIORegistry", __LINE__, "pAllocateProc");
    if (!sTag)
        tAssert("vkIORegistry", __LINE__, "szTag");
    if (!sName)
        tAssert("vkIORegistry", __LINE__, "szName");
    // The first registration wins. The second is dropped with a log line, and the caller gets no
    // result that tells.
    if (Find(guid))
    {
        vkLog(L"ERROR: Already registered");
        return;
    }
    vkLog(L"IOREGISTRY: Registering %s (%s)", sTag, sName);
    // The null export procedure is what makes IsProcExporter answer false and Export refuse this
    // type.
    Append(guid, nFlags, sTag, sName, pAllocateProc, pSelectProc, nullptr);
}

void tcIORegistry::RegisterExporter(const _tGUID& guid, int nFlags, const wchar_t* sTag, const wchar_t* sName,
                                    IO_EXPORTPROC pExportProc, IO_SELECTDATASOURCE pSelectProc)
{
    vkLog(L"IOREGISTRY: Registering %s (%s)", sTag ? sTag : L"", sName ? sName : L"");
    if (!nFlags)
        tAssert("vkIORegistry", __LINE__, "nFlags");
    if (!pExportProc)
        tAssert("vkIORegistry", __LINE__, "pExportProc");
    if (!sTag)
        tAssert("vkIORegistry", __LINE__, "szTag");
    if (!sName)
        tAssert("vkIORegistry", __LINE__, "szName");
    if (Find(guid))
    {
        vkLog(L"ERROR: Already registered");
        return;
    }
    // Without an allocator, AllocateIO returns null for an exporter.
    Append(guid, nFlags, sTag, sName, nullptr, pSelectProc, pExportProc);
}

void tcIORegistry::Unregister(const _tGUID& guid)
{
    for (auto it = m_apEntries.begin(); it != m_apEntries.end(); ++it)
    {
        if (!tCmpGUID((*it)->guid, guid))
            continue;
        // Must precede the delete, since both texts belong to the entry.
        vkLog(L"IOREGISTRY: Unregistering (%s : %s)", (*it)->sTag.c_str(), (*it)->sName.c_str());
        delete *it;
        // Erasing ends the iterator's validity, so the function returns at once. Later entries
        // move up: after the first of three is removed, GetIOType(0) gives what was at index 1.
        m_apEntries.erase(it);
        return;
    }
}

bool tcIORegistry::IsProcExporter(const _tGUID& guid) const
{
    tsEntry* p = Find(guid);
    return p && p->pExportProc;
}

int tcIORegistry::Export(const _tGUID& guid, tcDocument* pDoc, const SExportOptions& options, void* pContext)
{
    tsEntry* p = Find(guid);
    if (!p || !p->pExportProc)
    {
        vkLog(L"Could not export [%s]- no IO with matching GUID found", tGUIDToString(guid).c_str());
        return -1;
    }
    // The procedure's own result is passed on unchanged.
    return p->pExportProc(pDoc, options, pContext);
}

tcIO* tcIORegistry::AllocateIO(const _tGUID& guid)
{
    tsEntry* p = Find(guid);
    if (!p || !p->pAllocateProc)
    {
        vkLog(L"Could not allocate IO - no IO with matching GUID found");
        return nullptr;
    }
    tcIO* pIO = p->pAllocateProc();
    // Marks the object with the GUID it was made under, which leads back to its flags, tag and
    // name here. An allocator may return null, which goes to the caller as it is.
    if (pIO)
        pIO->SetDatasourceType(guid);
    // The registry keeps no pointer to the object; it is the caller's from here on.
    return pIO;
}

bool tcIORegistry::SelectDatasource(const _tGUID& guid, std::wstring& sOut)
{
    tsEntry* p = Find(guid);
    // A type with no select procedure answers the same as an unknown GUID, and sOut stays as it
    // was.
    if (!p || !p->pSelectProc)
        return false;
    return p->pSelectProc(sOut);
}

bool tcIORegistry::SelectDatasource(const _tGUID& guid, wchar_t* pBuffer, size_t nBufferLen)
{
    if (!pBuffer || nBufferLen == 0)
        return false;
    std::wstring s;
    bool bOK = SelectDatasource(guid, s);
    // One place is kept for the terminator: with a buffer of 8 and a text of 10 characters, 7 are
    // copied and the eighth place gets the 0. The return value does not show such a cut.
    size_t n = std::min(s.size(), nBufferLen - 1);
    // Copied whatever the procedure answered, so the buffer always ends up terminated; with no
    // procedure it holds an empty text.
    std::wmemcpy(pBuffer, s.data(), n);
    pBuffer[n] = 0;
    return bOK;
}

_tGUID tcIORegistry::GetIOType(int nIndex) const
{
    // An index out of range gives the zero GUID.
    if (nIndex < 0 || nIndex >= GetNumIO())
        return _tGUID{};
    return m_apEntries[nIndex]->guid;
}

bool tcIORegistry::GetIOTypeFromTag(const wchar_t* sTag, _tGUID& out) const
{
    if (!sTag)
        return false;
    for (tsEntry* p : m_apEntries)
    {
        // An exact, case-sensitive comparison with the stored tag, which was cut to 63 characters:
        // one registered with 70 is found only by its first 63. Registration does not check tags
        // for duplicates, so the earliest entry wins. Without a match, out is not written.
        if (p->sTag == sTag)
        {
            out = p->guid;
            return true;
        }
    }
    return false;
}

int tcIORegistry::GetIOFlags(const _tGUID& guid) const
{
    tsEntry* p = Find(guid);
    // 0 stands for an unknown GUID, as registration expects flags other than 0.
    return p ? p->nFlags : 0;
}

const wchar_t* tcIORegistry::GetIOTag(const _tGUID& guid) const
{
    tsEntry* p = Find(guid);
    // The pointer is into the entry's own string and holds until the type is unregistered or the
    // registry is destroyed.
    return p ? p->sTag.c_str() : L"";
}

const wchar_t* tcIORegistry::GetIOName(const _tGUID& guid) const
{
    tsEntry* p = Find(guid);
    if (!p)
    {
        // Unlike the tag and flag lookups, an unknown GUID is logged as an error here.
        vkLogError(L"tcIORegistry::GetIOName() Unknown IOType");
        return L"";
    }
    return p->sName.c_str();
}
