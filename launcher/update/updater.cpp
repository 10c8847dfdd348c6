/*
 * Drives one update at a time as a chain of asynchronous steps on the event loop. install starts
 * the download, and onDownloadFinished checks size and digest before unpack runs the archive tool.
 * testNewLauncher then runs the unpacked launcher with --version, and apply waits until no build
 * or game runs before it exchanges the files and asks to quit. Any failure goes through fail,
 * which stops the reply or child process in flight, returns to Idle and clears the update folder.
 * reply_, process_ and file_ are the live resources, and callbacks compare against them to ignore
 * events from work that was stopped.
 */
#include "launcher/update/updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

#include <filesystem>
#include <utility>

#include "installer/package.h"
#include "launcher/core/launcher.h"
#include "launcher/core/versions.h"
#include "launcher/update/install.h"
#include "launcher/update/version.h"
#include "os/utf8.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// The system's archive tool, by its fixed path: never one found on the search path.
const QString kTarProgram = QStringLiteral("/usr/bin/bsdtar");
constexpr int kFeedTimeoutMs = 10000;
constexpr int kDownloadTimeoutMs = 30000;
// A new launcher that has not answered --version by then does not start here.
constexpr int kLauncherTestLimitMs = 30000;
constexpr int kCleanUpDelayMs = 5000;
constexpr int kKillWaitMs = 5000;

QString text_of(const fs::path& path) { return QString::fromStdString(os::utf8(path)); }
QString native(const fs::path& path) { return QDir::toNativeSeparators(text_of(path)); }

const fs::path& home_dir() { return Launcher::instance->home().home; }

}  // namespace

Updater* Updater::instance = nullptr;

Updater::Updater(QObject* parent) : QObject(parent), app_path_(QCoreApplication::applicationFilePath()) {
  instance = this;
  network_.setTransferTimeout(kDownloadTimeoutMs);
  const Home& home = Launcher::instance->home();
  if (home.is_package) {
    std::error_code ec;
    // Only a launcher running from the home's own launcher file may install. An error, or a file
    // that does not exist, leaves is_package_launcher_ false.
    is_package_launcher_ = fs::equivalent(os::utf8_path(app_path_.toStdString()), launcher_exe(home.home), ec) && !ec;
  }
  if (!home.is_package || !Launcher::instance->homeError().isEmpty()) return;

  QFile marker(text_of(updated_from_path(home.home)));
  if (!marker.open(QIODevice::ReadOnly)) return;
  const QStringList lines = QString::fromUtf8(marker.readAll()).split(QLatin1Char('\n'));
  // The marker's second line is the package version before the update. A marker with fewer lines
  // leaves it empty, version_newer is then false, and the launcher-only message is shown.
  const QString before = lines.size() >= 2 ? lines[1].trimmed() : QString();
  const QString installed = installedVersion();
  // For example, before 1.0.2 and installed 1.1.0 gives the message that asks for the games to be
  // rebuilt, while equal versions give the launcher message.
  const QString text = version_newer(installed.toStdString(), before.toStdString())
                           ? "Varnok is updated to " + installed +
                                 ". Choose Update on each game you installed, to build it for this version."
                           : QStringLiteral("The launcher is updated to %1.").arg(kLauncherVersion);
  // A zero delay emits the message once the event loop runs rather than inside the constructor.
  QTimer::singleShot(0, this, [text] { emit Launcher::instance->message(text, false); });
  QTimer::singleShot(kCleanUpDelayMs, this, [this] {
    // The clean-up is skipped when an update has started in the meantime, since clean_up_update
    // would remove that update's files.
    if (state_ == Idle) clean_up_update(home_dir());
  });
}

Updater::~Updater() {
  stop();
  instance = nullptr;
}

Updater* Updater::create(QQmlEngine*, QJSEngine*) {
  // CppOwnership keeps the QML engine from deleting an object it did not create.
  QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
  return instance;
}

QString Updater::installedVersion() const {
  return QString::fromStdString(Launcher::instance->home().package.version);
}

QString Updater::name() const {
  // The offer follows the news setting, but an update under way stays in view.
  if (state_ == Idle && !Launcher::instance->prefs().news_enabled) return {};
  if (!is_update_offered(release_.version.toStdString(), release_.packageVersion.toStdString(), kLauncherVersion,
                         installedVersion().toStdString()))
    return {};
  // A newer package makes the offer name the package version. Otherwise only the launcher changes,
  // and its version is named.
  return rebuilds() ? "Varnok " + release_.packageVersion : "Varnok Launcher " + release_.version;
}

QString Updater::page() const { return name().isEmpty() ? QString() : release_.page; }

bool Updater::canInstall() const { return is_package_launcher_ && !release_.url.isEmpty() && !name().isEmpty(); }

bool Updater::rebuilds() const {
  return update_rebuilds(release_.packageVersion.toStdString(), installedVersion().toStdString());
}

// Rounds up to whole megabytes of 1,000,000 bytes, so 1,000,001 bytes shows as 2.
int Updater::sizeMB() const { return int((release_.size + 999999) / 1000000); }

void Updater::setState(State state) {
  state_ = state;
  emit changed();
}

void Updater::check() {
  const Launcher* launcher = Launcher::instance;
  if (state_ != Idle || !launcher->home().is_package || installedVersion().isEmpty() ||
      !launcher->homeError().isEmpty())
    return;
  QNetworkRequest request{QUrl(release_feed_endpoint())};
  request.setHeader(QNetworkRequest::UserAgentHeader, user_agent());
  request.setRawHeader("Accept", "application/vnd.github+json");
  request.setTransferTimeout(kFeedTimeoutMs);
  QNetworkReply* reply = network_.get(request);
  // Read only at the end: what is available is all that came (see News::refresh).
  connect(reply, &QNetworkReply::readyRead, reply, [reply] {
    // Nothing reads before finished, so bytesAvailable is the total received so far. Past the
    // limit, the abort ends the reply with an error.
    if (reply->bytesAvailable() > kReleaseFeedMaxBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { onReleaseReply(reply); });
}

void Updater::onReleaseReply(QNetworkReply* reply) {
  reply->deleteLater();
  if (reply->error() != QNetworkReply::NoError) {
    qWarning("update check: %s", qUtf8Printable(reply->errorString()));
    return;
  }
  // A reply that arrives during an update must not replace release_, which the running steps read.
  if (state_ != Idle) return;
  QString warning;
  const bool usable = read_release(reply->readAll(), release_web_prefix(), &release_, &warning);
  if (!warning.isEmpty()) qWarning("update check: %s", qUtf8Printable(warning));
  // On false, read_release leaves release_ unchanged, so there is nothing to signal.
  if (usable) emit changed();
}

void Updater::install() {
  if (state_ != Idle || !is_package_launcher_ || release_.url.isEmpty() || name().isEmpty()) return;
  const fs::path dir = update_dir(home_dir());
  clean_up_update(home_dir());
  std::error_code ec;
  // clean_up_update keeps the folder only for an unfinished update's old files, so a folder still
  // present here means those files stand in the way.
  if (fs::exists(fs::symlink_status(dir, ec))) {
    fail("an earlier update that didn't finish left Varnok's old files in " + native(dir / "old"));
    return;
  }
  fs::create_directories(dir / "new", ec);
  if (ec) {
    fail("could not make " + native(dir) + ": " + QString::fromStdString(ec.message()));
    return;
  }
  // The download is saved as update/<asset name>, the same name unpack later hands to the archive
  // tool.
  file_ = new QFile(text_of(dir / os::utf8_path(release_.asset.toStdString())), this);
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    const QString name = QDir::toNativeSeparators(file_->fileName());
    delete std::exchange(file_, nullptr);
    fail("could not write " + name);
    return;
  }
  // The per-download counters are reset so that a retry after a failure starts from zero.
  hash_ = installer::Sha256();
  received_ = 0;
  progress_ = 0;
  stopping_ = false;
  QNetworkRequest request{QUrl(release_.url)};
  request.setHeader(QNetworkRequest::UserAgentHeader, user_agent());
  request.setRawHeader("Accept", "application/octet-stream");
  QNetworkReply* reply = reply_ = network_.get(request);
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
    // A chunk from a reply that is no longer reply_ is dropped. A failed write or an over-long
    // download aborts the reply, and finished then reports it.
    if (reply == reply_ && !writeChunk(reply->readAll())) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { onDownloadFinished(reply); });
  setState(Downloading);
}

bool Updater::writeChunk(const QByteArray& bytes) {
  received_ += bytes.size();
  // Never more than the feed announced: the digest is only checked at the end.
  if (received_ > release_.size) return false;
  if (file_->write(bytes) != bytes.size()) return false;
  hash_.update(bytes.constData(), std::uint64_t(bytes.size()));
  // changed fires only when the whole percentage moves. For example, going from 0.494 to 0.501
  // moves from 49 to 50 and signals.
  const int percent = int(progress_ * 100);
  // release_.size is above zero here, because read_release sets url only with a positive size and
  // install requires url.
  progress_ = double(received_) / double(release_.size);
  if (int(progress_ * 100) != percent) emit changed();
  return true;
}

void Updater::onDownloadFinished(QNetworkReply* reply) {
  reply->deleteLater();
  if (reply != reply_) return;  // stopped: released by stop()
  reply_ = nullptr;
  // stop() raises stopping_ while it runs, so a finished signal delivered during it does nothing
  // more.
  if (stopping_) return;
  // The bytes still buffered are written and hashed before any check.
  bool written = writeChunk(reply->readAll()) && file_->flush();
  written = written && file_->error() == QFileDevice::NoError;
  const QString file_name = QDir::toNativeSeparators(file_->fileName());
  file_->close();
  delete std::exchange(file_, nullptr);

  // The size check comes first because an over-long download also makes writeChunk fail, and would
  // otherwise be reported as a write error.
  if (received_ > release_.size) {
    fail(QStringLiteral("the download is bigger than GitHub says it is"));
  } else if (!written) {
    fail("could not write " + file_name);
  } else if (reply->error() != QNetworkReply::NoError) {
    fail(reply->errorString());
  } else if (received_ < release_.size) {
    fail(QStringLiteral("the download ended early. Try again."));
  } else if (QString::fromStdString(hash_.hex()) != release_.sha256) {
    fail(QStringLiteral("the download isn't the package GitHub has (its SHA-256 is different). Try again."));
  } else {
    unpack();
  }
}

void Updater::unpack() {
  setState(Unpacking);
  auto* process = process_ = new QProcess(this);
  // Both the archive name and the target folder "new" are resolved against the update folder set
  // here.
  process->setWorkingDirectory(text_of(update_dir(home_dir())));
  // Merging the channels puts the tool's error output into the failure text.
  process->setProcessChannelMode(QProcess::MergedChannels);
  connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
    // Events from a process that is no longer process_ are ignored.
    if (process != process_) return;
    process_ = nullptr;
    process->deleteLater();
    if (code == 0 && status == QProcess::NormalExit) {
      testNewLauncher();
      return;
    }
    const QString output = QString::fromLocal8Bit(process->readAll()).trimmed();
    fail(QStringLiteral("could not unpack the package") + (output.isEmpty() ? QString() : ": " + output));
  });
  connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
    // Only a failed start is handled here. Other errors end in finished, which reports them.
    if (error != QProcess::FailedToStart || process != process_) return;
    process_ = nullptr;
    process->deleteLater();
    fail("could not run " + QDir::toNativeSeparators(kTarProgram) + " to unpack it");
  });
  process->start(kTarProgram, {QStringLiteral("-xf"), release_.asset, QStringLiteral("-C"), QStringLiteral("new")});
}

void Updater::testNewLauncher() {
  const fs::path unpacked = update_dir(home_dir()) / "new";
  // Links would carry the exchange, and the test run below, out of the home.
  if (std::string error; !check_no_links(unpacked, &error)) {
    fail(QString::fromStdString(error));
    return;
  }
  const fs::path root = find_package_root(unpacked);
  const QString not_a_package = QStringLiteral("the download isn't an Varnok package");
  if (root.empty()) {
    fail(not_a_package);
    return;
  }
  installer::Package package;
  std::string error;
  if (!installer::load_package(root, &package, &error)) {
    fail(not_a_package + (error.empty() ? QString() : " (" + QString::fromStdString(error) + ")"));
    return;
  }
  const QString version = QString::fromStdString(package.version);
  if (version != release_.packageVersion) {
    fail("the package is Varnok " + version + ", not " + release_.packageVersion);
    return;
  }

  auto* process = process_ = new QProcess(this);
  process->setWorkingDirectory(text_of(root));
  connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
    if (process != process_) return;
    process_ = nullptr;
    process->deleteLater();
    const QString output = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
    // The space after the version is part of the answer's shape: 1.0.2 is not 1.0.20.
    if (code == 0 && status == QProcess::NormalExit &&
        output.startsWith("Varnok Launcher " + release_.version + " ")) {
      // apply may find a build or game running and return, to run again on a later signal.
      setState(Waiting);
      apply();
      return;
    }
    qWarning("update: the new launcher said \"%s\" (exit code %d)", qUtf8Printable(output), code);
    fail(QStringLiteral("the new launcher doesn't start on this computer"));
  });
  connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || process != process_) return;
    process_ = nullptr;
    process->deleteLater();
    fail(QStringLiteral("the new launcher doesn't start on this computer"));
  });
  process->start(text_of(launcher_exe(root)), {QStringLiteral("--version")});
  // The timer is tied to the process, so it is dropped when the process is deleted. A kill ends in
  // finished with a crash exit, which fails the update.
  QTimer::singleShot(kLauncherTestLimitMs, process, [process] { process->kill(); });
}

void Updater::apply() {
  if (state_ != Waiting) return;
  Launcher* launcher = Launcher::instance;
  if (!launcher->buildingId().isEmpty() || !launcher->runningId().isEmpty()) {
    // UniqueConnection keeps repeated waits from stacking the same connection, so apply runs once
    // per signal.
    connect(launcher, &Launcher::buildingChanged, this, &Updater::apply, Qt::UniqueConnection);
    connect(launcher, &Launcher::runningChanged, this, &Updater::apply, Qt::UniqueConnection);
    return;
  }
  // Removes these waits, and every other connection from the launcher to this object, before the
  // exchange.
  launcher->disconnect(this);
  setState(Installing);
  const fs::path dir = update_dir(home_dir());
  std::string error;
  if (!install_update(home_dir(), find_package_root(dir / "new"), dir / "old", &error)) {
    fail(QString::fromStdString(error));
    return;
  }
  // Records the launcher version and the package version as they were before the exchange, which
  // the next start reads back in its constructor. A marker that cannot be written does not undo
  // the update.
  QSaveFile marker(text_of(updated_from_path(home_dir())));
  if (marker.open(QIODevice::WriteOnly)) {
    marker.write(QStringLiteral("%1\n%2\n").arg(kLauncherVersion, installedVersion()).toUtf8());
    marker.commit();
  }
  restart_pending_ = true;
  // restart_pending_ tells startNewLauncher, run once the event loop ends, to start the program at
  // app_path_.
  emit launcher->quitRequested();
}

void Updater::startNewLauncher() {
  if (!restart_pending_) return;
  // The running program's file now lies in update/old; its path holds the new launcher.
  if (!QProcess::startDetached(app_path_, {}, text_of(home_dir())))
    qWarning("update: could not open the new launcher, %s", qUtf8Printable(app_path_));
}

void Updater::fail(const QString& text) {
  // name() is read before setState(Idle), because in Idle it returns empty when news is off and
  // would blank the offer in the message.
  const QString offer = name();
  qWarning("update: %s", qUtf8Printable(text));
  stop();
  setState(Idle);
  // The clean-up runs after stop, so no download or child process still uses the files.
  clean_up_update(home_dir());
  emit Launcher::instance->message("Could not update to " + offer + ": " + text, true);
}

void Updater::cancel() {
  // The exchange runs to its end inside apply, so Installing has nothing to cancel, and Idle has
  // nothing to stop.
  if (state_ == Idle || state_ == Installing) return;
  stop();
  Launcher::instance->disconnect(this);
  setState(Idle);
  clean_up_update(home_dir());
}

void Updater::stop() {
  stopping_ = true;
  if (QNetworkReply* reply = std::exchange(reply_, nullptr)) {
    reply->abort();
    reply->deleteLater();
  }
  if (QProcess* process = std::exchange(process_, nullptr)) {
    // Disconnecting first keeps the finished handler, and so fail, from running for the killed
    // process.
    process->disconnect(this);
    process->kill();
    // Waits up to 5 s for the kill to take effect before deleting the object.
    process->waitForFinished(kKillWaitMs);
    delete process;
  }
  if (file_) {
    file_->close();
    delete std::exchange(file_, nullptr);
  }
  stopping_ = false;
}

}  // namespace launcher
