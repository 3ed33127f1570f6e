// The pure parts of opening and loading documents that the frame uses and
// tests check on their own: the document-name syntax, the load-error text,
// recent-list labels, the load-error report file, the read of an opened
// data source that the frame and the early read share, and whether a load
// is under way.
#pragma once

#include <functional>
#include <string>
#include <vector>

class tcIO;
class tcProgressDialog;

// A document name split into its credentials part and the rest.
struct tsDocumentName
{
    std::wstring sUser;
    std::wstring sPassword;
    std::wstring sRest;
};
// "user[:password]?rest" when a "?" stands at position 1 or later: the
// first "?" that a registered IO tag and "|" follow, else the first "?";
// the first ":" of the credentials part separates user and password.
tsDocumentName tSplitDocumentName(const std::wstring& sName);

// The name as it may be logged: its secrets (the password of its credentials
// part, a connection string's PWD) masked as tMaskSecrets masks them.
std::wstring tMaskDocumentName(const std::wstring& sName);

// Overwrites every character with 'D', keeping the length.
void tWipeString(std::wstring& s);

// The name of the root element of an XML file as its first bytes give it
// (the name its document type declaration gives, else its first start tag);
// empty when the file cannot be read or does not begin as XML does.
std::wstring tXMLRootElementName(const std::wstring& sPath);

// Whether an XML file opened by its path goes to the generic importer: any
// shape but the program's own document XML and the three levels its own
// XML reader takes (a root of sections of entries, one element name each).
// A file that is not XML stays with that reader, which says why it refuses
// it.
bool tXMLOpensWithGenericImporter(const std::wstring& sPath);

// Reads a data source that OpenDatasource answered nResult for into its
// document, the schema and load events quiet meanwhile, with the frame's log
// lines; answers the last step's result (0 when complete, below 0 when it
// failed). With a dialog, each step moves it on and its cancel stops the read
// between two steps (bCancelled, result 0); without one nothing is shown. A
// signal to end the program stops the read as a cancel does.
int tReadDatasource(tcIO* pIO, int nResult, tcProgressDialog* pProgress, bool& bCancelled);

// A load of a document into the frame, a save, an export, a merge or a
// tool's run turns the event loop below it (its progress, an importer's own
// questions) and goes on with the frame and the document afterwards; what
// would close them waits until the last one has returned.
struct tsDocumentWorkScope
{
    tsDocumentWorkScope();
    ~tsDocumentWorkScope();
    tsDocumentWorkScope(const tsDocumentWorkScope&) = delete;
    tsDocumentWorkScope& operator=(const tsDocumentWorkScope&) = delete;
};
bool tDocumentWorkRunning();
// Runs f from the event loop once no such work runs (at its next turn when
// none does).
void tAfterDocumentWork(std::function<void()> f);

// The catalogue text of the key, empty when the catalogue lacks it.
std::wstring tLocOrEmpty(const char* sKey);

// The text reporting a load: the heading for the result, at most eight
// numbered errors, the "more" line and the report note.
std::wstring tBuildLoadErrorMessage(int nResult, const std::vector<std::wstring>& aErrors);

// The label of a recent-documents entry: the entry, or for one longer than
// 68 characters its tag, "|..." and its last 65 characters.
std::wstring tRecentMenuLabel(const std::wstring& sEntry);

// The folder of load-error reports: "KelvoraErrorReports" in the user's
// logs folder (created when missing); empty when it cannot be made.
std::wstring tLoadErrorReportFolder();
// Writes the IO's load errors into a new report in that folder; returns the
// file's path, empty when nothing was written. Never writes elsewhere.
std::wstring tSaveLoadErrorReport(const std::wstring& sName, tcIO* pIO);
