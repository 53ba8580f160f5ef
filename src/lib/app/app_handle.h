#pragma once
// What commands and tasks reach of the desktop shell: events to the page and the main window.
// Safe from any thread; the shell carries out each request on its GUI thread.

#include <string>

#include "common/json.h"

namespace veldrix::app {

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // Emits the event to every page listener of its name; an event that nobody listens to is
    // dropped. Best effort: nothing is reported back. The payload reaches the page with its keys in
    // the order they were written.
    virtual void emit_event(std::string name, json::Value payload) = 0;

    // Restores window "main" from the minimised state, shows it and gives it the focus.
    virtual void show_main_window() = 0;

    // A desktop notification; best effort.
    virtual void show_notification(std::string title, std::string body) = 0;
};

}  // namespace veldrix::app
