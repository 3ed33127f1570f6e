/*
 * Defines six global switches; all but the last start off.
 */
#include "commands/vkCommandSwitches.h"

bool g_bSmartPreview = false;
bool g_bEditPreview = false;
bool g_bShowAllFieldsDuringFind = false;
bool g_bPreviewMaskedEntries = false;
bool g_bRepairDupIDsOnSave = false;
bool g_bUseNewEditController = true;
