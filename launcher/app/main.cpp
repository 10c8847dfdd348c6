// Varnok, the launcher: lists, builds and starts the games of its folder.
#include "launcher/app/module.h"
#include "launcher/app/run.h"

int main(int argc, char** argv) { return launcher::run(argc, argv, launcher::main_document()); }
