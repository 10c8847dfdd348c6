// The launcher with a root document of the test's choosing (VARNOK_TEST_DOCUMENT, else
// the module's own), which also tells on standard error what VARNOK_LAUNCHER was when
// the application object was made.
#include <QCoreApplication>

#include <cstdio>

#include "launcher/app/module.h"
#include "launcher/app/run.h"

static void report_environment() {
  std::fprintf(stderr, "application made with VARNOK_LAUNCHER=%s\n", qgetenv("VARNOK_LAUNCHER").constData());
}
Q_COREAPP_STARTUP_FUNCTION(report_environment)

int main(int argc, char** argv) {
  const QString document = qEnvironmentVariable("VARNOK_TEST_DOCUMENT");
  return launcher::run(argc, argv, document.isEmpty() ? launcher::main_document() : QUrl::fromLocalFile(document));
}
