#pragma once

#include <QDateTime>

#include <optional>

// A validity period; an absent end leaves it open on that side (both absent is never kept).
struct RangeData
{
    std::optional<QDateTime> inicio;
    std::optional<QDateTime> fim;

    bool operator==(const RangeData &) const = default;
};
