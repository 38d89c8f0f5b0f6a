// Times a window program from the outside, as a user sees it: starts PROGRAM on the X server of
// $DISPLAY and prints two figures in milliseconds from the launch, when its top-level window was
// mapped and when the program first drew on it, then ends the program.
//
// The X server reports both: the root window's SubstructureNotify tells of each new top-level
// window, whose own StructureNotify gives its map (also when a window manager has framed it), and
// a DAMAGE object on it reports where it has been drawn on. The window is the program's by its
// _NET_WM_PID. Nothing runs inside the program, so the real program is timed as it is installed.
//
// Usage: window_seen_timer PROGRAM [ARGUMENT...]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a start on a loaded machine; a program that shows nothing by then has failed.
constexpr int kGiveUpMs = 20000;
// How long the server's events are still read after the program has ended.
constexpr int kAfterEndMs = 500;

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// Starts the program with its standard output on /dev/null, so that only the figures reach ours.
// Returns its pid, or -1 with a message.
pid_t Launch(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0) {
            _exit(126);
        }
        // Ended by SIGINT, which a shell's background job would otherwise ignore; a program that
        // counts (perf stat) reports on it.
        signal(SIGINT, SIG_DFL);
        // A group of its own, so that a wrapper (env, perf) ends with what it started.
        setpgid(0, 0);
        execvp(argv[0], argv);
        std::fprintf(stderr, "window_seen_timer: cannot start %s: %s\n", argv[0],
                     std::strerror(errno));
        _exit(127);
    }
    if (pid > 0) {
        setpgid(pid, pid);  // as the child does, whichever of the two runs first
    } else {
        std::fprintf(stderr, "window_seen_timer: cannot fork: %s\n", std::strerror(errno));
    }
    return pid;
}

// Ends the program and what it started, and reaps it.
void Stop(pid_t pid) {
    kill(-pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
}

// The property that names the process of a window, as Qt and most toolkits set it.
xcb_atom_t PidAtom(xcb_connection_t* connection) {
    constexpr char kName[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// The process that says it owns the window; 0 when the window does not say.
pid_t WindowPid(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr);
    pid_t pid = 0;
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
        pid = static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply)));
    }
    std::free(reply);
    return pid;
}

// The top-level windows that appear, each watched by a damage object, until one of the launched
// process group's is mapped and painted. With a window manager the program's window is
// made a child of the manager's frame, so each window's own map is watched, not the root's.
class WindowWatch {
  public:
    WindowWatch(xcb_connection_t* connection, std::uint8_t damageEvent, xcb_atom_t pidAtom,
                pid_t group)
        : connection_(connection), damageEvent_(damageEvent), pidAtom_(pidAtom), group_(group) {}

    // Handles one event; true once the mapped window has been painted.
    bool Handle(const xcb_generic_event_t& event, Clock::time_point now) {
        const std::uint8_t type = event.response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto& created = reinterpret_cast<const xcb_create_notify_event_t&>(event);
            if (!created.override_redirect) {
                // An input-only window refuses a damage object, a window gone already both
                // requests: those errors are read as events and passed over.
                xcb_damage_create(connection_, xcb_generate_id(connection_), created.window,
                                  XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
                const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(connection_, created.window, XCB_CW_EVENT_MASK, &mask);
                xcb_flush(connection_);
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto& mapped = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            if (!mapped_ && !mapped.override_redirect && IsLaunched(mapped.window)) {
                mapped_ = now;
                window_ = mapped.window;
            }
        } else if (type == damageEvent_) {
            const auto& damaged = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
            // The first drawing on the mapped window is the program's first frame: Qt puts a
            // frame on the screen at once, rectangle by rectangle of its region.
            if (mapped_ && damaged.drawable == window_ && damaged.area.width > 0 &&
                damaged.area.height > 0) {
                painted_ = now;
                return true;
            }
        }
        return false;
    }

    std::optional<Clock::time_point> Mapped() const { return mapped_; }
    std::optional<Clock::time_point> Painted() const { return painted_; }

  private:
    // Whether the window is the launched program's (or of a process it started).
    bool IsLaunched(xcb_window_t window) const {
        const pid_t owner = WindowPid(connection_, window, pidAtom_);
        return owner > 0 && (owner == group_ || getpgid(owner) == group_);
    }

    xcb_connection_t* connection_;
    std::uint8_t damageEvent_;
    xcb_atom_t pidAtom_;
    pid_t group_;
    std::optional<Clock::time_point> mapped_;
    std::optional<Clock::time_point> painted_;
    xcb_window_t window_ = XCB_NONE;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_seen_timer PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    int screenNumber = 0;
    Connection connection(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get()) != 0) {
        std::fprintf(stderr, "window_seen_timer: cannot connect to the X server of DISPLAY=%s\n",
                     std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "");
        return 1;
    }
    xcb_connection_t* x = connection.get();
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x, &xcb_damage_id);
    if (damage == nullptr || damage->present == 0) {
        std::fprintf(stderr, "window_seen_timer: the X server has no DAMAGE extension\n");
        return 1;
    }
    // The server answers damage requests only after the client has said which version it speaks.
    std::free(xcb_damage_query_version_reply(
        x, xcb_damage_query_version(x, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_window_t root = screens.data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(
        x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask));
    if (error != nullptr) {
        std::fprintf(stderr, "window_seen_timer: cannot watch the root window (X error %d)\n",
                     error->error_code);
        std::free(error);
        return 1;
    }

    // Asked before the launch, so that no round trip falls inside the time.
    const xcb_atom_t pidAtom = PidAtom(x);
    const Clock::time_point launched = Clock::now();
    const pid_t pid = Launch(argv + 1);
    if (pid < 0) {
        return 1;
    }
    WindowWatch watch(x, static_cast<std::uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY),
                      pidAtom, pid);
    pollfd descriptor{xcb_get_file_descriptor(x), POLLIN, 0};
    bool painted = false;
    std::optional<Clock::time_point> ended;
    while (!painted) {
        // Events already read from the socket come first; poll only when none is queued.
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (event == nullptr) {
            if (xcb_connection_has_error(x) != 0) {
                std::fprintf(stderr, "window_seen_timer: the X server closed the connection\n");
                break;
            }
            int status = 0;
            if (!ended && waitpid(pid, &status, WNOHANG) == pid) {
                // What it drew last may still be on its way from the server.
                ended = Clock::now();
            }
            if (ended && MsBetween(*ended, Clock::now()) > kAfterEndMs) {
                std::fprintf(stderr, "window_seen_timer: %s ended before its window was shown\n",
                             argv[1]);
                return 1;
            }
            const int waitMs = kGiveUpMs - static_cast<int>(MsBetween(launched, Clock::now()));
            if (waitMs <= 0) {
                std::fprintf(stderr, "window_seen_timer: no window of %s shown in %d ms\n", argv[1],
                             kGiveUpMs);
                break;
            }
            // Woken by the server's next event; the short bound notices a program that ended.
            poll(&descriptor, 1, std::min(waitMs, 50));
            continue;
        }
        painted = watch.Handle(*event, Clock::now());
        std::free(event);
    }
    if (!ended) {
        Stop(pid);
    }
    if (!painted) {
        return 1;
    }
    std::printf("%.3f %.3f\n", MsBetween(launched, *watch.Mapped()),
                MsBetween(launched, *watch.Painted()));
    return 0;
}
