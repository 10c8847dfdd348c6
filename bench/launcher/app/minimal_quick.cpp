// The smallest Qt Quick program worth comparing with: one window of the launcher's size
// showing one text.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQmlApplicationEngine engine;
  engine.loadData("import QtQuick\nimport QtQuick.Window\n"
                  "Window { visible: true; width: 1280; height: 760; Text { text: 'Varnok' } }\n");
  return engine.rootObjects().isEmpty() ? 1 : QGuiApplication::exec();
}
