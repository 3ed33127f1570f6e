/*
 * Neutral defaults for an entry-list action: both yes/no steps agree, the hooks do nothing and
 * there is one pass, so a derived action must supply only DoStuffToEntry.
 */
#include "scripting/vkActionEntries.h"

tcActionEntries::~tcActionEntries() = default;

std::wstring tcActionEntries::GetName() const { return std::wstring(); }

bool tcActionEntries::InitialConfigure(tcDocument*, tcProperties*) { return true; }

bool tcActionEntries::Begin(tcDocument*) { return true; }

void tcActionEntries::DoStuffPreEntry(tcDocument*, tcEntry*) {}

void tcActionEntries::DoStuffPostEntry(tcDocument*, tcEntry*) {}

void tcActionEntries::Finish(tcDocument*) {}

unsigned tcActionEntries::GetNumPasses() const { return 1; }
