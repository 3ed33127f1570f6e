// Typed property lists: ordered settings addressed by a slash path and a
// name, each with a declared type, a presentation hint, a description, a
// default and its current value, all held as text.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

// The declared type of a property.
enum teVarType
{
    tTYPE_BOOL = 0,
    tTYPE_INTEGER = 1,
    tTYPE_STRING = 2,
    tTYPE_DOUBLE = 3
};

// How an editor presents a property.
enum teMetatype
{
    tMETATYPE_UNSPECIFIED = 0,
    tMETATYPE_FILENAME = 1,
    tMETATYPE_FOLDER = 2,
    tMETATYPE_LUASCRIPT = 3,
    tMETATYPE_FONT = 4,
    tMETATYPE_FONTSIZE = 5,
    tMETATYPE_COLOR = 6,
    tMETATYPE_PASSWORD = 7
};

// Display names ("Boolean", "File Name", ...); "?" for an unknown value.
std::wstring tGetTypeName(teVarType eType);
std::wstring tGetMetatypeName(teMetatype eMetatype);

// tcVar is the declaration of one property.
class tcVar
{
public:
    tcVar() = default;
    tcVar(teVarType eType, teMetatype eMetatype, const std::wstring& sPath, const std::wstring& sName,
          const std::wstring& sDescription, const std::wstring& sDefault)
        : m_eType(eType), m_eMetatype(eMetatype), m_sPath(sPath), m_sName(sName),
          m_sDescription(sDescription), m_sDefault(sDefault)
    {
    }

    teVarType GetType() const { return m_eType; }
    teMetatype GetMetatype() const { return m_eMetatype; }
    const std::wstring& GetPath() const { return m_sPath; }
    const std::wstring& GetName() const { return m_sName; }
    const std::wstring& GetDescription() const { return m_sDescription; }
    // The default value as text.
    const std::wstring& GetDefault() const { return m_sDefault; }

    teVarType m_eType = tTYPE_STRING;
    teMetatype m_eMetatype = tMETATYPE_UNSPECIFIED;
    std::wstring m_sPath;
    std::wstring m_sName;
    std::wstring m_sDescription;
    std::wstring m_sDefault;
};

// tcProperty is a declaration with its current value.
class tcProperty
{
public:
    tcProperty() = default;
    tcProperty(const tcVar& var, const std::wstring& sValue) : m_Var(var), m_sValue(sValue) {}

    const tcVar& GetVar() const { return m_Var; }
    // The current value as text, whatever the declared type.
    const std::wstring& GetValue() const { return m_sValue; }
    void SetValue(const std::wstring& sValue) { m_sValue = sValue; }

    tcVar m_Var;
    std::wstring m_sValue;
};

// How GetBool reads a value text: "1", and "true" or "on" in any case, are
// true; any other text is false; an empty one is bDefault.
bool tPropertyTextIsTrue(const std::wstring& s, bool bDefault);

// tcProperties is an ordered property list, sorted by path and then name
// (character codes, case-sensitive). Values are stored as text; the typed
// accessors convert on each call. No lock: one thread at a time.
class tcProperties
{
public:
    tcProperties() = default;
    virtual ~tcProperties() = default;

    // Removes every property; no hook runs.
    virtual void Clear();
    virtual unsigned GetNumProperties() const;
    // Hook after a value changed through SetPropertyValue.
    virtual void OnPropertyValueChanged(unsigned nIndex);
    // Hook after a property was inserted at nIndex.
    virtual void OnPropertyAdded(unsigned nIndex);

    // Declares a property. New: inserted with its default as value, hook
    // called, true. Existing: description, meta-type and default replaced,
    // type and value kept, no hook, false.
    virtual bool AddProperty(teVarType eType, const std::wstring& sPath, const std::wstring& sName,
                             const wxString& sDefault = wxString(), const wxString& sDescription = wxString(),
                             teMetatype eMetatype = tMETATYPE_UNSPECIFIED);
    // Stores a value. New: inserted with this type and value, hook called,
    // true. Existing: value stored without any hook, false.
    virtual bool SetProperty(teVarType eType, const std::wstring& sPath, const std::wstring& sName,
                             const wxString& sValue);

    // The typed setters change existing properties only.
    virtual void SetBool(const std::wstring& sPath, const std::wstring& sName, bool bValue);
    virtual void SetInt(const std::wstring& sPath, const std::wstring& sName, unsigned nValue);
    virtual void SetDouble(const std::wstring& sPath, const std::wstring& sName, double fValue);
    virtual void SetString(const std::wstring& sPath, const std::wstring& sName, const wxString& sValue);
    virtual void SetStringW(const std::wstring& sPath, const std::wstring& sName, const std::wstring& sValue);

    // The typed getters answer the default for a missing property.
    virtual bool GetBool(const std::wstring& sPath, const std::wstring& sName, bool bDefault) const;
    virtual unsigned GetInt(const std::wstring& sPath, const std::wstring& sName, unsigned nDefault) const;
    virtual double GetDouble(const std::wstring& sPath, const std::wstring& sName, double fDefault) const;
    virtual wxString GetString(const std::wstring& sPath, const std::wstring& sName, const wxString& sDefault) const;
    // As GetString; a null pointer counts as an empty text.
    virtual std::wstring GetStringS(const wchar_t* sPath, const wchar_t* sName, const wchar_t* sDefault) const;
    virtual wxString GetValue(const std::wstring& sPath, const std::wstring& sName, const wxString& sDefault) const;

    // The index of the property, or -1.
    int FindPropertyIndex(const std::wstring& sPath, const std::wstring& sName) const;
    // The index at which a property with these keys keeps the order (after
    // every property that sorts before or equal).
    int FindInsertPosition(const std::wstring& sPath, const std::wstring& sName) const;
    // Stores the text when the index is valid and the text differs from the
    // value (exact comparison), then calls OnPropertyValueChanged.
    void SetPropertyValue(unsigned nIndex, const std::wstring& sValue);
    // -2 for a missing property; otherwise -1, 0 or 1 as the text sorts
    // before, equal to or after the value.
    int CmpStringS(const std::wstring& sPath, const std::wstring& sName, const std::wstring& sText) const;
    bool PathExists(const std::wstring& sPath) const;
    bool PropertyExists(const std::wstring& sPath, const std::wstring& sName) const;
    // Copies; default records and empty values out of range.
    tcProperty GetProperty(unsigned nIndex) const;
    tcVar GetPropertyVar(unsigned nIndex) const;
    std::wstring GetPropertyValue(unsigned nIndex) const;

protected:
    // Inserts at the sorted place and calls OnPropertyAdded; the new index.
    unsigned InsertProperty(const tcProperty& property);

    std::vector<tcProperty> m_aProperties;
};
