// tabulate_bench: reads Google Benchmark JSON files (one per bench program) and prints one table of every case with
// its time, its baseline and the ratio to it; --json FILE also writes the rows as a JSON list of
// {name, seconds, baseline, ratio, allocations} (plus resident_bytes on memory rows).
// Baselines, all within one program's file:
//   - a case whose name (before any "/arg") ends in "Baseline" is a baseline itself (ratio 1);
//   - a case whose label holds the word "baseline=NAME" is measured against NAME;
//   - any other case is measured against the program's baseline with the same "/arg" suffix and the longest
//     common name prefix (the first listed on a tie); in a program without one, the first case is the baseline.
// Allocations come from a counter whose name starts with "allocs"; a counter "resident_bytes" adds a memory row.
//   tabulate_bench [--json OUT] FILE.json...
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Case {
    std::string program, name, label, baseline;
    double seconds = 0;
    std::optional<double> allocations, resident;
    std::optional<double> ratio, residentRatio;
};

double Seconds(const nlohmann::json& b) {
    const double t = b.value("real_time", 0.0);
    const std::string unit = b.value("time_unit", "ns");
    const double scale = unit == "s" ? 1 : unit == "ms" ? 1e-3 : unit == "us" ? 1e-6 : 1e-9;
    return t * scale;
}

std::string Base(const std::string& name) {
    return name.substr(0, name.find('/'));
}
std::string Args(const std::string& name) {
    const auto p = name.find('/');
    return p == std::string::npos ? "" : name.substr(p);
}
bool IsBaseline(const std::string& name) {
    return Base(name).ends_with("Baseline");
}

std::string Named(const std::string& label) {
    const auto p = label.find("baseline=");
    if (p == std::string::npos)
        return "";
    const auto start = p + 9;
    const auto end = label.find_first_of(" \t,;", start);
    return label.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<Case> ReadProgram(const std::string& path) {
    std::vector<Case> cases;
    std::ifstream in(path);
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.contains("benchmarks")) {
        std::fprintf(stderr, "tabulate_bench: %s is not benchmark JSON\n", path.c_str());
        return cases;
    }
    std::string program = path.substr(path.find_last_of('/') + 1);
    if (program.ends_with(".json"))
        program.resize(program.size() - 5);
    for (const auto& b : doc["benchmarks"]) {
        if (b.value("run_type", "iteration") != "iteration" || b.value("error_occurred", false))
            continue;
        Case c;
        c.program = program;
        c.name = b.value("name", "");
        if (const auto p = c.name.find("/iterations:"); p != std::string::npos)
            c.name.erase(p);
        c.label = b.value("label", "");
        c.seconds = Seconds(b);
        for (const auto& [key, value] : b.items()) {
            if (!value.is_number())
                continue;
            if (key.starts_with("allocs"))
                c.allocations = value.get<double>();
            if (key == "resident_bytes")
                c.resident = value.get<double>();
        }
        cases.push_back(std::move(c));
    }
    for (Case& c : cases) {
        const Case* base = nullptr;
        const bool anyBaseline =
            std::any_of(cases.begin(), cases.end(), [](const Case& o) { return IsBaseline(o.name); });
        if (IsBaseline(c.name)) {
            base = &c;
        } else if (!anyBaseline && Named(c.label).empty()) {
            base = &cases.front();
        } else if (const std::string named = Named(c.label); !named.empty()) {
            for (const Case& o : cases)
                if (o.name == named)
                    base = &o;
        } else {
            size_t best = 0;
            for (const Case& o : cases) {
                if (!IsBaseline(o.name))
                    continue;
                size_t common = 0;
                while (common < o.name.size() && common < c.name.size() && o.name[common] == c.name[common])
                    ++common;
                const size_t score = common + (Args(o.name) == Args(c.name) ? 100000 : 0);
                if (!base || score > best) {
                    base = &o;
                    best = score;
                }
            }
        }
        if (!base)
            continue;
        c.baseline = base->name;
        if (base->seconds > 0)
            c.ratio = c.seconds / base->seconds;
        if (c.resident && base->resident && *base->resident > 0)
            c.residentRatio = *c.resident / *base->resident;
    }
    return cases;
}

std::string Time(double s) {
    char buf[32];
    if (s >= 1)
        std::snprintf(buf, sizeof buf, "%.3f s", s);
    else if (s >= 1e-3)
        std::snprintf(buf, sizeof buf, "%.3f ms", s * 1e3);
    else if (s >= 1e-6)
        std::snprintf(buf, sizeof buf, "%.3f us", s * 1e6);
    else
        std::snprintf(buf, sizeof buf, "%.1f ns", s * 1e9);
    return buf;
}

std::string Number(std::optional<double> v, const char* fmt) {
    if (!v)
        return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, *v);
    return buf;
}

} // namespace

int main(int argc, char** argv) {
    std::string jsonOut;
    std::vector<Case> all;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json" && i + 1 < argc) {
            jsonOut = argv[++i];
            continue;
        }
        auto cases = ReadProgram(a);
        all.insert(all.end(), cases.begin(), cases.end());
    }
    if (all.empty()) {
        std::fprintf(stderr, "tabulate_bench: no benchmark results\n");
        return 1;
    }
    std::printf("%-52s %12s  %-40s %9s %8s\n", "case", "time", "baseline", "ratio", "allocs");
    nlohmann::json rows = nlohmann::json::array();
    for (const Case& c : all) {
        const std::string name = c.program + "/" + c.name;
        const std::string base = c.baseline.empty() ? "-" : c.program + "/" + c.baseline;
        std::printf("%-52s %12s  %-40s %9s %8s\n", name.c_str(), Time(c.seconds).c_str(), base.c_str(),
                    Number(c.ratio, "%.3f").c_str(), Number(c.allocations, "%.2f").c_str());
        nlohmann::json row = {{"name", name}, {"seconds", c.seconds}};
        row["baseline"] = c.baseline.empty() ? nlohmann::json() : nlohmann::json(base);
        row["ratio"] = c.ratio ? nlohmann::json(*c.ratio) : nlohmann::json();
        row["allocations"] = c.allocations ? nlohmann::json(*c.allocations) : nlohmann::json();
        rows.push_back(row);
        if (c.resident) {
            const std::string mem = name + ":resident";
            std::printf("%-52s %9.1f MB  %-40s %9s %8s\n", mem.c_str(), *c.resident / (1024.0 * 1024.0),
                        c.baseline.empty() ? "-" : (base + ":resident").c_str(),
                        Number(c.residentRatio, "%.3f").c_str(), "-");
            nlohmann::json m = {{"name", mem}, {"seconds", nullptr}, {"resident_bytes", *c.resident}};
            m["baseline"] = c.baseline.empty() ? nlohmann::json() : nlohmann::json(base + ":resident");
            m["ratio"] = c.residentRatio ? nlohmann::json(*c.residentRatio) : nlohmann::json();
            m["allocations"] = nullptr;
            rows.push_back(m);
        }
    }
    if (!jsonOut.empty()) {
        std::ofstream out(jsonOut);
        out << rows.dump(2) << "\n";
        if (!out) {
            std::fprintf(stderr, "tabulate_bench: cannot write %s\n", jsonOut.c_str());
            return 1;
        }
    }
    return 0;
}
