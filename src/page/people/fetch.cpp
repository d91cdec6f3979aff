/*
 * Builds the People page's four fetch controllers, each on a PageFetch with its own spawned worker
 * and credential cell. Each task() returns a factory whose jobs carry copies of the client and the
 * credential, so a job needs nothing from the control once it runs. load_if_needed asks only when
 * no data is held, while refresh, search and filter always ask. The person fetch sends the card as
 * an early partial message, then answers with the rhythm. A merge function folds both into
 * PersonData, and an observer raises the shared gone flag, from which person_statuses and
 * take_gone read.
 */
#include "page/people/fetch.hpp"

#include "core/worker.hpp"

#include <charconv>

namespace quendry::page::people {

DirectoryControl::DirectoryControl(PeopleClient client, common::CredentialCell credential)
    : client_(std::move(client))
    , fetch_(core::spawn_worker(), std::move(credential))
{
}

DirectoryFetch::TaskFactory DirectoryControl::task() const
{
    // The factory captures this, but the job it returns holds its own copies of the client and
    // credential, and a request body built from the query at the moment the factory runs; the
    // request number is ignored here.
    return [this](const DirectoryQuery& query, std::uint64_t) {
        return DirectoryFetch::Task(
            [client = client_, credential = *fetch_.credential(),
                body = directory_request_for(query.filter, query.search)](
                const core::CancelToken& cancel) { return post_people_directory(client, credential, body, cancel); });
    };
}

bool DirectoryControl::load_if_needed()
{
    // A held page makes this a no-op returning false; otherwise the result is whatever
    // request_refresh reports.
    if (fetch_.slot().data()) return false;
    return fetch_.request_refresh(task());
}

bool DirectoryControl::search_changed()
{
    return fetch_.request_refresh(task());
}

bool DirectoryControl::set_search(std::optional<std::string> search)
{
    // The key is stored before the refresh is asked, so the new search is kept even when
    // request_refresh declines, and the next task reads it.
    auto query = fetch_.slot().key();
    query.search = std::move(search);
    fetch_.slot().set_key(std::move(query));
    return search_changed();
}

bool DirectoryControl::set_filter(ExchangeFilter filter)
{
    auto query = fetch_.slot().key();
    query.filter = filter;
    fetch_.slot().set_key(std::move(query));
    return search_changed();
}

PatternsControl::PatternsControl(PeopleClient client, common::CredentialCell credential)
    : client_(std::move(client))
    , fetch_(core::spawn_worker(), std::move(credential))
{
}

PatternsFetch::TaskFactory PatternsControl::task() const
{
    // Patterns has no key, so every request is the same call.
    return [this](const std::monostate&, std::uint64_t) {
        return PatternsFetch::Task(
            [client = client_, credential = *fetch_.credential()](
                const core::CancelToken& cancel) { return get_people_shape(client, credential, cancel); });
    };
}

bool PatternsControl::load_if_needed()
{
    if (fetch_.slot().data()) return false;
    return fetch_.request_refresh(task());
}

bool PatternsControl::refresh()
{
    return fetch_.request_refresh(task());
}

LinkingControl::LinkingControl(PeopleClient client, common::CredentialCell credential)
    : client_(std::move(client))
    , fetch_(core::spawn_worker(), std::move(credential))
{
}

LinkingFetch::TaskFactory LinkingControl::task() const
{
    return [this](const std::monostate&, std::uint64_t) {
        return LinkingFetch::Task(
            [client = client_, credential = *fetch_.credential()](
                const core::CancelToken& cancel) { return get_people_sources(client, credential, cancel); });
    };
}

bool LinkingControl::load_if_needed()
{
    if (fetch_.slot().data()) return false;
    return fetch_.request_refresh(task());
}

bool LinkingControl::refresh()
{
    return fetch_.request_refresh(task());
}

PersonStatuses person_statuses(FetchStatus status, const std::optional<PersonData>& data)
{
    // Maps a part's failed flag to Failed, else Loaded.
    auto part = [](bool failed) { return failed ? FetchStatus::Failed : FetchStatus::Loaded; };
    if (status == FetchStatus::NotLoaded || status == FetchStatus::Refreshing) {
        // Shown before this request: a card that just answered does not count.
        bool shown = data && (data->rhythm || (data->card && !data->card_answered));
        // On a first open no card or rhythm is held, so shown is false. Once the card's partial
        // arrives (card_answered true, card_failed false) the result is {Loaded, NotLoaded}. If an
        // older rhythm were held it would be {Loaded, Refreshing}.
        auto waiting = shown ? FetchStatus::Refreshing : FetchStatus::NotLoaded;
        if (data && data->card_answered) return {part(data->card_failed), waiting};
        return {waiting, waiting};
    }
    // A finished request that left no data at all reports both parts as Failed.
    if (!data) return {part(true), part(true)};
    return {part(data->card_failed), part(data->rhythm_failed)};
}

std::optional<std::int64_t> parse_person_id(std::string_view text)
{
    // from_chars takes a "-" but no "+"; the digits after a sign must still
    // be there, so "+" and "-" alone stay refused.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // "+-5" is refused here, since from_chars would otherwise accept the minus that follows.
        if (text.starts_with('-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, 10);
    // Trailing characters ("12a") and values past the int64 range (from_chars reports
    // result_out_of_range) are both refused.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return id;
}

bool is_person_gone(const api::PageClientError& error)
{
    // Only an API answer with status 404 counts; other error kinds or statuses leave the person
    // shown.
    return error.kind == api::PageClientError::Kind::Api && error.status == 404;
}

PersonControl::PersonControl(PeopleClient client, common::CredentialCell credential)
    : client_(std::move(client))
    , fetch_(core::spawn_worker(), std::move(credential))
{
    fetch_.set_merge([](std::optional<PersonData>& data, PersonMessage&& message) {
        // The first message of a request creates the data. A failed part sets its flag but keeps
        // the value held before, so the last good card or rhythm stays shown.
        if (!data) data.emplace();
        if (message.card) {
            data->card_failed = !*message.card;
            if (*message.card) data->card = std::move(**message.card);
        }
        if (message.rhythm) {
            data->rhythm_failed = !*message.rhythm;
            if (*message.rhythm) data->rhythm = std::move(**message.rhythm);
        }
        // The next request starts with neither part answered.
        data->card_answered = message.partial;
        // True only when neither part's latest answer failed.
        return !data->card_failed && !data->rhythm_failed;
    });
    // Said once per request: a card and a rhythm both gone take the page
    // down once.
    fetch_.set_observer([gone = gone_, said = std::optional<std::uint64_t> {}](const PersonMessage& message) mutable {
        // A part counts when present, failed, and its error is a 404 from the API.
        auto gone_part = [](const auto& part) { return part && !*part && is_person_gone(part->error()); };
        if ((gone_part(message.card) || gone_part(message.rhythm)) && said != message.request) {
            *gone = true;
            said = message.request;
        }
    });
}

PersonFetch::TaskFactory PersonControl::task() const
{
    return [this](const std::optional<std::int64_t>& person, std::uint64_t number) {
        // value_or(0) is reached only without a key; refresh declines in that case and open passes
        // an id.
        return PersonFetch::Task([client = client_, credential = *fetch_.credential(), id = person.value_or(0), number,
                                     results = fetch_.sender()](const core::CancelToken& cancel) {
            auto card = get_person_card(client, credential, id, cancel);
            // A cancelled job sends nothing, so the rhythm is not asked for.
            if (cancel.cancelled()) return PersonMessage {.request = number};
            // partial = true makes the merge set card_answered. The final message leaves partial
            // false, which clears it for the next request.
            results.send(PersonMessage {.request = number, .card = std::move(card), .partial = true});
            return PersonMessage {.request = number, .rhythm = get_person_rhythm(client, credential, id, {}, cancel)};
        });
    };
}

void PersonControl::open(std::int64_t id)
{
    // Cancelling comes first and happens even when signed out, so the previous person's job can no
    // longer deliver into this page.
    fetch_.cancel();
    if (!fetch_.signed_in()) return;
    fetch_.fetch_for_key(id, task());
}

bool PersonControl::refresh()
{
    if (!fetch_.slot().key()) return false;
    return fetch_.request_refresh(task());
}

bool PersonControl::take_gone()
{
    // Reading clears the flag, so each raise is seen by one caller once.
    return std::exchange(*gone_, false);
}

} // namespace quendry::page::people
