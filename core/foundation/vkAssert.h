// Assertions: tAssert ends the process, tSoftAssert reports and lets the
// caller go on.
#pragma once

// Reports a broken invariant (source file without extension, line, condition
// text) and ends the process with status -1.
[[noreturn]] void tAssert(const char* sFile, int nLine, const char* sCondition);

// Returns false at once when bCondition holds; otherwise reports the failure
// and returns true, so that callers write `if (tSoftAssert(...)) return;`.
bool tSoftAssert(bool bCondition, const char* sFile, int nLine, const char* sCondition,
                 const wchar_t* sMessage = nullptr);
