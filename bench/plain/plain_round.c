/* The floor for the door's R round: a plain program that makes the same
 * system calls for it and sends the same bytes. At the menu it waits for a
 * key on the line (descriptor 3) and the keyboard; for R it reads
 * tovri4.cfg and the auto message it names (each looked at by its name
 * first: what is no regular file is never opened), writes the screen to the line
 * and to standard output, waits for the key that ends the pause and writes
 * the menu again. Q or the line's end ends it. The screens are built the
 * way the door shows them: colour sequences only where the colour changes,
 * each message line between its erased full stops, its colour codes acted
 * on and its final hard return left out.
 *
 * Started with the BBS's name (as the menu shows it) as its argument. */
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

static char screen[65536];
static size_t used;
static int bg = 0, fg = 15, blink = 0;

static void put(const char* s, size_t n) {
    if (n > sizeof screen - used) {
        n = sizeof screen - used;
    }
    memcpy(screen + used, s, n);
    used += n;
}

static void color(int b, int f, int k) {
    static const char ansi[] = "04261537";
    if (b == bg && f == fg && k == blink) {
        return;
    }
    bg = b, fg = f, blink = k;
    char seq[12] = {27,  '[',         '0', ';', f > 7 ? '1' : '0', ';',
                    '3', ansi[f & 7], ';', '4', ansi[b & 7],       'm'};
    if (k == 1) {
        seq[2] = seq[4];
        seq[4] = '5';
    }
    put(seq, sizeof seq);
}

static void say(int f, const char* s) {
    color(0, f, 0);
    put(s, strlen(s));
}

static void sayln(int f, const char* s) {
    say(f, s);
    put("\r\n", 2);
}

static void send_screen(void) {
    send(Line, screen, used, MSG_NOSIGNAL);
    write(STDOUT_FILENO, screen, used);
    used = 0;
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

static size_t read_file(const char* name, char* into, size_t size) {
    struct stat st;
    if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
        return 0; /* no regular file: never opened */
    }
    int fd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    size_t n = 0;
    if (fd < 0) {
        return 0;
    }
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        while (n < size) {
            ssize_t got = read(fd, into + n, size - n);
            if (got <= 0) {
                break;
            }
            n += (size_t)got;
            if (n < size) {
                break; /* a regular file gives less than asked for only at its end */
            }
        }
    }
    close(fd);
    return n;
}

static void rule(void) {
    char bar[79];
    memset(bar, '\xC4', sizeof bar);
    color(0, 14, 0);
    put(bar, sizeof bar);
    put("\r\n", 2);
}

static void message_line(const char* s, size_t n) {
    static const int table[10][3] = {{0, 10, 0}, {0, 7, 0}, {0, 15, 0}, {0, 11, 0}, {0, 2, 0},
                                     {0, 14, 0}, {3, 0, 0}, {0, 4, 0},  {0, 12, 1}, {0, 9, 0}};
    int c[3] = {0, 7, 0};
    say(7, ".\b \b");
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == 3) {
            if (i + 1 < n && (unsigned char)s[i + 1] <= 9) {
                memcpy(c, table[(unsigned char)s[i + 1]], sizeof c);
            }
            ++i;
        } else if (i + 1 < n || s[i] != 1) {
            color(c[0], c[1], c[2]);
            put(s + i, 1);
        }
    }
    say(7, ".\b \b");
    put("\r\n", 2);
}

static void read_message(void) {
    static char cfg[256], msg[16384];
    size_t n = read_file("tovri4.cfg", cfg, sizeof cfg - 16);
    size_t end = strcspn(cfg, "\r\n");
    cfg[end < n ? end : n] = '\0';
    strcat(cfg, "auto.msg");
    n = read_file(cfg, msg, sizeof msg);
    say(15, "\x1b[2J\x1b[H");
    rule();
    for (size_t at = 0; at < n;) {
        size_t len = 0;
        while (at + len < n && msg[at + len] != '\r' && msg[at + len] != 26) {
            ++len;
        }
        if (at + len < n && msg[at + len] == 26) {
            message_line(msg + at, len);
            break;
        }
        message_line(msg + at, len < 255 ? len : 255);
        at += len + 1;
        if (at < n && msg[at] == '\n') {
            ++at;
        }
    }
    rule();
    put("\r\n", 2);
    say(14, "-");
    say(10, "[");
    say(11, "Press any key to continue");
    say(10, "]");
    say(14, "-");
    send_screen();
    key();
    put("\r\n", 2);
    say(15, "\x1b[2J\x1b[H");
}

static void option(char letter, const char* rest, const char* more) {
    char l[2] = {letter, 0};
    say(14, "<");
    say(11, l);
    say(14, ">");
    say(3, rest);
    put(more, strlen(more));
    put("\r\n", 2);
}

int main(int argc, char** argv) {
    const char* bbs = argc > 1 ? argv[1] : "";
    if (pipe2(stop_signal, O_CLOEXEC) != 0) {
        return 2;
    }
    for (;;) {
        sayln(3, "What would you like to do? ");
        put("\r\n", 2);
        option('R', "ead OLD Auto Message", "");
        option('W', "rite NEW Auto Message", "");
        option('Q', "uit to ", bbs);
        put("\r\n", 2);
        say(3, "What do you want to do ");
        say(14, "<");
        say(11, "RWQ");
        say(14, ">");
        say(15, " ? ");
        send_screen();
        char k;
        do {
            k = key();
        } while (k != 0 && k != 'r' && k != 'R' && k != 'q' && k != 'Q');
        if (k == 0 || k == 'q' || k == 'Q') {
            return 0;
        }
        sayln(14, "R");
        put("\r\n", 2);
        read_message();
    }
}
