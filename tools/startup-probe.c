/* Starts a program and watches the X display for its window: prints the
 * seconds from the start to the window being shown, to the first picture
 * in it that is not black (any colour channel above 16 below the 20-pixel
 * menu strip), and the program's process id, which is left running.
 *
 *   startup-probe PROGRAM [ARGS...]
 *
 * Built and used by tools/startup-bench. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

static long window_pid(Display* d, Window w, Atom pid_atom) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                         &data) == Success &&
      data != NULL && n == 1 && format == 32) {
    pid = *(long*)data;
  }
  if (data != NULL) XFree(data);
  return pid;
}

static Window find_window(Display* d, pid_t pid, Atom pid_atom) {
  Window root_ret, parent, *children = NULL, found = 0;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) return 0;
  for (unsigned int i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (window_pid(d, children[i], pid_atom) == pid && XGetWindowAttributes(d, children[i], &a) &&
        a.map_state == IsViewable) {
      found = children[i];
    }
  }
  if (children != NULL) XFree(children);
  return found;
}

static int shows_picture(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.height <= 21) return 0;
  XImage* img = XGetImage(d, w, 0, 20, a.width, a.height - 20, AllPlanes, ZPixmap);
  if (img == NULL) return 0;
  int found = 0;
  for (int y = 0; y < img->height && !found; y += 2) {
    for (int x = 0; x < img->width; x += 2) {
      unsigned long p = XGetPixel(img, x, y);
      if ((p & 0xFF) > 16 || ((p >> 8) & 0xFF) > 16 || ((p >> 16) & 0xFF) > 16) {
        found = 1;
        break;
      }
    }
  }
  XDestroyImage(img);
  return found;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: startup-probe PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (d == NULL) {
    fprintf(stderr, "startup-probe: no display\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  const double t0 = now();
  pid_t pid = fork();
  if (pid == 0) {
    /* The program's output goes where the probe's errors go: whoever reads
     * the probe's output waits for the probe only, not for the program. */
    dup2(2, 1);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  Window w = 0;
  double t_window = -1, t_picture = -1;
  while (now() - t0 < 60) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      fprintf(stderr, "startup-probe: the program ended\n");
      return 1;
    }
    if (w == 0) {
      w = find_window(d, pid, pid_atom);
      if (w != 0) t_window = now() - t0;
    }
    if (w != 0 && shows_picture(d, w)) {
      t_picture = now() - t0;
      break;
    }
    usleep(2000);
  }
  printf("%.3f %.3f %d\n", t_window, t_picture, (int)pid);
  return t_picture < 0;
}
