#pragma once

#include <QString>

#include <optional>

// Width ÷ height of the picture in the file, or absent when it is not a readable image (a
// video, for example). Thread-safe: media checks call it on workers.
std::optional<double> getAspectRatio(const QString &caminho);
