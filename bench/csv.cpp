// The CSV text table parse: the linear scanner against the std::regex reference, on the shipped table and on a
// generated 10,000-row table. Prints the regex/linear time ratio for each input after the usual table, of the mean
// times and of the fastest parses.
#include "app/context_at_load.h"
#include "game/texts/csv_reader.h"
#include "tests/game/texts/csv_regex_reference.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace {

std::string ShippedTable() {
    std::ifstream in(DOLLHOUSE_SOURCE_DIR "/content/texts/TextsParental.csv", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string GeneratedTable(int rows) {
    std::mt19937 rng(7);
    const char* words[] = {"casa", "muñeca", "cuisine", "\"Olá, amigo\"", "Ciao", "a\\b", "\"say \"\"hi\"\"\"",
                           "<br>", "élève",  "Parents"};
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<int> count(1, 6);
    std::string text = "Code,EN,ES,FR,PT,IT\r\n";
    for (int r = 0; r < rows; ++r) {
        text += "CODE_" + std::to_string(r);
        for (int c = 0; c < 5; ++c) {
            text += ',';
            std::string cell;
            for (int w = count(rng); w > 0; --w)
                cell += std::string(words[pick(rng)]) + ' ';
            text += cell.find(',') != std::string::npos ? "\"" + cell + "\"" : cell;
        }
        text += "\r\n";
    }
    return text;
}

const std::string& Input(int which) {
    static const std::string shipped = ShippedTable();
    static const std::string generated = GeneratedTable(10000);
    return which == 0 ? shipped : generated;
}

// The fastest single parse of each case, in this thread's CPU seconds, over every iteration run: on a loaded
// machine it is the figure least disturbed by the others' work (time spent preempted is not counted), printed as a
// second ratio beside the ratio of the mean wall times.
std::map<std::string, double>& Fastest() {
    static std::map<std::string, double> fastest;
    return fastest;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class Parse> void Timed(benchmark::State& state, const char* name, Parse parse) {
    const auto& text = Input(static_cast<int>(state.range(0)));
    const std::string key = name + std::string("/") + std::to_string(state.range(0));
    double fastest = Fastest().contains(key) ? Fastest()[key] : 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        benchmark::DoNotOptimize(parse(text));
        fastest = std::min(fastest, ThreadSeconds() - start);
    }
    Fastest()[key] = fastest;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Linear(benchmark::State& state) {
    Timed(state, "Linear", [](const std::string& t) { return CSVReader::Read(t); });
}

void RegexBaseline(benchmark::State& state) {
    Timed(state, "RegexBaseline", [](const std::string& t) { return csv_reference::Read(t); });
}

BENCHMARK(Linear)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(RegexBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        const char* names[] = {"shipped table", "10,000-row table"};
        for (int i = 0; i < 2; ++i) {
            const auto linear = times_.find("Linear/" + std::to_string(i));
            const auto regex = times_.find("RegexBaseline/" + std::to_string(i));
            if (linear == times_.end() || regex == times_.end() || linear->second <= 0)
                continue;
            const double fastLinear = Fastest()["Linear/" + std::to_string(i)];
            const double fastRegex = Fastest()["RegexBaseline/" + std::to_string(i)];
            std::printf("csv %-18s regex / linear = %.1fx (fastest parse of each: %.1fx)\n", names[i],
                        regex->second / linear->second, fastLinear > 0 ? fastRegex / fastLinear : 0.0);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (Input(0).empty())
        std::fprintf(stderr, "csv: shipped table not found, its rows measure an empty input\n");
    if (CSVReader::Read(Input(1)) != csv_reference::Read(Input(1))) {
        std::fprintf(stderr, "csv: scanner and reference disagree on the generated table\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
