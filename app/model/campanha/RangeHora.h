#pragma once

#include <QTime>

#include <optional>

// An hour range within a day: absent start is the start of the day, absent end its end.
struct RangeHora
{
    std::optional<QTime> inicio;
    std::optional<QTime> fim;

    bool operator==(const RangeHora &) const = default;
};
