// tcInterfaceMultiDoc, the named interface "multidoc": the commands of the
// multi-document manager's pages (show all entries of the selected
// documents; add all entries of loaded documents to the open document).
// GUI main thread only.
#pragma once

#include "scripting/vkInterfaces.h"

#include <string>
#include <vector>

class tcInterfaceMultiDoc : public tcInterface
{
public:
    // "show_all", "auto_add_all_from_all_documents" and
    // "auto_add_all_from_selected_documents" (paths) answer true; any other
    // method false.
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override;
};

// The question asked before adding the entries of all nDocuments loaded
// documents, and before adding those of the named ones (at most 30 listed).
std::wstring tMultiDocAddAllQuestion(size_t nDocuments);
std::wstring tMultiDocAddSelectedQuestion(const std::vector<std::wstring>& asPaths);
