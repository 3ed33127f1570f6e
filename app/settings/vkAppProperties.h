// Extra fonts of the attribute window ("Fonts.txt"), the application
// properties ("AppConfig.txt") and the documents folders.
#pragma once

#include <functional>
#include <string>
#include <vector>

class tcProperties;

// tsUseFont is one line of "Fonts.txt".
struct tsUseFont
{
    // Compared with a language section's Name attribute.
    std::wstring m_sSection;
    // "element|attribute".
    std::wstring m_sField;
    std::wstring m_sFont;
};

extern std::vector<tsUseFont> g_aUseFonts;

// Appends the lines of three fields of "Fonts.txt" in the program folder to
// g_aUseFonts (the list is not emptied first).
void LoadUseFonts();
// The same from a given file; false when it cannot be opened.
bool tLoadUseFontsFile(const std::wstring& sFileName);

// The application properties: String properties with an empty path.
tcProperties* tGetAppProperties();
// Reads name=value lines ("#" starts a comment); false when the file cannot
// be opened.
bool tLoadAppProperties(tcProperties& properties, const std::wstring& sFileName);

// The user's documents folder from the toolkit's standard paths.
std::wstring tGetUserDocumentsFolder();
// That folder with the application name appended.
std::wstring GetDefaultAppDocumentsFolder();

// Calls fLine with every line of a small configuration file, the last one
// included without a line end; the encoding comes from the byte-order mark,
// else the program's 8-bit encoding. Lines are cut at 65,535 characters.
// False when the file cannot be opened.
bool tForEachConfigFileLine(const std::wstring& sFileName, const std::function<void(const std::wstring&)>& fLine);
