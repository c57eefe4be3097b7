/*
 * Runs the update check and the subscribe prompt against an HTTPS server living in the test
 * process, so that the bytes the client sends can be compared exactly. Server, client and forms
 * share one event loop: a test sets the canned response, starts the form, then waits on a signal
 * spy while a timer-driven helper clicks through the windows that appear. The fixtures reset the
 * global Preferences and point them at the server's port. The response and the helper must be in
 * place before the call that starts the request or opens the window.
 */
#include "gui/common/Preferences.h"
#include "gui/shell/CheckUpdatesForm.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/SubscribeForm.h"
#include "gui/shell/WebClient.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace update_check_test {
namespace {

// An HTTPS server on the loopback address that answers every request with one canned
// response. Its key pairs in the data folder serve these tests only.
class CTestHttpsServer : public QTcpServer {
public:
    // Failures are not reported here: a missing file leaves a null certificate or key, which
    // Ready() turns into false. Tests assert Ready() before they use the server.
    explicit CTestHttpsServer(const char* keyName) {
        const QString base = QString(KX9_TEST_DATA_DIR) + "/test_server_" + keyName;
        certificate_ = QSslCertificate::fromPath(base + ".crt").value(0);
        QFile keyFile(base + ".key");
        if (keyFile.open(QIODevice::ReadOnly))
            key_ = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
        // Port 0 lets the system choose a free port, so two servers can run side by side; Host()
        // reads the chosen one back.
        listen(QHostAddress::LocalHost, 0);
    }

    bool Ready() const { return isListening() && !certificate_.isNull() && !key_.isNull(); }
    AnsiString Host() const { return "127.0.0.1:" + std::to_string(serverPort()); }
    const QSslCertificate& Certificate() const { return certificate_; }

    QByteArray response;        // sent back whole, then the connection is closed
    bool silent = false;        // reads the request and never answers
    int connections = 0;        // TCP connections accepted
    QList<QByteArray> requests; // whole requests received over TLS

protected:
    // Takes over the raw descriptor to make a TLS socket where the base class would make a plain
    // one. The connection is counted before the handshake, so a client that rejects the
    // certificate shows up in connections but not in requests.
    void incomingConnection(qintptr descriptor) override {
        ++connections;
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Certificate and key have to be set before the handshake starts. VerifyNone means that
        // the client is not asked for a certificate of its own.
        socket->setLocalCertificate(certificate_);
        socket->setPrivateKey(key_);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // A request can arrive in several pieces, so they are gathered here. The lambda shares
        // ownership, which keeps the buffer alive as long as the connection to readyRead.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // The head ends at the first blank line; until that has come there is nothing to
            // measure yet.
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0) return;
            qsizetype length = 0;
            // 15 is the length of "content-length:", and trimmed() also drops the carriage return
            // that splitting at the line feed leaves. A GET without this header keeps length 0 and
            // is complete with its head.
            for (const QByteArray& line : buffer->left(headEnd).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The 4 is the blank line's own bytes: with headEnd at 100 and a declared length of
            // 43, the request is whole at 147 bytes.
            if (buffer->size() < headEnd + 4 + length) return;
            // Recorded before the silent check, so a test can see that the request arrived even
            // when no answer follows.
            requests << buffer->left(headEnd + 4 + length);
            buffer->clear();
            if (silent) return;
            socket->write(response);
            // Closes only after the pending bytes are written. For a reply without Content-Length
            // this close is what marks the end of the body.
            socket->disconnectFromHost();
        });
        // Without this a closed socket would stay until the server, its parent, is destroyed.
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Comes last, when the keys are set and the slots connected, so no decrypted data can
        // arrive unheard.
        socket->startServerEncryption();
    }

private:
    QSslCertificate certificate_;
    QSslKey key_;
};

// Builds a whole response whose declared length may differ from the true one: a short body with
// declared 5000 looks to the client like a transfer that broke off.
QByteArray HttpReply(const QByteArray& body, int status = 200, qint64 declared = -2) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) +
                      (status == 200 ? " OK" : " Error") +
                      "\r\nContent-Type: text/xml\r\nConnection: close\r\n";
    // -2: the true length; -1: none, the end of the body is the end of the connection.
    if (declared == -2) declared = body.size();
    if (declared >= 0) head += "Content-Length: " + QByteArray::number(declared) + "\r\n";
    return head + "\r\n" + body;
}

// The loose text before the root element means this is not a well-formed XML document, so a notice
// shown for it also proves that the version element is found in spite of such text.
QByteArray VersionReply(const char* attributes) {
    return QByteArray("<?xml version=\"1.0\"?>\nserver text <KX9_update><Version ") + attributes +
           " /></KX9_update>\n";
}

// Acts on the windows a modal loop shows: every 10 ms the next step is tried, and it counts
// as done when it returns true.
class CDialogDriver {
public:
    // The timer fires only while an event loop runs, which includes the nested loop of a modal
    // window. Steps usually capture the test's locals by reference, so a driver is declared after
    // them and is destroyed first.
    explicit CDialogDriver(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // One step at most is tried per tick, and a step that returns false is tried again at
            // the next. Once all are done the driver stays idle, even if another window opens.
            if (next_ < steps_.size() && steps_[next_]()) ++next_;
        });
        timer_.start(10);
    }
    size_t Done() const { return next_; }

private:
    QTimer timer_;
    std::vector<std::function<bool()>> steps_;
    size_t next_ = 0;
};

// Replies from the loopback server come at once; this bound only ends a test that would hang.
constexpr int kWaitMs = 60000;

// Whether a request of the client is under way.
bool Requesting(const CWebClient* client) {
    // Replies are found as children of the client. Finished ones may still be waiting for
    // deletion, hence the isRunning() test.
    for (const QNetworkReply* reply : client->findChildren<QNetworkReply*>())
        if (reply->isRunning()) return true;
    return false;
}

// The code that opens the box hands out no pointer to it, so it is looked up among the top-level
// widgets; null means none is visible yet and the step should try again.
QMessageBox* VisibleMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

TEST(WebClientTest, ServerUrlTakesAHostAndPortOnly) {
    struct Row {
        const char* host;
        const char* url; // "" for no URL
    };
    const Row rows[] = {
        {"", ""},
        {"updates.example.org", "https://updates.example.org/kx9/a.php"},
        {"127.0.0.1:8443", "https://127.0.0.1:8443/kx9/a.php"},
        {"[::1]:8443", "https://[::1]:8443/kx9/a.php"},
        {"http://example.org", ""},
        {"user@example.org", ""},
        {"example.org/other", ""},
        {"example.org?x=1", ""},
        {"example.org#x", ""},
        {"exa mple.org", ""},
        {"example.org:port", ""},
    };
    // A refused host gives an empty QUrl, whose string is the "" of the table. Scheme, user, path,
    // query and fragment are each refused, as are a blank in the name and a port that is no
    // number.
    for (const Row& row : rows)
        EXPECT_EQ(CWebClient::ServerUrl(row.host, "/kx9/a.php").toString().toStdString(), row.url)
            << row.host;
    // A URL that is not HTTPS is never requested.
    CWebClient client(nullptr);
    EXPECT_FALSE(client.Get(QUrl("http://127.0.0.1:1/x"), nullptr));
    EXPECT_FALSE(client.PostForm(QUrl("ftp://127.0.0.1:1/x"), {}, nullptr));
    // A bare plus in form data would be read as a blank, so it has to travel as %2B; the blank
    // itself becomes %20.
    EXPECT_EQ(CWebClient::FormBody({{"subscribe", "a+b c@x.org"}, {"ver", "3.12"}}),
              "subscribe=a%2Bb%20c%40x.org&ver=3.12");
}

// What the notice showed, read while it was open.
struct SNotice {
    // True when CheckFinished came within the wait; shown is then that signal's argument, not a
    // reading of the window.
    bool finished = false;
    bool shown = false;
    QString ver, build, date;
    bool plainTexts = false;
};

// Holds a server and a form whose client trusts just that server's certificate. By default the
// host counts as agreed to, so Execute() asks no question; tests change single preferences from
// there.
class UpdateCheckTest : public ::testing::Test {
protected:
    CTestHttpsServer server{"trusted"};
    std::unique_ptr<TCheckUpdatesForm> form;
    std::vector<QUrl> opened;

    void SetUp() override {
        ASSERT_TRUE(server.Ready());
        // Preferences are global, so they start from the defaults whatever an earlier test left in
        // them.
        Preferences = SPreferences{};
        Preferences.AppBeep = false;
        Preferences.AppServerHost = server.Host();
        Preferences.AppServerAgreed = server.Host();
        Q = false;
        form = std::make_unique<TCheckUpdatesForm>(nullptr);
        form->CheckUpdatesClient->TrustOnlyForTest({server.Certificate()});
        form->CheckUpdatesClient->TimeoutMs = kWaitMs;
        // Link clicks are recorded here in place of opening the address.
        form->OpenUrl = [this](const QUrl& url) { opened.push_back(url); };
    }
    void TearDown() override {
        // The form goes while the preferences it worked with still stand; the reset comes after.
        form.reset();
        Preferences = SPreferences{};
    }

    // Runs a first-run check and waits for its end; the notice, when it appears, is read and
    // then handled by act (by default closed).
    SNotice Check(std::function<void()> act = {}) {
        SNotice notice;
        // A finished check would make Execute() skip the next one, and some tests call Check()
        // several times.
        form->CheckDone = false;
        CDialogDriver driver({[&] {
            if (!form->isVisible()) return false;
            notice.ver = form->VerLabel->text();
            notice.build = form->BuildLabel->text();
            notice.date = form->DateLabel->text();
            notice.plainTexts = true;
            for (QLabel* l : {form->VerLabel, form->BuildLabel, form->DateLabel,
                              form->DownloadLabel, form->HeaderLabel})
                notice.plainTexts &= l->textFormat() == Qt::PlainText;
            if (act)
                act();
            else
                form->CloseButton->click();
            return true;
        }});
        // Attached before Execute() so that the signal cannot be missed.
        QSignalSpy spy(form.get(), &TCheckUpdatesForm::CheckFinished);
        form->Execute(true, true, "");
        notice.finished = spy.wait(kWaitMs);
        // The order matters: after a time-out the spy is empty and at(0) must not be read.
        notice.shown = notice.finished && spy.at(0).at(0).toBool();
        // The single step completes only if the form became visible, so this ties the signal's
        // argument to what was really on screen.
        EXPECT_EQ(driver.Done() == 1, notice.shown);
        return notice;
    }
};

TEST_F(UpdateCheckTest, NewerBuildShowsItsNoticeInPlainText) {
    // The date carries percent-encoded tags. They must be decoded and then shown as literal
    // characters, not rendered as bold text.
    server.response = HttpReply(VersionReply(
        "Ver=\"3\" Rev=\"13\" Core=\"60\" GUI=\"0\" Date=\"%3cb%3e05%2f01%2f2025%3c%2fb%3e\""));
    const SNotice notice = Check();
    ASSERT_TRUE(notice.shown);
    EXPECT_EQ(notice.ver, "Version: 3.13");
    EXPECT_EQ(notice.build, "Build: 3.13.60.0");
    EXPECT_EQ(notice.date, "Date: <b>05/01/2025</b>");
    EXPECT_TRUE(notice.plainTexts);
    EXPECT_TRUE(Preferences.AppNewUpdate);
    // The version travels in the query, and nothing else does.
    ASSERT_EQ(server.requests.size(), 1);
    // The empty old version that Check() passes goes out as 0.0.0.0. Matching on through
    // "HTTP/1.1" proves that no further parameter follows.
    EXPECT_TRUE(server.requests[0].startsWith(
        "GET /kx9/updates_vora/index.php?ver=3.12.59.12&from=0.0.0.0 HTTP/1.1\r\n"))
        << server.requests[0].toStdString();

    // The link opens the download page of the same server and closes the notice.
    ASSERT_TRUE(Check([this] { QTest::mouseClick(form->DownloadLabel, Qt::LeftButton); }).shown);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString().toStdString(),
              "https://" + server.Host() + "/kx9/index.php?page=download");
    EXPECT_FALSE(form->isVisible());

    // Ticking "Do not notify" turns later notices off.
    ASSERT_TRUE(Check([this] {
                    form->NotifyCheckBox->setChecked(true);
                    form->CloseButton->click();
                }).shown);
    EXPECT_FALSE(Preferences.AppNewUpdate);
}

TEST_F(UpdateCheckTest, OnlyANewerWellFormedReplyWithinTheLimitsShowsANotice) {
    QByteArray huge = VersionReply("Ver=\"3\" Rev=\"13\" Core=\"60\" GUI=\"0\"");
    // A megabyte of blanks after a valid, newer version: the size alone can be the reason for
    // refusing it.
    huge += QByteArray(1 << 20, ' ');
    struct Row {
        const char* what;
        QByteArray response;
        bool shown;
    };
    // The running build is 3.12.59.12. Core 60 is newer even with GUI 0; with core 59 equal, GUI
    // 13 beats 12. Equal numbers are not newer, and Ver 4 without core and GUI numbers shows
    // nothing.
    const Row rows[] = {
        {"core 60, gui 0", HttpReply(VersionReply("Ver=\"3\" Rev=\"13\" Core=\"60\" GUI=\"0\"")),
         true},
        {"core 59, gui 13", HttpReply(VersionReply("Ver=\"3\" Rev=\"12\" Core=\"59\" GUI=\"13\"")),
         true},
        {"this build", HttpReply(VersionReply("Ver=\"3\" Rev=\"12\" Core=\"59\" GUI=\"12\"")),
         false},
        {"no core, no gui", HttpReply(VersionReply("Ver=\"4\" Rev=\"0\"")), false},
        {"no version element", HttpReply("<html>Not here</html>"), false},
        {"element cut off", HttpReply("<Version Ver=\"3\" Core=\"60\" GUI=\"0"), false},
        {"error status", HttpReply(VersionReply("Core=\"60\" GUI=\"0\""), 500), false},
        {"shorter than declared",
         HttpReply(VersionReply("Ver=\"3\" Rev=\"13\" Core=\"60\" GUI=\"0\""), 200, 5000), false},
        {"oversized, declared", HttpReply(huge), false},
        {"oversized, undeclared", HttpReply(huge, 200, -1), false},
    };
    for (const Row& row : rows) {
        server.response = row.response;
        const SNotice notice = Check();
        EXPECT_TRUE(notice.finished) << row.what;
        EXPECT_EQ(notice.shown, row.shown) << row.what;
    }
    // Each row must have reached the server, so a missing notice comes from the reply and not from
    // a request that was never sent.
    EXPECT_EQ(server.requests.size(), int(std::size(rows)));
}

TEST_F(UpdateCheckTest, CertificateOutsideTheTrustedOnesIsRefused) {
    CTestHttpsServer other("untrusted");
    ASSERT_TRUE(other.Ready());
    other.response = HttpReply(VersionReply("Ver=\"3\" Rev=\"13\" Core=\"60\" GUI=\"0\""));
    Preferences.AppServerHost = Preferences.AppServerAgreed = other.Host();
    SNotice notice = Check();
    EXPECT_TRUE(notice.finished);
    EXPECT_FALSE(notice.shown);
    EXPECT_GE(other.connections, 1);
    // The TCP connection is made, but the handshake fails before any HTTP is sent, so not even the
    // version leaves the client.
    EXPECT_TRUE(other.requests.isEmpty());

    // The system's roots do not know the test certificate either.
    server.response = other.response;
    Preferences.AppServerHost = Preferences.AppServerAgreed = server.Host();
    // TrustOnlyForTest() is not called on this client, so the certificate accepted in the other
    // tests is now refused. The form is its parent and deletes it.
    form->CheckUpdatesClient = new CWebClient(form.get());
    notice = Check();
    EXPECT_TRUE(notice.finished);
    EXPECT_FALSE(notice.shown);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateCheckTest, SilentServerTimesOut) {
    // The request's time-out, run out by the test once the server holds the request and
    // keeps silent.
    server.silent = true;
    CWebClient* client = form->CheckUpdatesClient;
    QSignalSpy spy(form.get(), &TCheckUpdatesForm::CheckFinished);
    form->Execute(true, true, "");
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.requests.size() == 1; }, kWaitMs));
    // The timer is reached by its object name, which the client has to keep for this test to work.
    auto* timeout = client->findChild<QTimer*>("ReplyTimeout");
    ASSERT_NE(timeout, nullptr);
    EXPECT_TRUE(timeout->isActive());
    EXPECT_EQ(timeout->interval(), client->TimeoutMs);
    EXPECT_EQ(spy.size(), 0);
    // Replaces the 60-second interval by zero, so the time-out fires on the next pass of the event
    // loop.
    timeout->start(0);
    ASSERT_TRUE(spy.wait(kWaitMs));
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(form->isVisible());
    // Still one request: a time-out is not followed by a second try.
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(UpdateCheckTest, NoRequestWithoutServerNoticesOrAReasonToCheck) {
    server.response = HttpReply(VersionReply("Ver=\"3\" Rev=\"13\" Core=\"60\" GUI=\"0\""));
    // Returns whether the check counts as done for this run, after making sure that no request was
    // started.
    auto run = [this](bool firstRun) {
        form->CheckDone = false;
        form->Execute(true, firstRun, "");
        EXPECT_FALSE(Requesting(form->CheckUpdatesClient));
        return form->CheckDone;
    };
    Preferences.AppServerHost = Preferences.AppServerAgreed = "";
    EXPECT_TRUE(run(true));
    // Agreed host and server host match here, so it is the user part, refused by ServerUrl(), that
    // stops the request.
    Preferences.AppServerHost = Preferences.AppServerAgreed = "user@" + server.Host();
    EXPECT_TRUE(run(true));
    Preferences.AppServerHost = Preferences.AppServerAgreed = server.Host();
    Preferences.AppNewUpdate = false; // the answer could announce nothing
    EXPECT_TRUE(run(true));
    Preferences.AppNewUpdate = true;
    // Neither a first run nor another version: no check in this run, and none done yet.
    EXPECT_FALSE(run(false));
    EXPECT_EQ(server.connections, 0);
    EXPECT_FALSE(form->isVisible());

    // A version change sends the old version.
    form->CheckDone = false;
    QSignalSpy spy(form.get(), &TCheckUpdatesForm::CheckFinished);
    // The reply names the running build, so no notice opens and no driver is needed to close one.
    server.response = HttpReply(VersionReply("Core=\"59\" GUI=\"12\""));
    form->Execute(true, false, "3.11.58.10");
    ASSERT_TRUE(spy.wait(kWaitMs));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].startsWith(
        "GET /kx9/updates_vora/index.php?ver=3.12.59.12&from=3.11.58.10 HTTP/1.1\r\n"));
    // Once per run.
    form->Execute(true, false, "3.11.58.10");
    // CheckDone was not cleared after the finished check, which is why this second call does
    // nothing.
    EXPECT_FALSE(Requesting(form->CheckUpdatesClient));
    EXPECT_EQ(server.connections, 1);
}

TEST_F(UpdateCheckTest, ServerIsAskedOnlyAfterTheUserAgreed) {
    server.response = HttpReply(VersionReply("Ver=\"3\" Rev=\"13\" Core=\"60\" GUI=\"0\""));
    Preferences.AppServerAgreed = "";
    QString question;
    {
        CDialogDriver driver({[&] {
            QMessageBox* box = VisibleMessageBox();
            if (!box) return false;
            question = box->text();
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            box->button(QMessageBox::No)->click();
            return true;
        }});
        form->Execute(true, true, "");
        // The question is answered in a nested loop inside Execute(), so the step is already done
        // when the call returns.
        EXPECT_EQ(driver.Done(), 1u);
        EXPECT_FALSE(Requesting(form->CheckUpdatesClient));
    }
    EXPECT_TRUE(question.contains(QString::fromStdString(server.Host())));
    EXPECT_TRUE(question.contains("3.12.59.12"));
    EXPECT_EQ(server.connections, 0);
    // A No is not stored, so the next check asks again.
    EXPECT_EQ(Preferences.AppServerAgreed, "");

    bool asked = false;
    form->CheckDone = false;
    // Two windows in order: the question during Execute(), then the notice while the spy waits for
    // the reply.
    CDialogDriver driver({[&] {
                              QMessageBox* box = VisibleMessageBox();
                              if (!box) return false;
                              asked = true;
                              box->button(QMessageBox::Yes)->click();
                              return true;
                          },
                          [&] {
                              if (!form->isVisible()) return false;
                              form->CloseButton->click();
                              return true;
                          }});
    QSignalSpy spy(form.get(), &TCheckUpdatesForm::CheckFinished);
    form->Execute(true, true, "");
    ASSERT_TRUE(spy.wait(kWaitMs));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    // What is stored is the host agreed to, not a mere yes.
    EXPECT_EQ(Preferences.AppServerAgreed, server.Host());
    EXPECT_EQ(server.requests.size(), 1);
}

TEST(SubscribeFormTest, EmailAddressForm) {
    const std::pair<const char*, bool> rows[] = {
        {"ann@example.org", true},
        {"a.b+news@mail.example.co.uk", true},
        {"o'brien@example.org", true},
        {"ann@example", false},
        {"ann", false},
        {"@example.org", false},
        {"ann@@example.org", false},
        {"a@b@example.org", false},
        {"ann smith@example.org", false},
        {".ann@example.org", false},
        {"ann.@example.org", false},
        {"an..n@example.org", false},
        {"ann@-example.org", false},
        {"ann@example..org", false},
        {"ann@exa_mple.org", false},
        {"ann@example.org\n", false},
        {"<ann@example.org>", false},
        {"\"ann\"@example.org", false},
    };
    for (const auto& [text, valid] : rows)
        EXPECT_EQ(IsEmailAddress(text), valid) << text;
    // The first address has 65 characters before the @, one more than mail standards permit. The
    // second has a 250-letter domain label, where DNS permits 63, and is 256 characters long in
    // all.
    EXPECT_FALSE(IsEmailAddress(QString(65, 'a') + "@example.org"));
    EXPECT_FALSE(IsEmailAddress("a@" + QString(250, 'b') + ".org"));
}

// Like the update fixture, but AppServerAgreed keeps its default: here the address goes out once
// the prompt itself is confirmed with OK.
class SubscribeTest : public ::testing::Test {
protected:
    CTestHttpsServer server{"trusted"};
    std::unique_ptr<TSubscribeForm> form;

    void SetUp() override {
        ASSERT_TRUE(server.Ready());
        Preferences = SPreferences{};
        Preferences.AppBeep = false;
        Preferences.AppServerHost = server.Host();
        server.response = HttpReply("ok");
        form = std::make_unique<TSubscribeForm>(nullptr);
        form->SubscribeClient->TrustOnlyForTest({server.Certificate()});
        form->SubscribeClient->TimeoutMs = kWaitMs;
    }
    void TearDown() override {
        form.reset();
        Preferences = SPreferences{};
    }
    // A step that waits for the prompt and then runs act on it.
    std::function<bool()> OnPrompt(std::function<void()> act) {
        // The action is captured by value because the returned function outlives this call. While
        // the form is hidden it returns false, and the driver tries again.
        return [this, act] {
            if (!form->isVisible()) return false;
            act();
            return true;
        };
    }
};

TEST_F(SubscribeTest, ConfirmedAddressTravelsInThePostBody) {
    QString sentence;
    bool cancelShown = false;
    CDialogDriver driver({OnPrompt([&] {
        sentence = form->SentLabel->text();
        cancelShown = form->CancelButton->isVisible();
        EXPECT_EQ(form->SentLabel->textFormat(), Qt::PlainText);
        // The blanks around the address must be trimmed: the body checked below has no %20 in it.
        QTest::keyClicks(form->EmailEdit, " a+b@example.org ");
        form->OKButton->click();
    })});
    QSignalSpy spy(form.get(), &TSubscribeForm::SubscribeFinished);
    // Run() returns when the prompt closes, before the reply is in; the result of the request
    // comes later through SubscribeFinished.
    ASSERT_TRUE(form->Run());
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(sentence.contains(QString::fromStdString(server.Host())));
    EXPECT_TRUE(sentence.contains("3.12.59.12"));
    EXPECT_FALSE(Preferences.AppShowSubscribe);
    ASSERT_TRUE(spy.wait(kWaitMs));
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray& request = server.requests[0];
    EXPECT_TRUE(request.startsWith("POST /kx9/updates/index.php HTTP/1.1\r\n"))
        << request.toStdString();
    EXPECT_TRUE(request.toLower().contains("content-type: application/x-www-form-urlencoded"));
    // The blank line at the start of the match pins down the whole body, so nothing beyond address
    // and version is sent.
    EXPECT_TRUE(request.endsWith("\r\n\r\nsubscribe=a%2Bb%40example.org&ver=3.12.59.12"))
        << request.toStdString();
}

TEST_F(SubscribeTest, BadAddressCancelAndEmptyAddressSendNothing) {
    bool stayedOpen = false, errorShown = false;
    CDialogDriver bad({OnPrompt([&] {
        QTest::keyClicks(form->EmailEdit, "not an address");
        form->OKButton->click();
        // Read right after the click: a refused address keeps the prompt open with its error. The
        // step then has to cancel, or Run() would not return.
        stayedOpen = form->isVisible();
        errorShown = form->ErrorLabel->isVisible();
        form->CancelButton->click();
    })});
    EXPECT_FALSE(form->Run());
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(errorShown);
    EXPECT_TRUE(Preferences.AppShowSubscribe);

    // An empty address with the box unticked keeps the prompt for the next time.
    CDialogDriver empty({OnPrompt([&] {
        // The same form is shown again, so the text and the error of the previous round must be
        // gone.
        EXPECT_TRUE(form->EmailEdit->text().isEmpty());
        EXPECT_FALSE(form->ErrorLabel->isVisible());
        form->OKButton->click();
    })});
    // OK with an empty address counts as not subscribing, hence false. The earlier driver still
    // ticks, but its only step is done and it leaves this prompt alone.
    EXPECT_FALSE(form->Run());
    EXPECT_TRUE(Preferences.AppShowSubscribe);

    // Cancel with the box ticked ends the prompt, still sending nothing.
    CDialogDriver ticked({OnPrompt([&] {
        // A valid address is typed on purpose, to show that Cancel discards it.
        QTest::keyClicks(form->EmailEdit, "ann@example.org");
        form->DoNotShowCheckBox->setChecked(true);
        form->CancelButton->click();
    })});
    EXPECT_FALSE(form->Run());
    EXPECT_FALSE(Preferences.AppShowSubscribe);

    // Without a server the prompt is not even shown.
    Preferences.AppShowSubscribe = true;
    // The prompt is switched on again just above, so the empty host is what keeps it from
    // appearing.
    Preferences.AppServerHost = "";
    bool shown = false;
    // This step is not expected to run. If the prompt did open, it would record that and cancel,
    // so the test fails instead of hanging.
    CDialogDriver none({OnPrompt([&] {
        shown = true;
        form->CancelButton->click();
    })});
    EXPECT_FALSE(form->Run());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(Requesting(form->SubscribeClient));
    EXPECT_FALSE(shown);
    // Counts over the whole test, so it covers all four rounds.
    EXPECT_EQ(server.connections, 0);
}

} // namespace
} // namespace update_check_test
