// The numbers the scripting API names. Their values are those that
// documents, settings and peers store, so each is pinned here; the few that
// no enumeration of the library holds are defined here.
#pragma once

#include "foundation/vkProperties.h"
#include "foundation/vkSearchShortcut.h"
#include "io/vkIORegistry.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNodeCompare.h"
#include "model/vkOrder.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"

// The node ID that means no node.
constexpr int idNULL = 0;

// The kinds of operating system tGetOSVersion reports.
enum teOSVersion
{
    // The numbers are written out because they are identifiers, not ranks: they do not follow
    // release order, so compare them for equality. A test such as "at least OS_WINDOWS_VISTA (5)"
    // would also accept OS_WINDOWS_95 (9). A new system takes the next unused number, and existing
    // ones stay as they are.
    OS_WINDOWS_NT = 0,
    OS_WINDOWS_2000 = 1,
    OS_WINDOWS_XP = 2,
    OS_WINDOWS_XP_2 = 3,
    OS_WINDOWS_XP_3 = 4,
    OS_WINDOWS_VISTA = 5,
    OS_WINDOWS_2003 = 6,
    OS_WINDOWS_2008 = 7,
    OS_WINDOWS_2008_R2 = 8,
    // The run from 9 to 13 sits between OS_WINDOWS_2008_R2 (8) and OS_WINDOWS_7 (15), so no single
    // threshold separates older systems from newer ones.
    OS_WINDOWS_95 = 9,
    OS_WINDOWS_95C = 10,
    OS_WINDOWS_98 = 11,
    OS_WINDOWS_98SE = 12,
    OS_WINDOWS_ME = 13,
    OS_WINDOWS_WIN32 = 14,
    OS_WINDOWS_7 = 15,
    OS_WINDOWS_8 = 16,
    OS_WINDOWS_2012 = 17,
    OS_WINDOWS_10 = 18,
    OS_WINDOWS_NT_BASED = 19,
    // As the numbers stand, 20 and 21 are the systems that are not Windows. Testing for "below 20"
    // is fragile all the same: a Windows entry added later would have to take 22 or more.
    OS_LINUX = 20,
    OS_APPLE_MACOSX = 21,
};

// One past the last quick-search shortcut.
constexpr int tSEARCH_SHORTCUT_CLEAR_MAX = 28;

// These checks run at compile time and generate no code; the text is what the compiler prints when
// a number has moved. The cast to long gives plain enumerators, scoped ones and integer constants
// one signed type to compare in. If a check fails, restore the enumerator's number in its own
// header rather than edit the number here, since data already written keeps the old one.
static_assert(static_cast<long>(ORDER_ELEMENT) == 0, "ORDER_ELEMENT");
static_assert(static_cast<long>(ORDER_ATTRIBUTE) == 1, "ORDER_ATTRIBUTE");
static_assert(static_cast<long>(ORDER_PCDATA) == 2, "ORDER_PCDATA");
// The STYLE_ prefix covers two separate sets of numbers: STYLE_ELEMENT and STYLE_ATTRIBUTE, then
// the settings from STYLE_INHERIT to STYLE_INVERT. A bare 1 can be STYLE_ATTRIBUTE or STYLE_ON, so
// the number means nothing without knowing which set it belongs to.
static_assert(static_cast<long>(STYLE_ELEMENT) == 0, "STYLE_ELEMENT");
static_assert(static_cast<long>(STYLE_ATTRIBUTE) == 1, "STYLE_ATTRIBUTE");
// Needs a signed type on its way through the API: passed as a _vkuint parameter, -1 would arrive
// as 4294967295.
static_assert(static_cast<long>(STYLE_INHERIT) == -1, "STYLE_INHERIT");
static_assert(static_cast<long>(STYLE_OFF) == 0, "STYLE_OFF");
static_assert(static_cast<long>(STYLE_ON) == 1, "STYLE_ON");
// With this value and STYLE_INHERIT the setting has four states, so it must not be reduced to a
// bool: -1 and 2 are both nonzero and would read as STYLE_ON.
static_assert(static_cast<long>(STYLE_INVERT) == 2, "STYLE_INVERT");
// Runs without gaps from 0 to 9, in the order in which CSS lists its border-style keywords.
// BORDER_HIDDEN is 1, so a test for nonzero counts a hidden border as a border.
static_assert(static_cast<long>(BORDER_NONE) == 0, "BORDER_NONE");
static_assert(static_cast<long>(BORDER_HIDDEN) == 1, "BORDER_HIDDEN");
static_assert(static_cast<long>(BORDER_DOTTED) == 2, "BORDER_DOTTED");
static_assert(static_cast<long>(BORDER_DASHED) == 3, "BORDER_DASHED");
static_assert(static_cast<long>(BORDER_SOLID) == 4, "BORDER_SOLID");
static_assert(static_cast<long>(BORDER_DOUBLE) == 5, "BORDER_DOUBLE");
static_assert(static_cast<long>(BORDER_GROOVE) == 6, "BORDER_GROOVE");
static_assert(static_cast<long>(BORDER_RIDGE) == 7, "BORDER_RIDGE");
static_assert(static_cast<long>(BORDER_INSET) == 8, "BORDER_INSET");
static_assert(static_cast<long>(BORDER_OUTSET) == 9, "BORDER_OUTSET");
// Zero is a real unit here, not "no unit": a zeroed field reads as tUNIT_PT.
static_assert(static_cast<long>(tUNIT_PT) == 0, "tUNIT_PT");
static_assert(static_cast<long>(tUNIT_CM) == 1, "tUNIT_CM");
static_assert(static_cast<long>(tUNIT_PERCENT) == 2, "tUNIT_PERCENT");
static_assert(static_cast<long>(tUNIT_PIXELS) == 3, "tUNIT_PIXELS");
static_assert(static_cast<long>(ALIGN_LEFT) == 0, "ALIGN_LEFT");
static_assert(static_cast<long>(ALIGN_CENTER) == 1, "ALIGN_CENTER");
static_assert(static_cast<long>(ALIGN_RIGHT) == 2, "ALIGN_RIGHT");
static_assert(static_cast<long>(ALIGN_JUSTIFY) == 3, "ALIGN_JUSTIFY");
// Zero is the hidden form, so a nonzero test tells whether a number is to be shown; the forms that
// follow run from 1 to 16 without gaps.
static_assert(static_cast<long>(AUTONUMBER_HIDE) == 0, "AUTONUMBER_HIDE");
static_assert(static_cast<long>(AUTONUMBER_NUMBERS) == 1, "AUTONUMBER_NUMBERS");
static_assert(static_cast<long>(AUTONUMBER_ALPHABETL) == 2, "AUTONUMBER_ALPHABETL");
static_assert(static_cast<long>(AUTONUMBER_ALPHABETU) == 3, "AUTONUMBER_ALPHABETU");
static_assert(static_cast<long>(AUTONUMBER_ROMANL) == 4, "AUTONUMBER_ROMANL");
static_assert(static_cast<long>(AUTONUMBER_ROMANU) == 5, "AUTONUMBER_ROMANU");
static_assert(static_cast<long>(AUTONUMBER_CIRCLEDDIGIT) == 6, "AUTONUMBER_CIRCLEDDIGIT");
static_assert(static_cast<long>(AUTONUMBER_PARENTHESIZEDDIGIT) == 7, "AUTONUMBER_PARENTHESIZEDDIGIT");
static_assert(static_cast<long>(AUTONUMBER_DIGITFULLSTOP) == 8, "AUTONUMBER_DIGITFULLSTOP");
static_assert(static_cast<long>(AUTONUMBER_PARENTHESIZEDLATIN) == 9, "AUTONUMBER_PARENTHESIZEDLATIN");
static_assert(static_cast<long>(AUTONUMBER_CIRCLEDLATINL) == 10, "AUTONUMBER_CIRCLEDLATINL");
static_assert(static_cast<long>(AUTONUMBER_CIRCLEDLATINU) == 11, "AUTONUMBER_CIRCLEDLATINU");
static_assert(static_cast<long>(AUTONUMBER_DOUBLECIRCLEDDIGIT) == 12, "AUTONUMBER_DOUBLECIRCLEDDIGIT");
static_assert(static_cast<long>(AUTONUMBER_NEGCIRCLEDDIGIT) == 13, "AUTONUMBER_NEGCIRCLEDDIGIT");
static_assert(static_cast<long>(AUTONUMBER_CIRCLEDSANSSERIFDIGIT) == 14, "AUTONUMBER_CIRCLEDSANSSERIFDIGIT");
static_assert(static_cast<long>(AUTONUMBER_NEGCIRCLEDSANSSERIFDIGIT) == 15, "AUTONUMBER_NEGCIRCLEDSANSSERIFDIGIT");
static_assert(static_cast<long>(AUTONUMBER_GREEKALPHABETL) == 16, "AUTONUMBER_GREEKALPHABETL");
// An end marker, not a form of numbering: valid values satisfy 0 <= n < 17. Adding a form before
// it moves it to 18 and stops the build here, so the new form's own check and this number have to
// be updated together.
static_assert(static_cast<long>(AUTONUMBER_MAX) == 17, "AUTONUMBER_MAX");
static_assert(static_cast<long>(NODE_NODE) == 0, "NODE_NODE");
static_assert(static_cast<long>(NODE_DICTIONARY) == 1, "NODE_DICTIONARY");
static_assert(static_cast<long>(NODE_SECTION) == 2, "NODE_SECTION");
// The numbers jump from 2 to 4, and 3 has no name in this list. A loop or range check from 0 to 15
// therefore meets values that name no kind of node.
static_assert(static_cast<long>(NODE_ENTRY) == 4, "NODE_ENTRY");
static_assert(static_cast<long>(NODE_SENSE) == 5, "NODE_SENSE");
static_assert(static_cast<long>(NODE_REFERENCES) == 6, "NODE_REFERENCES");
static_assert(static_cast<long>(NODE_SUBENTRY) == 7, "NODE_SUBENTRY");
static_assert(static_cast<long>(NODE_TE) == 8, "NODE_TE");
static_assert(static_cast<long>(NODE_EXAMPLE) == 9, "NODE_EXAMPLE");
static_assert(static_cast<long>(NODE_DEFINITION) == 10, "NODE_DEFINITION");
// The second gap: 11 is skipped in the same way as 3. Closing either gap by renumbering would
// change the meaning of the kinds above it.
static_assert(static_cast<long>(NODE_GASASE) == 12, "NODE_GASASE");
static_assert(static_cast<long>(NODE_TEXTNODE) == 13, "NODE_TEXTNODE");
static_assert(static_cast<long>(NODE_ERROR) == 14, "NODE_ERROR");
static_assert(static_cast<long>(NODE_CDATA) == 15, "NODE_CDATA");
// Zero is a genuine difference (DIFF_ONLYLEFT), so the value cannot double as a "nothing differs"
// flag; the undefined case has its own number, 3.
static_assert(static_cast<long>(DIFF_ONLYLEFT) == 0, "DIFF_ONLYLEFT");
static_assert(static_cast<long>(DIFF_ONLYRIGHT) == 1, "DIFF_ONLYRIGHT");
static_assert(static_cast<long>(DIFF_ATTRIBUTE) == 2, "DIFF_ATTRIBUTE");
static_assert(static_cast<long>(DIFF_UNDEFINED) == 3, "DIFF_UNDEFINED");
// Zero is itself an error code, so a zero test does not mean that parsing succeeded. The codes run
// from 0 to 22 with no end marker, which means that a code appended after 22 passes unnoticed here
// until it gets a check of its own.
static_assert(static_cast<long>(PARSEERROR_UNKNOWN) == 0, "PARSEERROR_UNKNOWN");
static_assert(static_cast<long>(PARSEERROR_INVALIDTAGNAME) == 1, "PARSEERROR_INVALIDTAGNAME");
static_assert(static_cast<long>(PARSEERROR_MISSINGATTRIBUTENAMEANDEQUALS) == 2, "PARSEERROR_MISSINGATTRIBUTENAMEANDEQUALS");
static_assert(static_cast<long>(PARSEERROR_MISSINGATTRIBUTENAME) == 3, "PARSEERROR_MISSINGATTRIBUTENAME");
static_assert(static_cast<long>(PARSEERROR_MISSINGEQUALS) == 4, "PARSEERROR_MISSINGEQUALS");
static_assert(static_cast<long>(PARSEERROR_MISSINGATTRIBUTEVALUE) == 5, "PARSEERROR_MISSINGATTRIBUTEVALUE");
static_assert(static_cast<long>(PARSEERROR_MISSINGQUOTATIONBEFOREATTRIBUTEVALUE) == 6, "PARSEERROR_MISSINGQUOTATIONBEFOREATTRIBUTEVALUE");
static_assert(static_cast<long>(PARSEERROR_MISSINGQUOTATIONAFTERATTRIBUTEVALUE) == 7, "PARSEERROR_MISSINGQUOTATIONAFTERATTRIBUTEVALUE");
static_assert(static_cast<long>(PARSEERROR_QUOTATIONWITHINATTRIBUTEVALUE) == 8, "PARSEERROR_QUOTATIONWITHINATTRIBUTEVALUE");
static_assert(static_cast<long>(PARSEERROR_ATTRIBUTEREPEATED) == 9, "PARSEERROR_ATTRIBUTEREPEATED");
static_assert(static_cast<long>(PARSEERROR_INVALIDID) == 10, "PARSEERROR_INVALIDID");
static_assert(static_cast<long>(PARSEERROR_INVALIDREFERENCE) == 11, "PARSEERROR_INVALIDREFERENCE");
static_assert(static_cast<long>(PARSEERROR_UNKNOWNATTRIBUTE) == 12, "PARSEERROR_UNKNOWNATTRIBUTE");
static_assert(static_cast<long>(PARSEERROR_INVALIDATTRIBUTEVALUE) == 13, "PARSEERROR_INVALIDATTRIBUTEVALUE");
static_assert(static_cast<long>(PARSEERROR_INVALIDENDTAG) == 14, "PARSEERROR_INVALIDENDTAG");
static_assert(static_cast<long>(PARSEERROR_UNESCAPEDLT) == 15, "PARSEERROR_UNESCAPEDLT");
static_assert(static_cast<long>(PARSEERROR_UNSECAPEDGT) == 16, "PARSEERROR_UNSECAPEDGT");
static_assert(static_cast<long>(PARSEERROR_UNESCAPEDGTSLASH) == 17, "PARSEERROR_UNESCAPEDGTSLASH");
static_assert(static_cast<long>(PARSEERROR_MISSINGTAGNAME) == 18, "PARSEERROR_MISSINGTAGNAME");
static_assert(static_cast<long>(PARSEERROR_UNMATCHEDENDTAG) == 19, "PARSEERROR_UNMATCHEDENDTAG");
static_assert(static_cast<long>(PARSEERROR_UNMATCHEDTAG) == 20, "PARSEERROR_UNMATCHEDTAG");
static_assert(static_cast<long>(PARSEERROR_INVALIDFIXEDATTRIBUTEVALUE) == 21, "PARSEERROR_INVALIDFIXEDATTRIBUTEVALUE");
// The related unescaped-character codes are 15 to 17, while this one stands at the end, so a range
// test over 15 to 17 misses it. Placing it beside them would shift the codes from 18 on.
static_assert(static_cast<long>(PARSEERROR_UNESCAPEDLTSLASH) == 22, "PARSEERROR_UNESCAPEDLTSLASH");
// The undefined value is -1 because 0 is already SPECIAL_TE. Test against this constant, not for
// zero or nonzero: a nonzero test would accept -1 and reject SPECIAL_TE.
static_assert(static_cast<long>(SPECIAL_UNDEFINED) == -1, "SPECIAL_UNDEFINED");
static_assert(static_cast<long>(SPECIAL_TE) == 0, "SPECIAL_TE");
static_assert(static_cast<long>(SPECIAL_FREQ) == 1, "SPECIAL_FREQ");
static_assert(static_cast<long>(SPECIAL_SENSE) == 2, "SPECIAL_SENSE");
static_assert(static_cast<long>(SPECIAL_OUTPUTLEMMASIGN) == 3, "SPECIAL_OUTPUTLEMMASIGN");
static_assert(static_cast<long>(SPECIAL_NOTES) == 4, "SPECIAL_NOTES");
static_assert(static_cast<long>(SPECIAL_REFTARGET) == 5, "SPECIAL_REFTARGET");
static_assert(static_cast<long>(SPECIAL_REFDISPLAY) == 6, "SPECIAL_REFDISPLAY");
// The numbers leap from 6 to 100 and then from 101 to 200, in step with the TERM and LEX name
// prefixes. They suit a switch or a map; an array indexed by them would need 201 slots for ten
// named types.
static_assert(static_cast<long>(SPECIAL_TERM_LANGUAGE) == 100, "SPECIAL_TERM_LANGUAGE");
static_assert(static_cast<long>(SPECIAL_TERM_TERM) == 101, "SPECIAL_TERM_TERM");
static_assert(static_cast<long>(SPECIAL_LEX_LEMMASIGN) == 200, "SPECIAL_LEX_LEMMASIGN");
// Powers of two, to be combined with | and tested with &: 6 holds LANG_NOUNCLASSES (2) and
// LANG_RTL (4). The bit of the deprecated flag stays reserved, because a stored value may still
// carry it and a new meaning would be read into it.
static_assert(static_cast<long>(LANG_GASASE_DEPRECATED) == 1, "LANG_GASASE_DEPRECATED");
static_assert(static_cast<long>(LANG_NOUNCLASSES) == 2, "LANG_NOUNCLASSES");
static_assert(static_cast<long>(LANG_RTL) == 4, "LANG_RTL");
static_assert(static_cast<long>(ATTR_CDATA) == 0, "ATTR_CDATA");
static_assert(static_cast<long>(ATTR_NDATA) == 1, "ATTR_NDATA");
static_assert(static_cast<long>(ATTR_LIST) == 2, "ATTR_LIST");
static_assert(static_cast<long>(ATTR_LISTN) == 3, "ATTR_LISTN");
static_assert(static_cast<long>(ATTR_LISTNS) == 4, "ATTR_LISTNS");
static_assert(static_cast<long>(ATTR_LUASCRIPT) == 5, "ATTR_LUASCRIPT");
// An end marker: attribute types are 0 to 5. It moves when a type is added, and this check then
// stops the build until the list here is brought up to date.
static_assert(static_cast<long>(ATTR_MAX) == 6, "ATTR_MAX");
// A set apart from the ATTR_ types above, although the prefixes look alike: 2 is ATTR_LIST there
// and ATTRDEF_IMPLIED here.
static_assert(static_cast<long>(ATTRDEF_VALUE) == 0, "ATTRDEF_VALUE");
static_assert(static_cast<long>(ATTRDEF_REQUIRED) == 1, "ATTRDEF_REQUIRED");
static_assert(static_cast<long>(ATTRDEF_IMPLIED) == 2, "ATTRDEF_IMPLIED");
static_assert(static_cast<long>(ATTRDEF_FIXED) == 3, "ATTRDEF_FIXED");
static_assert(static_cast<long>(ATTRDEF_AUTONUMBER) == 4, "ATTRDEF_AUTONUMBER");
static_assert(static_cast<long>(ATTRDEF_SOUNDFILE) == 5, "ATTRDEF_SOUNDFILE");
static_assert(static_cast<long>(ATTRDEF_IMAGEFILE) == 6, "ATTRDEF_IMAGEFILE");
static_assert(static_cast<long>(ATTRDEF_VIDEOFILE) == 7, "ATTRDEF_VIDEOFILE");
static_assert(static_cast<long>(ATTRDEF_USERCREATED) == 8, "ATTRDEF_USERCREATED");
static_assert(static_cast<long>(ATTRDEF_USERCHANGED) == 9, "ATTRDEF_USERCHANGED");
static_assert(static_cast<long>(ATTRDEF_DATECREATED) == 10, "ATTRDEF_DATECREATED");
static_assert(static_cast<long>(ATTRDEF_DATECHANGED) == 11, "ATTRDEF_DATECHANGED");
static_assert(static_cast<long>(ATTRDEF_HYPERLINK) == 12, "ATTRDEF_HYPERLINK");
// One past ATTRDEF_HYPERLINK (12), so a valid value satisfies 0 <= n < 13.
static_assert(static_cast<long>(ATTRDEF_MAX) == 13, "ATTRDEF_MAX");
// Zero means exactly one child, not none, so a zeroed field states the strictest of the four
// rules.
static_assert(static_cast<long>(CHILD_ONE) == 0, "CHILD_ONE");
static_assert(static_cast<long>(CHILD_ZEROORMORE) == 1, "CHILD_ZEROORMORE");
static_assert(static_cast<long>(CHILD_ONEORMORE) == 2, "CHILD_ONEORMORE");
static_assert(static_cast<long>(CHILD_ZEROORONE) == 3, "CHILD_ZEROORONE");
// Despite its name this is no limit on the number of children but the end marker of the four
// rules, 0 to 3.
static_assert(static_cast<long>(CHILD_MAXIMUM) == 4, "CHILD_MAXIMUM");
// A flag bit, kept apart from the CHILD_ rules: the same 1 is CHILD_ZEROORMORE when read as a
// rule.
static_assert(static_cast<long>(CHILDFLAG_READONLY) == 1, "CHILDFLAG_READONLY");
static_assert(static_cast<long>(ELEMENTFLAG_NOCHILD) == 1, "ELEMENTFLAG_NOCHILD");
static_assert(static_cast<long>(ELEMENTFLAG_NODELETE) == 2, "ELEMENTFLAG_NODELETE");
static_assert(static_cast<long>(ELEMENTFLAG_LOCKCHILDREN) == 4, "ELEMENTFLAG_LOCKCHILDREN");
static_assert(static_cast<long>(ELEMENTFLAG_LOCKATTRIBUTES) == 8, "ELEMENTFLAG_LOCKATTRIBUTES");
static_assert(static_cast<long>(ELEMENTFLAG_PCDATA) == 16, "ELEMENTFLAG_PCDATA");
// Bits 32 and 64 form one two-bit field rather than two independent flags. Read it by masking and
// comparing: for flags 48 (16 + 32), 48 & 96 gives 32, which is ELEMENTFLAG_DIRECTION_RTL. A
// result of 0 means that neither direction is set.
static_assert(static_cast<long>(ELEMENTFLAG_DIRECTION_LO) == 32, "ELEMENTFLAG_DIRECTION_LO");
static_assert(static_cast<long>(ELEMENTFLAG_DIRECTION_HI) == 64, "ELEMENTFLAG_DIRECTION_HI");
// The mask, 32 + 64. Clear it before setting a direction: adding LTR (64) to flags that already
// hold RTL (32) gives 96, which equals neither direction.
static_assert(static_cast<long>(ELEMENTFLAG_DIRECTION_BITS) == 96, "ELEMENTFLAG_DIRECTION_BITS");
static_assert(static_cast<long>(ELEMENTFLAG_DIRECTION_RTL) == 32, "ELEMENTFLAG_DIRECTION_RTL");
static_assert(static_cast<long>(ELEMENTFLAG_DIRECTION_LTR) == 64, "ELEMENTFLAG_DIRECTION_LTR");
// Bits of their own, not shared with the element or child flags: read-only is 2 here but 1 in
// CHILDFLAG_READONLY, and RTL is 256 here but 32 for an element and 4 for a language. Testing a
// value against the wrong family compiles and gives a wrong answer.
static_assert(static_cast<long>(ATTRFLAG_FIXED) == 1, "ATTRFLAG_FIXED");
static_assert(static_cast<long>(ATTRFLAG_READONLY) == 2, "ATTRFLAG_READONLY");
static_assert(static_cast<long>(ATTRFLAG_NOF1) == 4, "ATTRFLAG_NOF1");
static_assert(static_cast<long>(ATTRFLAG_NOCOMPARE) == 8, "ATTRFLAG_NOCOMPARE");
static_assert(static_cast<long>(ATTRFLAG_NOCLONE) == 16, "ATTRFLAG_NOCLONE");
// This bit and the next, 32 and 64, remain taken though deprecated; a new flag needs an unused bit
// above 256.
static_assert(static_cast<long>(ATTRFLAG_EXPANDTILDE_DEPRECATED) == 32, "ATTRFLAG_EXPANDTILDE_DEPRECATED");
static_assert(static_cast<long>(ATTRFLAG_NEVERNULL_DEPRECATED) == 64, "ATTRFLAG_NEVERNULL_DEPRECATED");
static_assert(static_cast<long>(ATTRFLAG_NOOUTPUT) == 128, "ATTRFLAG_NOOUTPUT");
// The ninth bit, so these flags do not fit in a byte: cut to eight bits, 256 becomes 0 and the
// flag is lost.
static_assert(static_cast<long>(ATTRFLAG_RTL) == 256, "ATTRFLAG_RTL");
// Cutting is 0 and copying is 1, so compare with the constants; a plain truth test would take a
// cut for "nothing".
static_assert(static_cast<long>(CLIP_CUT) == 0, "CLIP_CUT");
static_assert(static_cast<long>(CLIP_COPY) == 1, "CLIP_COPY");
static_assert(static_cast<long>(tTYPE_BOOL) == 0, "tTYPE_BOOL");
static_assert(static_cast<long>(tTYPE_INTEGER) == 1, "tTYPE_INTEGER");
static_assert(static_cast<long>(tTYPE_STRING) == 2, "tTYPE_STRING");
static_assert(static_cast<long>(tTYPE_DOUBLE) == 3, "tTYPE_DOUBLE");
// A second numbering beside the tTYPE_ one: zero says that nothing more is specified about the
// value. The two overlap, as 3 is tTYPE_DOUBLE above and tMETATYPE_LUASCRIPT here.
static_assert(static_cast<long>(tMETATYPE_UNSPECIFIED) == 0, "tMETATYPE_UNSPECIFIED");
static_assert(static_cast<long>(tMETATYPE_FILENAME) == 1, "tMETATYPE_FILENAME");
static_assert(static_cast<long>(tMETATYPE_FOLDER) == 2, "tMETATYPE_FOLDER");
static_assert(static_cast<long>(tMETATYPE_LUASCRIPT) == 3, "tMETATYPE_LUASCRIPT");
static_assert(static_cast<long>(tMETATYPE_FONT) == 4, "tMETATYPE_FONT");
static_assert(static_cast<long>(tMETATYPE_FONTSIZE) == 5, "tMETATYPE_FONTSIZE");
static_assert(static_cast<long>(tMETATYPE_COLOR) == 6, "tMETATYPE_COLOR");
static_assert(static_cast<long>(tMETATYPE_PASSWORD) == 7, "tMETATYPE_PASSWORD");
// The shortcuts fill 0 to 27 without gaps, which lets code walk them up to
// tSEARCH_SHORTCUT_CLEAR_MAX.
static_assert(static_cast<long>(tSEARCH_SHORTCUT_TODAY) == 0, "tSEARCH_SHORTCUT_TODAY");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_YESTERDAY) == 1, "tSEARCH_SHORTCUT_YESTERDAY");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_LAST_2_DAYS) == 2, "tSEARCH_SHORTCUT_LAST_2_DAYS");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_LAST_3_DAYS) == 3, "tSEARCH_SHORTCUT_LAST_3_DAYS");
// A digit in a name is not its value: the last 7 days are 4 and the last 10 days are 5.
static_assert(static_cast<long>(tSEARCH_SHORTCUT_LAST_7_DAYS) == 4, "tSEARCH_SHORTCUT_LAST_7_DAYS");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_LAST_10_DAYS) == 5, "tSEARCH_SHORTCUT_LAST_10_DAYS");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_LAST_14_DAYS) == 6, "tSEARCH_SHORTCUT_LAST_14_DAYS");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_LAST_30_DAYS) == 7, "tSEARCH_SHORTCUT_LAST_30_DAYS");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_THIS_MONTH_SO_FAR) == 8, "tSEARCH_SHORTCUT_THIS_MONTH_SO_FAR");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_LAST_MONTHS_2) == 9, "tSEARCH_SHORTCUT_LAST_MONTHS_2");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_LAST_MONTHS_3) == 10, "tSEARCH_SHORTCUT_LAST_MONTHS_3");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_LAST_MONTH) == 11, "tSEARCH_SHORTCUT_LAST_MONTH");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_EMPTY_FIELD) == 12, "tSEARCH_SHORTCUT_EMPTY_FIELD");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_NON_EMPTY_FIELD) == 13, "tSEARCH_SHORTCUT_NON_EMPTY_FIELD");
// From here the value for exactly n words is 14 + n, for n from 1 to 5: three words give 17. The
// rule ends there, since 14 + 6 is 20, which is tSEARCH_SHORTCUT_WORDS_2_OR_MORE.
static_assert(static_cast<long>(tSEARCH_SHORTCUT_WORDS_MULTI) == 14, "tSEARCH_SHORTCUT_WORDS_MULTI");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_WORDS_1) == 15, "tSEARCH_SHORTCUT_WORDS_1");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_WORDS_2) == 16, "tSEARCH_SHORTCUT_WORDS_2");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_WORDS_3) == 17, "tSEARCH_SHORTCUT_WORDS_3");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_WORDS_4) == 18, "tSEARCH_SHORTCUT_WORDS_4");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_WORDS_5) == 19, "tSEARCH_SHORTCUT_WORDS_5");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_WORDS_2_OR_MORE) == 20, "tSEARCH_SHORTCUT_WORDS_2_OR_MORE");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_WORDS_3_OR_MORE) == 21, "tSEARCH_SHORTCUT_WORDS_3_OR_MORE");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_STARTS_A) == 22, "tSEARCH_SHORTCUT_STARTS_A");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_STARTS_UPPERCASE) == 23, "tSEARCH_SHORTCUT_STARTS_UPPERCASE");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_STARTS_LOWERCASE) == 24, "tSEARCH_SHORTCUT_STARTS_LOWERCASE");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_ENDS_FULLSTOP) == 25, "tSEARCH_SHORTCUT_ENDS_FULLSTOP");
static_assert(static_cast<long>(tSEARCH_SHORTCUT_ENDS_NOT_FULLSTOP) == 26, "tSEARCH_SHORTCUT_ENDS_NOT_FULLSTOP");
// The last shortcut, one below tSEARCH_SHORTCUT_CLEAR_MAX (28). That bound is a separate literal,
// so a shortcut added after this one needs the bound raised by hand as well.
static_assert(static_cast<long>(tSEARCH_SHORTCUT_CLEAR_SETTINGS) == 27, "tSEARCH_SHORTCUT_CLEAR_SETTINGS");
// One bit per flag, from 1 to 512, so that a value can hold several: opening, importing and
// merging together are 16 + 32 + 64 = 112. Saving, saving a copy and saving under another name are
// distinct bits, and a test for IOFLAG_SAVE alone does not match the other two.
static_assert(static_cast<long>(IOFLAG_SAVE) == 1, "IOFLAG_SAVE");
static_assert(static_cast<long>(IOFLAG_SAVEACOPY) == 2, "IOFLAG_SAVEACOPY");
static_assert(static_cast<long>(IOFLAG_SAVEAS) == 4, "IOFLAG_SAVEAS");
static_assert(static_cast<long>(IOFLAG_EXPORT) == 8, "IOFLAG_EXPORT");
static_assert(static_cast<long>(IOFLAG_OPEN) == 16, "IOFLAG_OPEN");
static_assert(static_cast<long>(IOFLAG_IMPORT) == 32, "IOFLAG_IMPORT");
static_assert(static_cast<long>(IOFLAG_CANMERGE) == 64, "IOFLAG_CANMERGE");
static_assert(static_cast<long>(IOFLAG_MERGEONLY) == 128, "IOFLAG_MERGEONLY");
static_assert(static_cast<long>(IOFLAG_NETWORK) == 256, "IOFLAG_NETWORK");
// The highest bit in use; the ten flags together make 1023, so the next free one is 1024.
static_assert(static_cast<long>(IOFLAG_FORMATTED) == 512, "IOFLAG_FORMATTED");
