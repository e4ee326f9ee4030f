#pragma once

#include <QIODevice>
#include <QString>

#include <memory>

// Anything a device endpoint can send: a package file or a bundle of selected images.
class StreamDadosDownload
{
public:
    virtual ~StreamDadosDownload() = default;

    virtual bool exists() const = 0;
    // The content, opened for reading from the start; nullptr when it cannot be opened.
    virtual std::unique_ptr<QIODevice> getStream() const = 0;
    // Text used in logs.
    virtual QString getIdentificador() const = 0;
    // Version stamp reported to the terminals.
    virtual QString getControleVersao() const = 0;
    // Whether getStream() is a file (a QFileDevice) whose identity can answer conditional and
    // range requests. Not for content made per request: two requests never get the same bytes.
    virtual bool temValidadores() const { return false; }
};
