#include "in_tobrel/core/diagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace kazo::nds {
namespace {

constexpr unsigned maxLines = 200;
unsigned linesPrinted = 0;

} // namespace

void nds_report(const char* format, ...) {
    if (linesPrinted == maxLines)
        return;
    ++linesPrinted;

    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

void nds_resetDiagnostics() {
    linesPrinted = 0;
}

} // namespace kazo::nds
