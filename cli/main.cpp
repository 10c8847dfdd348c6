#include "cli/cli.h"
#include "os/utf8.h"

// On Linux a console program never owns a window that would vanish with it, so
// there is no "Press Enter to close." wait.
int main(int argc, char** argv) { return cli::run(os::utf8_args(argc, argv)); }
