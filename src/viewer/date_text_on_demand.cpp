// The date texts of the build with the windows, for kova-list: Qt's, from the module beside the
// program (KOVA_DATE_TEXT_MODULE, relative to the program's own folder), loaded on the first
// date. Qt Core is loaded with it, so a listing, which writes no date, starts without it.

#include "viewer/date_text.h"

#include <dlfcn.h>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace kova::viewer {
namespace {

struct DateTextModule {
    void (*date)(int, int, int, std::string*);
    void (*time)(int, int, int, int, std::string*);
};

// The module, loaded once; a module that cannot be loaded is a fault of the installation.
const DateTextModule& module()
{
    static const DateTextModule loaded = [] {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            throw std::runtime_error("cannot find the program's folder for the date texts: " + error.message());
        const std::filesystem::path path = (program.parent_path() / KOVA_DATE_TEXT_MODULE).lexically_normal();
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw std::runtime_error(std::string("cannot load the date texts: ") + ::dlerror());
        DateTextModule found{reinterpret_cast<void (*)(int, int, int, std::string*)>(::dlsym(handle, "kova_local_date_text")),
                             reinterpret_cast<void (*)(int, int, int, int, std::string*)>(::dlsym(handle, "kova_local_time_text"))};
        if (!found.date || !found.time)
            throw std::runtime_error("cannot load the date texts: " + path.string() + " lacks them");
        return found; // the module stays loaded for the rest of the run
    }();
    return loaded;
}

} // namespace

std::string localDateText(int year, int month, int day)
{
    std::string text;
    module().date(year, month, day, &text);
    return text;
}

std::string localTimeText(int hour, int minute, int second, int millisecond)
{
    std::string text;
    module().time(hour, minute, second, millisecond, &text);
    return text;
}

} // namespace kova::viewer
