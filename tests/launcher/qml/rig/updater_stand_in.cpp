/*
 * Records a call by name and tells QML through the shared changed signal.
 */
#include "updater_stand_in.h"

namespace screens_rig {

void UpdaterStandIn::record(const QString& call) {
  calls_.append(call);
  emit changed();
}

}  // namespace screens_rig
