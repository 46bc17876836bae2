// Runs the benchmarks, and ends with one "name value" line for each counter that they report. Of a counter that
// several benchmarks report, the lowest value counts.

#include <algorithm>
#include <cstdio>
#include <map>

#include <benchmark/benchmark.h>

namespace {

class FigureReporter : public benchmark::ConsoleReporter {
public:
    FigureReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            for (const auto& [name, counter] : run.counters) {
                double& figure = figures.try_emplace(name, counter.value).first->second;
                figure = std::min(figure, counter.value);
            }
        }
    }

    std::map<std::string, double> figures;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const auto& [name, value] : reporter.figures)
        std::printf("%s %.1f\n", name.c_str(), value);
}
