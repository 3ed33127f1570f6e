// What keeps a page that carries the link token to the program's own
// scripts: the cleaner for HTML that a document supplies, and the page's
// Content-Security-Policy with its nonce.
#pragma once

#include <string>

// The HTML rebuilt from its tags and texts without script: no script,
// frame, object, embed, base, meta or link element, no event-handler,
// srcdoc or ping attribute, no attribute whose value is a script or data address
// (images keep "data:image/"), no comment or declaration. Text that is
// not a tag comes out escaped; every kept attribute value is re-quoted.
std::string tCleanDocumentHTML(const std::string& sHTML);

// A new random nonce for one page (32 hexadecimal digits).
std::string tMakeHTMLPageNonce();
// The meta element that lets only scripts with the nonce run (no inline
// handlers, no "javascript:" addresses, no plug-ins, no base change) and
// loads nothing from elsewhere: local files and data: images only, and no
// form is sent.
std::string tContentSecurityPolicyMeta(const std::string& sNonce);
// Adds the nonce to every script start tag of the program's own HTML.
void tStampScriptNonce(std::string& sHTML, const std::string& sNonce);
// A page built without a policy gets one: the meta goes first into its
// head (or in front of the page) and its scripts get the new nonce.
// A page that has a policy is left as it is.
void tSealHTMLPage(std::string& sPage);
