// The SRX rule document: an SRX file loaded through the SRX importer into a
// private document, its rules for one language compiled into regular
// expressions by the program's one expression engine, and a segmenter that
// finds sentence breaks in a growing text as the SRX standard says.
// Failures are thrown: fixed texts as const wchar_t*, composed ones as
// std::wstring.
#pragma once

#include <bitset>
#include <memory>
#include <string>
#include <vector>

class tcDocument;
class tcIO;

// CWQSRXRule is one rule: a before-break and an after-break pattern in the
// ICU syntax of SRX, and whether it breaks.
class CWQSRXRule
{
public:
    // Compiles both texts (case-sensitive); an empty text is a side that
    // always holds. Throws std::wstring for a pattern that does not compile.
    CWQSRXRule(const std::wstring& sBefore, const std::wstring& sAfter, bool bBreak = true);
    virtual ~CWQSRXRule();

    // 1 the rule applies at the position (a match of the before side ends
    // there and one of the after side starts there), 0 the after side needs
    // more text, -1 it does not apply.
    int Match(const wchar_t* pStart, const wchar_t* pPos, const wchar_t* pEnd) const;
    // Whether a position after c, or before c, can be one the rule applies
    // at (false only when it cannot).
    bool CanFollow(wchar_t c) const;
    bool CanPrecede(wchar_t c) const;
    // Whether the characters before pPos can end a before-side match, and
    // whether a match can end with cBefore and cLast (0x80 standing for any
    // character above ASCII).
    bool CanEndBefore(const wchar_t* pStart, const wchar_t* pPos) const;
    bool CanEndWithPair(wchar_t cLast, wchar_t cBefore) const;

    bool m_bBreak = true;
    bool m_bHasBefore = false;
    bool m_bHasAfter = false;

private:
    struct tsCompiled;
    // Shared between copies, as the lists hold rules by value.
    std::shared_ptr<const tsCompiled> m_pCompiled;
};

class CWQSRXDoc
{
public:
    // Loads the file; throws on failure.
    explicit CWQSRXDoc(const std::wstring& sPath);
    virtual ~CWQSRXDoc();
    CWQSRXDoc(const CWQSRXDoc&) = delete;
    CWQSRXDoc& operator=(const CWQSRXDoc&) = delete;

    // Selects and compiles the rules of the language as SRX 1.0 and 2.0
    // say: the language maps (those of the first maprule in SRX 1.0) whose
    // pattern matches the language code, the first one or, when the header
    // cascades, every one in order ("all" or "default" are matched as
    // codes, and the language is then ".*"). Throws an "Invalid SRX File: "
    // text.
    void SetLanguage(const std::wstring& sLanguage);
    std::wstring GetLanguage() const { return m_sLanguage; }
    // The next scan starts again near the start of the text.
    void Clear() { m_nSearchPos = 1; }
    // Offset of the next break (between offset-1 and offset), or -1 when
    // none can be decided yet. At each position the rules are tried in the
    // file's order and the first that applies decides.
    int FindNextSegmentBreak(const wchar_t* pBegin, const wchar_t* pEnd);

    tcDocument* m_pSRXDocument = nullptr;
    tcIO* m_pSRXIO = nullptr;
    // The rules of the language, in the order they are tried.
    std::vector<CWQSRXRule> m_aRules;
    std::wstring m_sLanguage;
    int m_nSearchPos = 1;

private:
    // The rules (indices into m_aRules, in order) that can apply after each
    // ASCII character, and after any other.
    std::vector<std::vector<unsigned>> m_aCandidates;
    std::vector<unsigned> m_aOtherCandidates;
    // The rules without a before side, by the character after the position.
    std::vector<std::vector<unsigned>> m_aNoBeforeCandidates;
    // For an ASCII character after which many rules can apply: those rules
    // by the character before it (ASCII, or 128 for any other).
    std::vector<std::vector<std::vector<unsigned>>> m_aPairCandidates;
    // Per rule, the characters its after side can begin with (CanPrecede;
    // bit 128 for any character above ASCII), tested in the scan's loop.
    std::vector<std::bitset<129>> m_aAfterSets;
};
