#pragma once

#include <QCoro/QCoroTask>

class QThreadPool;

// Work that the process starts without awaiting it itself: detached tasks (the campaign reload
// after start-up or an import) and the worker pools. A process may only end after it: a worker
// still running while the application object is destroyed crashes inside Qt.

// Runs the task to its end on the event loop without the caller awaiting it.
void destacarTarefa(QCoro::Task<> tarefa);
int tarefasDestacadas();

// Makes the pool known to the waits below; answers it.
QThreadPool *registrarPool(QThreadPool *pool);

// For a command before it returns its exit code: runs the event loop until every detached task
// has ended, then waits until every pool is idle.
void aguardarTrabalhosDoProcesso();

// For the window when it closes: work queued on the pools that has not started is dropped, the
// work under way is waited for. Detached tasks are left suspended; the process is ending.
void encerrarTrabalhosDoProcesso();
