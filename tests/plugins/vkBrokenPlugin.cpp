// A plug-in that cannot load: it needs a function that no library offers, so
// binding every symbol at load time fails.
extern "C" int tFunctionNoLibraryHas(int);

__attribute__((constructor)) static void tBrokenLoaded()
{
    tFunctionNoLibraryHas(1);
}
