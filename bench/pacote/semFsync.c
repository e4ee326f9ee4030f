/* LD_PRELOAD shim for bench/pacote/rodar.sh: the flushes to the disk become no-ops, so the same
   build is timed with and without them (the cost of the fsync calls before each package and list
   takes its name, and of the folder after). Never used outside the benchmark. */
#include <unistd.h>

int fsync(int fd) { (void)fd; return 0; }
int fdatasync(int fd) { (void)fd; return 0; }
int syncfs(int fd) { (void)fd; return 0; }
