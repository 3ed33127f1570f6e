// The application tester's actions that type into the document, add and
// delete cross-referenced entries, export, grow a corpus, and drive the
// navigation and dialog surfaces. GUI thread, inside the tick.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

class CAttributes1;
class CLemmaTree;
class CText;
class WQXMLEditor;
class tcAttribute;
class tcDocument;
class tcMonkey;
class tcNode;
class wxTreeItemId;
struct SExportOptions;

// Performs the action of the id among the actions below; false for an id
// that none of them has.
bool tPerformSelfTestEditAction(int nId);
// Lets a closing find dialog hand its tester back.
void tInstallSelfTestEditActions();

// The position rand() picks among n elements; n must not be 0.
inline unsigned tMonkeyRandIndex(size_t n)
{
    return static_cast<unsigned>(std::rand()) % static_cast<unsigned>(n);
}

// Attribute and text editing ----------------------------------------------------
void DoF1Attr(tcMonkey& monkey);
void XMLStressTestTick(tcNode* pNode, CAttributes1* pPanel, WQXMLEditor* pEditor);
void Test_F1XML();
// Appends the text attributes the tester may set, of the node and its
// descendants in pre-order.
void tFindSettableAttributes(tcNode* pNode, std::vector<std::pair<tcNode*, tcAttribute*>>& aPairs);
void DoSetAttr(tcMonkey& monkey);
void Test_AddTextNode();
void TrimLongLemmaSigns();

// Cross-references and exports ----------------------------------------------------
// A cross-reference type ID of the document's DTD, or 0.
unsigned tRandomRefType(tcDocument* pDoc);
// 0: entry references only; 1: senses too.
void Test_AddRef(int nMode);
void DeleteReferenced(bool bEntry);
void RandomizeExportOptions(SExportOptions& options);
void ExportXML();
void ExportHTML(bool bRTF);
void ExportText();
void ExportIndex();
void ExportLemmaSigns();
// The export file of that name in the run's export folder.
std::wstring tStressTestExportFile(const wchar_t* sName);

// Corpus file and password round trip ----------------------------------------------
// The folder the generated corpus files go to.
std::wstring tStressTestGeneratedFilesFolder();
// 0 to 29 characters outside the surrogate range, sometimes followed by
// U+1F600 U+1F601.
std::wstring tMonkeyTestPassword();
// Reads the text's password back (when there is a text) and derives the
// key from the password ten times more; null when all agree with the
// password and the key, else the condition that failed, after its
// diagnostic lines.
const char* tPasswordRoundTrip(CText* pText, const std::wstring& sPassword, const unsigned* pKey);
void F6CreateFile();

// Navigation, dialogs and commands --------------------------------------------------
void SectionCmd(tcMonkey& monkey);
void PreviewClick();
void IndexBy(void* pSender);
void SortBy();
void SortByClear();
void ChangeOption();
void DlgFind();
void DlgReplace();
void DlgReplaceAttachOnly();
void GetTreeItems(CLemmaTree* pTree, const wxTreeItemId& item, std::vector<wxTreeItemId>& aItems);
void TreeViewDragAndDrop();
void tTest_SortFuzztest(tcDocument* pDoc);
