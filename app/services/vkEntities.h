// Numeric character entities in imported or typed text: "&#x41;" in
// hexadecimal and the program's short decimal form "&65;" (no "#"; the
// standard "&#65;" is left alone), turned back into their characters.
// An entity whose value is not a Unicode scalar value (above U+10FFFF, a
// surrogate, or more digits than 32 bits hold) stays as it is.
#pragma once

#include <string>

class tcAttribute;
class tcNode;
class wxString;

// Replaces every "&#x<hex digits>;" in place (lower-case "x"); true when at
// least one was replaced. Code 0 removes the entity.
bool tStrExpandHexEntities(std::wstring& sText);
// Replaces every "&<decimal digits>;" in place; true when at least one was
// replaced. Code 0 removes the entity.
bool tStrExpandNumericEntities(wxString& sText);
// Expands both forms, decimal first, in a text node's text or in the given
// attribute's value of an element node, and stores the result; true when
// something was replaced and stored. A list value whose expanded item texts
// are not all in the list is not stored (false).
bool tExpandNumericEntities(tcNode* pNode, tcAttribute* pAttr);
