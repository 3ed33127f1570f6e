// Web searches for a word or phrase in the user's browser: query addresses
// of a few fixed search engines, opened with the system.
#pragma once

#include <string>

class wxString;

// Search kinds of tMakeWebSearchURL and tWebSearch.
enum teWebSearchKind : unsigned int
{
    WEBSEARCH_WEB = 0,        // engine A, web search
    WEBSEARCH_IMAGES = 1,     // engine A, image search
    WEBSEARCH_ALT_WEB = 2,    // engine B, web search
    WEBSEARCH_ALT_IMAGES = 3, // engine B, image search
};

// The host of each engine, a setting of the library. An empty host puts the
// default back.
void tSetWebSearchHostA(const std::wstring& sHost);
std::wstring tGetWebSearchHostA();
void tSetWebSearchImageHostA(const std::wstring& sHost);
std::wstring tGetWebSearchImageHostA();
// Engine B serves its image search from the same host.
void tSetWebSearchHostB(const std::wstring& sHost);
std::wstring tGetWebSearchHostB();
void tSetWebSearchHostC(const std::wstring& sHost);
std::wstring tGetWebSearchHostC();

// The term as a query value: a space becomes "+"; A-Z, a-z, 0-9, "-", "."
// and "_" stay; every other character is written as its UTF-8 bytes, each
// "%" and two upper-case hexadecimal digits. A surrogate pair counts as one
// character; a character that has no UTF-8 form is left out.
std::wstring tEncodeSearchTerm(const std::wstring& sTerm);

// The HTTPS query address of a kind for the term; "" for an empty term or a
// kind other than 0 to 3.
std::wstring tMakeWebSearchURL(const std::wstring& sTerm, unsigned int uKind);

// Opens the address of the kind with the system; false for an empty term or
// address, otherwise whether the browser could be started.
bool tWebSearch(const std::wstring& sTerm, unsigned int uKind);
// Kind 0.
bool tWebSearch(const wxString& sTerm);
// Kind 1.
bool tWebImageSearch(const wxString& sTerm);

// The search of the named engine ("duckduckgo", "google", "google_images",
// "bing", "bing_images"; compared exactly). "generic_website" opens the term
// itself when it is an http or https address. Any other key opens nothing
// and answers false.
bool tWebSearchTestNew(const std::wstring& sTerm, const std::wstring& sEngine);
