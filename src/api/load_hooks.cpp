// The shared object's load and unload hooks.
#include "api/platform.h"

namespace {

__attribute__((constructor)) void onLibraryLoad() { zuzizi::startUp(); }

__attribute__((destructor)) void onLibraryUnload() { zuzizi::unloadLibrary(); }

}  // namespace
