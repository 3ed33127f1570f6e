// Libraries that only a few features call are opened on their first use, so
// that a program that never uses the feature (a console tool, say) does not
// spend its start-up mapping and relocating them and all they depend on.
#pragma once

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
