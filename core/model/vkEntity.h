// The schema's small records: entities, cross-reference types and the
// reference label sets that name those types per output language.
#pragma once

#include "model/vkSchemaText.h"

#include <vector>

class tcDTD;
class wxString;

// tcEntity is a named replacement text; attribute texts refer to it by the
// schema's entity start character, the name and the end character.
class tcEntity
{
public:
    // No name, no value; nothing is added to the schema.
    explicit tcEntity(tcDTD* pOwner);
    ~tcEntity();

    tcDTD* GetDTD() const { return m_pOwner; }
    // The name without delimiters; null while unset.
    const wchar_t* GetEntity() const { return m_sName.Get(); }
    // A copy; null leaves no name.
    void SetEntity(const wchar_t* sName) { m_sName.Set(sName); }
    // Null while unset.
    const wchar_t* GetValue() const { return m_sValue.Get(); }
    // A copy; null leaves no value.
    void SetValue(const wchar_t* sValue) { m_sValue.Set(sValue); }

    tcEntity(const tcEntity&) = delete;
    tcEntity& operator=(const tcEntity&) = delete;

private:
    tcDTD* m_pOwner;
    tcSchemaText m_sName;
    tcSchemaText m_sValue;
};

// tcRefType classifies cross-references between entries (See, Synonym, ...).
class tcRefType
{
public:
    // A copy of the name; null leaves no name.
    tcRefType(int nID, const wchar_t* sName);
    virtual ~tcRefType();

    int GetID() const { return m_nID; }
    void SetID(int nID) { m_nID = nID; }
    // Null when the type has no name.
    const wchar_t* GetName() const { return m_sName.Get(); }
    // A copy; null leaves no name. No event.
    void SetName(const wchar_t* sName) { m_sName.Set(sName); }

    tcRefType(const tcRefType&) = delete;
    tcRefType& operator=(const tcRefType&) = delete;

private:
    int m_nID;
    tcSchemaText m_sName;
};

// tcRefLabelSet gives every cross-reference type a singular and a plural
// label in one output language. The schema keeps the label at position i
// for the type at position i. Nothing here fires events.
class tcRefLabelSet
{
public:
    // No name, no labels.
    tcRefLabelSet();
    ~tcRefLabelSet();

    // Null while unset.
    const wchar_t* GetName() const { return m_sName.Get(); }
    // A copy; null stores "".
    void SetName(const wchar_t* sName) { m_sName.SetOrEmpty(sName); }

    unsigned int GetNumLabels() const { return static_cast<unsigned int>(m_aLabels.size()); }
    // Appends a label; a null text stays missing.
    void AddLabel(int nTypeID, const wchar_t* sSingular, const wchar_t* sPlural);
    void AddLabelU(int nTypeID, const wxString& sSingular, const wxString& sPlural);
    // The texts of the first label for the type. A set without one reports
    // the check "0" and answers null.
    const wchar_t* GetLabelS(int nTypeID) const;
    const wchar_t* GetLabelP(int nTypeID) const;
    // Removes the first label for the type; check "0" when there is none.
    void DelLabel(int nTypeID);
    // True when the set has a label for the type.
    bool HasLabel(int nTypeID) const { return FindLabel(nTypeID) >= 0; }
    // Position-based access; the position must be valid.
    int GetLabelTypeIDByIndex(unsigned int uIndex) const;
    void SetLabelByIndexS(unsigned int uIndex, const wchar_t* sText);
    void SetLabelByIndexP(unsigned int uIndex, const wchar_t* sText);
    // Exchanges two labels; check "n1!=n2", positions must be valid.
    void SwopLabels(int n1, int n2);

    tcRefLabelSet(const tcRefLabelSet&) = delete;
    tcRefLabelSet& operator=(const tcRefLabelSet&) = delete;

private:
    struct tsLabel
    {
        int nTypeID;
        tcSchemaText sSingular;
        tcSchemaText sPlural;
    };
    int FindLabel(int nTypeID) const;
    bool CheckIndex(unsigned int uIndex, int nLine) const;

    tcSchemaText m_sName;
    std::vector<tsLabel> m_aLabels;
};
