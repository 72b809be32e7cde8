// The process-wide library context.
#include "api/context.h"

#include <new>

#include "workspace/pack.h"

namespace zuzizi {

// The context is constructed on first use and never destroyed: shut-down releases what it holds,
// and no exit-time destructor can run before or after the unload hook in an unknown order.
LibraryContext& context() noexcept
{
    alignas(LibraryContext) static unsigned char storage[sizeof(LibraryContext)];
    static LibraryContext* ctx = new (storage) LibraryContext;
    return *ctx;
}

}  // namespace zuzizi
