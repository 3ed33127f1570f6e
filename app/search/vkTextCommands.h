// Text commands: what the user can do with a selected term (the program's
// own searches, web and site searches, AI queries, insert, copy), built as a
// tree of command records per term and turned into menus. GUI thread only.
#pragma once

#include "services/vkCommandDesc.h"

#include <map>
#include <string>
#include <vector>

class tcEvtHandlerTest;
class tcNode;
class wxMenu;
class wxWindow;

// Lower-case English language names to ISO 639-1 codes (empty for names
// without one); filled by the first table build, kept until exit. Only marks
// the term's own language in the language-pair groups.
extern std::map<std::wstring, std::wstring> g_TextCommandLanguageCodes;

// Appends the text commands of the term, in order, to the list (entries
// already there stay); an empty term appends nothing. The language is an
// xml:lang tag or empty.
void tGenerateTextCommands(std::vector<tsCommandDesc>& aList, const std::wstring& sTerm,
                           const std::wstring& sLanguage);

// Appends to the group a "generic_website" record of the websearch
// interface whose one argument is the template with $src, $target, $term,
// $codes and $codet replaced in one pass. Every value is percent-encoded as
// UTF-8 first, so document text never rewrites the address around it nor
// introduces a placeholder of its own. An address that is not http or https
// is refused with a log line and adds nothing.
void tAddWebsiteCommand(tcInterface* pWebSearch, tsCommandDesc& group, const std::wstring& sTitle,
                        const std::wstring& sTerm, const std::wstring& sTemplate, const std::wstring& sSrc,
                        const std::wstring& sTarget, const std::wstring& sCodes, const std::wstring& sCodet);
// The finished address of tAddWebsiteCommand (empty when refused).
std::wstring tFillWebsiteTemplate(const std::wstring& sTemplate, const std::wstring& sTerm, const std::wstring& sSrc,
                                  const std::wstring& sTarget, const std::wstring& sCodes,
                                  const std::wstring& sCodet);
// Appends an empty record: a menu separator.
void tAddCommandSeparator(tsCommandDesc& record);
// Appends a record with only the title and returns it (valid until the next
// append to the same record); rows added to it make it a submenu.
tsCommandDesc& tAddCommandGroup(tsCommandDesc& record, const std::wstring& sTitle);

// The term as titles show it: at most 24 characters (then "..."), without
// "&", in double quotes.
std::wstring tTextCommandTermLabel(const std::wstring& sTerm);
// The tag lower-cased and cut before its first "-".
std::wstring tTextCommandLanguageCode(const std::wstring& sLanguage);

// Appends up to eight terms of the node's attribute values (plain, fixed,
// date and hyperlink kinds; never scripts, numbers, media or user stamps),
// skipping empty texts and texts the list already holds, each with the
// node's inherited xml:lang. A null node adds nothing.
void tGetNodeTermCandidates(tcNode* pNode, std::vector<std::wstring>& asTerms, std::vector<std::wstring>& asLanguages);

// The label of a term's submenu: "Search / AI / Text Commands for: "
// with the quoted term, cut to 61 characters and "..." from 65 on, then
// " [language]" when there is one.
std::wstring tTextCommandSubmenuLabel(const std::wstring& sTerm, const std::wstring& sLanguage);
// The term's submenu of the list, linked on the handler; null for an empty
// list. With a parent it is appended there (the parent owns it) and filled
// when it first opens; without one the caller owns it and its first level
// is there at once. Groups are filled when they first open. The handler
// must outlive the menu; the list is copied.
wxMenu* tCreateTextCommandSubmenu(wxMenu* pParent, const std::wstring& sTerm, const std::wstring& sLanguage,
                                  const std::vector<tsCommandDesc>& aList, tcEvtHandlerTest* pHandler);
// The same, taking the list over instead of copying it.
wxMenu* tCreateTextCommandSubmenu(wxMenu* pParent, const std::wstring& sTerm, const std::wstring& sLanguage,
                                  std::vector<tsCommandDesc>&& aList, tcEvtHandlerTest* pHandler);

// The records of the pop-up of a term: the table, a separator and "Cancel".
std::vector<tsCommandDesc> tTextCommandPopupRecords(const std::wstring& sTerm, const std::wstring& sLanguage);
// Pops the text commands of the term up over the window and returns once it
// closed and the choice ran; a temporary handler takes the menu's commands
// while it is shown and leaves the window's handler stack as it was. An
// empty term shows nothing, and so does a run without a user.
void DoGeneralTextCommandMenuHelper(wxWindow* pWindow, const std::wstring& sTerm, const std::wstring& sLanguage);

// Fills the entry tree's calls into the text commands; a second call
// changes nothing.
void tInstallTextCommandSeams();
