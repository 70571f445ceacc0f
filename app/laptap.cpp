// The plain binary, natively and in the browser.
#include "entry.h"

#include "engine/app.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

int main(int argc, char** argv) {
    int status = eng::runGame(laptap_main, argc, argv);
#ifdef __EMSCRIPTEN__
    // In the browser the game returns only when it could not run (a bad
    // option in the page's address): the page hears the status.
    emscripten_force_exit(status);
#endif
    return status;
}
