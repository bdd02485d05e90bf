// The tests' pointer on a Wayland compositor that has none (a headless sway): a virtual pointer
// of wlroots' protocol. Each argument is a command, done in order:
//   move:X,Y     the pointer to X,Y of the output (its pixels; the output is W x H)
//   press:B      release:B   click:B   a button by its evdev code (272 left, 273 right)
//   sleep:MS
// Usage: wayland_pointer WIDTH HEIGHT COMMAND...; exit status 0 when all were sent.
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

wl_seat* g_seat = nullptr;
zwlr_virtual_pointer_manager_v1* g_manager = nullptr;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistry = {Global, GlobalRemove};

std::uint32_t Now()
{
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const unsigned width = static_cast<unsigned>(std::atoi(argv[1]));
    const unsigned height = static_cast<unsigned>(std::atoi(argv[2]));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("wayland_pointer: no compositor\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, nullptr);
    wl_display_roundtrip(display);
    if (!g_manager) {
        std::fputs("wayland_pointer: the compositor has no virtual pointers\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, g_seat);
    wl_display_roundtrip(display);
    // The seat has a pointer now; clients bind it before the first event.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 3; i < argc; ++i) {
        const std::string command = argv[i];
        const std::size_t colon = command.find(':');
        const std::string verb = command.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : command.substr(colon + 1);
        if (verb == "move") {
            const unsigned x = static_cast<unsigned>(std::atoi(value.c_str()));
            const unsigned y = static_cast<unsigned>(std::atoi(value.substr(value.find(',') + 1).c_str()));
            zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), x, y, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (verb == "press" || verb == "release" || verb == "click") {
            const auto button = static_cast<std::uint32_t>(std::atoi(value.c_str()));
            if (verb != "release") {
                zwlr_virtual_pointer_v1_button(pointer, Now(), button, WL_POINTER_BUTTON_STATE_PRESSED);
                zwlr_virtual_pointer_v1_frame(pointer);
            }
            if (verb == "click") {
                wl_display_roundtrip(display);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (verb != "press") {
                zwlr_virtual_pointer_v1_button(pointer, Now(), button, WL_POINTER_BUTTON_STATE_RELEASED);
                zwlr_virtual_pointer_v1_frame(pointer);
            }
        } else if (verb == "sleep") {
            wl_display_roundtrip(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
        } else {
            std::fprintf(stderr, "wayland_pointer: unknown command %s\n", command.c_str());
            return 2;
        }
        wl_display_roundtrip(display);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
