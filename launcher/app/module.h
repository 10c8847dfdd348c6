// The QML module "Varnok.Launcher": the launcher's objects as singletons, the list
// model's type, and the window's documents and fonts as resources.
#pragma once

#include <QUrl>

// Registers the module's types; called by the QML engine when a document imports the
// module.
void Q_DECL_EXPORT qml_register_types_Varnok_Launcher();

namespace launcher {

// The window's root document, Main, in the module's resources.
QUrl main_document();

}  // namespace launcher
