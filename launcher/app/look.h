// The application's name, fonts, link colour and control style.
#pragma once

#include <QGuiApplication>

namespace launcher {

// Sets what every screen takes for granted: the application's name and version, the
// "Basic" control style, the two interface fonts (regular as the application font) and
// the link colour.
void apply_look(QGuiApplication& app);

}  // namespace launcher
