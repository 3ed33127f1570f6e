/*
 * Manages the schema's entities, reference types and label sets, whose destructors report to the
 * deletion hook. Label access by type goes through FindLabel and access by position through
 * CheckIndex; a miss is reported and leaves the set unchanged.
 */
#include "model/vkEntity.h"
#include "model/vkDeletionHook.h"

#include "foundation/vkAssert.h"

#include <wx/string.h>

#include <utility>

tcEntity::tcEntity(tcDTD* pOwner) : m_pOwner(pOwner) {}

tcEntity::~tcEntity() { tModelObjectDeleted(this); }

tcRefType::tcRefType(int nID, const wchar_t* sName) : m_nID(nID), m_sName(sName) {}

tcRefType::~tcRefType() { tModelObjectDeleted(this); }

tcRefLabelSet::tcRefLabelSet() = default;

tcRefLabelSet::~tcRefLabelSet() { tModelObjectDeleted(this); }

void tcRefLabelSet::AddLabel(int nTypeID, const wchar_t* sSingular, const wchar_t* sPlural)
{
    // Duplicates are not refused. Look-ups take the first label for a type, so a second one shows
    // only after DelLabel has removed the first.
    m_aLabels.push_back({nTypeID, tcSchemaText(sSingular), tcSchemaText(sPlural)});
}

void tcRefLabelSet::AddLabelU(int nTypeID, const wxString& sSingular, const wxString& sPlural)
{
    AddLabel(nTypeID, sSingular.wc_str(), sPlural.wc_str());
}

int tcRefLabelSet::FindLabel(int nTypeID) const
{
    for (size_t i = 0; i < m_aLabels.size(); ++i)
        if (m_aLabels[i].nTypeID == nTypeID)
            return static_cast<int>(i);
    return -1;
}

// A set read from storage or filled by a script may lack a label; that is
// reported and answered with null rather than ending the process.
const wchar_t* tcRefLabelSet::GetLabelS(int nTypeID) const
{
    const int n = FindLabel(nTypeID);
    if (tSoftAssert(n >= 0, "vkDTD", __LINE__, "0"))
        return nullptr;
    // Null can also mean that the label exists but its singular text is missing; that case is not
    // reported.
    return m_aLabels[n].sSingular.Get();
}

const wchar_t* tcRefLabelSet::GetLabelP(int nTypeID) const
{
    const int n = FindLabel(nTypeID);
    if (tSoftAssert(n >= 0, "vkDTD", __LINE__, "0"))
        return nullptr;
    return m_aLabels[n].sPlural.Get();
}

void tcRefLabelSet::DelLabel(int nTypeID)
{
    const int n = FindLabel(nTypeID);
    if (tSoftAssert(n >= 0, "vkDTD", __LINE__, "0"))
        return;
    m_aLabels.erase(m_aLabels.begin() + n);
}

bool tcRefLabelSet::CheckIndex(unsigned int uIndex, int nLine) const
{
    // Turns tSoftAssert's answer round, so true means valid. The caller passes its own line, so
    // the report points to the method that was called.
    return !tSoftAssert(uIndex < m_aLabels.size(), "vkDTD", nLine, "uIndex<m_aLabels.size()");
}

int tcRefLabelSet::GetLabelTypeIDByIndex(unsigned int uIndex) const
{
    return CheckIndex(uIndex, __LINE__) ? m_aLabels[uIndex].nTypeID : 0;
}

void tcRefLabelSet::SetLabelByIndexS(unsigned int uIndex, const wchar_t* sText)
{
    if (CheckIndex(uIndex, __LINE__))
        m_aLabels[uIndex].sSingular.Set(sText);
}

void tcRefLabelSet::SetLabelByIndexP(unsigned int uIndex, const wchar_t* sText)
{
    if (CheckIndex(uIndex, __LINE__))
        m_aLabels[uIndex].sPlural.Set(sText);
}

void tcRefLabelSet::SwopLabels(int n1, int n2)
{
    if (tSoftAssert(n1 != n2, "vkDTD", __LINE__, "n1!=n2"))
        return;
    // A negative position becomes a very large unsigned number and fails the same check. The type
    // ID moves with its texts, so look-ups by type still find them.
    if (!CheckIndex(static_cast<unsigned int>(n1), __LINE__) || !CheckIndex(static_cast<unsigned int>(n2), __LINE__))
        return;
    std::swap(m_aLabels[n1], m_aLabels[n2]);
}
