#include "launcher_stand_in.h"

namespace screens_rig {

void LauncherStandIn::play(int index, bool testMenu, bool gameLog) {
  record(QString("play(%1, %2, %3)").arg(index).arg(testMenu ? "true" : "false", gameLog ? "true" : "false"));
}

void LauncherStandIn::record(const QString& call) {
  calls_.append(call);
  emit callsChanged();
}

}  // namespace screens_rig
