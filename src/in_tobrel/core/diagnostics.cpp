/*
 * Prints lines on two streams that share one count, which nds_resetDiagnostics sets back to zero.
 */
#include "in_tobrel/core/diagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace kazo::nds {
namespace {

constexpr unsigned maxLines = 200;
unsigned linesPrinted = 0;

// The count stops at maxLines, so it cannot wrap round and let lines through again.
bool mayPrint() {
    return linesPrinted < maxLines && ++linesPrinted;
}

} // namespace

void nds_report(const char* format, ...) {
    if (!mayPrint())
        return;

    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

void nds_reportOnStandardOutput(const char* line) {
    if (mayPrint())
        std::puts(line);
}

void nds_resetDiagnostics() {
    linesPrinted = 0;
}

} // namespace kazo::nds
