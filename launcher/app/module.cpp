/*
 * Registers the Varnok.Launcher QML module. It registers meta types for the model base classes,
 * their enums and the launcher's classes, uncreatable types for the two lists, and singleton types
 * with factories. The static QQmlModuleRegistration at the end records this function, so the
 * engine runs it when a document first imports the module. main_document names the root document
 * in the module's resources.
 */
#include "launcher/app/module.h"

#include <QAbstractListModel>
#include <QQmlListProperty>
#include <QQmlModuleRegistration>
#include <QtQml/qqml.h>

#include "launcher/controls/controls.h"
#include "launcher/core/game_list.h"
#include "launcher/core/launcher.h"
#include "launcher/news/news.h"
#include "launcher/settings/game_settings.h"
#include "launcher/update/updater.h"
#include "launcher/userdata/user_data.h"

namespace {

constexpr const char* kUri = "Varnok.Launcher";

}  // namespace

void qml_register_types_Varnok_Launcher() {
  // These let QML properties, signals and invokable methods carry the model base pointers and
  // their enums.
  qRegisterMetaType<QAbstractItemModel*>();
  qRegisterMetaType<QAbstractListModel*>();
  qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
  qRegisterMetaType<QAbstractItemModel::CheckIndexOption>();

  // In name order. Each singleton's factory hands QML the object main made; UserData's
  // creates one of the engine's own.
  qmlRegisterUncreatableType<launcher::BuildLogModel>(kUri, 1, 0, "BuildLogModel", "Launcher.buildLogModel");
  qRegisterMetaType<launcher::BuildLogModel*>();

  qmlRegisterSingletonType<launcher::Controls>(kUri, 1, 0, "Controls", &launcher::Controls::create);
  qRegisterMetaType<launcher::Controls*>();

  qmlRegisterUncreatableType<launcher::GameList>(kUri, 1, 0, "GameList", "Launcher.games");
  qRegisterMetaType<launcher::GameList*>();
  qRegisterMetaType<QQmlListProperty<launcher::GameList>>();

  qmlRegisterSingletonType<launcher::GameSettings>(kUri, 1, 0, "GameSettings", &launcher::GameSettings::create);
  qRegisterMetaType<launcher::GameSettings*>();

  qmlRegisterSingletonType<launcher::Launcher>(kUri, 1, 0, "Launcher", &launcher::Launcher::create);
  qRegisterMetaType<launcher::Launcher*>();
  qRegisterMetaType<launcher::Launcher::State>();
  qRegisterMetaType<launcher::Launcher::DumpState>();
  qRegisterMetaType<launcher::Launcher::LaunchAction>();

  qmlRegisterSingletonType<launcher::News>(kUri, 1, 0, "News", &launcher::News::create);
  qRegisterMetaType<launcher::News*>();

  qmlRegisterSingletonType<launcher::Updater>(kUri, 1, 0, "Updater", &launcher::Updater::create);
  qRegisterMetaType<launcher::Updater*>();
  qRegisterMetaType<launcher::Updater::State>();

  // Each call makes a fresh UserData, and the engine owns the object the factory returns.
  qmlRegisterSingletonType<launcher::UserData>(kUri, 1, 0, "UserData", [](QQmlEngine*, QJSEngine*) -> QObject* {
    return new launcher::UserData;
  });
  qRegisterMetaType<launcher::UserData*>();

  // Makes version 1.0 of the module known, so an "import Varnok.Launcher 1.0" resolves.
  qmlRegisterModule(kUri, 1, 0);
}

namespace launcher {

// The path lies under the import path "qrc:/qt/qml" that the engine is given, in the module's
// folder.
QUrl main_document() { return QUrl("qrc:/qt/qml/Varnok/Launcher/qml/Main.qml"); }

}  // namespace launcher

// Makes the registration known before main runs; the engine calls it on the first import.
static const QQmlModuleRegistration registration(kUri, qml_register_types_Varnok_Launcher);
