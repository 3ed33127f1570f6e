// Random text for tests: fake words and sentences in Latin, Hebrew or Greek
// letters, a string of characters outside the Basic Multilingual Plane, a
// text file of fake paragraphs, and a fuzz run of a sort method. Every
// choice comes from the C library's rand(), never seeded here, so a caller
// that seeds it gets the same text again.
#pragma once

#include <string>

class tcSort;

// A word in the language's letters: a code starting "he" gives 1 to 5
// Hebrew letters, "el" 1 to 5 Greek consonant-vowel syllables, anything
// else (or none) a Latin word of up to 5 syllables.
std::wstring tGenFakeWord(const wchar_t* sLanguage = nullptr);
// minWords + rand() % (maxWords - minWords + 1) words joined by single
// spaces (minWords words when maxWords is below minWords), the first
// character upper-cased with bCapitalise. No punctuation.
std::wstring tGenFakeSentence(int nMinWords, int nMaxWords, bool bCapitalise, const wchar_t* sLanguage = nullptr);
// One sentence in 20 % Hebrew, 10 % Greek, otherwise Latin.
std::wstring tGenFakeSentenceRandomLanguage(int nMinWords, int nMaxWords, bool bCapitalise);
// The same two kinds of text drawn from a generator of their own started
// from nSeed, not from rand: long texts in a fraction of the time, the same
// text again for the same seed, and no lock shared with other threads. The
// jumble is nShortest to nLongest characters of the set.
std::wstring tGenFakeSentenceRandomLanguageSeeded(int nMinWords, int nMaxWords, bool bCapitalise, unsigned nSeed);
std::wstring tGenRandomJumbleSeeded(int nShortest, int nLongest, const wchar_t* sCharacterSet, unsigned nSeed);
// A text of characters that take surrogate pairs in UTF-16.
std::wstring tGenSurrogatePairTestString();
// Writes a UTF-8 file of up to maxParagraphs - 1 fake paragraphs (one call
// in fifty writes an empty file instead); false when the file cannot be
// created.
bool tCreateFakeRandomFile(std::wstring sPath, bool bIncludeSurrogates = true, unsigned nMaxParagraphs = 1000);
// Compares count pairs of random words with the sort; bLog logs each pair.
void tSortFuzzTest(tcSort* pSort, unsigned nCount, bool bLog);
