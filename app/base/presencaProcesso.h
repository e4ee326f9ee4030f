#pragma once

// Whether another Lumivox process uses the same program folder (the current directory). Every
// process holds a shared lock on a file of the per-user folder named after its program folder
// for as long as it runs; the kernel drops it when the process ends, however it ends. Asked once
// per process; later calls answer the same. Without a per-user folder it answers true.
bool primeiroProcessoNaPasta();
