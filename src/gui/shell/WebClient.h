#pragma once
// The client of the maker's web server: HTTPS only, with the certificate checked against the
// system's trusted roots, a time-out, and a reply body that is read whole only when it stays
// under a size limit. Requests run in the background; the handler is called on the main
// thread when the reply has ended.

#include "platform/Text.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

class CWebClient : public QObject {
    Q_OBJECT
public:
    explicit CWebClient(QObject* parent);

    // https://host/path?query for a host setting of a name or address with an optional port;
    // an empty URL for an empty setting or one that holds more (a scheme, a user, a path).
    static QUrl ServerUrl(const AnsiString& host, const QString& path, const QUrlQuery& query = {});

    // ok is true when the server answered 200 within the limits; body is then its reply.
    using CReplyHandler = std::function<void(bool ok, const QByteArray& body)>;
    // False, with nothing sent and the handler never called, for a URL that is not HTTPS.
    bool Get(const QUrl& url, CReplyHandler handler);
    // Form fields, name and value; they travel URL-encoded in the body, never in the URL.
    using CForm = std::vector<std::pair<QString, QString>>;
    // The body of an HTML form post: every byte but letters, digits and "-._~" escaped.
    static QByteArray FormBody(const CForm& form);
    bool PostForm(const QUrl& url, const CForm& form, CReplyHandler handler);

    int TimeoutMs = 10000;
    qint64 MaxReplyBytes = 64 * 1024;

    // For tests only: trust exactly these certificates instead of the system's roots. The
    // certificate check itself stays on.
    void TrustOnlyForTest(const QList<QSslCertificate>& certificates);

private:
    QNetworkRequest Request(const QUrl& url) const;
    void Watch(QNetworkReply* reply, CReplyHandler handler);

    QNetworkAccessManager* manager_;
    std::optional<QList<QSslCertificate>> trusted_;
};
