/* The floor of the door's R round: a program that makes only the system
 * calls the door makes for it, with the bytes ready. It is handed the
 * bytes the door sent for a round, the screen up to the pause and the menu
 * after it, in two files named by its arguments, and reads them before the
 * first menu. Then, as the door: at the menu it waits for a key on the
 * line (descriptor 3) and the keyboard; for R it reads tovri4.cfg and the
 * auto message it names, sends the screen to the line and to standard
 * output, waits for the key that ends the pause, closes the message and
 * sends the menu. Q or the line's end ends it. Nothing is built: what
 * remains of the door's CPU above this is the door's own work. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

enum { Line = 3, Keyboard = 0 };

/* The door's wait watches the pipe its stop signals write to as well. */
static int stop_signal[2] = {-1, -1};

struct bytes {
    char text[65536];
    size_t size;
};

static struct bytes screen, menu;

static void send_both(const struct bytes* b) {
    send(Line, b->text, b->size, MSG_NOSIGNAL);
    write(STDOUT_FILENO, b->text, b->size);
}

/* The key from the line; 0 at its end. */
static char key(void) {
    struct pollfd p[3] = {
        {Line, POLLIN | POLLRDHUP, 0}, {Keyboard, POLLIN, 0}, {stop_signal[0], POLLIN, 0}};
    char k = 0;
    for (;;) {
        if (poll(p, 3, -1) < 0 || (p[0].revents & (POLLIN | POLLHUP | POLLRDHUP))) {
            return recv(Line, &k, 1, MSG_DONTWAIT) == 1 ? k : 0;
        }
        p[1].events = 0; /* the keyboard stays quiet */
    }
}

/* Looks at the name, opens, looks at and reads the file as the door does:
 * one read, less than asked for being its end; the descriptor, or -1. */
static int open_and_read(const char* name, char* into, size_t size, size_t* got) {
    struct stat st;
    if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
        return -1; /* no regular file: never opened */
    }
    int fd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    *got = 0;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ssize_t n = read(fd, into, size);
        *got = n > 0 ? (size_t)n : 0;
    }
    return fd;
}

static void read_message(void) {
    static char cfg[4096 + 16], msg[4096];
    size_t n = 0;
    int fd = open_and_read("tovri4.cfg", cfg, sizeof cfg - 16, &n);
    if (fd >= 0) {
        close(fd);
    }
    size_t end = strcspn(cfg, "\r\n");
    cfg[end < n ? end : n] = '\0';
    strcat(cfg, "auto.msg");
    fd = open_and_read(cfg, msg, sizeof msg, &n);
    send_both(&screen);
    key();
    if (fd >= 0) {
        close(fd);
    }
}

static int load(const char* path, struct bytes* into) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    ssize_t n = fd >= 0 ? read(fd, into->text, sizeof into->text) : -1;
    if (fd >= 0) {
        close(fd);
    }
    into->size = n > 0 ? (size_t)n : 0;
    return n > 0;
}

int main(int argc, char** argv) {
    if (argc < 3 || !load(argv[1], &screen) || !load(argv[2], &menu) ||
        pipe2(stop_signal, O_CLOEXEC) != 0) {
        return 2;
    }
    for (;;) {
        send_both(&menu);
        char k;
        do {
            k = key();
        } while (k != 0 && k != 'r' && k != 'R' && k != 'q' && k != 'Q');
        if (k == 0 || k == 'q' || k == 'Q') {
            return 0;
        }
        read_message();
    }
}
