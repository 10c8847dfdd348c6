// Both files that the games read are written and read alike under a locale whose
// decimal separator is a comma: the application takes the user's locale at start.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "launcher/controls/controls_file.h"
#include "launcher/controls/input.h"
#include "launcher/settings/settings_file.h"

namespace {

constexpr const char* kGerman = "de_DE.UTF-8";

bool locale_exists(const char* name) {
  // newlocale gives null when the locale cannot be found on the locale path.
  locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
  if (!locale) return false;
  // The probe locale is only needed to test existence, so it is freed at once.
  freelocale(locale);
  return true;
}

// Builds the German locale into `folder` when the system has none, and points the C
// library there. Returns false when it cannot be had.
bool provide_german_locale(const QString& folder) {
  if (locale_exists(kGerman)) return true;
  QProcess localedef;
  // localedef compiles the de_DE source with the UTF-8 charset into folder/de_DE.UTF-8.
  localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", QDir(folder).filePath(kGerman)});
  // Compiling can be slow, so the wait allows up to 120000 ms, two minutes.
  if (!localedef.waitForFinished(120000) || localedef.exitCode() != 0) {
    std::fprintf(stderr, "localedef failed: %s\n", localedef.readAllStandardError().constData());
    return false;
  }
  // LOCPATH points the C library at the folder, and the second check confirms the built locale is
  // found there.
  setenv("LOCPATH", QFile::encodeName(folder).constData(), 1);
  return locale_exists(kGerman);
}

QByteArray read_all(const QString& path) {
  QFile file(path);
  // An unopenable file gives an empty array, so the contains checks fail instead of passing by
  // accident.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class NumberFormatTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    char text[16];
    // Under the comma locale, printf must print 0,12. This proves that a writer using the C
    // library's locale unchanged would be caught.
    std::snprintf(text, sizeof text, "%.2f", 0.12);
    QCOMPARE(QByteArray(text), QByteArray("0,12"));  // the trap is set
  }

  void controlsFileKeepsDecimalPoints() {
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("controls.toml").toStdString();
    launcher::Input input;
    std::string error;
    QVERIFY(input.load(path, &error));
    input.set_steering_speed(2.5f);
    QVERIFY(input.save(&error));
    const QByteArray text = read_all(QString::fromStdString(path));
    // Each number is written with two decimals and a point. The surrounding newlines make each
    // check match a whole line.
    for (const char* line : {"\ndeadzone = 0.12\n", "\ndeadzone = 0.00\n", "\nspeed = 2.50\n", "\nstrength = 1.00\n"}) {
      QVERIFY2(text.contains(line), line);
    }
    // No value anywhere may carry a comma decimal.
    QVERIFY(!text.contains("0,"));

    launcher::InputConfig config;
    std::string warnings;
    // Parsing takes point decimals under the same locale.
    QVERIFY(launcher::parse_controls("[gamepad]\ndeadzone = 0.25\n[steering]\nspeed = 1.5\n", config, warnings));
    QCOMPARE(config.set(launcher::InputDevice::Gamepad).deadzone, 0.25f);
    QCOMPARE(config.steering_speed, 1.5f);
  }

  void settingsFileKeepsPlainNumbers() {
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("settings.toml").toStdString();
    launcher::Settings settings;
    settings.port = 28500;
    // Four- and five-digit values are used because a locale-aware formatter could insert a
    // digit-grouping separator into them.
    settings.window_width = 16384;
    std::string error;
    QVERIFY(launcher::write_settings(path, settings, &error));
    const QByteArray text = read_all(QString::fromStdString(path));
    QVERIFY(text.contains("\nwindow_width = 16384\n"));
    QVERIFY(text.contains("\nport = 28500\n"));

    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // window_width is written as a decimal, and reading must accept it as the integer 2000.
    file.write("[video]\nwindow_width = 2000.0\n");
    file.close();
    launcher::Settings read;
    std::string message;
    QVERIFY(launcher::read_settings(path, read, &message));
    QCOMPARE(read.window_width, 2000);
  }
};

int main(int argc, char** argv) {
  QTemporaryDir locales;
  // Without a comma locale the test proves nothing, so it fails with exit code 1.
  if (!provide_german_locale(locales.path())) return 1;
  // LC_ALL overrides every other locale variable, so the whole process uses the German locale.
  setenv("LC_ALL", kGerman, 1);
  QCoreApplication app(argc, argv);  // takes the locale from the environment
  NumberFormatTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "number_format_test.moc"
