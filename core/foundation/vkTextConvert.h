// Converters from marked-up text files to plain UTF-8 text, line by line:
// SubRip subtitles and Markdown. Each writes a new file (with a UTF-8 mark,
// every kept line ended by one LF) and returns true on success.
#pragma once

#include <string>

// Keeps the cue texts without their formatting tags; cue numbers and timing
// lines are dropped, cues are not separated.
bool tSRTToText(const std::wstring& sInputPath, const std::wstring& sOutputPath);
// Keeps the text without block markers, emphasis, link targets and inline
// tags; code blocks are kept as they are; empty lines are dropped.
bool tMarkdownToText(const std::wstring& sInputPath, const std::wstring& sOutputPath);
