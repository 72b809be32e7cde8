// Whether the items of a series may be evaluated apart from each other, told from the programs.
//
// An item of a series sets the swept statement and evaluates the pack up to the target. Items are
// independent when nothing one item leaves behind reaches another: every variable a program reads
// was assigned earlier in the same run, or no program of the run ever assigns it (a data slot, a
// constant, the swept statement and a variable the run only reads keep their value over the whole
// series); no program draws rand (seeded from the clock); and every host function reached was
// declared safe to call from several threads at once. The analysis walks the target's program in
// its order and the program of every user function and constant it reaches, the way calls,
// derivatives and integrals reach them.
#pragma once

#include <string_view>
#include <vector>

#include "workspace/pack.h"

namespace zuzizi {

enum class SeriesPlan {
    kParallel,    // the items are independent
    kSettling,    // independent, but the host pack's program still creates or revives a variable:
                  // once an item has passed that point, the program no longer does
    kSequential,  // an item may read what an earlier one left, or the run is not thread-safe
};

struct SeriesAnalysis {
    SeriesPlan plan = SeriesPlan::kSequential;
    // The symbols of the host pack the target's program assigns, each once, in program order.
    std::vector<Symbol*> assigned;
};

// Analyses the program of `pack` up to `target` and those of the user functions it reaches, as the
// next evaluation would run them: programs that no longer match their pack are compiled again. A
// program that cannot be prepared makes the plan sequential. Throws std::bad_alloc.
[[nodiscard]] SeriesAnalysis analyseSeries(Pack& pack, FunctionPacks& functionPacks,
                                           std::string_view target);

// As analyseSeries for items evaluated in separate processes, each with its own library: a host
// function reached does not make the plan sequential, whether or not it is thread-safe, since no
// two items call the same one at once. Throws std::bad_alloc.
[[nodiscard]] SeriesAnalysis analyseSeriesApart(Pack& pack, FunctionPacks& functionPacks,
                                                std::string_view target);

}  // namespace zuzizi
