// The People page's four fetches, free of widgets: the directory with its
// search and filter, the patterns, the linking overview and the person
// (card and rhythm). Each stands on the shared PageFetch; the window's
// controllers wire actions, signals and renders to them.
#pragma once

#include "api/page_client_error.hpp"
#include "page/common/credential.hpp"
#include "page/common/page_fetch.hpp"
#include "page/people/records.hpp"
#include "page/people/request.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::page::people {

using common::FetchStatus;

// What the next directory request asks for. A sign-out reset brings back
// Everyone and no search.
struct DirectoryQuery {
    ExchangeFilter filter = ExchangeFilter::Everyone;
    std::optional<std::string> search {};

    bool operator==(const DirectoryQuery&) const = default;
};

using DirectoryFetch = common::PageFetch<DirectoryPage, api::PageClientError, DirectoryQuery>;
using PatternsFetch = common::PageFetch<Shape, api::PageClientError>;
using LinkingFetch = common::PageFetch<SourcesOverview, api::PageClientError>;

// Every entry point below does nothing while its fetch is loading or when
// no credential is held; a search or filter change is still kept for the
// next request.
class DirectoryControl {
public:
    DirectoryControl(PeopleClient client, common::CredentialCell credential);

    DirectoryFetch& fetch() { return fetch_; }
    const DirectoryFetch& fetch() const { return fetch_; }
    const DirectoryQuery& query() const { return fetch_.slot().key(); }

    // Only when no page is held.
    bool load_if_needed();
    // Refresh, search and filter changes all come here.
    bool search_changed();
    bool set_search(std::optional<std::string> search);
    bool set_filter(ExchangeFilter filter);

private:
    DirectoryFetch::TaskFactory task() const;

    PeopleClient client_;
    DirectoryFetch fetch_;
};

class PatternsControl {
public:
    PatternsControl(PeopleClient client, common::CredentialCell credential);

    PatternsFetch& fetch() { return fetch_; }
    const PatternsFetch& fetch() const { return fetch_; }

    bool load_if_needed();
    bool refresh();

private:
    PatternsFetch::TaskFactory task() const;

    PeopleClient client_;
    PatternsFetch fetch_;
};

class LinkingControl {
public:
    LinkingControl(PeopleClient client, common::CredentialCell credential);

    LinkingFetch& fetch() { return fetch_; }
    const LinkingFetch& fetch() const { return fetch_; }
    // The directory's side column re-renders when this moves.
    std::uint64_t generation() const { return fetch_.slot().generation(); }
    const std::optional<SourcesOverview>& overview() const { return fetch_.slot().data(); }

    bool load_if_needed();
    bool refresh();

private:
    LinkingFetch::TaskFactory task() const;

    PeopleClient client_;
    LinkingFetch fetch_;
};

// The person shown, as far as it arrived: each part with whether the last
// answer for it failed (the part held so far stays).
struct PersonData {
    std::optional<PersonCard> card {};
    std::optional<RhythmWindow> rhythm {};
    bool card_failed = false;
    bool rhythm_failed = false;
    // The card of the request still running has answered.
    bool card_answered = false;
};

// One job fetches the card, then the rhythm. The card goes out as an early
// part as soon as it answers, so the person shows without waiting for the
// rhythm; the job then answers with the rhythm.
struct PersonMessage {
    std::uint64_t request = 0;
    std::optional<Outcome<PersonCard>> card {};
    std::optional<Outcome<RhythmWindow>> rhythm {};
    bool partial = false;
};

using PersonFetch = common::PageFetch<PersonData, api::PageClientError, std::optional<std::int64_t>, PersonMessage>;

struct PersonStatuses {
    FetchStatus card = FetchStatus::NotLoaded;
    FetchStatus rhythm = FetchStatus::NotLoaded;

    bool operator==(const PersonStatuses&) const = default;
};

// Each part's status from the fetch's: while a request runs a part that has
// not answered yet is Refreshing when anything of the person is shown, else
// NotLoaded; a part that answered is Loaded or Failed on its own.
PersonStatuses person_statuses(FetchStatus status, const std::optional<PersonData>& data);

// The person id as the open action carries it: an optional sign and
// decimal digits, nothing else, within the signed 64-bit range.
std::optional<std::int64_t> parse_person_id(std::string_view text);

// Whether an error says the server no longer knows the person.
bool is_person_gone(const api::PageClientError& error);

class PersonControl {
public:
    PersonControl(PeopleClient client, common::CredentialCell credential);

    PersonFetch& fetch() { return fetch_; }
    const PersonFetch& fetch() const { return fetch_; }
    std::optional<std::int64_t> person() const { return fetch_.slot().key(); }
    PersonStatuses statuses() const { return person_statuses(fetch_.slot().status(), fetch_.slot().data()); }

    // Cancels the request in flight; when signed in, drops what was shown
    // and asks for this person.
    void open(std::int64_t id);
    // Nothing while loading, without a person or signed out.
    bool refresh();
    // Leaving the subpage: the request in flight never answers.
    void cancel() { fetch_.cancel(); }

    // Raised when a current answer said the person is gone; the page takes
    // it down again.
    bool take_gone();

private:
    PersonFetch::TaskFactory task() const;

    PeopleClient client_;
    PersonFetch fetch_;
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};

} // namespace quendry::page::people
