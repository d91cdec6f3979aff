#pragma once

#include <chrono>

namespace quendry::api {

// An HTTP client is configured with one setting only: the overall time-out
// that bounds the whole exchange (connect, send, wait, read the body).
// Proxies come from the environment and trust from the built-in roots.
// Cheap to copy; jobs take copies.
class HttpClient {
public:
    std::chrono::seconds timeout() const { return timeout_; }

private:
    friend HttpClient build_http_client(std::chrono::seconds timeout);
    explicit HttpClient(std::chrono::seconds timeout)
        : timeout_(timeout)
    {
    }
    std::chrono::seconds timeout_;
};

// Stops the program when the built-in roots are missing.
HttpClient build_http_client(std::chrono::seconds timeout);

// Starts the HTTP library once per process, from any thread; every transfer
// calls it first. Stops the program when the library cannot start.
void start_http_library();

} // namespace quendry::api
