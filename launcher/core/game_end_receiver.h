// The way a game's end comes back from its detached wait thread to the GUI thread. The
// thread may outlive the controller and even the application object (with "close" the
// launcher quits while the game runs), so it posts only through one receiver that main
// installs over the application object and removes, under a lock, before that object
// is destroyed. The posted call itself checks whether the controller still exists.
#pragma once

#include <QObject>

#include <functional>

namespace launcher {

// While it lives, game ends are posted to `receiver` (the application object); its
// destructor stops that before returning, so declare it after the application.
class GameEndReceiver {
 public:
  explicit GameEndReceiver(QObject* receiver);
  ~GameEndReceiver();
  GameEndReceiver(const GameEndReceiver&) = delete;
  GameEndReceiver& operator=(const GameEndReceiver&) = delete;
};

// From any thread: queues `call` to run on the receiver's thread. False, and `call` is
// dropped, when no receiver is installed.
bool post_game_end(std::function<void()> call);

}  // namespace launcher
