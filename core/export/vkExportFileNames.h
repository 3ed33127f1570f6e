// What the export procedures propose for the files they write: the
// document's base name and the folder the file goes into, and the save
// dialog that asks with both.
#pragma once

#include <string>

class tcDocument;
class tcIO;

// The document's base name for an export's file: its root's name (text
// attribute 1), or for a document without one the name the title bar gives
// an untitled document, so that no proposal is empty or a hidden file.
std::wstring tExportBaseName(tcDocument* pDoc);

// The folder of the IO's own file, absolute; empty without an IO or when its
// data source is no file (a database, a server).
std::wstring tIOFileFolder(tcIO* pIO);

// The folder an export's file goes into unless the user picks another: the
// folder of the document's own file, else (a new document, one in a
// database or on a server) the user's documents folder.
std::wstring tExportFolder(tcDocument* pDoc);

// The save dialog of an export, proposing the name and asking before it
// overwrites a file. Without a user the dialog answers the proposed name,
// which is then taken in tExportFolder, never in the working folder. Empty
// when cancelled.
std::wstring tAskExportFile(tcDocument* pDoc, const std::wstring& sWildcard, const std::wstring& sProposed,
                            const std::wstring& sTitle);
