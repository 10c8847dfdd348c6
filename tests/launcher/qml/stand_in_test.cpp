// A stand-in is only worth its pictures while the screens cannot tell it from the real
// object: every property, enum, signal and method of the real one must be on the stand-in
// under the same name, with the same type and the same change signal.
#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QTest>

#include "launcher/core/launcher.h"
#include "launcher/update/updater.h"
#include "launcher_stand_in.h"
#include "updater_stand_in.h"

Q_DECLARE_METATYPE(const QMetaObject*)

namespace {

QStringList differences(const QMetaObject& real, const QMetaObject& stand_in) {
  QStringList found;
  for (int i = real.propertyOffset(); i < real.propertyCount(); ++i) {
    const QMetaProperty property = real.property(i);
    const int at = stand_in.indexOfProperty(property.name());
    if (at < 0) {
      found << QString("property %1 is missing").arg(property.name());
      continue;
    }
    const QMetaProperty other = stand_in.property(at);
    if (other.metaType() != property.metaType())
      found << QString("property %1 is %2, not %3").arg(property.name(), other.typeName(), property.typeName());
    if (property.isWritable() && !other.isWritable()) found << QString("property %1 is read-only").arg(property.name());
    // A constant of the real object may change on the stand-in, but a property with a
    // change signal must announce its changes by the same one.
    if (property.hasNotifySignal() && other.notifySignal().name() != property.notifySignal().name())
      found << QString("property %1 announces changes by %2, not %3")
                   .arg(property.name(), other.notifySignal().name(), property.notifySignal().name());
  }
  for (int i = real.enumeratorOffset(); i < real.enumeratorCount(); ++i) {
    const QMetaEnum enumeration = real.enumerator(i);
    const int at = stand_in.indexOfEnumerator(enumeration.name());
    if (at < 0) {
      found << QString("enum %1 is missing").arg(enumeration.name());
      continue;
    }
    const QMetaEnum other = stand_in.enumerator(at);
    for (int k = 0; k < enumeration.keyCount(); ++k)
      if (other.keyToValue(enumeration.key(k)) != enumeration.value(k))
        found << QString("%1::%2 is not %3").arg(enumeration.name(), enumeration.key(k)).arg(enumeration.value(k));
    if (other.keyCount() != enumeration.keyCount()) found << QString("enum %1 has other keys").arg(enumeration.name());
  }
  for (int i = real.methodOffset(); i < real.methodCount(); ++i) {
    const QMetaMethod method = real.method(i);
    if (method.access() != QMetaMethod::Public) continue;
    const int at = stand_in.indexOfMethod(method.methodSignature().constData());
    if (at < 0 || stand_in.method(at).methodType() != method.methodType())
      found << QString("%1 %2 is missing")
                   .arg(method.methodType() == QMetaMethod::Signal ? "signal" : "method", method.methodSignature());
  }
  return found;
}

}  // namespace

class StandInTest : public QObject {
  Q_OBJECT

 private slots:
  void same_as_real_data() {
    QTest::addColumn<const QMetaObject*>("real");
    QTest::addColumn<const QMetaObject*>("standIn");
    QTest::newRow("Launcher") << &launcher::Launcher::staticMetaObject << &screens_rig::LauncherStandIn::staticMetaObject;
    QTest::newRow("Updater") << &launcher::Updater::staticMetaObject << &screens_rig::UpdaterStandIn::staticMetaObject;
  }

  void same_as_real() {
    QFETCH(const QMetaObject*, real);
    QFETCH(const QMetaObject*, standIn);
    QCOMPARE(differences(*real, *standIn), QStringList());
  }

  // The comparison itself finds a difference: a stand-in of the wrong object fails.
  void tells_objects_apart() {
    QVERIFY(!differences(launcher::Launcher::staticMetaObject, launcher::GameList::staticMetaObject).isEmpty());
  }
};

QTEST_GUILESS_MAIN(StandInTest)
#include "stand_in_test.moc"
