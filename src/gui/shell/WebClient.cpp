/*
 * Sends GET and form POST requests over HTTPS and hands each reply to a handler, with limits on
 * time and size. Get and PostForm refuse other URLs, take their settings from Request and leave
 * the reply to Watch, which gathers the body and reports once, when the reply has finished. Their
 * return value tells only that the request was started; failures after that reach the handler as
 * false with an empty body.
 */
#include "gui/shell/WebClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>

CWebClient::CWebClient(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {
    // This policy does not follow a redirect from https to http.
    manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QUrl CWebClient::ServerUrl(const AnsiString& host, const QString& path, const QUrlQuery& query) {
    if (host.empty()) return {};
    QUrl url("https://" + QString::fromStdString(host), QUrl::StrictMode);
    // The host setting may hold a name and a port but nothing more: "host:8443" passes, "host/x"
    // and "user@host" give an empty URL, which callers take as no server.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        return {};
    url.setPath(path);
    if (!query.isEmpty()) url.setQuery(query);
    return url;
}

void CWebClient::TrustOnlyForTest(const QList<QSslCertificate>& certificates) {
    trusted_ = certificates;
}

QNetworkRequest CWebClient::Request(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setTransferTimeout(TimeoutMs);
    request.setMaximumRedirectsAllowed(3);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    ssl.setProtocol(QSsl::TlsV1_2OrLater);
    // Replaces the default authorities instead of adding to them.
    if (trusted_) ssl.setCaCertificates(*trusted_);
    request.setSslConfiguration(ssl);
    return request;
}

bool CWebClient::Get(const QUrl& url, CReplyHandler handler) {
    if (!url.isValid() || url.scheme() != "https") return false;
    Watch(manager_->get(Request(url)), std::move(handler));
    return true;
}

// Everything but unreserved characters is encoded, so "&" and "=" in a value cannot split the
// form. A "+" becomes "%2B", because a form would read a bare one as a space.
QByteArray CWebClient::FormBody(const CForm& form) {
    QByteArray body;
    for (const auto& [name, value] : form) {
        if (!body.isEmpty()) body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

bool CWebClient::PostForm(const QUrl& url, const CForm& form, CReplyHandler handler) {
    if (!url.isValid() || url.scheme() != "https") return false;
    QNetworkRequest request = Request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    Watch(manager_->post(request, FormBody(form)), std::move(handler));
    return true;
}

void CWebClient::Watch(QNetworkReply* reply, CReplyHandler handler) {
    struct SState {
        QByteArray body;
        bool tooLarge = false;
    };
    // Shared by the lambdas below, which run after Watch has returned.
    auto state = std::make_shared<SState>();
    const qint64 limit = MaxReplyBytes;
    // The transfer time-out counts silence only; a reply that trickles in is cut off too, by
    // a timer of the reply's own.
    auto* timeout = new QTimer(reply);
    timeout->setObjectName("ReplyTimeout");
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, reply, &QNetworkReply::abort);
    timeout->start(TimeoutMs);
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit) {
            // Set before abort, which can emit finished before it returns; the handler there reads
            // the flag.
            state->tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, state, limit] {
        if (state->tooLarge) return;
        // Asks for one byte more than allowed, to tell a full body from one too long: with a limit
        // of 100 and 100 bytes held, one more byte makes 101 and ends the reply. This also covers
        // replies that state no length or a wrong one.
        state->body += reply->read(limit + 1 - state->body.size());
        if (state->body.size() > limit) {
            state->tooLarge = true;
            reply->abort();
        }
    });
    // An aborted or timed-out reply ends here too. With this client as the context, the handler is
    // not called once the client is gone.
    connect(reply, &QNetworkReply::finished, this, [reply, state, limit, handler] {
        reply->deleteLater();
        if (!state->tooLarge && reply->error() == QNetworkReply::NoError) {
            // Takes what arrived after the last readyRead, under the same limit.
            state->body += reply->read(limit + 1 - state->body.size());
            state->tooLarge = state->body.size() > limit;
        }
        const bool ok = !state->tooLarge && reply->error() == QNetworkReply::NoError &&
                        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        if (handler) handler(ok, ok ? state->body : QByteArray());
    });
}
