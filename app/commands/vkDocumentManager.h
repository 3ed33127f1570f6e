// CDocumentManager: the one place where the program creates and destroys
// documents, announcing both with Evt_CreateDoc and Evt_DeleteDoc (document
// manager, document). GUI main thread only.
#pragma once

#include <string>

class tcDocument;
class tcReadersWriterWriteLock;

class CDocumentManager
{
public:
    // A new empty document of the type (the Document/Type property), already
    // announced; never null. With pLockOut, the document is write-locked
    // before CreateDoc and the announcement, and the caller releases the lock
    // by deleting the guard. A current IO is a broken invariant: the
    // previous document must be closed first.
    tcDocument* CreateEmptyDocument(const std::wstring& sType, tcReadersWriterWriteLock** pLockOut = nullptr);
    // CreateEmptyDocument's first part, without the announcement: a thread
    // that fills the document in advance announces it (AnnounceCreated) only
    // once the document is handed over.
    static tcDocument* NewEmptyDocument(const std::wstring& sType, tcReadersWriterWriteLock** pLockOut = nullptr);
    void AnnounceCreated(tcDocument* pDoc);
    // Logs its user off quietly, empties it, makes the application forget it
    // when it is current, announces it gone and deletes it. Null: nothing.
    void DeleteDocument(tcDocument* pDoc);
};
