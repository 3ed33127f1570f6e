// The node-ID assigner of a document that lives in a database: blocks of
// IDs reserved by advancing the database's one counter, so that no two
// users of the database ever hand out the same ID.
#pragma once

#include "model/vkIDAssigner.h"

#include <string>

class tcDbTable;
class tcODBC;

// The highest first ID of a block that is still handed out; a reservation
// from 2^31 - 100,000 on warns.
const unsigned ODBC_ID_WARN_FROM = 2147383648u;

// tcODBCwassigner reserves 201 IDs per database access (21 while the
// stress tests run) on the source's own ID connection and hands them out
// one by one. After a failed reservation it hands out no ID (0) until a
// reservation succeeds. GUI thread.
class tcODBCwassigner : public tcIDAssigner
{
public:
    // pTable names the source's member, so that a table object rebuilt by
    // a reconnect is the one used.
    tcODBCwassigner(tcODBC* pSource, tcDbTable* const& pTable);

    // The next ID; 0 when no block can be reserved (a message was shown).
    unsigned AssignID() override;
    void UnassignID(unsigned) override {}
    // The database counter plus one, which also becomes the next ID; the
    // current next ID when the counter cannot be read.
    unsigned RetrieveNextID() override;
    unsigned GetNextID() override { return m_nNextID; }

    // The last ID of the reserved block; 0xFFFFFFFF while none is.
    unsigned m_nLastIDOfBlock = 0xFFFFFFFFu;
    // The IDs a reservation covers: 201, or 21 while the stress tests run.
    static int BlockSize();

private:
    tcODBC* m_pSource;
    tcDbTable* const& m_pNextIDTable;
};

// The messages of the assigner, for the tests.
extern const wchar_t* const g_sODBCIDOverflowWarning;
extern const wchar_t* const g_sODBCInvalidIDError;
