// screens_shot: saves a PNG of a QML document, or of the window it makes, in a chosen
// state, with the launcher's module (stand-ins for its singletons unless --home names a
// real home for the controller). Runs on any platform plugin: QT_QPA_PLATFORM=offscreen
// draws with the software scene graph, xvfb-run with OpenGL through Mesa.
//
//   screens_shot [--size WxH] [--eval JS]... [--focus NAME]... [--hover NAME]...
//                [--click NAME]... [--after MS]
//                [--home DIR [--news FEED] [--user-data] [--stand-in] [--gamepad NAME]... [--game-running]]
//                DOCUMENT OUT.png
//
// --eval runs a script in the document's own scope (its ids and the module's singletons)
// once the window shows; --click then clicks the middle of each named item in turn (a
// button that opens a menu or a dialog). The picture is taken when the window has drawn no frame for a
// while, so every transition has ended; or, with --after, that many milliseconds after
// the scripts ran, for a scene that never stops moving (a running progress animation). --focus and --hover show items by object name
// as they look with keyboard focus (gained by Tab) or under the mouse: each is drawn in
// a picture of its own, and its area is laid over the main picture, so one picture shows
// several of them. With --home the real controller, GameSettings, Controls, News and
// Updater work over that home and its user folder; News stays off, so nothing is
// fetched, unless --news names a feed file for it to read (the home's CHANGELOG.md gives
// the release notes; no Updater then, so no release feed is asked). --user-data adds the
// real UserData, --stand-in keeps the controller's stand-in in the screens' sight while
// the real one serves the other objects. --gamepad attaches a virtual controller of that name (SDL's) and waits until
// Controls has it, --game-running puts GameSettings and Controls in the state a running
// game leaves them in. Any QML warning fails the run.
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <SDL3/SDL.h>

#include "launcher/controls/controls.h"
#include "launcher/core/launcher.h"
#include "launcher/news/news.h"
#include "launcher/settings/game_settings.h"
#include "launcher/update/updater.h"
#include "module.h"
#include "support/virtual_controller.h"

namespace {

constexpr int kQuietMs = 300;       // no frame for this long: the window has settled
constexpr int kSettleLimitMs = 10000;
constexpr int kVariantMargin = 6;   // around a focused or hovered item: its ring and shadow

QStringList warnings;

void keep_warning(const QString& text) {
  warnings.append(text);
  std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Waits until the window has drawn no frame for kQuietMs (a window with nothing new to
// draw draws none). False when it still draws after kSettleLimitMs.
bool settle(QQuickWindow* window, const char* what) {
  int frames = 0;
  QElapsedTimer since_start, since_frame;
  since_start.start();
  since_frame.start();
  const QMetaObject::Connection counter = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
    ++frames;
    since_frame.restart();
  });
  window->requestUpdate();
  while (since_frame.elapsed() < kQuietMs && since_start.elapsed() < kSettleLimitMs) QTest::qWait(20);
  QObject::disconnect(counter);
  const bool settled = since_start.elapsed() < kSettleLimitMs;
  std::printf("%s: %s after %lld ms, %d frames\n", what, settled ? "settled" : "still drawing", since_start.elapsed(),
              frames);
  return settled;
}

// The item of that object name in the window's visual tree, whoever created it.
QQuickItem* find_below(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = find_below(child, name)) return found;
  return nullptr;
}

// Where Tab would put the focus inside the item: the item itself, or the first item below
// it that takes focus by Tab (the slider inside a row with its value).
QQuickItem* tab_target(QQuickItem* item) {
  if (item->activeFocusOnTab()) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = tab_target(child)) return found;
  return nullptr;
}

QQuickItem* find_item(QQuickWindow* window, const QString& name) {
  QQuickItem* item = find_below(window->contentItem(), name);
  if (!item) keep_warning("no item named " + name);
  return item;
}

// The item's area in the window, with a margin, inside the picture.
QRect area_of(QQuickItem* item, const QImage& picture) {
  const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  return scene.toAlignedRect().adjusted(-kVariantMargin, -kVariantMargin, kVariantMargin, kVariantMargin)
      .intersected(picture.rect());
}

// The launcher's background colour, from the module's Theme.
QColor background_colour(QQmlEngine& engine) {
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nimport Varnok.Launcher\nQtObject { property color value: Theme.asphalt }", QUrl());
  std::unique_ptr<QObject> theme(component.create());
  for (const QQmlError& error : component.errors()) keep_warning(error.toString());
  return theme ? theme->property("value").value<QColor>() : QColor(Qt::black);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  screens_rig::prepare_application();
  // A steady caret, so that a focused field looks the same in every picture and the
  // window can settle.
  QGuiApplication::styleHints()->setCursorFlashTime(0);

  QCommandLineParser parser;
  parser.setApplicationDescription("Saves a picture of a QML document of the launcher's module.");
  parser.addHelpOption();
  const QCommandLineOption size_option("size", "The window's size.", "WxH");
  const QCommandLineOption eval_option("eval", "A script to run in the document's scope.", "js");
  const QCommandLineOption focus_option("focus", "An item to show with keyboard focus.", "name");
  const QCommandLineOption hover_option("hover", "An item to show under the mouse.", "name");
  const QCommandLineOption home_option("home", "A home for the real objects.", "dir");
  const QCommandLineOption news_option("news", "A news feed file for the real News object (with --home).", "file");
  const QCommandLineOption user_data_option("user-data", "With --home: the real UserData too.");
  const QCommandLineOption stand_in_option("stand-in", "With --home: the screens see the controller's stand-in.");
  const QCommandLineOption gamepad_option("gamepad", "A virtual controller to attach (with --home).", "name");
  const QCommandLineOption game_option("game-running", "Settings and controls as while a game runs (with --home).");
  const QCommandLineOption click_option("click", "An item to click before the picture.", "name");
  const QCommandLineOption after_option("after", "Take the picture this long after the scripts, moving or not.", "ms");
  parser.addOptions({size_option, eval_option, focus_option, hover_option, home_option, news_option, user_data_option,
                     stand_in_option, gamepad_option, game_option, click_option, after_option});
  parser.addPositionalArgument("document", "The document: a file, or a qrc: address.");
  parser.addPositionalArgument("picture", "The PNG file to write.");
  parser.process(app);
  if (parser.positionalArguments().size() != 2) parser.showHelp(2);
  const QString document = parser.positionalArguments()[0];
  const QString out = parser.positionalArguments()[1];
  QSize size;
  if (parser.isSet(size_option)) {
    const QStringList parts = parser.value(size_option).split('x');
    if (parts.size() == 2) size = QSize(parts[0].toInt(), parts[1].toInt());
  }

  // Made in the launcher's order, destroyed in the reverse one.
  std::unique_ptr<launcher::Launcher> controller;
  std::unique_ptr<launcher::GameSettings> settings;
  std::unique_ptr<launcher::Controls> controls;
  std::unique_ptr<launcher::Updater> updater;
  std::unique_ptr<launcher::News> news;
  if (parser.isSet(home_option)) {
    QString error;
    const std::filesystem::path home = std::filesystem::absolute(parser.value(home_option).toStdString());
    controller = screens_rig::real_launcher(home, &error);
    if (!error.isEmpty()) keep_warning(error);
    const QString user = QString::fromStdString((home / "user").string());
    settings = std::make_unique<launcher::GameSettings>(user + "/settings.toml");
    controls = std::make_unique<launcher::Controls>(user + "/controls.toml");
    if (parser.isSet(news_option)) {
      controller->prefs().news_url = QUrl::fromLocalFile(QFileInfo(parser.value(news_option)).absoluteFilePath())
                                         .toString()
                                         .toStdString();
    } else {
      controller->prefs().news_enabled = false;
      updater = std::make_unique<launcher::Updater>();
    }
    news = std::make_unique<launcher::News>();
    screens_rig::RealObjects objects{parser.isSet(stand_in_option) ? nullptr : controller.get(), settings.get(),
                                     controls.get(), news.get(), updater.get()};
    objects.user_data = parser.isSet(user_data_option);
    screens_rig::use_real_objects(objects);
  }

  QQmlEngine engine;
  screens_rig::prepare_engine(engine);
  engine.setOutputWarningsToStandardError(false);
  QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError>& errors) {
    for (const QQmlError& error : errors) keep_warning(error.toString());
  });
  const QUrl url = document.startsWith("qrc:") ? QUrl(document) : QUrl::fromLocalFile(QFileInfo(document).absoluteFilePath());
  QQmlComponent component(&engine, url);
  // A root item goes into a window of its own, on the launcher's background, before its
  // bindings run: laid out first at no width, wrapped texts in layouts could keep the
  // heights of their narrow lines.
  std::unique_ptr<QObject> root(component.isReady() ? component.beginCreate(engine.rootContext()) : nullptr);
  std::unique_ptr<QQuickWindow> own_window;
  auto* item = qobject_cast<QQuickItem*>(root.get());
  if (item) {
    own_window = std::make_unique<QQuickWindow>();
    own_window->setColor(background_colour(engine));
    item->setParentItem(own_window->contentItem());
    if (size.isValid()) item->setSize(size);
  }
  if (root) component.completeCreate();
  for (const QQmlError& error : component.errors()) keep_warning(error.toString());
  if (!root) return 1;

  QQuickWindow* window = item ? own_window.get() : qobject_cast<QQuickWindow*>(root.get());
  if (!window) {
    keep_warning(document + " makes neither a window nor an item");
    return 1;
  }
  if (item) {
    if (!size.isValid()) size = QSize(qCeil(item->width()), qCeil(item->height()));
    if (size.isEmpty()) size = QSize(qCeil(item->implicitWidth()), qCeil(item->implicitHeight()));
    item->setSize(size);
  }
  if (size.isValid()) window->resize(size);
  window->show();
  if (!QTest::qWaitForWindowExposed(window)) keep_warning("the window did not show");
  std::printf("renderer: %s, window %dx%d\n",
              window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software" : "OpenGL",
              window->width(), window->height());

  if (controls) {
    const QStringList gamepads = parser.values(gamepad_option);
    for (const QString& name : gamepads) {
      if (!attach_virtual_controller(SDL_JOYSTICK_TYPE_GAMEPAD, name.toUtf8().constData())) keep_warning("cannot attach " + name + ": " + SDL_GetError());
    }
    QElapsedTimer waited;
    waited.start();
    while (controls->connected().size() < gamepads.size() && waited.elapsed() < 5000) QTest::qWait(20);
    if (controls->connected().size() < gamepads.size()) keep_warning("Controls did not see every virtual controller");
    if (parser.isSet(game_option)) {
      settings->setLocked(true);
      controls->stop();
    }
  }
  for (const QString& script : parser.values(eval_option)) {
    QQmlExpression expression(qmlContext(root.get()), root.get(), script);
    expression.evaluate();
    if (expression.hasError()) keep_warning(expression.error().toString());
  }
  for (const QString& name : parser.values(click_option)) {
    QQuickItem* target = find_item(window, name);
    if (!target) continue;
    // Let the scripts' changes reach the scene before the click lands.
    settle(window, qPrintable("click " + name));
    QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
  }
  bool settled = true;
  if (parser.isSet(after_option)) {
    QTest::qWait(parser.value(after_option).toInt());
    std::printf("picture: taken after %s ms\n", qPrintable(parser.value(after_option)));
  } else {
    settled = settle(window, "picture");
  }
  QImage picture = window->grabWindow();

  // Each variant drawn on its own, its area laid over the picture.
  auto lay_over = [&](const QString& name, const char* what, auto&& show, auto&& undo) {
    QQuickItem* item = find_item(window, name);
    if (!item) return;
    show(item);
    settled = settle(window, qPrintable(QString("%1 %2").arg(what, name))) && settled;
    const QImage variant = window->grabWindow();
    const QRect area = area_of(item, picture);
    QPainter(&picture).drawImage(area.topLeft(), variant.copy(area));
    undo(item);
  };
  auto focus_by_tab = [](QQuickItem* item) {
    QQuickItem* target = tab_target(item);
    (target ? target : item)->forceActiveFocus(Qt::TabFocusReason);
  };
  auto focus_nothing = [&](QQuickItem*) { window->contentItem()->forceActiveFocus(Qt::OtherFocusReason); };
  auto mouse_over = [&](QQuickItem* item) {
    QTest::mouseMove(window, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  };
  auto mouse_away = [&](QQuickItem*) { QTest::mouseMove(window, QPoint(window->width() - 1, window->height() - 1)); };
  for (const QString& name : parser.values(focus_option)) lay_over(name, "focus", focus_by_tab, focus_nothing);
  for (const QString& name : parser.values(hover_option)) lay_over(name, "hover", mouse_over, mouse_away);

  const bool saved = picture.save(out);
  std::printf("%s %s (%dx%d)\n", saved ? "saved" : "could not save", qPrintable(out), picture.width(), picture.height());
  if (!warnings.isEmpty()) std::printf("%lld QML warnings\n", static_cast<long long>(warnings.size()));
  return saved && settled && warnings.isEmpty() ? 0 : 1;
}
