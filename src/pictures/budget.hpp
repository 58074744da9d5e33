// The memory that all of the game's pictures may take together: the files
// while they are read, a decoder's work, the pixels, the colour-key runs and
// the frames cut from sheets. Each of them is taken from one budget before it
// is made and given back when it goes, so that no set of files, each one
// legal on its own, can add up to more.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "bounds.hpp"  // max_pictures_time

class PictureBudget;

// Bytes taken from a budget, given back when the charge goes. Every picture
// is made with one (Image, SpriteSheet): only a budget makes a counted
// charge. An empty charge, what a moved-from one holds or a member before
// its picture is made, counts nothing, and no picture may be made with it.
class Charge {
public:
    Charge() = default;  // empty
    ~Charge() { give_back(); }
    Charge(Charge&& other) noexcept;
    Charge& operator=(Charge&& other) noexcept;
    Charge(const Charge&) = delete;
    Charge& operator=(const Charge&) = delete;

    // More bytes for the same thing under the same name, from the same
    // budget (an empty charge for an empty one); throws Failure as take() does.
    [[nodiscard]] Charge another(std::uint64_t bytes, const std::string& verb,
                                 const std::string& what) const;
    // The same, or an empty charge when the budget has not that much left.
    [[nodiscard]] Charge another_if_left(std::uint64_t bytes) const;

    [[nodiscard]] std::uint64_t bytes() const { return bytes_; }
    [[nodiscard]] bool counted() const { return budget_ != nullptr; }

private:
    friend class PictureBudget;
    Charge(PictureBudget& budget, std::uint64_t bytes, std::string name);
    void give_back();

    PictureBudget* budget_ = nullptr;
    std::uint64_t bytes_ = 0;
    std::string name_;  // the file the bytes are for
};

class PictureBudget {
public:
    explicit PictureBudget(std::uint64_t bytes) : total_(bytes) {}
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;
    // Every charge is given back before its budget goes.
    ~PictureBudget() = default;

    // "" when `bytes` are left, else why not, saying that `what` would take them:
    //   "its 4096 x 4096 pixels would take 64 MiB, more than the 20 MiB left
    //    of the 192 MiB that the game's pictures may take"
    [[nodiscard]] std::string shortfall(std::uint64_t bytes, const std::string& what) const;
    // Takes `bytes` for the file `name` until the charge goes. Throws
    // Failure("cannot <verb> <name>: " + shortfall) when they are not left.
    [[nodiscard]] Charge take(std::uint64_t bytes, const std::string& name, const std::string& verb,
                              const std::string& what);
    // The same without a failure: an empty charge when they are not left.
    [[nodiscard]] Charge take_if_left(std::uint64_t bytes, const std::string& name);

    [[nodiscard]] std::uint64_t total() const { return total_; }
    [[nodiscard]] std::uint64_t taken() const { return taken_; }
    [[nodiscard]] std::uint64_t left() const { return total_ - taken_; }
    // The most that was ever taken at once.
    [[nodiscard]] std::uint64_t peak() const { return peak_; }

    // Time: the work on pictures from now on (`what`: "start-up", "choosing
    // a cat") may take `most`, until the next limit.
    void limit_time(std::chrono::steady_clock::duration most, std::string what);
    // No limit of time from now on (as a new budget has none).
    void end_time_limit() { deadline_ = std::chrono::steady_clock::time_point::max(); }
    // Long work (decoding, cutting) asks every so often whether to go on:
    // "" when it may, else why not. The reason a player asked the game to
    // stop (Stopped) is not here: the work asks stop_requested() too.
    [[nodiscard]] std::string overdue() const;
    // The same between steps: throws Stopped when a stop was requested, and
    // Failure("cannot <verb> <name>: " + overdue()) when the time is up.
    void keep_going(const std::string& name, const std::string& verb) const;

private:
    friend class Charge;

    std::uint64_t total_;
    std::uint64_t taken_ = 0;
    std::uint64_t peak_ = 0;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    std::chrono::steady_clock::duration time_ = {};
    std::string timed_;  // what the limit is for
};
