// A small HTTPS server on 127.0.0.1 for the launcher's network tests. It runs on the
// test's own event loop, answers each request from a handler chosen by the request's
// path, and records the requests. Its certificate is made for the test run and trusted
// only by this process's TLS clients (trust_test_certificate).
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslServer>
#include <QString>

#include <functional>

namespace launcher_testing {

struct HttpRequest {
  QByteArray method;
  QByteArray path;  // with its query
  QMap<QByteArray, QByteArray> headers;  // names in lower case
};

struct HttpResponse {
  int status = 200;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  qint64 content_length = -1;  // the announced length; -1 announces the body's own
  qint64 stall_after = -1;     // sends only this much of the body and keeps the connection open
};

class TlsServer : public QObject {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  TlsServer();
  ~TlsServer() override;

  bool listening() const { return server_.isListening(); }
  // "https://127.0.0.1:<port>/"
  QString origin() const;

  // Answers requests for `path`, whatever query follows it; every other path gets 404.
  void serve(const QByteArray& path, Handler handler);
  void serve(const QByteArray& path, const HttpResponse& response);
  void clear();

  QList<HttpRequest> requests() const { return requests_; }
  QList<HttpRequest> requests(const QByteArray& path) const;
  void forget_requests() { requests_.clear(); }

 private:
  void accept(QSslSocket* socket);
  void answer(QSslSocket* socket, const HttpRequest& request);

  QSslServer server_;
  QMap<QByteArray, Handler> handlers_;
  QList<HttpRequest> requests_;
};

// Makes the certificate of the test servers the only one this process's TLS clients
// trust. Call before the first request; false when the certificate could not be made.
bool trust_test_certificate();

}  // namespace launcher_testing
