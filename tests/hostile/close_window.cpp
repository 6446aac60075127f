// close-window WINDOW-ID: asks an X window to close as a window manager's close button does.
// Exits 0 when the request was sent.

#include "test_support/x11_close.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    return request_close(argv[1]) ? 0 : 1;
}
