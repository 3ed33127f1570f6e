// The replace-as-you-type matcher the field controls call while the user
// types; the rules are those the options loaded (g_Options.m_aRAYT).
#pragma once

#include <wx/string.h>

#include <vector>

struct tsRAYTRule;

// sBefore: the text up to the caret; nKey: the key being typed; nPosition:
// the caret, moved back to where the replaced text starts on a match. True
// when the typed key is consumed by the replacement.
bool tRAYT(const wxString& sBefore, int nKey, int& nPosition, wxString& sReplacement);
// The same against an explicit rule list.
bool tRAYTWithRules(const std::vector<tsRAYTRule>& aRules, const wxString& sBefore, int nKey, int& nPosition,
                    wxString& sReplacement);
