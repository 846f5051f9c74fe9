/* Preloaded (LD_PRELOAD) into the score tests to play a file system without working flock,
 * as some network file systems are: every flock fails with ENOLCK, as their clients report
 * it. The saves must then keep each other apart by other means. */
#include <errno.h>
#include <sys/file.h>

int flock(int fd, int operation) {
  (void)fd;
  (void)operation;
  errno = ENOLCK;
  return -1;
}
