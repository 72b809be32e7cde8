// Start-up and shut-down of the library instance, run by the shared object's load and unload hooks.
#pragma once

#include <cstdint>
#include <cstdio>

namespace zuzizi {

// The kernel's identifier of the calling thread.
[[nodiscard]] std::int32_t currentThreadId() noexcept;

// Creates the live instance owned by the calling thread: fills the built-in table and the workspace.
// A second start-up, or one that runs out of memory, writes its message and the system error text to
// `errors` and returns false; a live instance is left untouched.
bool startUp(std::FILE* errors = stderr) noexcept;

// Releases the instance when called from the thread that started it: stops a running evaluation,
// deletes every pack, user function and user constant, and empties the built-in table once no
// instance is left. From any other thread it does nothing.
void shutDown() noexcept;

// The unload hook. The code is unmapped once it returns, whichever thread unloads: a running
// evaluation is stopped and every worker joined first (no callback with 3: only qvStopEvaluation
// makes that one; a worker that has already finished its evaluation reports before this returns),
// then the instance is released as by shutDown, but from whichever thread unloads. Nothing on the workers' way out needs the dynamic loader, which holds its
// lock while this runs.
void unloadLibrary() noexcept;

}  // namespace zuzizi
