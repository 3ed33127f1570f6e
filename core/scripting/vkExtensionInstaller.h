// Installing extensions (optional programs, scripts, plug-ins delivered as
// ZIP archives) by unpacking them into a target folder, normally the
// user's extensions folder.
#pragma once

#include <string>
#include <vector>

// Lets the user choose archives ("*.zip"), asks for confirmation (not
// without a user) and unpacks each into sTarget. The paths of the archives
// that were installed, in the order chosen; empty when nothing was chosen,
// the user declined or every archive failed.
std::vector<std::wstring> tInstallExtensions(const std::wstring& sTarget);

// Unpacks one archive into sTarget (created with its parents when missing).
// Existing files are replaced; files not in the archive stay. Entries whose
// name would lead outside the target (a ".." part, an absolute or
// drive-letter name), links, and entries whose folder already leads outside
// through a link are skipped with a warning. Every file is written beside
// its destination and renamed into place. False, with a warning, for empty
// arguments, a target that cannot be created, an archive that is not a
// readable ZIP file, or a file that could not be written (unpacking stops
// there; what was written before stays).
bool tInstallExtension(const std::wstring& sTarget, const std::wstring& sArchive);
