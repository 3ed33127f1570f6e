// Quick filters of the filter panel and of the section's command interface:
// one-click filters that replace the panel's ticks with one condition.
#pragma once

#include <string>

// The plain texts that the text-difference quick filter compares: line
// breaks made "\n", and with bStripPunctuation the characters . , : ; and
// U+2248 removed and each pair of blanks made one (one left-to-right pass).
std::wstring tQuickFilterDiffText(const std::wstring& sText, bool bStripPunctuation);
// The setting /Snapshots DiffStripPunctation (default off).
bool tDiffStripPunctuation();
