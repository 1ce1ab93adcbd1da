// korvela in a web page: the same lesson on the browser back-end.

#include "app/program.h"
#include "console/backends/browser/browser_backend.h"
#include "console/backends/browser/browser_storage.h"
#include "console/console.h"

int main() {
    const auto backend = korvela::make_browser_backend();
    korvela::Console console(*backend, korvela::make_browser_storage());
    const int status = korvela::run_program(console);
    korvela::announce_program_end(status);
    return status;
}
