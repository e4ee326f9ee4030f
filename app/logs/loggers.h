#pragma once

#include "logs/Logger.h"

class FileOutputS;

// The three process-wide loggers, created at their first use. Creating logger or loggerBanco
// opens (and empties) ./app.log; loggerServidor opens ./servidorAcesso.log at its first use.
Logger &logger();
Logger &loggerBanco();
Logger &loggerServidor();

FileOutputS &fileOutputApp();
// The server access log file, which the configuration screen shows.
QString getFileServidor();
void apagarLogServidor();
