/*
 * Compares the calling thread with the application object's thread and ends the process through
 * qFatal when they differ.
 */
#include "base/fioPrincipal.h"

#include <QCoreApplication>
#include <QThread>

void afirmarFioPrincipal(const char *onde)
{
    const QCoreApplication *aplicacao = QCoreApplication::instance();
    if (!aplicacao || QThread::currentThread() == aplicacao->thread())
        return;
    qFatal("Wrong thread: %s runs on the main thread only (event loop object)", onde);
}
