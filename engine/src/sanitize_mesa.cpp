// Sanitizer builds only (LAPTAP_SANITIZE, LAPTAP_FUZZ), linked into the
// programs that open a GL context.
//
// Mesa unloads its GL driver when the context goes at exit. What the driver
// allocated is then pointed at only from the driver's own globals, which the
// unloading takes away, so LeakSanitizer reported some 7 KB "leaked" on every
// clean --headless run, in frames it could no longer even name. Two pieces
// make a clean run read clean without hiding a leak of ours:
//  - Mesa's libraries are never unloaded here (their dlclose is skipped), so
//    their memory stays reachable and their frames keep their names;
//  - what Mesa itself never frees is suppressed by Mesa's module names, and
//    nothing else is.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

bool isMesa(const char* path) {
    static const char* const kModules[] = {"libEGL_mesa", "libGLX_mesa", "_dri.so", "libgallium", "libglapi",
                                           "libgbm", "libLLVM"};
    if (!path) return false;
    for (const char* m : kModules)
        if (std::strstr(path, m)) return true;
    return false;
}

}  // namespace

extern "C" int dlclose(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && isMesa(map->l_name)) return 0;
    using Close = int (*)(void*);
    static Close realClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    return realClose ? realClose(handle) : 0;
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:_dri.so\n"
           "leak:libgallium\n"
           "leak:libglapi.so\n"
           "leak:libgbm.so\n"
           "leak:libLLVM\n";
}
