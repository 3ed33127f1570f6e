#include "foundation/vkErrorReport.h"

// Minimal form until fault reports land.
void tSendErrorReport(const std::wstring&, const std::wstring&, const std::wstring&,
                      const std::wstring&, bool)
{
}
