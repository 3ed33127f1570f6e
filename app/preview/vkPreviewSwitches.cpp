#include "preview/vkPreviewSwitches.h"

// g_bSmartPreview and g_bEditPreview live with the section window state.
bool g_bShowAllFieldsDuringFind = false;
bool g_bPreviewMaskedEntries = false;
bool g_bRepairDupIDsOnSave = false;
bool g_bUseNewEditController = true;
