// Probes of a text file: the name of its character encoding, and a guess at
// its language from the Unicode blocks of its first characters. Neither
// reports errors: an empty answer means the probe found none. Safe to call
// from several threads; the block table is built once.
#pragma once

#include <string>
#include <vector>

class wxString;

// tsLanguageBlock is one row of the block table: a range of code points
// and the language or script code it stands for (empty: none).
struct tsLanguageBlock
{
    int nFirst;
    int nLast;
    std::wstring sName;
    std::wstring sLanguage;
};

// The block table in look-up order; empty until first built.
extern std::vector<tsLanguageBlock> g_aLanguageBlocks;

// "unicode" (FE FF), "unicodeFFFE" (FF FE), "utf-8", "us-ascii" or empty.
wxString tDetectTextFileEncoding(std::wstring sPath);
// A code of the block table, "fa", or empty. sEncoding names the encoding
// of a file without a byte-order mark; an unknown name means the program's
// default encoding.
wxString tGuessTextFileLanguage(std::wstring sPath, wxString sEncoding);

// How well the bytes read as UTF-8: 0.0 (an invalid sequence), 1.0 (valid
// multi-byte sequences) or 0.95 (nothing to tell either way).
float tUTF8Likelihood(const char* pBytes, unsigned nCount);
// 1.0 when no byte has its high bit set, else 0.0.
float tAsciiLikelihood(const char* pBytes, unsigned nCount);

// (Re)builds the table; always true. Not for concurrent use: the probes
// build it through a once-only initialisation.
bool tInitLanguageBlocks();
// The first row containing the code point, or -1 (also while the table is
// not built).
int tFindLanguageBlock(int nCodePoint);
// The row's code; empty for an index out of range.
std::wstring tGetLanguageBlockLanguage(int nIndex);
