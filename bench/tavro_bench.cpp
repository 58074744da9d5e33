// What the game's hot work costs, each case next to its floor: the same work
// done with bare library calls, measured in the same run.
//
//   ./build-tests/tavro_bench [--check] [Google Benchmark flags]   (from the repository root)
//
// | case                 | floor                                                        |
// |----------------------|--------------------------------------------------------------|
// | selection_pass       | one memcpy of a 1276 x 740 frame                             |
// | play_step            | the same memcpy                                              |
// | play_step_changes    | play_step: the same pass drawn whole                         |
// | create_cat/<sheet>   | IMG_Load and SDL_ConvertSurfaceFormat of the sheet, plus 58   |
// |                      | new surfaces of the frames' size, each filled with memset    |
// | start_up             | IMG_Load and conversion of the start-up pictures, plus       |
// |                      | TTF_OpenFont                                                 |
//
// Every frame case draws into an in-memory surface laid out like the X11
// window (RGB888) with the real pictures from graphics/. Repetitions of all
// cases are interleaved, so that a machine that gets busier or quieter
// during the run moves a case and its floor alike. The run ends with one line
// per case: "<case> <median ms> <ratio to its floor> <= <target> met|MISSED".
// --check makes the exit status 1 when a target is missed.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../tests/fixtures.hpp"
#include "game.hpp"
#include "renderer.hpp"

namespace {

constexpr int repetitions = 21;
constexpr double seconds_per_repetition = 0.05;
struct Target {
    std::string name;
    std::string floor;
    double ratio;  // at most this many times the floor
};

// Every case beside its floor: one create_cat for each cat of the game's facts.
const std::vector<Target> targets = [] {
    std::vector<Target> all{
        {"selection_pass", "floor/frame_memcpy", 1.25},
        {"play_step", "floor/frame_memcpy", 1.25},
        {"play_step_changes", "play_step", 0.15},
    };
    for (const Cat& cat : cats) {
        all.push_back({std::string("create_cat/") + cat.sheet,
                       std::string("floor/create_cat/") + cat.sheet, 1.3});
    }
    all.push_back({"start_up", "floor/start_up", 1.5});
    return all;
}();

Uint32 window_format() { return fixture::window_layout; }

// ---- the game's cases -----------------------------------------------------------

void selection_pass(benchmark::State& st)
{
    const GameState s = start_up(window_format());
    const SurfacePtr screen = fixture::screen();
    for (auto _ : st) {
        render(selection_scene(s), *screen);
        benchmark::ClobberMemory();
    }
}

// The cream cat chosen and walking right, the coin turning, the score text
// drawn; `draw` shows each play step's scene on the screen.
template <typename Draw>
void walk_right(benchmark::State& st, Draw draw)
{
    GameState s = start_up(window_format());
    selection_press(s, s.pictures.cat_pictures.front().rect.center());
    if (!s.play.game_active) {
        st.SkipWithError("clicking the cream cat's picture did not start play");
        return;
    }
    const SurfacePtr screen = fixture::screen();
    const KeySnapshot right = KeySnapshot::with({6});
    const RandomSource random = [engine = std::mt19937{6}](int low, int high) mutable {
        return std::uniform_int_distribution<int>(low, high)(engine);
    };
    draw(play_step(s, right, random), *screen);  // a first pass, not timed
    for (auto _ : st) {
        draw(play_step(s, right, random), *screen);
        benchmark::ClobberMemory();
    }
}

// Every pass drawn whole.
void play_step_walking(benchmark::State& st)
{
    walk_right(st, [](const Scene& scene, SDL_Surface& screen) { render(scene, screen); });
}

// The same play drawn as the game draws it pass after pass: only where the
// cat and the coin changed.
void play_step_changes(benchmark::State& st)
{
    Renderer renderer;
    walk_right(st, [&renderer](const Scene& scene, SDL_Surface& screen) {
        benchmark::DoNotOptimize(renderer.draw(scene, screen));
    });
}

void choose_cat(benchmark::State& st, const char* sheet)
{
    PictureBudget budget(picture_budget_bytes);
    for (auto _ : st) {
        CatSprites cat = create_cat(sheet, window_format(), budget);
        benchmark::DoNotOptimize(cat.frames.walk.data());
    }
}

void start_up_assets(benchmark::State& st)
{
    for (auto _ : st) {
        GameState s = start_up(window_format());
        benchmark::DoNotOptimize(&s.pictures.meadow.pixels());
    }
}

// ---- their floors -----------------------------------------------------------------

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

SurfacePtr load_converted(const std::string& name)
{
    const SurfacePtr raw(IMG_Load(("graphics/" + name).c_str()));
    if (!raw) {
        throw Failure("cannot load graphics/" + name + ": " + IMG_GetError());
    }
    SurfacePtr converted(SDL_ConvertSurfaceFormat(raw.get(), with_alpha(window_format()), 0));
    if (!converted) {
        throw Failure("cannot convert graphics/" + name + ": " + SDL_GetError());
    }
    return converted;
}

void floor_create_cat(benchmark::State& st, const char* sheet)
{
    // The frames' size, as the game cuts them: a grid of cells, each enlarged.
    const SurfacePtr probe = load_converted(sheet);
    const int w = probe->w / cat_grid.columns * cat_grid.scale;
    const int h = probe->h / cat_grid.rows * cat_grid.scale;
    std::vector<SurfacePtr> frames;
    frames.reserve(cat_frames);
    for (auto _ : st) {
        SurfacePtr loaded = load_converted(sheet);
        benchmark::DoNotOptimize(loaded->pixels);
        frames.clear();
        for (int k = 0; k < cat_frames; ++k) {
            SurfacePtr frame(
                SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, with_alpha(window_format())));
            std::memset(frame->pixels, 0x40, static_cast<std::size_t>(frame->pitch) * frame->h);
            frames.push_back(std::move(frame));
        }
        benchmark::DoNotOptimize(frames.data());
    }
}

void floor_start_up(benchmark::State& st)
{
    for (auto _ : st) {
        const FontPtr font(TTF_OpenFont((std::string("graphics/") + font_file).c_str(), font_size));
        benchmark::DoNotOptimize(font.get());
        for (const char* name : startup_files) {
            if (std::string(name) == font_file) {
                continue;  // opened above
            }
            SurfacePtr picture = load_converted(name);
            benchmark::DoNotOptimize(picture->pixels);
        }
    }
}

// ---- the table after the run --------------------------------------------------------

// Whether a run was cut short by SkipWithError: Google Benchmark 1.7 (Debian
// 12) says so in error_occurred, 1.8 and later in skipped.
template <typename Run>
bool cut_short(const Run& run)
{
    if constexpr (requires { run.skipped; }) {
        return static_cast<int>(run.skipped) != 0;
    } else {
        return run.error_occurred;
    }
}

// Keeps the console output and remembers each case's median wall time.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    explicit MedianReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !cut_short(run)) {
                medians_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }

    // Prints the table; false when a target is missed or a case did not run.
    [[nodiscard]] bool print_table() const
    {
        bool all_met = true;
        std::printf("\n");
        for (const Target& t : targets) {
            const auto found = medians_.find(t.name);
            const auto floor = medians_.find(t.floor);
            if (found == medians_.end() || floor == medians_.end() || floor->second <= 0) {
                std::printf("%s - - <= %.2f MISSED (did not run)\n", t.name.c_str(), t.ratio);
                all_met = false;
                continue;
            }
            const double ratio = found->second / floor->second;
            const bool met = ratio <= t.ratio;
            all_met = all_met && met;
            std::printf("%s %.4f %.2f <= %.2f %s\n", t.name.c_str(), found->second * 1e3, ratio,
                        t.ratio, met ? "met" : "MISSED");
        }
        return all_met;
    }

private:
    std::map<std::string, double> medians_;
};

void register_cases()
{
    const auto tune = [](benchmark::internal::Benchmark* b) {
        b->Repetitions(repetitions)
            ->MinTime(seconds_per_repetition)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    };
    tune(benchmark::RegisterBenchmark("floor/frame_memcpy", frame_memcpy));
    tune(benchmark::RegisterBenchmark("selection_pass", selection_pass));
    tune(benchmark::RegisterBenchmark("play_step", play_step_walking));
    tune(benchmark::RegisterBenchmark("play_step_changes", play_step_changes));
    for (const Cat& cat : cats) {
        const char* sheet = cat.sheet;
        tune(benchmark::RegisterBenchmark(("floor/create_cat/" + std::string(sheet)).c_str(),
                                          floor_create_cat, sheet));
        tune(benchmark::RegisterBenchmark(("create_cat/" + std::string(sheet)).c_str(), choose_cat,
                                          sheet));
    }
    tune(benchmark::RegisterBenchmark("floor/start_up", floor_start_up));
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

// Our own flag out of the arguments, our defaults in front of them (a flag
// given on the command line comes later and wins).
std::vector<char*> arguments(int argc, char** argv, bool& check)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args{argv[0], interleave};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    args.push_back(nullptr);
    return args;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        bool check = false;
        std::vector<char*> args = arguments(argc, argv, check);
        int count = static_cast<int>(args.size()) - 1;
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
            return 2;
        }
        find_assets();
        // glibc moves its threshold for taking big blocks straight from the
        // system as a run goes on, so a case could find its pictures' memory
        // fresh (page faults and zeroing) in one run and reused in the next.
        // A fixed threshold: every big block is fresh, for a case and its
        // floor alike, as it is when the game starts.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        const TtfSession ttf;
        register_cases();
        // Colour codes only for a terminal, plain text for a file or a pipe.
        MedianReporter reporter(isatty(STDOUT_FILENO) != 0
                                    ? benchmark::ConsoleReporter::OO_Defaults
                                    : benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        const bool met = reporter.print_table();
        benchmark::Shutdown();
        return check && !met ? 1 : 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "tavro_bench: %s\n", failure.what());
        return 1;
    }
}
