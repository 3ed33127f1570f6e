// The program-wide switches of the preview that the controller's commands
// flip. Main thread only.
#pragma once

// Smart preview (/Preview SmartPreview) and editing inside the preview
// (/Preview EditPreview); off until a section window reads the settings.
extern bool g_bSmartPreview;
extern bool g_bEditPreview;
// The preview shows every field while a find is active.
extern bool g_bShowAllFieldsDuringFind;
// The preview shows masked entries; mirrored into the export options.
extern bool g_bPreviewMaskedEntries;
// Repair node IDs that repeat when saving; off at start.
extern bool g_bRepairDupIDsOnSave;
// The preview's newer editing controller (/App UseNewerEditController); on
// at start.
extern bool g_bUseNewEditController;
