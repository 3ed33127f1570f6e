// Styles and style sets: how a document is shown. A style is a record of
// formatting properties of one element type or attribute; a style set holds
// the styles, the output order and the visibility masks of one way of
// showing the document.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

class tcElement;
class tcAttribute;
class tcEvent;
class tcOrder;
class tcMasks;

// Style kinds (a plain tcStyle answers -1).
enum
{
    STYLE_ELEMENT = 0,
    STYLE_ATTRIBUTE = 1
};

// Switch values.
enum
{
    STYLE_INHERIT = -1,
    STYLE_OFF = 0,
    STYLE_ON = 1,
    STYLE_INVERT = 2
};

// Border styles.
enum
{
    BORDER_NONE = 0,
    BORDER_HIDDEN = 1,
    BORDER_DOTTED = 2,
    BORDER_DASHED = 3,
    BORDER_SOLID = 4,
    BORDER_DOUBLE = 5,
    BORDER_GROOVE = 6,
    BORDER_RIDGE = 7,
    BORDER_INSET = 8,
    BORDER_OUTSET = 9
};

// Paragraph alignments.
enum
{
    ALIGN_LEFT = 0,
    ALIGN_CENTER = 1,
    ALIGN_RIGHT = 2,
    ALIGN_JUSTIFY = 3
};

// Width units.
enum
{
    tUNIT_PT = 0,
    tUNIT_CM = 1,
    tUNIT_PERCENT = 2,
    tUNIT_PIXELS = 3
};

// Numbering styles of automatic numbers.
enum teAutoNumberStyle
{
    AUTONUMBER_HIDE = 0,
    AUTONUMBER_NUMBERS = 1,
    AUTONUMBER_ALPHABETL = 2,
    AUTONUMBER_ALPHABETU = 3,
    AUTONUMBER_ROMANL = 4,
    AUTONUMBER_ROMANU = 5,
    AUTONUMBER_CIRCLEDDIGIT = 6,
    AUTONUMBER_PARENTHESIZEDDIGIT = 7,
    AUTONUMBER_DIGITFULLSTOP = 8,
    AUTONUMBER_PARENTHESIZEDLATIN = 9,
    AUTONUMBER_CIRCLEDLATINL = 10,
    AUTONUMBER_CIRCLEDLATINU = 11,
    AUTONUMBER_DOUBLECIRCLEDDIGIT = 12,
    AUTONUMBER_NEGCIRCLEDDIGIT = 13,
    AUTONUMBER_CIRCLEDSANSSERIFDIGIT = 14,
    AUTONUMBER_NEGCIRCLEDSANSSERIFDIGIT = 15,
    AUTONUMBER_GREEKALPHABETL = 16,
    AUTONUMBER_MAX = 17 // number of styles, not a style
};

// tcBorder is one border of a paragraph or table.
class tcBorder
{
public:
    void SetWidth(float f) { m_fWidth = f; }
    float GetWidth() const { return m_fWidth; }
    // Six hexadecimal digits; anything else leaves no colour.
    void SetColour(const wchar_t* s);
    const wchar_t* GetColour() const { return m_sColour.c_str(); }
    void SetBorderStyle(int n) { m_nBorderStyle = n; }
    int GetBorderStyle() const { return m_nBorderStyle; }
    void SetPadding(float f) { m_fPadding = f; }
    float GetPadding() const { return m_fPadding; }

    float m_fWidth = 0.0f;
    std::wstring m_sColour = L"000000";
    int m_nBorderStyle = BORDER_NONE;
    float m_fPadding = 0.0f;
};

// tcTableCell marks where a table cell starts and ends.
struct tcTableCell
{
    bool m_bStart = false;
    bool m_bEnd = false;
};

// tcAutoNumber is one nesting level of an automatic number's display.
struct tcAutoNumber
{
    int eStyle = AUTONUMBER_NUMBERS;
    // Show the number always; when the node has same-type siblings; when
    // numbering nests here.
    bool bAlways = false;
    bool bBreadth = false;
    bool bDepth = false;
};

// tcStyle is the formatting record of one element type or attribute. Texts
// are never null; an empty colour or font, size -1 and switch -1 inherit.
class tcStyle
{
public:
    tcStyle() = default;
    virtual ~tcStyle();
    tcStyle(const tcStyle&) = default;
    tcStyle& operator=(const tcStyle&) = default;
    // Highlight records carry a whole style and are moved while sorted.
    tcStyle(tcStyle&&) noexcept = default;
    tcStyle& operator=(tcStyle&&) noexcept = default;

    // -1, STYLE_ELEMENT or STYLE_ATTRIBUTE.
    virtual int GetType() const { return -1; }

    // The stored one-line form (fields 1 to 43, then the HTML style and the
    // kept future fields when any is set).
    wxString GetStyleAsCSVString() const;
    // Reads a stored line; fields the line lacks keep their values.
    void SetStyleFromCSVString(const wxString& sLine);

    void SetFont(const wchar_t* s) { sFont.assign(s ? s : L""); }
    const wchar_t* GetFont() const { return sFont.c_str(); }
    void SetFontSize(float f) { fSize = f; }
    float GetFontSize() const { return fSize; }
    void SetBold(int n) { nB = n; }
    int GetBold() const { return nB; }
    void SetItalics(int n) { nI = n; }
    int GetItalics() const { return nI; }
    void SetUnderline(int n) { nU = n; }
    int GetUnderline() const { return nU; }
    void SetSuperscript(int n) { nSup = n; }
    int GetSuperscript() const { return nSup; }
    void SetSubscript(int n) { nSub = n; }
    int GetSubscript() const { return nSub; }
    void SetSmallCaps(int n) { nSC = n; }
    int GetSmallCaps() const { return nSC; }
    void SetCaps(int n) { nC = n; }
    int GetCaps() const { return nC; }
    // Stores the colour only when it is six hexadecimal digits; otherwise
    // the colour becomes empty.
    void SetColourF(const wchar_t* s);
    const wchar_t* GetColourF() const { return sColourF.c_str(); }
    void SetColourB(const wchar_t* s);
    const wchar_t* GetColourB() const { return sColourB.c_str(); }
    void SetBeforeI(const wchar_t* s) { sBeforeI.assign(s ? s : L""); }
    const wchar_t* GetBeforeI() const { return sBeforeI.c_str(); }
    void SetAfterI(const wchar_t* s) { sAfterI.assign(s ? s : L""); }
    const wchar_t* GetAfterI() const { return sAfterI.c_str(); }
    void SetBeforeO(const wchar_t* s) { sBeforeO.assign(s ? s : L""); }
    const wchar_t* GetBeforeO() const { return sBeforeO.c_str(); }
    void SetAfterO(const wchar_t* s) { sAfterO.assign(s ? s : L""); }
    const wchar_t* GetAfterO() const { return sAfterO.c_str(); }
    void SetBeforeG(const wchar_t* s) { sBeforeG.assign(s ? s : L""); }
    const wchar_t* GetBeforeG() const { return sBeforeG.c_str(); }
    void SetAfterG(const wchar_t* s) { sAfterG.assign(s ? s : L""); }
    const wchar_t* GetAfterG() const { return sAfterG.c_str(); }
    void SetBetween(const wchar_t* s) { sBetween.assign(s ? s : L""); }
    const wchar_t* GetBetween() const { return sBetween.c_str(); }
    void SetParagraph(bool b) { bParagraph = b; }
    bool GetParagraph() const { return bParagraph; }
    void SetAlignment(int n) { eAlignment = n; }
    int GetAlignment() const { return eAlignment; }
    void SetIndentNested(float f) { fIndentNested = f; }
    float GetIndentNested() const { return fIndentNested; }
    void SetIndent(float f) { fIndent = f; }
    float GetIndent() const { return fIndent; }
    void SetIndentL(float f) { fIndentL = f; }
    float GetIndentL() const { return fIndentL; }
    void SetIndentR(float f) { fIndentR = f; }
    float GetIndentR() const { return fIndentR; }
    void SetSpaceA(float f) { fSpaceA = f; }
    float GetSpaceA() const { return fSpaceA; }
    void SetSpaceB(float f) { fSpaceB = f; }
    float GetSpaceB() const { return fSpaceB; }
    void SetHTMLStyle(const wchar_t* s) { sHTMLStyle.assign(s ? s : L""); }
    const wchar_t* GetHTMLStyle() const { return sHTMLStyle.c_str(); }
    void SetContentOverride(const wchar_t* s) { m_sContentOverride.assign(s ? s : L""); }
    const wchar_t* GetContentOverride() const { return m_sContentOverride.c_str(); }
    bool HasContentOverride() const { return !m_sContentOverride.empty(); }
    void SetLuaModifier(const wchar_t* s) { m_sLuaModifier.assign(s ? s : L""); }
    const wchar_t* GetLuaModifier() const { return m_sLuaModifier.c_str(); }
    bool HasLuaModifier() const { return !m_sLuaModifier.empty(); }

    // Table settings; not part of the stored line.
    void SetTableHeadings(const wchar_t* s) { m_sTableHeadings.assign(s ? s : L""); }
    const wchar_t* GetTableHeadings() const { return m_sTableHeadings.c_str(); }
    void SetTableG(bool b) { m_bTableG = b; }
    bool GetTableG() const { return m_bTableG; }
    void SetTable(bool b) { m_bTable = b; }
    bool GetTable() const { return m_bTable; }
    void SetRow(bool b) { m_bRow = b; }
    bool GetRow() const { return m_bRow; }
    void SetCol(bool b) { m_bCol = b; }
    bool GetCol() const { return m_bCol; }
    void SetTableB(bool b) { m_bTableB = b; }
    bool GetTableB() const { return m_bTableB; }
    void SetRowB(bool b) { m_bRowB = b; }
    bool GetRowB() const { return m_bRowB; }
    void SetColB(bool b) { m_bColB = b; }
    bool GetColB() const { return m_bColB; }
    void SetColE(bool b) { m_bColE = b; }
    bool GetColE() const { return m_bColE; }
    void SetTableE(bool b) { m_bTableE = b; }
    bool GetTableE() const { return m_bTableE; }
    void SetRowE(bool b) { m_bRowE = b; }
    bool GetRowE() const { return m_bRowE; }
    const tcBorder& GetTableBorder() const { return m_TableBorder; }
    tcBorder& TableBorder() { return m_TableBorder; }
    void SetTableWidth(float f) { m_fTableWidth = f; }
    float GetTableWidth() const { return m_fTableWidth; }
    void SetTableWidthUnit(int n) { m_nTableWidthUnit = n; }
    int GetTableWidthUnit() const { return m_nTableWidthUnit; }
    void SetCellWidth(float f) { m_fCellWidth = f; }
    float GetCellWidth() const { return m_fCellWidth; }
    void SetCellWidthUnit(int n) { m_nCellWidthUnit = n; }
    int GetCellWidthUnit() const { return m_nCellWidthUnit; }

    // Not shown under this style set.
    bool IsHidden() const { return m_bHidden; }
    void SetHidden(bool b) { m_bHidden = b; }
    void ClearHidden() { m_bHidden = false; }
    void ToggleHidden() { m_bHidden = !m_bHidden; }

    // The record's fields, in their order; scripts see them by these names.
    std::string m_sCompiledHandle; // compiled Lua modifier; not stored
    std::wstring sFont;
    float fSize = -1.0f;
    int nB = STYLE_INHERIT;
    int nI = STYLE_INHERIT;
    int nU = STYLE_INHERIT;
    int nSup = STYLE_INHERIT;
    int nSub = STYLE_INHERIT;
    int nSC = STYLE_INHERIT;
    int nC = STYLE_INHERIT;
    std::wstring sColourF;
    std::wstring sColourB;
    std::wstring sBeforeI;
    std::wstring sAfterI;
    std::wstring sBeforeO;
    std::wstring sAfterO;
    std::wstring sBeforeG;
    std::wstring sAfterG;
    std::wstring sBetween;
    bool bParagraph = false;
    int eAlignment = ALIGN_JUSTIFY;
    float fIndentNested = 0.0f;
    float fIndent = 0.0f;
    float fIndentL = 0.0f;
    float fIndentR = 0.0f;
    float fSpaceA = 0.0f;
    float fSpaceB = 0.0f;
    tcBorder BorderT;
    tcBorder BorderB;
    tcBorder BorderL;
    tcBorder BorderR;
    std::wstring sHTMLStyle;
    std::wstring m_sContentOverride;
    std::wstring m_sLuaModifier;
    // Fields of a stored line after the known ones, kept for writing back
    // (toolkit strings, as scripts see them).
    std::vector<wxString> m_asFutureStyles;

private:
    std::wstring m_sTableHeadings;
    bool m_bTableG = false;
    bool m_bTable = false;
    bool m_bRow = false;
    bool m_bCol = false;
    bool m_bTableB = false;
    bool m_bRowB = false;
    bool m_bColB = false;
    bool m_bColE = false;
    bool m_bTableE = false;
    bool m_bRowE = false;
    tcBorder m_TableBorder;
    float m_fTableWidth = 0.0f;
    int m_nTableWidthUnit = tUNIT_CM;
    float m_fCellWidth = 0.0f;
    int m_nCellWidthUnit = tUNIT_CM;
    bool m_bHidden = false;
};

// tcStyleElement is the style of one element type.
class tcStyleElement : public tcStyle
{
public:
    tcStyleElement() = default;
    int GetType() const override { return STYLE_ELEMENT; }

    tcElement* pElement = nullptr; // the schema's
};

// tcStyleAttribute is the style of one attribute definition of an element
// type, with the display of its automatic numbers per nesting depth.
class tcStyleAttribute : public tcStyle
{
public:
    tcStyleAttribute() = default;
    int GetType() const override { return STYLE_ATTRIBUTE; }

    tcElement* pElement = nullptr;     // the schema's
    tcAttribute* pAttribute = nullptr; // the schema's, of pElement
    std::vector<tcAutoNumber> aAutoNumber;
};

// tcStyles is a style set: styles (owned, in the order added), a name, an
// output order and masks (both owned, never null).
class tcStyles
{
public:
    explicit tcStyles(const wchar_t* sName);
    ~tcStyles();
    tcStyles(const tcStyles&) = delete;
    tcStyles& operator=(const tcStyles&) = delete;

    // Destroys the styles, the name, the order's lists and the masks; the
    // order and masks objects stay.
    void Destroy();

    // Null when the set has no name.
    const wchar_t* GetName() const;
    // No event.
    void SetName(const wchar_t* sName);
    // As SetName, then Evt_StyleSetRenamed (this set, null).
    void RenameStyleSet(const wchar_t* sName);

    unsigned GetNumStyles() const { return static_cast<unsigned>(m_apStyles.size()); }
    // The position must be valid.
    tcStyle* GetStyle(unsigned uIndex) const { return m_apStyles[uIndex]; }
    // Appends and takes ownership; no event.
    void AddStyle(tcStyle* pStyle);
    // Destroys and removes the first entry that is this pointer.
    void DeleteStyle(tcStyle* pStyle);

    tcStyleElement* FindElementStyle(const tcElement* pElement) const;
    tcStyleAttribute* FindAttributeStyle(const tcElement* pElement, const tcAttribute* pAttribute) const;
    tcStyleElement* FindElementStyleByID(int nID) const;
    // Exact, case-sensitive names; null counts as empty.
    tcStyleElement* FindElementStyleByName(const wchar_t* sElementName) const;
    tcStyleAttribute* FindAttributeStyleByName(const wchar_t* sElementName, const wchar_t* sAttributeName) const;

    // Every style of the element type and of its attributes.
    void RemoveElementCompletely(const tcElement* pElement);
    // Every attribute style of the definition.
    void RemoveAttributeCompletely(const tcAttribute* pAttribute);

    tcOrder* GetOrder() const { return m_pOrder; }
    tcMasks* GetMasks() const { return m_pMasks; }
    // Destroys the current order and takes ownership of the given one.
    void SetOrder(tcOrder* pOrder);

private:
    std::vector<tcStyle*> m_apStyles;
    std::wstring m_sName;
    bool m_bHasName = false;
    tcOrder* m_pOrder;
    tcMasks* m_pMasks;
};

// The colours the program uses for its own pages: those of the set's first
// element style of element ID 4 when six characters long, else "000000"
// (text) and "FFFFFF" (background).
std::string tGetColourF(tcStyles* pStyles);
std::string tGetColourB(tcStyles* pStyles);

// Gives documents the means to release style sets (delete), reach their
// output orders and announce a deleted set (Evt_StyleSetDeleted with the
// document). Meant to be called once at load.
void tInstallStyleHooks();

// The styles module's events, after Evt_OutputOrderChanged and before
// Evt_MasksChanged.
extern tcEvent Evt_StylesChanged;   // (null, style or null)
extern tcEvent Evt_StyleSetRenamed; // (style set, null)
extern tcEvent Evt_StyleSetDeleted; // (document, null)
extern tcEvent Evt_StyleSetAdded;   // (sender, new style set)
