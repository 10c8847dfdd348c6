#include "launcher/core/game_end_receiver.h"

#include <mutex>

namespace launcher {
namespace {

std::mutex receiver_lock;
QObject* receiver = nullptr;  // guarded by receiver_lock

}  // namespace

GameEndReceiver::GameEndReceiver(QObject* object) {
  const std::lock_guard<std::mutex> hold(receiver_lock);
  receiver = object;
}

GameEndReceiver::~GameEndReceiver() {
  // Once this returns no thread is inside post_game_end with the object any more.
  const std::lock_guard<std::mutex> hold(receiver_lock);
  receiver = nullptr;
}

bool post_game_end(std::function<void()> call) {
  const std::lock_guard<std::mutex> hold(receiver_lock);
  if (!receiver) return false;
  // Posting to a living object is safe from any thread; the lock keeps it living.
  return QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}

}  // namespace launcher
