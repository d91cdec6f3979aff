#include "api/ca_bundle.hpp"
#include "api/fetch.hpp"
#include "api/request.hpp"
#include "api/sample_record.hpp"
#include "core/gobj.hpp"
#include "support/process.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

using namespace quendry;
using namespace std::chrono_literals;

namespace {

// A throw-away CA and a server certificate for 127.0.0.1 signed by it.
struct TestPki {
    std::filesystem::path ca, cert, key;
};

TestPki make_pki(const std::filesystem::path& dir)
{
    auto p = [&](const char* name) { return (dir / name).string(); };
    test::write_file(dir / "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    const std::vector<std::vector<std::string>> steps = {
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
            p("ca.key"), "-out", p("ca.pem"), "-days", "2", "-subj", "/CN=Quendry Test CA", "-addext",
            "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
            p("server.key"), "-out", p("server.csr"), "-subj", "/CN=127.0.0.1"},
        {"openssl", "x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
            "-CAcreateserial", "-out", p("server.pem"), "-days", "2", "-extfile", p("ext.cnf")},
    };
    quendry::core::gobj::GStr openssl(g_find_program_in_path("openssl"));
    if (!openssl) throw std::runtime_error("openssl is not installed");
    for (auto argv : steps) {
        argv[0] = openssl.str();
        auto result = test::run_process(argv);
        if (result.exit_status != 0) throw std::runtime_error("openssl failed: " + result.err);
    }
    return {dir / "ca.pem", dir / "server.pem", dir / "server.key"};
}

} // namespace

TEST(BuiltinRoots, AreTheEmbeddedBundle)
{
    auto roots = api::builtin_roots();
    EXPECT_NE(roots.find("-----BEGIN CERTIFICATE-----"), std::string_view::npos);
    EXPECT_GT(roots.size(), 10'000u);
}

class TlsTrust : public test::IsolatedTest { };

TEST_F(TlsTrust, AServerSignedByAnOutsideCaIsRefusedEvenWhenTheEnvironmentNamesIt)
{
    auto pki = make_pki(env.root());
    httplib::SSLServer server(pki.cert.c_str(), pki.key.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/device/money/overview", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"range":"quarter"})", "application/json");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    server.wait_until_ready();

    // The server itself is sound: a client that trusts the test CA gets in.
    {
        httplib::SSLClient trusting("127.0.0.1", port);
        trusting.set_ca_cert_path(pki.ca.c_str());
        trusting.enable_server_certificate_verification(true);
        auto answer = trusting.Get("/device/money/overview");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
    }

    for (auto* name : {"SSL_CERT_FILE", "CURL_CA_BUNDLE", "SSL_CERT_DIR"})
        env.set(name, pki.ca.string());
    for (auto* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.set(name, std::nullopt);
    auto client = api::build_http_client(10s);
    auto request = api::bearer_auth(
        api::make_request(api::Method::Get, "https://127.0.0.1:" + std::to_string(port), "/device/money/overview"),
        "c");
    auto outcome = api::fetch<SampleRecord>(client, request, api::PLAIN_RULES, core::CancelToken());

    server.stop();
    serving.join();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, api::PageClientError::Kind::Network);
    // Refused by chain verification against loaded roots, not because the
    // embedded bundle failed to load.
    EXPECT_NE(outcome.error().text.find("unable to get local issuer certificate"), std::string::npos)
        << outcome.error().text;
}
