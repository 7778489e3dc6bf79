// Test support: the property changes of one window on the test's display, seen through a
// connection of the test's own to the X server (what the window manager is told).
#pragma once

#include <map>
#include <string>

namespace desktopkit {

class PropertyWatch {
public:
    explicit PropertyWatch(unsigned long window);
    ~PropertyWatch();
    PropertyWatch(const PropertyWatch&) = delete;
    PropertyWatch& operator=(const PropertyWatch&) = delete;

    bool Ok() const { return display_ != nullptr; }
    // The changes of the property so far (PropertyNotify events naming it).
    int Changes(const std::string& property);
    // Every change so far, and each property's count ("NAME=n NAME=n").
    int AllChanges();
    std::string Summary();

private:
    void Pump();
    void* display_ = nullptr;
    std::map<std::string, int> counts_;
};

}  // namespace desktopkit
