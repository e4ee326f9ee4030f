#pragma once

#include <QtGlobal>

// The objects that only the event loop may touch (the write queue, the database core, the
// register, the server, ...) check the calling thread at their entry points and where they are
// made: an accessor makes its object inside the check,
//     static T *unico = (AFIRMAR_FIO_PRINCIPAL(), new T);
// so a worker that comes first aborts instead of owning it. The check is on in Debug and
// sanitizer builds and compiled out of release builds, like Q_ASSERT.

// Aborts the process, naming `onde`, when called from a thread other than the application
// object's. Without an application object there is no loop to compare with; it passes.
void afirmarFioPrincipal(const char *onde);

#if !defined(QT_NO_DEBUG) || defined(__SANITIZE_ADDRESS__)
#define LUMIVOX_AFIRMAR_FIOS 1
#endif

#if defined(LUMIVOX_AFIRMAR_FIOS)
#define AFIRMAR_FIO_PRINCIPAL() afirmarFioPrincipal(Q_FUNC_INFO)
#else
#define AFIRMAR_FIO_PRINCIPAL() static_cast<void>(0)
#endif
