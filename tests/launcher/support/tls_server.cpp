/*
 * Runs a local HTTPS server for tests. A certificate and key are made once per process by running
 * openssl. They are loaded into the server's TLS configuration and, through
 * trust_test_certificate, become the only CA that clients trust. Each accepted socket buffers
 * bytes until the header block ends, then parses it into an HttpRequest, records it and answers
 * it. The answer comes from the handler registered with serve for the request's path without its
 * query. Handlers stay registered until clear.
 */
#include "support/tls_server.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

#include <memory>

namespace launcher_testing {
namespace {

// Both members stay null when openssl fails or a PEM file can't be read; trust_test_certificate
// checks for that.
struct Credentials {
  QSslCertificate certificate;
  QSslKey key;
};

// A self-signed certificate for 127.0.0.1, made once per test program.
const Credentials& credentials() {
  // The lambda runs on the first call only, so openssl runs at most once although the constructor
  // and trust_test_certificate each call credentials() several times.
  static const Credentials made = [] {
    Credentials c;
    // The temporary folder holds the PEM files only while the lambda runs; both files are read
    // into memory before dir is destroyed.
    QTemporaryDir dir;
    QProcess openssl;
    // Merging stdout and stderr lets the warning below show all of openssl's output with one
    // readAll.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("/usr/bin/openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                   dir.filePath("key.pem"), "-out", dir.filePath("cert.pem"), "-days", "2", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1"});
    // A wait longer than 60 seconds or a nonzero exit returns empty credentials, so
    // trust_test_certificate returns false.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
      qWarning("openssl: %s", openssl.readAll().constData());
      return c;
    }
    QFile cert(dir.filePath("cert.pem")), key(dir.filePath("key.pem"));
    if (cert.open(QIODevice::ReadOnly)) c.certificate = QSslCertificate(cert.readAll());
    // The key is read as an elliptic-curve key, matching -newkey ec above; a failed read leaves it
    // null.
    if (key.open(QIODevice::ReadOnly)) c.key = QSslKey(key.readAll(), QSsl::Ec);
    return c;
  }();
  return made;
}

// Gives the status line's reason phrase; a code not listed, such as 403, gets the word "Status".
QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 304: return "Not Modified";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

// Port 0 lets the system pick a free port, which origin() reads back; the slot drains every queued
// connection each time the signal fires.
TlsServer::TlsServer() {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setLocalCertificate(credentials().certificate);
  config.setPrivateKey(credentials().key);
  server_.setSslConfiguration(config);
  connect(&server_, &QSslServer::pendingConnectionAvailable, this, [this] {
    while (server_.hasPendingConnections()) accept(static_cast<QSslSocket*>(server_.nextPendingConnection()));
  });
  server_.listen(QHostAddress::LocalHost, 0);
}

// Stops new connections; accepted sockets are children of this object and are destroyed with it.
TlsServer::~TlsServer() { server_.close(); }

QString TlsServer::origin() const { return QStringLiteral("https://127.0.0.1:%1/").arg(server_.serverPort()); }

// A later serve for the same path replaces the earlier handler.
void TlsServer::serve(const QByteArray& path, Handler handler) { handlers_[path] = std::move(handler); }

// The response is captured by value, so every request for the path gets the same status, body and
// headers.
void TlsServer::serve(const QByteArray& path, const HttpResponse& response) {
  serve(path, [response](const HttpRequest&) { return response; });
}

void TlsServer::clear() { handlers_.clear(); }

// Compares the whole recorded path, query included, so requests("/a") does not return a request
// for "/a?x=1".
QList<HttpRequest> TlsServer::requests(const QByteArray& path) const {
  QList<HttpRequest> found;
  for (const HttpRequest& r : requests_)
    if (r.path == path) found.append(r);
  return found;
}

// The buffer is a shared_ptr so that it outlives each call of the lambda and is shared by every
// copy Qt keeps. A request is parsed only once the blank line that ends the headers has arrived.
// Any bytes after that line, such as a request body, are dropped when the buffer is cleared.
void TlsServer::accept(QSslSocket* socket) {

  socket->setParent(this);
  auto buffer = std::make_shared<QByteArray>();
  auto read = [this, socket, buffer] {
    buffer->append(socket->readAll());
    const qsizetype end = buffer->indexOf("\r\n\r\n");
    // Without "\r\n\r\n" yet, the bytes stay in buffer until the next readyRead.
    if (end < 0) return;
    // Splitting on '\n' leaves a '\r' at the end of each line; the trimmed calls below remove it.
    const QList<QByteArray> lines = buffer->left(end).split('\n');
    buffer->clear();
    HttpRequest request;
    // For "GET /x?y HTTP/1.1", method is GET and path is /x?y; value() gives an empty array when
    // the line has fewer parts.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      // Names are lowercased so lookups such as "user-agent" match any case the client sent; a
      // line without a colon, or starting with one, is skipped, and a repeated name keeps its last
      // value.
      if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    // The request is recorded before the handler runs, so requests() includes it even if the
    // handler inspects the list.
    requests_.append(request);

    answer(socket, request);
  };
  connect(socket, &QSslSocket::readyRead, this, read);
  connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
  // Bytes may already be waiting before readyRead was connected; reading them now keeps that first
  // request from waiting for more data.
  if (socket->bytesAvailable() > 0) read();
}

// Routes by the part before '?', so a handler for "/f" also answers "/f?page=2"; a path with no
// handler gets 404 and the body "not found".
void TlsServer::answer(QSslSocket* socket, const HttpRequest& request) {
  const qsizetype query = request.path.indexOf('?');
  const auto handler = handlers_.find(query < 0 ? request.path : request.path.left(query));
  HttpResponse response;
  if (handler == handlers_.end()) {
    response.status = 404;
    response.body = "not found";
  } else {
    response = (*handler)(request);
  }
  QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " " + reason(response.status) + "\r\n";
  // A 304 gets no Content-Length. Otherwise content_length is announced when it is set, else the
  // body's size. For example, a 10-byte body with content_length 20 tells the client to expect 20
  // bytes, and the socket then closes after sending 10.
  if (response.status != 304) {
    const qint64 length = response.content_length >= 0 ? response.content_length : response.body.size();
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
  }
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  // Every response closes its connection, so each request needs a new one.
  head += "Connection: close\r\n\r\n";
  socket->write(head);
  if (response.status == 304) {
    socket->disconnectFromHost();
    return;
  }
  // With stall_after set, only the first stall_after bytes are written and the socket stays open,
  // so the client keeps waiting; for example, 1000 sends bytes 0 to 999.
  if (response.stall_after >= 0) {
    socket->write(response.body.left(response.stall_after));
    return;
  }
  socket->write(response.body);
  socket->disconnectFromHost();
}

// Replaces the CA list of the default TLS configuration with the test certificate. It only affects
// connections configured after this call, and it refuses when credentials() could not be made.
bool trust_test_certificate() {
  if (credentials().certificate.isNull() || credentials().key.isNull()) return false;
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setCaCertificates({credentials().certificate});
  QSslConfiguration::setDefaultConfiguration(config);
  return true;
}

}  // namespace launcher_testing
