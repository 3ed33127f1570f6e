// The allocator of node IDs that every document owns.
#pragma once

// tcIDAssigner hands out a document's node IDs in ascending order, starting
// at 1. A data source may install a subclass that draws its IDs elsewhere
// (a database, a server); the document owns whichever assigner it holds.
class tcIDAssigner
{
public:
    tcIDAssigner() = default;
    virtual ~tcIDAssigner() = default;

    // The last ID the default assigner hands out: the counter stops there
    // rather than wrap to IDs that nodes already hold.
    static constexpr unsigned kLastID = 0xFFFFFFFEu;

    // The next ID, which is then used up; 0 (no ID) once they are used up.
    virtual unsigned AssignID() { return m_nNextID > kLastID || m_nNextID == 0 ? 0 : m_nNextID++; }
    // How many more IDs AssignID can give.
    virtual unsigned NumIDsLeft() { return m_nNextID > kLastID || m_nNextID == 0 ? 0 : kLastID - m_nNextID + 1; }
    // Takes back an ID that is no longer used; the default keeps IDs unique
    // for the document's life and so does nothing.
    virtual void UnassignID(unsigned nID);
    // The ID that AssignID would give, without taking it; subclasses fetch
    // it from their store.
    virtual unsigned RetrieveNextID();
    // The next-ID member as it is.
    virtual unsigned GetNextID() { return m_nNextID; }

    tcIDAssigner(const tcIDAssigner&) = delete;
    tcIDAssigner& operator=(const tcIDAssigner&) = delete;

    // Set directly by the native file reader and when the document replaces
    // its assigner.
    unsigned m_nNextID = 1;
};
