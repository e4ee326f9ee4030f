/*
 * Severity levels of log entries, declared in ascending order because the console threshold
 * compares them with >=.
 */
#pragma once

#include <QString>

enum class LogNivel { verbose, debug, info, warning, error, nothing };

QString nomeNivel(LogNivel nivel);
