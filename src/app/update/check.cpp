#include "app/update/check.hpp"

#include "api/request.hpp"
#include "api/streamed.hpp"
#include "app/update/feed.hpp"
#include "app/update/signature.hpp"
#include "storage/atomic_writer.hpp"

namespace quendry::app::update {

namespace {

bool is_error_status(std::uint16_t status)
{
    return status >= 400 && status <= 599;
}

api::SendResult get(std::chrono::seconds timeout, const std::string& url, api::BodySink sink = {})
{
    // The transport follows no redirects: a 3xx answer comes back as it is.
    auto client = api::build_http_client(timeout);
    auto request = api::make_address_request(api::Method::Get, url);
    auto wants = [](std::uint16_t status) { return !is_error_status(status); };
    if (sink) return api::send_streamed(client, request, core::CancelToken(), wants, std::move(sink));
    return api::send(client, request, core::CancelToken(), wants);
}

std::string transfer_failure(const api::SendResult& answer)
{
    if (!answer) return answer.error();
    if (is_error_status(answer->status)) return "the server answered " + std::to_string(answer->status);
    if (answer->body_error) return *answer->body_error;
    return {};
}

} // namespace

CheckResult check_latest(const std::filesystem::path& appimage, const UpdateConfig& config)
{
    auto manifest = get(config.manifest_timeout, config.manifest_url());
    if (auto failure = transfer_failure(manifest); !failure.empty()) return std::unexpected(failure);
    auto offer = pick_update(manifest->body, RUNNING_VERSION, config.release_base);
    if (!offer) return std::unexpected(offer.error());
    if (!*offer) return std::nullopt;

    auto verifier = StreamVerifier::start(config.public_key, (*offer)->signature);
    if (!verifier) return std::unexpected("build refused: " + std::string(check_name(verifier.error())));

    auto folder = appimage.parent_path();
    if (folder.empty() || !appimage.has_filename()) return std::unexpected(std::string("AppImage has no folder"));
    // The download goes to a temporary file beside the AppImage, never
    // whole into memory; the AppImage is replaced only once it verifies.
    auto writer = storage::AtomicWriter::open(folder, appimage, 0755);
    if (!writer) return std::unexpected(writer.error().message);
    std::uint64_t received = 0;
    std::string write_failure;
    auto download = get(config.download_timeout, (*offer)->url, [&](std::string_view chunk) {
        received += chunk.size();
        if (received > config.max_image_bytes) {
            write_failure = "the download is larger than " + std::to_string(config.max_image_bytes) + " bytes";
            return false;
        }
        verifier->update(chunk);
        if (auto written = writer->write(chunk); !written) {
            write_failure = written.error().message;
            return false;
        }
        return true;
    });
    if (!write_failure.empty()) return std::unexpected(write_failure);
    if (auto failure = transfer_failure(download); !failure.empty()) return std::unexpected(failure);

    if (auto check = verifier->finish(); check != SignatureCheck::Valid)
        return std::unexpected("build refused: " + std::string(check_name(check)));
    if (auto installed = writer->finish(); !installed) return std::unexpected(installed.error().message);
    return (*offer)->version;
}

void run_update_loop(const std::filesystem::path& appimage, const UpdateConfig& config,
    const core::channel::Sender<std::string>& staged, const Pause& pause)
{
    for (;;) {
        auto result = check_latest(appimage, config);
        if (result && *result) {
            staged.send(std::move(**result));
            return;
        }
        // Every failure is silent; the next check comes after the pause.
        if (!pause(CHECK_INTERVAL)) return;
    }
}

} // namespace quendry::app::update
