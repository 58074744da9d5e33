// What one pass of the game costs, next to the cheapest thing a pass could
// possibly do: copy one window-sized frame with memcpy.
//
//   ./build/tavro_bench            (from the repository root)
//
// Every case draws into an in-memory surface laid out like the X11 window
// (RGB888, 1276 x 740) with the real pictures from graphics/. After the run a
// table gives each case's median and its ratio to the memcpy median.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "failure.hpp"
#include "game.hpp"

namespace {

constexpr Uint32 window_layout = SDL_PIXELFORMAT_RGB888;
constexpr int repetitions = 15;
constexpr double seconds_per_repetition = 0.05;

// ---- shared pictures --------------------------------------------------------
SurfacePtr make_screen()
{
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, screen_width, screen_height, 32, window_layout));
    if (!s) {
        throw Failure(std::string("cannot make the screen: ") + SDL_GetError());
    }
    SDL_FillRect(s.get(), nullptr, 0);
    return s;
}

Point centre_of(const Rect& r) { return r.center(); }

// ---- cases ------------------------------------------------------------------
void frame_memcpy(benchmark::State& st)
{
    const std::size_t bytes = std::size_t{screen_width} * screen_height * 4;
    std::vector<unsigned char> from(bytes, 0x5a);
    std::vector<unsigned char> to(bytes, 0);
    for (auto _ : st) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void selection_pass(benchmark::State& st)
{
    const GameState s = start_up(window_layout);
    const SurfacePtr screen = make_screen();
    for (auto _ : st) {
        draw_selection(s, *screen);
        benchmark::ClobberMemory();
    }
}

void play_step_walking(benchmark::State& st)
{
    GameState s = start_up(window_layout);
    selection_press(s, centre_of(s.tavro_pic_rec));
    if (!s.game_active) {
        st.SkipWithError("clicking the cream cat's picture did not start play");
        return;
    }
    const SurfacePtr screen = make_screen();
    const KeySnapshot right = KeySnapshot::with({6});
    std::mt19937 random{6};
    for (auto _ : st) {
        play_step(s, right, random, *screen);
        benchmark::ClobberMemory();
    }
}

void choose_cat(benchmark::State& st, const char* sheet)
{
    for (auto _ : st) {
        CatSprites cat = create_cat(sheet, window_layout);
        benchmark::DoNotOptimize(cat.cat_walk.data());
    }
}

void start_up_assets(benchmark::State& st)
{
    for (auto _ : st) {
        GameState s = start_up(window_layout);
        benchmark::DoNotOptimize(s.bg.surface());
    }
}

// ---- the table after the run ------------------------------------------------
// Keeps the console output and remembers each case's median wall time.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred) {
                const double seconds =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                medians_[run.run_name.function_name + run.run_name.args] = seconds;
                order_.push_back(run.run_name.function_name + run.run_name.args);
            }
        }
    }

    void print_table(const std::map<std::string, double>& targets) const
    {
        const auto memcpy_median = medians_.find("frame_memcpy");
        std::printf("\n%-28s %12s %10s %8s\n", "case (median)", "ms", "x memcpy", "target");
        for (const std::string& name : order_) {
            const double ms = medians_.at(name) * 1e3;
            std::printf("%-28s %12.4f", name.c_str(), ms);
            if (memcpy_median != medians_.end() && memcpy_median->second > 0) {
                const double ratio = medians_.at(name) / memcpy_median->second;
                std::printf(" %10.2f", ratio);
                const auto target = targets.find(name);
                if (target != targets.end()) {
                    std::printf("   <= %-4.1f %s", target->second,
                                ratio <= target->second ? "met" : "MISSED");
                }
            }
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> medians_;
    std::vector<std::string> order_;
};

void register_cases()
{
    const auto tune = [](benchmark::internal::Benchmark* b) {
        b->Repetitions(repetitions)
            ->MinTime(seconds_per_repetition)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    };
    tune(benchmark::RegisterBenchmark("frame_memcpy", frame_memcpy));
    tune(benchmark::RegisterBenchmark("selection_pass", selection_pass));
    tune(benchmark::RegisterBenchmark("play_step", play_step_walking));
    for (const char* sheet : {"creme.png", "mauschen.png", "clown.png"}) {
        tune(benchmark::RegisterBenchmark(("create_cat/" + std::string(sheet)).c_str(), choose_cat,
                                          sheet));
    }
    tune(benchmark::RegisterBenchmark("start_up", start_up_assets));
}

// The game reads graphics/ from its working directory; so does the benchmark,
// falling back to the source tree it was built from.
void find_assets()
{
    if (!std::filesystem::is_directory("graphics")) {
        std::filesystem::current_path(TAVRO_SOURCE_DIR);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        find_assets();
        if (TTF_Init() != 0) {
            throw Failure(std::string("cannot start font rendering: ") + TTF_GetError());
        }
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            return 2;
        }
        register_cases();
        MedianReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.print_table({{"play_step", 2.0},
                              {"selection_pass", 2.0},
                              {"create_cat/creme.png", 25.0},
                              {"create_cat/mauschen.png", 25.0},
                              {"create_cat/clown.png", 25.0}});
        benchmark::Shutdown();
        TTF_Quit();
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "tavro_bench: %s\n", failure.what());
        return 1;
    }
}
