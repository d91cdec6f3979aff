// Reading the largest calendar the limits allow (500 objects of 2 MiB, each
// an event whose long description is folded as writers fold it) next to
// `cat` reading the same bytes from a file: the time ratio shows how far
// from a plain pass over the bytes the reader is. The objects are built in
// memory (about 1 GiB) and written once into a temporary file for `cat`.
#include "localdata/eds/agenda.hpp"
#include "localdata/eds/ical.hpp"

#include "ratio.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace eds = quendry::localdata::eds;

std::string largest_object(std::size_t index)
{
    std::string text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:event-" + std::to_string(index)
        + "\r\nDTSTART;TZID=/example.org/Tzfile/Europe/Berlin:20261214T093000\r\nSUMMARY:Planning\\, "
          "quarterly\r\nDESCRIPTION:";
    const std::string tail = "END:VEVENT\r\nEND:VCALENDAR\r\n";
    // 74 octets of text per folded line, as writers fold at 75.
    const std::string chunk = std::string(72, 'w') + "\r\n " + std::string(1, 'x');
    while (text.size() + chunk.size() + tail.size() + 2 <= eds::ical::MAX_OBJECT_BYTES)
        text += chunk;
    text += "\r\n" + tail;
    return text;
}

struct Fixture {
    std::vector<std::string> objects;
    fs::path folder;
    fs::path file;
    std::uint64_t bytes = 0;
};

Fixture* fixture = nullptr;

void BM_ReadCalendar(benchmark::State& state)
{
    std::unique_ptr<GTimeZone, decltype(&g_time_zone_unref)> zone(g_time_zone_new_local(), &g_time_zone_unref);
    for (auto _ : state) {
        auto parsed = eds::ical::parse_objects(fixture->objects);
        auto agenda = eds::build_local_agenda(
            {eds::CalendarEvents {"Home", std::move(parsed.events), parsed.skipped}}, zone.get());
        benchmark::DoNotOptimize(agenda.rows.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture->bytes));
}

void BM_Cat(benchmark::State& state)
{
    for (auto _ : state) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execlp("cat", "cat", fixture->file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("cat failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture->bytes));
}

BENCHMARK(BM_ReadCalendar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Cat)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    Fixture setup;
    char pattern[] = "/tmp/quendry-calendar-bench.XXXXXX";
    setup.folder = ::mkdtemp(pattern);
    setup.file = setup.folder / "calendar.ics";
    {
        std::ofstream out(setup.file, std::ios::binary);
        for (std::size_t i = 0; i < eds::ical::MAX_OBJECTS; ++i) {
            setup.objects.push_back(largest_object(i));
            out.write(setup.objects.back().data(), static_cast<std::streamsize>(setup.objects.back().size()));
            setup.bytes += setup.objects.back().size();
        }
    }
    fixture = &setup;
    const int status = quendry::bench::run_with_ratio(argc, argv,
        {.numerator = "BM_ReadCalendar", .denominator = "BM_Cat", .label = [] {
             return "calendar read time over cat of the same " + std::to_string(fixture->bytes >> 20) + " MiB";
         }});
    fs::remove_all(setup.folder);
    return status;
}
