#include "support/Answers.h"

#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
const QString start = u"https://wayfar.example/start"_s;

UrlRequest form()
{
    return {.url = start,
            .method = "POST",
            .headers = {{"Content-Length", "17"}, {"Content-Type", "form"}},
            .body = "user=ann&pass=key"};
}
} // namespace

class TestUrlLoaderRedirects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_vendor = std::make_unique<VendorServer>(); }
    void cleanupTestCase() { m_vendor.reset(); }
    void init();
    void cleanup() { m_loader.reset(); }

    void aGetGoesWhereItIsSent_data();
    void aGetGoesWhereItIsSent();
    void aFormGoesOnAsABareGet_data();
    void aFormGoesOnAsABareGet();
    void aFormIsPostedAgainToTheSameHost_data();
    void aFormIsPostedAgainToTheSameHost();
    void aFormIsNotPostedToAnotherHost_data();
    void aFormIsNotPostedToAnotherHost();
    void aRedirectAwayFromHttpsIsAnError_data();
    void aRedirectAwayFromHttpsIsAnError();
    void sixteenRedirectsAreFollowed();
    void theSeventeenthRedirectIsAnError();
    void aRedirectWithoutATargetIsTheAnswer_data();
    void aRedirectWithoutATargetIsTheAnswer();
    void aTargetThatIsNoAddressIsAnError_data();
    void aTargetThatIsNoAddressIsAnError();
    void credentialsInATargetAreNotSent();

private:
    std::unique_ptr<VendorServer> m_vendor;
    std::unique_ptr<UrlLoader> m_loader;
};

void TestUrlLoaderRedirects::init()
{
    m_vendor->clearAnswers();
    m_vendor->clearRequests();
    m_vendor->setAnswer("/end", answerWith("the end"));
    m_loader = std::make_unique<UrlLoader>(networkOf(*m_vendor, 2));
}

void TestUrlLoaderRedirects::aGetGoesWhereItIsSent_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("host");
    for (const int status : {301, 302, 303, 307, 308}) {
        QTest::addRow("%d, same host", status)
            << status << QByteArray("https://wayfar.example/end") << QByteArray("wayfar.example");
        QTest::addRow("%d, other host", status)
            << status << QByteArray("https://www.wayfar.example/end") << QByteArray("www.wayfar.example");
        QTest::addRow("%d, path alone", status) << status << QByteArray("/end") << QByteArray("wayfar.example");
    }
}

void TestUrlLoaderRedirects::aGetGoesWhereItIsSent()
{
    QFETCH(const int, status);
    QFETCH(const QByteArray, target);
    m_vendor->setAnswer("/start", redirectTo(target, status));
    const UrlAnswer got = m_loader->sendSynchronousRequest({.url = start});
    QCOMPARE(got.body, std::optional<QByteArray>("the end"));
    QCOMPARE(m_vendor->requests().size(), 2);
    QCOMPARE(m_vendor->requests("/end").value(0).method, "GET");
    QTEST(m_vendor->requests("/end").value(0).host, "host");
}

void TestUrlLoaderRedirects::aFormGoesOnAsABareGet_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("target");
    for (const int status : {301, 302, 303}) {
        QTest::addRow("%d, same host", status) << status << QByteArray("https://wayfar.example/end");
        QTest::addRow("%d, other host", status) << status << QByteArray("https://www.wayfar.example/end");
    }
}

void TestUrlLoaderRedirects::aFormGoesOnAsABareGet()
{
    QFETCH(const int, status);
    QFETCH(const QByteArray, target);
    m_vendor->setAnswer("/start", redirectTo(target, status));
    QCOMPARE(m_loader->sendSynchronousRequest(form()).body, std::optional<QByteArray>("the end"));

    QCOMPARE(m_vendor->requests().size(), 2);
    QCOMPARE(m_vendor->requests("/start").value(0).body, "user=ann&pass=key");
    const VendorRequest second = m_vendor->requests("/end").value(0);
    QCOMPARE(second.method, "GET");
    QCOMPARE(second.body, "");
    for (const char *name : {"Content-Length", "Content-Type", "Transfer-Encoding", "Authorization"})
        QVERIFY2(second.headerCount(name) == 0, name);
}

void TestUrlLoaderRedirects::aFormIsPostedAgainToTheSameHost_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("target");
    for (const int status : {307, 308}) {
        QTest::addRow("%d", status) << status << QByteArray("https://wayfar.example/end");
        QTest::addRow("%d, in capitals", status) << status << QByteArray("https://WAYFAR.Example/end");
        QTest::addRow("%d, path alone", status) << status << QByteArray("end");
    }
}

void TestUrlLoaderRedirects::aFormIsPostedAgainToTheSameHost()
{
    QFETCH(const int, status);
    QFETCH(const QByteArray, target);
    m_vendor->setAnswer("/start", redirectTo(target, status));
    QCOMPARE(m_loader->sendSynchronousRequest(form()).body, std::optional<QByteArray>("the end"));

    QCOMPARE(m_vendor->requests().size(), 2);
    const VendorRequest second = m_vendor->requests("/end").value(0);
    QCOMPARE(second.method, "POST");
    QCOMPARE(second.body, "user=ann&pass=key");
    QCOMPARE(second.header("Content-Type"), std::optional<QByteArray>("form"));
    QCOMPARE(second.headerCount("Content-Length"), 1);
}

void TestUrlLoaderRedirects::aFormIsNotPostedToAnotherHost_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("target");
    for (const int status : {307, 308}) {
        QTest::addRow("%d", status) << status << QByteArray("https://www.wayfar.example/end");
        QTest::addRow("%d, host alone", status) << status << QByteArray("//download.wayfar.example/end");
        QTest::addRow("%d, our host as the user", status)
            << status << QByteArray("https://wayfar.example@www.wayfar.example/end");
    }
}

void TestUrlLoaderRedirects::aFormIsNotPostedToAnotherHost()
{
    QFETCH(const int, status);
    QFETCH(const QByteArray, target);
    m_vendor->setAnswer("/start", redirectTo(target, status));
    const UrlAnswer got = m_loader->sendSynchronousRequest(form());
    QVERIFY(!got.body);
    QVERIFY(!got.error.isEmpty());
    QCOMPARE(m_vendor->requests().size(), 1);
}

void TestUrlLoaderRedirects::aRedirectAwayFromHttpsIsAnError_data()
{
    QTest::addColumn<UrlRequest>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("scheme");
    for (const QByteArray scheme : {"http", "ftp", "file"}) {
        QTest::addRow("GET, %s", scheme.constData()) << UrlRequest{.url = start} << 302 << scheme;
        QTest::addRow("POST turned into GET, %s", scheme.constData()) << form() << 303 << scheme;
        QTest::addRow("POST, %s", scheme.constData()) << form() << 307 << scheme;
    }
}

void TestUrlLoaderRedirects::aRedirectAwayFromHttpsIsAnError()
{
    QFETCH(const UrlRequest, request);
    QFETCH(const int, status);
    QFETCH(const QByteArray, scheme);
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost));
    UrlLoaderSettings network = networkOf(*m_vendor, 1);
    network.connectTo.append("wayfar.example:80:127.0.0.1:" + QByteArray::number(plain.serverPort()));
    network.connectTo.append("wayfar.example:21:127.0.0.1:" + QByteArray::number(plain.serverPort()));
    UrlLoader loader(network);

    m_vendor->setAnswer("/start", redirectTo(scheme + "://wayfar.example/end", status));
    const UrlAnswer got = loader.sendSynchronousRequest(request);
    QVERIFY(!got.body);
    QVERIFY(!got.error.isEmpty());
    QVERIFY(!plain.waitForNewConnection(0));
    QCOMPARE(m_vendor->requests().size(), 1);
}

void TestUrlLoaderRedirects::sixteenRedirectsAreFollowed()
{
    for (int i = 0; i < 16; ++i)
        m_vendor->queueAnswer("/start", redirectTo("/start"));
    m_vendor->queueAnswer("/start", answerWith("arrived"));
    QCOMPARE(m_loader->sendSynchronousRequest({.url = start}).body, std::optional<QByteArray>("arrived"));
    QCOMPARE(m_vendor->requests().size(), 17);
}

void TestUrlLoaderRedirects::theSeventeenthRedirectIsAnError()
{
    m_vendor->setAnswer("/start", redirectTo("/start"));
    const UrlAnswer got = m_loader->sendSynchronousRequest({.url = start});
    QVERIFY(!got.body);
    QCOMPARE(got.error, u"too many redirects"_s);
    QCOMPARE(m_vendor->requests().size(), 17);
}

void TestUrlLoaderRedirects::aRedirectWithoutATargetIsTheAnswer_data()
{
    QTest::addColumn<UrlRequest>("request");
    QTest::addColumn<VendorHeaders>("headers");
    QTest::newRow("GET, no Location") << UrlRequest{.url = start} << VendorHeaders();
    QTest::newRow("GET, empty Location") << UrlRequest{.url = start} << VendorHeaders{{"Location", ""}};
    QTest::newRow("POST, no Location") << form() << VendorHeaders();
    QTest::newRow("POST, empty Location") << form() << VendorHeaders{{"Location", ""}};
}

void TestUrlLoaderRedirects::aRedirectWithoutATargetIsTheAnswer()
{
    QFETCH(const UrlRequest, request);
    QFETCH(const VendorHeaders, headers);
    VendorAnswer answer = answerWith("moved, but nobody knows where");
    answer.status = 302;
    answer.headers = headers;
    m_vendor->setAnswer("/start", answer);
    const UrlAnswer got = m_loader->sendSynchronousRequest(request);
    QCOMPARE(got.body, std::optional<QByteArray>("moved, but nobody knows where"));
    QCOMPARE(m_vendor->requests().size(), 1);
}

void TestUrlLoaderRedirects::aTargetThatIsNoAddressIsAnError_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("blank in the host") << QByteArray("https://wayfar example/end");
    QTest::newRow("no host") << QByteArray("https:///");
    QTest::newRow("bad port") << QByteArray("https://wayfar.example:99999/end");
}

void TestUrlLoaderRedirects::aTargetThatIsNoAddressIsAnError()
{
    QFETCH(const QByteArray, target);
    m_vendor->setAnswer("/start", redirectTo(target));
    const UrlAnswer got = m_loader->sendSynchronousRequest({.url = start});
    QVERIFY(!got.body);
    QVERIFY(!got.error.isEmpty());
    QCOMPARE(m_vendor->requests().size(), 1);
}

void TestUrlLoaderRedirects::credentialsInATargetAreNotSent()
{
    m_vendor->setAnswer("/start", redirectTo("https://ann:key@wayfar.example/end"));
    QCOMPARE(m_loader->sendSynchronousRequest({.url = start}).body, std::optional<QByteArray>("the end"));
    QCOMPARE(m_vendor->requests("/end").value(0).headerCount("Authorization"), 0);
}

QTEST_GUILESS_MAIN(TestUrlLoaderRedirects)
#include "TestUrlLoaderRedirects.moc"
