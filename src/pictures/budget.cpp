#include "budget.hpp"

#include <algorithm>
#include <utility>

#include "failure.hpp"
#include "process.hpp"

namespace {

constexpr std::uint64_t mib = 1024 * 1024;

std::string mib_up(std::uint64_t bytes) { return std::to_string((bytes + mib - 1) / mib); }
std::string mib_down(std::uint64_t bytes) { return std::to_string(bytes / mib); }

}  // namespace

Charge::Charge(PictureBudget& budget, std::uint64_t bytes, std::string name)
    : budget_(&budget), bytes_(bytes), name_(std::move(name))
{
}

Charge::Charge(Charge&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)),
      name_(std::move(other.name_))
{
}

Charge& Charge::operator=(Charge&& other) noexcept
{
    if (this != &other) {
        give_back();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
        name_ = std::move(other.name_);
    }
    return *this;
}

void Charge::give_back()
{
    if (budget_ != nullptr) {
        budget_->taken_ -= bytes_;
        budget_ = nullptr;
        bytes_ = 0;
    }
}

Charge Charge::another(std::uint64_t bytes, const std::string& verb, const std::string& what) const
{
    if (budget_ == nullptr) {
        return {};
    }
    return budget_->take(bytes, name_, verb, what);
}

Charge Charge::another_if_left(std::uint64_t bytes) const
{
    if (budget_ == nullptr) {
        return {};
    }
    return budget_->take_if_left(bytes, name_);
}

std::string PictureBudget::shortfall(std::uint64_t bytes, const std::string& what) const
{
    if (bytes <= left()) {
        return "";
    }
    return what + " would take " + mib_up(bytes) + " MiB, more than the " + mib_down(left()) +
           " MiB left of the " + mib_down(total_) + " MiB that the game's pictures may take";
}

Charge PictureBudget::take(std::uint64_t bytes, const std::string& name, const std::string& verb,
                           const std::string& what)
{
    const std::string reason = shortfall(bytes, what);
    if (!reason.empty()) {
        throw Failure("cannot " + verb + " " + name + ": " + reason);
    }
    return take_if_left(bytes, name);
}

Charge PictureBudget::take_if_left(std::uint64_t bytes, const std::string& name)
{
    if (bytes > left()) {
        return {};
    }
    taken_ += bytes;
    peak_ = std::max(peak_, taken_);
    return {*this, bytes, name};
}

void PictureBudget::limit_time(std::chrono::steady_clock::duration most, std::string what)
{
    deadline_ = std::chrono::steady_clock::now() + most;
    time_ = most;
    timed_ = std::move(what);
}

std::string PictureBudget::overdue() const
{
    if (std::chrono::steady_clock::now() <= deadline_) {
        return "";
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time_).count();
    return "the pictures of " + timed_ + " would take more than the " + std::to_string(ms / 1000) +
           "." + std::to_string(ms % 1000 / 100) + " s they may take together";
}

void PictureBudget::keep_going(const std::string& name, const std::string& verb) const
{
    if (stop_requested()) {
        throw Stopped();
    }
    if (const std::string reason = overdue(); !reason.empty()) {
        throw Failure("cannot " + verb + " " + name + ": " + reason);
    }
}
