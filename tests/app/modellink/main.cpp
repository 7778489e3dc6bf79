// Links every model object with the core libraries alone (see CMakeLists.txt) and checks
// that no GUI library came along.
#include "app/model/global.h"

#include <cstdio>
#include <fstream>
#include <string>

int main() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        for (const char* lib : {"libQt6Widgets", "libQt6Gui", "libQt6Multimedia", "libX11"}) {
            if (line.find(lib) != std::string::npos) {
                std::printf("the models pulled in %s\n", lib);
                return 1;
            }
        }
    }
    return norva::GetWindowsVersion() == 255 ? 0 : 1;
}
