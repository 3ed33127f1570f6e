// The RTF export procedure: every language section with entries into RTF
// files the user chooses, one file per section or split into several files
// (into N files, into files of M entries, or by initial letter), and the
// unattended export of one section that scripts and self-tests call.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct SExportOptions;
class tcDocument;
class tcLanguage;
class tcProgress;

// The RTF export procedure of the IO registry. pData is a tsRTFOptions* or
// null (then no setting is read and every option keeps its default).
// Answers 1 when done (also when there was nothing to export), 0 when the
// user cancelled a file dialog or the progress, -1 when an output file
// could not be created or written.
int Export_RTF(tcDocument* pDoc, const SExportOptions& options, void* pData);

// Writes one section to the path without asking anything. 0 on success; -1
// for a null path, -2 for a null document, -3 for a null section (checked
// in this order), -1 when the file cannot be created or written.
int Test_ExportRTF(tcDocument* pDoc, tcLanguage* pSection, const wchar_t* sPath);

// The split arithmetic, for nCandidates entries in section order: the file
// number (from 1) of each entry when split into nFiles files, each file
// holding an equal share in order (computed in integers, so that no entry
// lands one file too far); and when split into files of nPerFile entries.
std::vector<int> tRTFSplitIntoFiles(int nCandidates, int nFiles);
std::vector<int> tRTFSplitByCount(int nCandidates, int nPerFile);
// The initial under which the letter split files a headword: punctuation,
// blanks and inline markup removed, "à" and "é" read as A and E, the first
// character in upper case; empty for an empty headword.
std::wstring tRTFSplitInitial(const std::wstring& sLemma);

// How a written file is opened with the system when the options ask for it
// and a user is there (never without user interaction); an empty function
// (the default) opens it with the desktop's default program. Tests record
// the calls instead.
using tfOpenExportedFile = std::function<bool(const std::wstring& sPath)>;
void tSetOpenExportedFileHook(tfOpenExportedFile fOpen);

// The progress reporter of the RTF exports (the section walk and the split
// loop); null (the default) shows a progress dialog. Not owned.
void tSetRTFExportProgress(tcProgress* pProgress);
