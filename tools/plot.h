// `zuzizi plot`: samples a function of one parameter and writes its curve as SVG.
#pragma once

#include <string>

#include "options.h"

namespace zuzizi::calc {

// Declares the function of options.operands[0] ("f(x)=BODY", or a bare expression in x),
// evaluates the bounds operands[1] and [2] as expressions and samples the function at
// options.samples evenly spaced points through the library, many samples to a pack, skipping
// those that fail. The line breaks at poles and jumps and, with options.ylim, at the points out
// of view. Writes the SVG to options.output or standard output.
// Returns the exit status. The settings and declarations of `options` are in force already;
// `pack` is an empty pack of the caller's.
int runPlot(const Options& options, const std::string& pack);

}  // namespace zuzizi::calc
