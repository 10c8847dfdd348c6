// The desktop's file manager: showing one file selected in its folder.
#pragma once

#include <QString>

class QObject;

namespace launcher {

// Asks the desktop's file manager to show the file selected (the freedesktop
// FileManager1.ShowItems call on the session bus). Where nothing answers that call, the
// folder that holds the file is opened instead. The answer is awaited in the event loop;
// it is dropped when `context` is destroyed first.
void show_in_file_manager(const QString& file, QObject* context);

}  // namespace launcher
