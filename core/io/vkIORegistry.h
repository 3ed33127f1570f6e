// The IO registry: every document source, importer and exporter kind, by
// GUID and tag, with the flags that say where it is offered.
#pragma once

#include "foundation/vkGUID.h"

#include <cstddef>
#include <string>
#include <vector>

class tcDocument;
class tcIO;
struct SExportOptions;

// Where a kind is offered and how it behaves.
enum
{
    // Save writes back through the type's Save; without it Save becomes
    // Save As to a native file.
    IOFLAG_SAVE = 0x001,
    IOFLAG_SAVEACOPY = 0x002,
    IOFLAG_SAVEAS = 0x004,
    IOFLAG_EXPORT = 0x008,
    // Offered under Open and on the start page.
    IOFLAG_OPEN = 0x010,
    IOFLAG_IMPORT = 0x020,
    // An importer that can merge into an open document.
    IOFLAG_CANMERGE = 0x040,
    // An import that needs an open document.
    IOFLAG_MERGEONLY = 0x080,
    // A multi-user source: entry check-outs and document locks are in force.
    IOFLAG_NETWORK = 0x100,
    // A formatted exporter.
    IOFLAG_FORMATTED = 0x200,
    // Exports a single entry.
    IOFLAG_EXPORTENTRY = 0x400,
    // The data source is a file.
    IOFLAG_FILE = 0x800
};

// Makes a new IO object; never null.
typedef tcIO* (*IO_ALLOCATER)();
// Lets the user choose a data source and writes it to sOut; false when the
// user cancelled.
typedef bool (*IO_SELECTDATASOURCE)(std::wstring& sOut);
// Writes the document; 0 or more on success. pContext is the caller's (the
// program passes its parent window or null).
typedef int (*IO_EXPORTPROC)(tcDocument* pDoc, const SExportOptions& options, void* pContext);

// The kinds the program and the library register, by tag, with their flags.
struct tsBuiltinIOKind
{
    const wchar_t* sTag;
    // An export procedure rather than an IO type.
    bool bExporter;
    int nFlags;
};
extern const tsBuiltinIOKind g_aBuiltinIOKinds[];
extern const size_t g_nBuiltinIOKinds;

// tcIORegistry holds the registered kinds in registration order, which is
// the order of the menus built from it. It is filled and read on the main
// thread; whoever registers a kind unregisters it.
class tcIORegistry
{
public:
    tcIORegistry() = default;
    // Frees every remaining entry.
    ~tcIORegistry();

    // Missing flags, procedures, tag or name end the process. A GUID that is
    // already registered keeps its first registration.
    void RegisterIO(const _tGUID& guid, int nFlags, const wchar_t* sTag, const wchar_t* sName,
                    IO_ALLOCATER pAllocateProc, IO_SELECTDATASOURCE pSelectProc);
    void RegisterExporter(const _tGUID& guid, int nFlags, const wchar_t* sTag, const wchar_t* sName,
                          IO_EXPORTPROC pExportProc, IO_SELECTDATASOURCE pSelectProc);
    // Unknown GUIDs are ignored; the others keep their order.
    void Unregister(const _tGUID& guid);

    bool IsProcExporter(const _tGUID& guid) const;
    // -1 for an unknown GUID.
    int Export(const _tGUID& guid, tcDocument* pDoc, const SExportOptions& options, void* pContext);
    // A new object of the type, stamped with the GUID, owned by the caller;
    // null for an unknown GUID or an export procedure.
    tcIO* AllocateIO(const _tGUID& guid);
    // Asks the kind's select procedure; false for an unknown GUID, a kind
    // without one, or a cancel.
    bool SelectDatasource(const _tGUID& guid, std::wstring& sOut);
    // The same into a caller's buffer of nBufferLen characters; a longer
    // choice is cut to fit and the buffer is always terminated.
    bool SelectDatasource(const _tGUID& guid, wchar_t* pBuffer, size_t nBufferLen);

    int GetNumIO() const { return static_cast<int>(m_apEntries.size()); }
    // The GUID at a position in registration order; zero when out of range.
    _tGUID GetIOType(int nIndex) const;
    // The first entry with exactly this tag.
    bool GetIOTypeFromTag(const wchar_t* sTag, _tGUID& out) const;
    // 0 when unknown.
    int GetIOFlags(const _tGUID& guid) const;
    // "" when unknown.
    const wchar_t* GetIOTag(const _tGUID& guid) const;
    const wchar_t* GetIOName(const _tGUID& guid) const;

    tcIORegistry(const tcIORegistry&) = delete;
    tcIORegistry& operator=(const tcIORegistry&) = delete;

private:
    struct tsEntry
    {
        _tGUID guid;
        int nFlags;
        std::wstring sTag;
        std::wstring sName;
        IO_ALLOCATER pAllocateProc;
        IO_SELECTDATASOURCE pSelectProc;
        IO_EXPORTPROC pExportProc;
    };
    tsEntry* Find(const _tGUID& guid) const;
    void Append(const _tGUID& guid, int nFlags, const wchar_t* sTag, const wchar_t* sName, IO_ALLOCATER pAllocateProc,
                IO_SELECTDATASOURCE pSelectProc, IO_EXPORTPROC pExportProc);

    std::vector<tsEntry*> m_apEntries;
};

// The registry of every IO kind; made by the library's start-up (empty until
// the program registers its kinds), gone after its shut-down.
extern tcIORegistry* g_pIORegistry;
