// Loading a plug-in file: LoadLibraryW on Windows, dlopen elsewhere; then its sixteen exports.
#include "plugin_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tovrin::host {
namespace {

#if defined(_WIN32)
// Paths are UTF-8 strings here as on Linux; a string that is no UTF-8 is taken as the
// system code page's.
void* openLibrary(const std::string& path, std::string& error) {
    HMODULE m = nullptr;
    // With length -1, the count includes the terminating NUL, and MB_ERR_INVALID_CHARS makes the
    // call return 0 for bytes that are not UTF-8, which sends the path to LoadLibraryA instead.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (n > 0) {
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), n);
        m = LoadLibraryW(wide.c_str());
    } else {
        m = LoadLibraryA(path.c_str());
    }
    // GetLastError is read straight after the failed load, before any other call can change it.
    if (m == nullptr) error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(m);
}
void* findSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void closeLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* openLibrary(const std::string& path, std::string& error) {
    // RTLD_LOCAL keeps two loaded plug-ins apart, as separate DLLs would be.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        // dlerror may return null, hence the plain fallback message.
        const char* why = dlerror();
        error = why != nullptr ? why : "cannot load " + path;
    }
    return h;
}
void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void closeLibrary(void* handle) { dlclose(handle); }
#endif

// Each missing name is appended to error, so two failures give "missing export: Load, Elapse".
template <typename Fn>
bool bind(void* handle, const char* name, Fn& fn, std::string& error) {
    void* sym = findSymbol(handle, name);
    if (sym == nullptr) {
        if (error.empty()) error = "missing export: ";
        else error += ", ";
        error += name;
        return false;
    }
    // Casts the object pointer to the export's function-pointer type; Fn fixes the signature and
    // calling convention used for the call.
    fn = reinterpret_cast<Fn>(sym);
    return true;
}

}  // namespace

const char* const PluginLibrary::kExportNames[16] = {
    "Load",     "Dispose", "GetPluginVersion", "SetVehicleSpec", "Initialize", "Elapse",
    "SetPower", "SetBrake", "SetReverser",     "KeyDown",        "KeyUp",      "HornBlow",
    "DoorOpen", "DoorClose", "SetSignal",      "SetBeaconData"};

PluginLibrary::~PluginLibrary() { close(); }

bool PluginLibrary::open(const std::string& path) {
    // Any library already open is released first, so a failed open leaves nothing loaded.
    close();
    error_.clear();
    void* h = openLibrary(path, error_);
    if (h == nullptr) return false;
    Exports e;
    const char* const* n = kExportNames;
    // Using &= rather than && runs every bind, so error lists all missing exports, not just the
    // first.
    bool ok = true;
    ok &= bind(h, n[0], e.load, error_);
    ok &= bind(h, n[1], e.dispose, error_);
    ok &= bind(h, n[2], e.getPluginVersion, error_);
    ok &= bind(h, n[3], e.setVehicleSpec, error_);
    ok &= bind(h, n[4], e.initialize, error_);
    ok &= bind(h, n[5], e.elapse, error_);
    ok &= bind(h, n[6], e.setPower, error_);
    ok &= bind(h, n[7], e.setBrake, error_);
    ok &= bind(h, n[8], e.setReverser, error_);
    ok &= bind(h, n[9], e.keyDown, error_);
    ok &= bind(h, n[10], e.keyUp, error_);
    ok &= bind(h, n[11], e.hornBlow, error_);
    ok &= bind(h, n[12], e.doorOpen, error_);
    ok &= bind(h, n[13], e.doorClose, error_);
    ok &= bind(h, n[14], e.setSignal, error_);
    ok &= bind(h, n[15], e.setBeaconData, error_);
    if (!ok) {
        // Functions are bound only into the local e, so the members stay null unless all sixteen
        // resolve.
        closeLibrary(h);
        return false;
    }
    handle_ = h;
    exports_ = e;
    return true;
}

void PluginLibrary::close() {
    if (handle_ != nullptr) closeLibrary(handle_);
    handle_ = nullptr;
    // Resets every function pointer to null along with the handle.
    exports_ = Exports{};
}

}  // namespace tovrin::host
