// The look every launcher window starts from: the control style, the two interface fonts
// as the application font, and the link colour.
#pragma once

#include <QGuiApplication>

namespace launcher {

// Sets the application's name and version, the "Basic" control style, the interface
// fonts from the module's resources and the palette's link colour. Before any window.
void set_look(QGuiApplication& app);

}  // namespace launcher
