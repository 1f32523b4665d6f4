#include "platform/UrlLoader.h"

#include "support/Answers.h"
#include "support/RecordingConnection.h"

#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
const QString start = addressOf(u"/start"_s);
const UrlRequest get = {.url = start};
const UrlRequest form = formTo(start);
} // namespace

// Each request is made by both roads: waited for, and as a transfer.
class TestUrlRedirects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_vendor = std::make_unique<VendorServer>(); }
    void cleanupTestCase() { m_vendor.reset(); }
    void init();
    void cleanup() { m_loader.reset(); }

    void aRedirectIsFollowedWhereItMayLead_data();
    void aRedirectIsFollowedWhereItMayLead();
    void aForbiddenTargetIsAnError_data();
    void aForbiddenTargetIsAnError();
    void nothingIsSentWithoutEncryption_data();
    void nothingIsSentWithoutEncryption();
    void sixteenRedirectsAreFollowed();
    void theSeventeenthRedirectIsAnError();
    void aRedirectWithoutATargetIsTheAnswer_data();
    void aRedirectWithoutATargetIsTheAnswer();
    void credentialsInATargetAreNotSent();

private:
    void verifyLeadsToTheEnd(const UrlRequest &request)
    {
        for (const UrlAnswer &got : answersByBothRoads(*m_loader, request))
            QCOMPARE(got.body, std::optional<QByteArray>("the end"));
        QCOMPARE(m_vendor->requests().size(), 4); // two by each road
        QCOMPARE(m_vendor->requests("/end").size(), 2);
    }

    std::unique_ptr<VendorServer> m_vendor;
    std::unique_ptr<UrlLoader> m_loader;
};

void TestUrlRedirects::init()
{
    m_vendor->clearAnswers();
    m_vendor->clearRequests();
    m_vendor->setAnswer("/end", answerWith("the end"));
    m_loader = std::make_unique<UrlLoader>(networkOf(*m_vendor, 2));
}

void TestUrlRedirects::aRedirectIsFollowedWhereItMayLead_data()
{
    QTest::addColumn<UrlRequest>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("second"); // the method and the host of the second request

    const auto rows = [](const char *name, const UrlRequest &request, const QList<int> &statuses,
                         const QByteArray &target, const QByteArray &second) {
        for (const int status : statuses)
            QTest::addRow("%s, %d", name, status) << request << status << target << second;
    };
    const QList<int> all = {301, 302, 303, 307, 308};
    rows("same host", get, all, "https://wayfar.example/end", "GET wayfar.example");
    rows("other host", get, all, "https://www.wayfar.example/end", "GET www.wayfar.example");
    rows("path alone", get, all, "/end", "GET wayfar.example");
    const QList<int> asGet = {301, 302, 303};
    rows("a form, same host", form, asGet, "https://wayfar.example/end", "GET wayfar.example");
    rows("a form, other host", form, asGet, "https://www.wayfar.example/end", "GET www.wayfar.example");
    const QList<int> again = {307, 308};
    rows("a form again", form, again, "https://wayfar.example/end", "POST wayfar.example");
    rows("a form again, in capitals", form, again, "https://WAYFAR.Example/end", "POST WAYFAR.Example");
    rows("a form again, path alone", form, again, "end", "POST wayfar.example");
}

void TestUrlRedirects::aRedirectIsFollowedWhereItMayLead()
{
    QFETCH(const UrlRequest, request);
    QFETCH(const int, status);
    QFETCH(const QByteArray, target);
    m_vendor->setAnswer("/start", redirectTo(target, status));
    verifyLeadsToTheEnd(request);
    for (const VendorRequest &first : m_vendor->requests("/start"))
        QCOMPARE(first.body, request.body);
    for (const VendorRequest &second : m_vendor->requests("/end")) {
        QTEST(QByteArray(second.method + ' ' + second.host), "second");
        // A form goes on as a bare GET, or as it was.
        const bool isForm = second.method == "POST";
        QCOMPARE(second.body, isForm ? form.body : "");
        QCOMPARE(second.header("Content-Type").value_or(""), isForm ? "words no semicolon" : "");
        QCOMPARE(second.headerCount("Content-Length"), isForm ? 1 : 0);
        QCOMPARE(second.headerCount("Transfer-Encoding"), 0);
        QCOMPARE(second.headerCount("Authorization"), 0);
    }
}

void TestUrlRedirects::aForbiddenTargetIsAnError_data()
{
    QTest::addColumn<UrlRequest>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("target");
    for (const int status : {307, 308}) {
        QTest::addRow("a form to another host, %d", status)
            << form << status << QByteArray("https://www.wayfar.example/end");
        QTest::addRow("a form to another host alone, %d", status)
            << form << status << QByteArray("//download.wayfar.example/end");
        QTest::addRow("a form to another host, ours as the user, %d", status)
            << form << status << QByteArray("https://wayfar.example@www.wayfar.example/end");
    }
    QTest::newRow("blank in the host") << get << 302 << QByteArray("https://wayfar example/end");
    QTest::newRow("no host") << get << 302 << QByteArray("https:///");
    QTest::newRow("bad port") << get << 302 << QByteArray("https://wayfar.example:99999/end");
}

void TestUrlRedirects::aForbiddenTargetIsAnError()
{
    QFETCH(const UrlRequest, request);
    QFETCH(const int, status);
    QFETCH(const QByteArray, target);
    m_vendor->setAnswer("/start", redirectTo(target, status));
    for (const UrlAnswer &got : answersByBothRoads(*m_loader, request)) {
        QVERIFY(!got.body);
        QVERIFY(!got.error.isEmpty());
    }
    QCOMPARE(m_vendor->requests().size(), 2); // one by each road
}

void TestUrlRedirects::nothingIsSentWithoutEncryption_data()
{
    QTest::addColumn<UrlRequest>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("scheme");
    for (const QByteArray scheme : {"http", "ftp", "file"}) {
        QTest::addRow("GET, %s", scheme.constData()) << get << 302 << scheme;
        QTest::addRow("POST turned into GET, %s", scheme.constData()) << form << 303 << scheme;
        QTest::addRow("POST, %s", scheme.constData()) << form << 307 << scheme;
    }
}

void TestUrlRedirects::nothingIsSentWithoutEncryption()
{
    QFETCH(const UrlRequest, request);
    QFETCH(const int, status);
    QFETCH(const QByteArray, scheme);
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost));
    UrlLoaderSettings network = networkOf(*m_vendor, 1);
    for (const QByteArray port : {"80", "21"})
        network.connectTo.append("wayfar.example:" + port + ":127.0.0.1:" + QByteArray::number(plain.serverPort()));
    UrlLoader loader(network);

    m_vendor->setAnswer("/start", redirectTo(scheme + "://wayfar.example/end", status));
    for (const UrlAnswer &got : answersByBothRoads(loader, request)) {
        QVERIFY(!got.body);
        QVERIFY(!got.error.isEmpty());
    }
    QVERIFY(!plain.hasPendingConnections() && !plain.waitForNewConnection(0));
    QCOMPARE(m_vendor->requests().size(), 2); // one by each road
}

void TestUrlRedirects::sixteenRedirectsAreFollowed()
{
    for (int road = 0; road < 2; ++road) {
        for (int i = 0; i < 16; ++i)
            m_vendor->queueAnswer("/start", redirectTo("/start"));
        m_vendor->queueAnswer("/start", answerWith("arrived"));
    }
    for (const UrlAnswer &got : answersByBothRoads(*m_loader, get))
        QCOMPARE(got.body, std::optional<QByteArray>("arrived"));
    QCOMPARE(m_vendor->requests().size(), 2 * 17);
}

void TestUrlRedirects::theSeventeenthRedirectIsAnError()
{
    m_vendor->setAnswer("/start", redirectTo("/start"));
    for (const UrlAnswer &got : answersByBothRoads(*m_loader, get)) {
        QVERIFY(!got.body);
        QCOMPARE(got.error, u"too many redirects"_s);
    }
    QCOMPARE(m_vendor->requests().size(), 2 * 17);
}

void TestUrlRedirects::aRedirectWithoutATargetIsTheAnswer_data()
{
    QTest::addColumn<UrlRequest>("request");
    QTest::addColumn<VendorHeaders>("headers");
    QTest::newRow("GET, no Location") << get << VendorHeaders();
    QTest::newRow("GET, empty Location") << get << VendorHeaders{{"Location", ""}};
    QTest::newRow("POST, no Location") << form << VendorHeaders();
    QTest::newRow("POST, empty Location") << form << VendorHeaders{{"Location", ""}};
}

void TestUrlRedirects::aRedirectWithoutATargetIsTheAnswer()
{
    QFETCH(const UrlRequest, request);
    QFETCH(const VendorHeaders, headers);
    VendorAnswer answer = answerWith("moved, but nobody knows where", 302);
    answer.headers = headers;
    m_vendor->setAnswer("/start", answer);
    for (const UrlAnswer &got : answersByBothRoads(*m_loader, request))
        QCOMPARE(got.body, std::optional<QByteArray>("moved, but nobody knows where"));
    QCOMPARE(m_vendor->requests().size(), 2); // one by each road
}

void TestUrlRedirects::credentialsInATargetAreNotSent()
{
    m_vendor->setAnswer("/start", redirectTo("https://ann:key@wayfar.example/end"));
    verifyLeadsToTheEnd(get);
    for (const VendorRequest &second : m_vendor->requests("/end"))
        QCOMPARE(second.headerCount("Authorization"), 0);
}

QTEST_GUILESS_MAIN(TestUrlRedirects)
#include "TestUrlRedirects.moc"
