// A Qt Quick Test program whose documents see the module with stand-ins for every
// singleton: the shared controls and any screen whose states need no real object.
#include "quick_tests.h"

int main(int argc, char** argv) { return screens_rig::run_quick_tests(argc, argv); }
