// The fake device API as a program, for end-to-end runs of the application
// against fixture files:
//
//   fake-api --routes ROUTES.json
//
// ROUTES.json is a list of {"method", "path", "status", "body_file" or
// "body", "delay_ms", "stall"}; body files are read relative to it. The
// program prints "port=<n>" on its first line, then one JSON line per
// request it receives (method, path, query, headers, body), and serves until
// standard input ends or it is sent SIGINT or SIGTERM.
#include "support/fake_api.hpp"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

std::string read_all(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void load_routes(quendry::test::FakeApi& api, const std::filesystem::path& file)
{
    auto routes = nlohmann::json::parse(read_all(file));
    for (const auto& route : routes) {
        quendry::test::Script script;
        script.status = route.value("status", 200);
        if (route.contains("body_file")) {
            script.body = read_all(file.parent_path() / route.at("body_file").get<std::string>());
        } else {
            script.body = route.value("body", std::string());
        }
        script.delay = std::chrono::milliseconds(route.value("delay_ms", 0));
        script.stall = route.value("stall", false);
        api.script(route.at("method").get<std::string>(), route.at("path").get<std::string>(), std::move(script));
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::filesystem::path> routes;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--routes" && i + 1 < argc)
            routes = argv[++i];
        else {
            std::fprintf(stderr, "usage: fake-api --routes ROUTES.json\n");
            return 2;
        }
    }

    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    quendry::test::FakeApi api;
    try {
        if (routes) load_routes(api, *routes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake-api: %s\n", e.what());
        return 1;
    }
    std::mutex out;
    api.on_request([&](const quendry::test::RecordedRequest& request) {
        nlohmann::json line {
            {"method", request.method}, {"path", request.raw_path}, {"query", request.query}, {"body", request.body}};
        for (const auto& [name, value] : request.headers)
            line["headers"][name] = value;
        std::lock_guard lock(out);
        std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    });
    {
        std::lock_guard lock(out);
        std::cout << "port=" << api.port() << std::endl;
    }

    std::thread([&] {
        std::string ignored;
        while (std::getline(std::cin, ignored)) { }
        kill(getpid(), SIGTERM);
    }).detach();
    int signal = 0;
    sigwait(&stop_signals, &signal);
    return 0;
}
