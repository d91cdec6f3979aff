#include "api/ca_bundle.hpp"
#include "api/fetch.hpp"
#include "api/request.hpp"
#include "api/sample_record.hpp"
#include "core/gobj.hpp"
#include "support/process.hpp"
#include "support/temp_env.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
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

// A TLS server on loopback, signed by the test CA, answering the money
// overview for as long as it lives.
class TlsServer {
public:
    explicit TlsServer(const TestPki& pki)
        : server_(pki.cert.c_str(), pki.key.c_str())
    {
        if (!server_.is_valid()) throw std::runtime_error("the TLS server cannot start");
        server_.Get("/device/money/overview", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"range":"quarter"})", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        server_.wait_until_ready();
    }
    ~TlsServer()
    {
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
};

// The request path's own answer from the money overview at `base`: empty
// when accepted, else the failure's text.
std::string quendry_refusal(const std::string& base)
{
    auto client = api::build_http_client(10s);
    auto request = api::bearer_auth(api::make_request(api::Method::Get, base, "/device/money/overview"), "c");
    auto outcome = api::fetch<SampleRecord>(client, request, api::PLAIN_RULES, core::CancelToken());
    if (outcome) return {};
    return std::to_string(static_cast<int>(outcome.error().kind)) + " " + outcome.error().text;
}

void clear_proxies(test::TempEnv& env)
{
    for (auto* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.set(name, std::nullopt);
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
    TlsServer server(pki);

    // The server itself is sound: a client that trusts the test CA gets in.
    {
        httplib::SSLClient trusting("127.0.0.1", server.port());
        trusting.set_ca_cert_path(pki.ca.c_str());
        trusting.enable_server_certificate_verification(true);
        auto answer = trusting.Get("/device/money/overview");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
    }

    for (auto* name : {"SSL_CERT_FILE", "CURL_CA_BUNDLE", "SSL_CERT_DIR"})
        env.set(name, pki.ca.string());
    clear_proxies(env);
    auto refusal = quendry_refusal(server.base_url());
    // Refused by chain verification against loaded roots, not because the
    // embedded bundle failed to load.
    EXPECT_NE(refusal.find("unable to get local issuer certificate"), std::string::npos) << refusal;
    EXPECT_TRUE(refusal.starts_with(std::to_string(static_cast<int>(api::PageClientError::Kind::Network))));
}

namespace {

// Gives this process a mount namespace of its own (through a user
// namespace when it may not make one directly). Empty on success, else why not.
std::string enter_private_mounts()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        auto uid = ::getuid();
        auto gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    // Mounts made below must not reach the namespace this one came from. In
    // a chroot "/" is no mount point and cannot be changed; there it is
    // enough that no mount shares its events with another.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::string why = std::string("mount: ") + std::strerror(errno);
        std::ifstream mounts("/proc/self/mountinfo");
        for (std::string line; std::getline(mounts, line);) {
            if (line.find(" shared:") != std::string::npos) return why;
        }
    }
    return {};
}

// Puts `store` (a bundle file and hashed links) where the HTTP library and
// the TLS library look for the system's roots when nobody says otherwise.
std::string install_system_store(const std::filesystem::path& store)
{
    CURL* probe = curl_easy_init();
    char* cainfo = nullptr;
    char* capath = nullptr;
    curl_easy_getinfo(probe, CURLINFO_CAINFO, &cainfo);
    curl_easy_getinfo(probe, CURLINFO_CAPATH, &capath);
    std::string bundle = cainfo ? cainfo : "";
    std::string folder = capath ? capath : "";
    curl_easy_cleanup(probe);
    if (bundle.empty() && folder.empty()) return "the HTTP library names no system store";
    if (!folder.empty() && std::filesystem::is_directory(folder)) {
        if (::mount(store.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return "bind " + folder + ": " + std::strerror(errno);
        }
    }
    if (!bundle.empty() && std::filesystem::exists(bundle)) {
        auto file = store / "ca-certificates.crt";
        if (::mount(file.c_str(), bundle.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return "bind " + bundle + ": " + std::strerror(errno);
        }
    }
    ::setenv("SSL_CERT_FILE", (store / "ca-certificates.crt").c_str(), 1);
    ::setenv("SSL_CERT_DIR", store.c_str(), 1);
    return {};
}

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// What a client that takes the HTTP library's defaults, the system's
// roots among them, says of `url`: empty when it got in.
std::string system_client_refusal(const std::string& url)
{
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    auto code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return code == CURLE_OK ? std::string() : curl_easy_strerror(code);
}

} // namespace

// The test CA is put into the system's certificate store (in a mount
// namespace of a child process, so nothing outside sees it): a client with
// the library's defaults now trusts the server, the request path still does not.
TEST_F(TlsTrust, AServerTrustedOnlyByTheSystemStoreIsRefused)
{
    auto pki = make_pki(env.root());
    auto store = env.root() / "store";
    std::filesystem::create_directories(store);
    std::filesystem::copy_file(pki.ca, store / "ca-certificates.crt");
    quendry::core::gobj::GStr openssl(g_find_program_in_path("openssl"));
    auto hash = test::run_process({openssl.str(), "x509", "-hash", "-noout", "-in", pki.ca.string()});
    ASSERT_EQ(hash.exit_status, 0) << hash.err;
    std::filesystem::create_symlink("ca-certificates.crt", store / (hash.out.substr(0, hash.out.find('\n')) + ".0"));
    auto ca_text = test::read_file(pki.ca);
    auto body_line = ca_text.substr(ca_text.find('\n') + 1, 64);
    EXPECT_EQ(api::builtin_roots().find(body_line), std::string_view::npos) << "the built-in roots hold the test CA";
    clear_proxies(env);
    (void)api::build_http_client(10s);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        std::string report;
        try {
            if (auto why = enter_private_mounts(); !why.empty()) {
                report = "skip\n" + why;
            } else if (auto failed = install_system_store(store); !failed.empty()) {
                report = "skip\n" + failed;
            } else {
                TlsServer server(pki);
                report = "system\n" + system_client_refusal(server.base_url() + "/device/money/overview")
                    + "\nquendry\n" + quendry_refusal(server.base_url());
            }
        } catch (const std::exception& e) {
            report = std::string("failed\n") + e.what();
        }
        [[maybe_unused]] auto written = ::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        report.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    if (report.starts_with("skip\n")) GTEST_SKIP() << report.substr(5);

    auto quendry_at = report.find("\nquendry\n");
    ASSERT_NE(quendry_at, std::string::npos) << report;
    // The system's store now takes the server ...
    EXPECT_EQ(report.substr(0, quendry_at), "system\n") << report;
    // ... and the request path refuses it all the same.
    EXPECT_NE(report.find("unable to get local issuer certificate", quendry_at), std::string::npos) << report;
}

namespace {

// The protocol names a TLS client hello offers in its ALPN extension; none
// when the bytes are no complete client hello.
std::optional<std::vector<std::string>> offered_protocols(std::string_view hello)
{
    std::size_t at = 0;
    auto take = [&](std::size_t n) -> std::optional<std::string_view> {
        if (hello.size() - at < n) return std::nullopt;
        auto part = hello.substr(at, n);
        at += n;
        return part;
    };
    auto number = [&](std::size_t n) -> std::optional<std::size_t> {
        auto bytes = take(n);
        if (!bytes) return std::nullopt;
        std::size_t value = 0;
        for (unsigned char c : *bytes)
            value = value << 8 | c;
        return value;
    };
    // Record header, handshake header, version, random.
    if (!take(5 + 4 + 2 + 32)) return std::nullopt;
    for (std::size_t width : {1, 2, 1}) {
        auto length = number(width); // session id, cipher suites, compression methods
        if (!length || !take(*length)) return std::nullopt;
    }
    auto extensions_length = number(2);
    if (!extensions_length) return std::nullopt;
    std::vector<std::string> names;
    auto end = at + *extensions_length;
    while (at < end) {
        auto type = number(2);
        auto length = number(2);
        if (!type || !length) return std::nullopt;
        auto data = take(*length);
        if (!data) return std::nullopt;
        if (*type != 16) continue;
        std::string_view list = data->substr(std::min<std::size_t>(2, data->size()));
        while (!list.empty()) {
            auto n = static_cast<unsigned char>(list[0]);
            names.emplace_back(list.substr(1, n));
            list.remove_prefix(std::min<std::size_t>(list.size(), 1 + n));
        }
    }
    return names;
}

} // namespace

TEST_F(TlsTrust, OnlyHttp11IsOffered)
{
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    clear_proxies(env);

    auto client = api::build_http_client(60s);
    auto request = api::make_request(
        api::Method::Get, "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), "/device/today");
    core::CancelSignal signal;
    std::thread sender([&, token = signal.token()] { (void)api::send(client, request, token); });

    std::string hello;
    pollfd waiting {listener, POLLIN, 0};
    int connection = ::poll(&waiting, 1, 60'000) == 1 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    // The first record: its header, then as many bytes as the header says.
    auto record_size = [&] { return 5 + (std::size_t(std::uint8_t(hello[3])) << 8 | std::uint8_t(hello[4])); };
    while (connection >= 0 && (hello.size() < 5 || hello.size() < record_size())) {
        pollfd readable {connection, POLLIN, 0};
        if (::poll(&readable, 1, 60'000) != 1) break;
        char buf[4096];
        auto n = ::read(connection, buf, sizeof buf);
        if (n <= 0) break;
        hello.append(buf, static_cast<std::size_t>(n));
    }
    if (connection >= 0) ::close(connection);
    ::close(listener);
    signal.fire();
    sender.join();

    EXPECT_EQ(offered_protocols(hello), std::vector<std::string> {"http/1.1"});
}
