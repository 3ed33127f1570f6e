// Text similarity for scripts: a weighted edit distance, an edit distance
// that also counts transpositions of neighbouring characters, and a
// four-character phonetic code.
#pragma once

class wxString;

// The least total cost of deletions, insertions and substitutions that turn
// a into b. Characters compare exactly (case counts).
unsigned tLevenshteinDistance(const wxString& a, const wxString& b, unsigned nDeleteCost = 1,
                              unsigned nInsertCost = 1, unsigned nSubstituteCost = 1);
// The same with transpositions of two neighbouring characters as a fourth
// step; an empty text gives the other text's length whatever the costs.
// The first two characters of either text are never taken as transposed.
int tLevenshteinDistance(const wxString& a, const wxString& b, int nDeleteCost, int nInsertCost,
                         int nSubstituteCost, int nTransposeCost);
// The word's first character and up to three consonant digits, padded with
// "0"; a "," ends the word. Empty for an empty word or one starting with ",".
wxString tSoundex(const wxString& sWord);
