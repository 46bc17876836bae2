// Lines on the standard error stream about what a guest should not have done. None changes what the machine does.
#pragma once

namespace kazo::nds {

// Prints one line; the newline is added. A guest can provoke the same line millions of times a second, so only the
// first few hundred after nds_resetDiagnostics are printed.
[[gnu::cold, gnu::format(printf, 1, 2)]] void nds_report(const char* format, ...);

// The same on the standard output stream, out of the same allowance.
[[gnu::cold]] void nds_reportOnStandardOutput(const char* line);

void nds_resetDiagnostics();

} // namespace kazo::nds
