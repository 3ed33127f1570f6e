// Libraries that only a few features call are opened on their first use, so
// that a program that never uses the feature (a console tool, say) does not
// spend its start-up mapping and relocating them and all they depend on.
#pragma once

#include "foundation/vkLog.h"

#include <dlfcn.h>

// Opens a runtime library by its soname; null when it cannot be loaded. The
// handle is never closed: its functions stay in use until the process ends.
inline void* tOpenRuntimeLibrary(const char* sSoname)
{
    return ::dlopen(sSoname, RTLD_NOW | RTLD_LOCAL);
}

// Sets pFunction to the library's function sName (looked for in the library
// and in the libraries it depends on); false when pLibrary is null or has no
// such function.
template <class F>
bool tRuntimeFunction(void* pLibrary, F& pFunction, const char* sName)
{
    pFunction = pLibrary ? reinterpret_cast<F>(::dlsym(pLibrary, sName)) : nullptr;
    return pFunction != nullptr;
}

// The functions T of a library opened on its first use, looked up once by
// fLookUp(pLibrary, api), which is false when one is missing (pLibrary is
// null when the library cannot be opened). Null then, with sFailed logged
// once.
template <class T, class F>
const T* tRuntimeLibraryOnce(const char* sSoname, const wchar_t* sFailed, F fLookUp)
{
    static const T* p = [&]() -> const T* {
        static T api;
        if (!fLookUp(tOpenRuntimeLibrary(sSoname), api))
        {
            vkLogError(L"%s", sFailed);
            return nullptr;
        }
        return &api;
    }();
    return p;
}
