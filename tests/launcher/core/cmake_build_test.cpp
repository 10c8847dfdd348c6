// Building a game of a source tree with the real cmake and ninja: a small tree laid out
// by the test, with a preset and a game target that builds a real program. Also the
// refusals of build, which are the same for both kinds of home.
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "build_watch.h"
#include "image_fixture.h"
#include "disc/sha1.h"
#include "launcher/core/launcher.h"
#include "support/disc_writer.h"

using image_fixture::LockHolder;
using image_fixture::text;
using launcher::Launcher;
namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// PATH for the length of a test.
class SearchPath {
 public:
  explicit SearchPath(const QByteArray& value) : old_(qgetenv("PATH")) { qputenv("PATH", value); }
  ~SearchPath() { qputenv("PATH", old_); }

 private:
  QByteArray old_;
};

// What a slow step of the tree does: says it started, and writes the marker later,
// unless it is stopped first.
constexpr const char* kSlowStep = "touch \"$1/started\"\nsleep 5\ntouch \"$1/marker\"\n";

struct TreeOptions {
  bool broken = false;            // the game's source does not compile
  bool slow_configure = false;    // the configure step runs the slow step
  bool slow_build = false;        // the game's target runs it, under ninja
};

// A source tree with one game, "Tree Demo", whose disc image lies in the tree's ISO folder.
// The launcher configures from the preset named like the build folder, which is
// "clang-cl" until a program of the game was built in another one.
struct Tree {
  fs::path root;
  fs::path image;
  std::vector<std::uint8_t> dol;

  fs::path build() const { return root / "build" / "clang-cl"; }
  fs::path program() const { return build() / "games" / "demo" / "demo"; }

  launcher::Home load() const {
    launcher::Home home;
    std::string error;
    if (!launcher::load_home(root, {}, &home, &error)) qFatal("%s", error.c_str());
    return home;
  }
};

Tree lay_out_tree(const fs::path& root, const TreeOptions& options = {}) {
  Tree tree;
  tree.root = root;
  tree.dol = testing_support::make_dol({testing_support::pattern(512, 7)});
  tree.image = root / "ISO" / "demo.iso";
  testing_support::write_disc(tree.image, "VTRE01", tree.dol, {});
  write_file(root / "games" / "demo" / "game.toml",
             "id = 'VTRE01'\ntitle = 'Tree Demo'\nexecutable = 'demo'\ndol_sha1 = '" +
                 disc::to_hex(disc::sha1(tree.dol.data(), tree.dol.size())) + "'\n");
  write_file(root / "CMakePresets.json", R"({
  "version": 3,
  "configurePresets": [{
    "name": "clang-cl",
    "generator": "Ninja",
    "binaryDir": "${sourceDir}/build/${presetName}",
    "cacheVariables": {"CMAKE_BUILD_TYPE": "Release"}
  }]
})");
  std::string cmake = R"(cmake_minimum_required(VERSION 3.21)
project(tree CXX)
option(VARNOK_BUILD_GAMES "Build the games" OFF)
message(STATUS "Search path: $ENV{PATH}")
message(STATUS "Make program: ${CMAKE_MAKE_PROGRAM}")
message(NOTICE "Error: a capital one is no error line")
message(NOTICE "   tree error: the first one   ")
message(NOTICE "tree error: a later one")
)";
  if (options.slow_configure) cmake += "execute_process(COMMAND sh ${CMAKE_SOURCE_DIR}/slow.sh ${CMAKE_SOURCE_DIR})\n";
  cmake += "if(VARNOK_BUILD_GAMES)\n  add_subdirectory(games/demo)\nendif()\n";
  write_file(root / "CMakeLists.txt", cmake);
  write_file(root / "slow.sh", kSlowStep);

  std::string game = "add_executable(demo main.cpp)\n"
                     "set_target_properties(demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/games/demo)\n";
  if (options.slow_build)
    game += "add_custom_target(slow COMMAND sh ${CMAKE_SOURCE_DIR}/slow.sh ${CMAKE_SOURCE_DIR})\n"
            "add_dependencies(demo slow)\n";
  write_file(root / "games" / "demo" / "CMakeLists.txt", game);
  write_file(root / "games" / "demo" / "main.cpp",
             options.broken ? "int main() { return undefined_name; }\n"
                            : "#include <cstdio>\nint main() { std::puts(\"demo runs\"); }\n");
  return tree;
}

// The row with another disc image than the scan found, until the next scan.
void use_image(Launcher& controller, int index, const QString& image) {
  QTRY_VERIFY(!controller.checking());
  launcher::GameRow row = controller.games()->rows().at(index);
  row.image = image;
  controller.games()->setRow(index, row);
}

launcher::GameRow row(Launcher& controller) { return controller.games()->rows().at(0); }

QString first_line_with(const QStringList& lines, const QString& part) {
  for (const QString& line : lines)
    if (line.contains(part)) return line;
  return {};
}

}  // namespace

class CMakeBuildTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  fs::path root() const { return dir_->path().toStdString(); }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
  }

  void aTreeGameIsBuiltWithCMakeAndNinja() {
    const Tree tree = lay_out_tree(root());
    // cmake and ninja are taken from the search path, and CMake gets its own folder
    // first on the path, in the platform's form.
    const fs::path tools = root() / "tools";
    fs::create_directories(tools);
    fs::create_symlink(QStandardPaths::findExecutable("cmake").toStdString(), tools / "cmake");
    fs::create_symlink(QStandardPaths::findExecutable("ninja").toStdString(), tools / "ninja");
    SearchPath path(QByteArray::fromStdString(tools.string()) + ":" + qgetenv("PATH"));

    Launcher controller(tree.load(), "", "");
    QTRY_COMPARE(row(controller).image, text(tree.image));
    QCOMPARE(row(controller).gameState, int(Launcher::NotBuilt));
    BuildWatch watch(&controller);
    controller.build(0);
    QVERIFY(watch.wait_for_end());
    QCOMPARE(watch.text(), QString("Tree Demo is ready to play."));
    QVERIFY(!watch.error());
    QTRY_COMPARE(row(controller).gameState, int(Launcher::Ready));

    QCOMPARE(read_file(tree.root / "orig" / "VTRE01" / "sys" / "main.dol"),
             std::string(tree.dol.begin(), tree.dol.end()));
    const QStringList log = controller.buildLog();
    QCOMPARE(log.value(0), "Reading " + text(tree.image));
    QCOMPARE(log.value(1), QString("Configuring with CMake"));
    QVERIFY(log.contains("-- Search path: " + text(tools) + ":" + qgetenv("PATH")));
    QVERIFY(log.contains("-- Make program: " + text(tools / "ninja")));
    QVERIFY(!first_line_with(log, "Preset CMake variables:").isEmpty());
    QVERIFY(log.contains("Building with CMake"));
    QVERIFY(log.contains("[2/2] Linking CXX executable games/demo/demo"));
    for (const QString& line : log) QVERIFY2(!line.isEmpty() && !line.endsWith('\r'), qPrintable(line));
    QCOMPARE(QString::fromStdString(read_file(tree.build() / "launcher-build.log")), log.join('\n') + '\n');

    // Indeterminate while reading and configuring, then ninja's counts, then -1 again.
    QCOMPARE(watch.progress, (std::vector<double>{-1, 0.5, 1, -1}));
    QCOMPARE(watch.texts.value(0), QString("Getting ready"));
    QCOMPARE(watch.texts.last(), QString());
    QCOMPARE(controller.buildingId(), QString());

    QProcess game;
    game.start(text(tree.program()), {});
    QVERIFY(game.waitForFinished(30000));
    QCOMPARE(game.readAllStandardOutput(), QByteArray("demo runs\n"));

    // With a CMakeCache.txt the tree is configured again in place, not from its preset.
    // The log's model is emptied once as the build starts and then grows a row at a time.
    launcher::BuildLogModel* model = controller.buildLogModel();
    QCOMPARE(model->rowCount(), log.size());
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    controller.build(0);
    QVERIFY(watch.wait_for_end(2));
    QCOMPARE(watch.text(1), QString("Tree Demo is ready to play."));
    QVERIFY(first_line_with(controller.buildLog(), "Preset CMake variables:").isEmpty());
    QVERIFY(controller.buildLog().contains("ninja: no work to do."));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), controller.buildLog().size());
    QStringList rows;
    for (int i = 0; i < model->rowCount(); ++i)
      rows.append(model->data(model->index(i), model->roleNames().key("line")).toString());
    QCOMPARE(rows, controller.buildLog());
  }

  void aFailedBuildNamesItsFirstErrorAndTheLog() {
    const Tree tree = lay_out_tree(root(), {.broken = true});
    Launcher controller(tree.load(), "", "");
    QTRY_COMPARE(row(controller).image, text(tree.image));
    BuildWatch watch(&controller);
    controller.build(0);
    QVERIFY(watch.wait_for_end());
    const QString log_path = text(tree.build() / "launcher-build.log");
    QCOMPARE(watch.text(), "Could not build Tree Demo: tree error: the first one (All of it is in " + log_path + ")");
    QVERIFY(watch.error());
    // The compiler's error came later and is in the log.
    QVERIFY(first_line_with(controller.buildLog(), "error:").contains("tree error: the first one"));
    QVERIFY(!first_line_with(controller.buildLog(), "main.cpp:1:").isEmpty());
    QVERIFY(!fs::exists(tree.root / "user" / "logs"));  // a source tree keeps only its own log
  }

  void aCMakeThatCannotStartIsNamed() {
    const Tree tree = lay_out_tree(root());
    fs::create_directories(root() / "empty");
    SearchPath path(QByteArray::fromStdString((root() / "empty").string()));
    Launcher controller(tree.load(), "", "");
    QTRY_COMPARE(row(controller).image, text(tree.image));
    BuildWatch watch(&controller);
    controller.build(0);
    QVERIFY(watch.wait_for_end());
    QVERIFY2(watch.text().startsWith("Could not build Tree Demo: Could not run CMake (cmake): "), qPrintable(watch.text()));
    QVERIFY(watch.text().size() > QString("Could not build Tree Demo: Could not run CMake (cmake): ").size());
    QVERIFY(watch.error());
    QCOMPARE(controller.buildLog(), QStringList({"Reading " + text(tree.image), "Configuring with CMake"}));
  }

  void aStopEndsTheWholeCMakeTree_data() {
    QTest::addColumn<bool>("inBuild");
    QTest::addColumn<bool>("quit");
    QTest::newRow("cancel while configuring") << false << false;
    QTest::newRow("cancel while ninja builds") << true << false;
    QTest::newRow("quit while ninja builds") << true << true;
  }

  void aStopEndsTheWholeCMakeTree() {
    QFETCH(bool, inBuild);
    QFETCH(bool, quit);
    const Tree tree = lay_out_tree(root(), {.slow_configure = !inBuild, .slow_build = inBuild});
    auto controller = std::make_unique<Launcher>(tree.load(), "", "");
    QTRY_COMPARE(row(*controller).image, text(tree.image));
    BuildWatch watch(controller.get());
    controller->build(0);
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(tree.root / "started"), 120000);

    if (quit) {
      controller.reset();
    } else {
      QVERIFY(!controller->stopping());
      controller->cancelBuild();
      QVERIFY(controller->stopping());
      QCOMPARE(controller->progressText(), QString("Stopping"));
      QVERIFY(watch.wait_for_end(1, 60));
      QCOMPARE(watch.text(), QString("Stopped building Tree Demo."));
      QVERIFY(!watch.error());
      QVERIFY(!controller->stopping());
    }
    // The slow step would write its marker five seconds after it started.
    QTest::qWait(6000);
    QVERIFY(!fs::exists(tree.root / "marker"));
  }

  void buildIsRefusedWithoutAnImageWhileBuildingAndForTheRunningGame() {
    write_file(root() / "games" / "one" / "game.toml", "id = 'VONE01'\ntitle = 'One'\nexecutable = 'one'\n");
    write_file(root() / "games" / "two" / "game.toml", "id = 'VTWO01'\ntitle = 'Two'\nexecutable = 'two'\n");
    launcher::Home home;
    std::string error;
    QVERIFY(launcher::load_home(root(), {}, &home, &error));
    Launcher controller(std::move(home), "", "");
    use_image(controller, 1, text(root() / "no-such.iso"));
    QSignalSpy building(&controller, &Launcher::buildingChanged);
    QSignalSpy progress(&controller, &Launcher::progressChanged);
    QSignalSpy messages(&controller, &Launcher::message);

    controller.cancelBuild();
    controller.build(-1);
    controller.build(2);
    controller.build(0);  // no image
    LockHolder running(root() / "user", "VTWO01");
    QTRY_COMPARE(controller.runningId(), QString("VTWO01"));
    controller.build(1);  // the game is running
    QCOMPARE(building.count() + progress.count() + messages.count(), 0);

    // Another game may be built while one runs.
    use_image(controller, 0, text(root() / "no-such.iso"));
    controller.build(0);
    QCOMPARE(building.count(), 1);
    QCOMPARE(controller.buildingId(), QString("VONE01"));
    const int signals_so_far = progress.count();
    controller.build(0);  // one build at a time
    controller.build(1);
    QCOMPARE(building.count(), 1);
    QCOMPARE(progress.count(), signals_so_far);
    QVERIFY(messages.wait(60000));
    QVERIFY(messages.value(0).value(0).toString().startsWith("Could not build One: " + text(root() / "no-such.iso") + ": "));
  }
};

QTEST_GUILESS_MAIN(CMakeBuildTest)
#include "cmake_build_test.moc"
