/*
 * Checks the server's parts apart from the network: the query checkers, the head and route checks,
 * the access-log, refusal-JSON and metrics texts, option parsing, the cgroup CPU quota reader, and
 * the drawer pool's queue. The query checkers return either a Refusal naming a field and rule, or
 * a checked request carrying an etag. Each test builds its input directly and calls one function.
 * kProcessed stands in as the server's current day, so etags and results do not depend on the
 * clock.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QTimeZone>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "serve/access_log.h"
#include "serve/chart_endpoint.h"
#include "serve/drawer_pool.h"
#include "serve/head_checks.h"
#include "serve/metrics.h"
#include "serve/refusal.h"
#include "serve/routes.h"
#include "serve/serve_options.h"
#include "serve/span_endpoint.h"

namespace bio {
namespace {

const QDate kProcessed(2026, 12, 18);
constexpr const char* kGood = "day=7&month=3&year=1980&name=Ann&period_month=12&period_year=2026";

// If the query is accepted, a failure is recorded and a default Refusal is returned, so the
// caller's checks fail instead of std::get throwing.
Refusal RefusalOf(std::string_view query, ChartAnswer answer = ChartAnswer::Png) {
    auto checked = CheckChartQuery(query, answer, kProcessed);
    EXPECT_TRUE(std::holds_alternative<Refusal>(checked)) << query;
    return std::holds_alternative<Refusal>(checked) ? std::get<Refusal>(checked) : Refusal{};
}

TEST(ChartQuery, RefusesEachRuleNamingItsField) {
    struct Case {
        std::string query;
        ChartAnswer answer;
        const char* field;
        const char* inError;
    };
    const std::string base = "name=Ann&period_year=2026";
    // An empty inError matches any message, because find("") is 0, and an empty field skips the
    // field check. today must be a real date in exactly YYYY-MM-DD form, with no sign and not year
    // 0000. The same partner_day query is refused as unknown for PNG and by some rule for JSON.
    const Case cases[] = {
        {"month=3&year=1980&" + base + "&period_month=1", ChartAnswer::Png, "day", "missing"},
        {"day=7&month=13&year=1980&" + base + "&period_month=1", ChartAnswer::Png, "month", ""},
        {"day=32&month=1&year=1980&" + base + "&period_month=1", ChartAnswer::Png, "day", ""},
        {"day=7&month=1&year=19800&" + base + "&period_month=1", ChartAnswer::Png, "year",
         "1 to 4 digits"},
        {"day=x&month=1&year=1980&" + base + "&period_month=1", ChartAnswer::Png, "day",
         "1 or 2 digits"},
        {"day=7&month=1&year=2030&" + base + "&period_month=1", ChartAnswer::Png, "period_year",
         ""},
        {"day=7&month=1&year=1980&" + base + "&period_month=13", ChartAnswer::Png, "period_month",
         ""},
        {"day=7&month=1&year=1980&" + base + "&period_month=99", ChartAnswer::Jpeg, "period_month",
         "99"},
        {"day=7&month=1&year=1980&" + base + "&period_month=1&today=2026-02-30", ChartAnswer::Png,
         "today", "YYYY-MM-DD"},
        {"day=7&month=1&year=1980&" + base + "&period_month=1&today=2026-1-05", ChartAnswer::Png,
         "today", "YYYY-MM-DD"},
        {"day=7&month=1&year=1980&" + base + "&period_month=1&today=2026-13-01", ChartAnswer::Png,
         "today", "YYYY-MM-DD"},
        {"day=7&month=1&year=1980&" + base + "&period_month=1&today=2026-12-1x", ChartAnswer::Png,
         "today", "YYYY-MM-DD"},
        {"day=7&month=1&year=1980&" + base + "&period_month=1&today=+026-12-18", ChartAnswer::Png,
         "today", "YYYY-MM-DD"},
        {"day=7&month=1&year=1980&" + base + "&period_month=1&today=2026-12-180", ChartAnswer::Png,
         "today", "YYYY-MM-DD"},
        {"day=7&month=1&year=1980&" + base + "&period_month=1&today=0000-01-01", ChartAnswer::Png,
         "today", "YYYY-MM-DD"},
        {"day=7&month=1&year=1980&" + base + "&period_month=1&partner_day=3", ChartAnswer::Png,
         "partner_day", "unknown"},
        {"day=7&month=1&year=1980&" + base + "&period_month=1&partner_day=3", ChartAnswer::Json, "",
         ""},
    };
    for (const Case& c : cases) {
        const Refusal refusal = RefusalOf(c.query, c.answer);
        EXPECT_EQ(refusal.status, 400u) << c.query;
        if (*c.field != '\0') {
            EXPECT_EQ(refusal.field, c.field) << c.query << ": " << refusal.error;
        }
        EXPECT_NE(refusal.error.find(c.inError), std::string::npos) << refusal.error;
        // Every refusal also names the rule it broke.
        EXPECT_FALSE(refusal.rule.empty()) << c.query;
    }
}

TEST(ChartQuery, EtagFollowsRequestAndDate) {
    auto a = std::get<CheckedChart>(CheckChartQuery(kGood, ChartAnswer::Png, kProcessed));
    auto b = std::get<CheckedChart>(CheckChartQuery(kGood, ChartAnswer::Png, kProcessed));
    auto nextDay =
        std::get<CheckedChart>(CheckChartQuery(kGood, ChartAnswer::Png, kProcessed.addDays(1)));
    auto jpeg = std::get<CheckedChart>(CheckChartQuery(kGood, ChartAnswer::Jpeg, kProcessed));
    // The query fixes today to the same day as kProcessed, so its etag equals a's even though it
    // is checked five days later.
    auto fixed = std::get<CheckedChart>(CheckChartQuery(std::string(kGood) + "&today=2026-12-18",
                                                        ChartAnswer::Png, kProcessed.addDays(5)));
    EXPECT_EQ(a.etag, b.etag);
    // Without today in the query, the processing day is part of the etag, as is the answer format.
    EXPECT_NE(a.etag, nextDay.etag);
    EXPECT_NE(a.etag, jpeg.etag);
    EXPECT_EQ(fixed.etag, a.etag);  // the same chart, whichever day it is asked for
    EXPECT_TRUE(fixed.todayGiven);
    // The etag is a quoted, strong entity tag, ready to send as the header.
    EXPECT_EQ(a.etag.front(), '"');
    EXPECT_EQ(a.etag.back(), '"');
}

TEST(ChartQuery, EqualRequestsShareTheirEtag) {
    // Defaults to JSON answers, so a partner is accepted here.
    const auto etagOf = [](const std::string& query, ChartAnswer answer = ChartAnswer::Json) {
        return std::get<CheckedChart>(CheckChartQuery(query, answer, kProcessed)).etag;
    };
    const std::string partner = "&partner_day=2&partner_month=5&partner_year=1984";
    const std::string base = etagOf(kGood);
    struct Case {
        std::string query;
        bool same;
    };
    // Leading zeros, a different parameter order, an empty maiden and a today equal to the
    // processing day all leave the etag unchanged. The etag therefore follows the parsed values,
    // not the raw text.
    const std::vector<Case> cases{
        {"day=07&month=03&year=1980&name=Ann&period_month=12&period_year=2026", true},
        {"period_year=2026&period_month=12&name=Ann&year=1980&month=3&day=7", true},
        {std::string(kGood) + "&maiden=", true},
        {std::string(kGood) + "&today=2026-12-18", true},
        {"day=8&month=3&year=1980&name=Ann&period_month=12&period_year=2026", false},
        {"day=7&month=3&year=1980&name=Anna&period_month=12&period_year=2026", false},
        {std::string(kGood) + "&maiden=Ann", false},
        {std::string(kGood) + "&today=2026-12-19", false},
        {std::string(kGood) + partner, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(etagOf(c.query) == base, c.same) << c.query;
    }
    // Leading zeros in the partner's date likewise do not change the etag.
    EXPECT_EQ(etagOf(std::string(kGood) + partner),
              etagOf(std::string(kGood) + "&partner_day=02&partner_month=05&partner_year=1984"));
}

TEST(ChartQuery, EtagMatching) {
    const std::string tag = "\"abc\"";
    EXPECT_TRUE(EtagMatches("\"abc\"", tag));
    // A list entry matches even with the weak W/ prefix, and * matches any tag.
    EXPECT_TRUE(EtagMatches("\"x\", W/\"abc\"", tag));
    EXPECT_TRUE(EtagMatches("*", tag));
    EXPECT_FALSE(EtagMatches("\"abcd\"", tag));
    // An unquoted tag or one missing its closing quote never matches.
    EXPECT_FALSE(EtagMatches("abc", tag));
    EXPECT_FALSE(EtagMatches("\"abc", tag));
}

TEST(ChartQuery, CacheControlRunsToMidnight) {
    const QDateTime now(QDate(2026, 12, 18), QTime(23, 0), QTimeZone::utc());
    // At 23:00 UTC, one hour remains to midnight, so max-age is 3600. When today is given, the
    // chart never changes, so it may be kept for 31536000 seconds (365 days) and marked immutable.
    EXPECT_EQ(ChartCacheControl(false, now), "public, max-age=3600");
    EXPECT_EQ(ChartCacheControl(true, now), "public, max-age=31536000, immutable");
}

TEST(SpanQuery, RefusalsNameTheParameter) {
    struct Case {
        const char* query;
        const char* field;
    };
    // The cases are a missing to, an invalid from, a to before from, a span from 2020 to 2026
    // refused on from, a bad month, a missing day, and partner_day and name, which the span query
    // does not take.
    const Case cases[] = {
        {"day=1&month=2&year=1980&from=2026-01-01", "to"},
        {"day=1&month=2&year=1980&from=2026-13-01&to=2026-01-02", "from"},
        {"day=1&month=2&year=1980&from=2026-01-05&to=2026-01-02", "to"},
        {"day=1&month=2&year=1980&from=2020-01-01&to=2026-01-02", "from"},
        {"day=1&month=22&year=1980&from=2026-01-01&to=2026-01-02", "month"},
        {"month=2&year=1980&from=2026-01-01&to=2026-01-02", "day"},
        {"day=1&month=2&year=1980&from=2026-01-01&to=2026-01-02&partner_day=4", "partner_day"},
        {"day=1&month=2&year=1980&from=2026-01-01&to=2026-01-02&name=x", "name"},
    };
    for (const Case& c : cases) {
        auto checked = CheckSpanQuery(c.query);
        ASSERT_TRUE(std::holds_alternative<Refusal>(checked)) << c.query;
        const Refusal& refusal = std::get<Refusal>(checked);
        EXPECT_EQ(refusal.status, 400u);
        EXPECT_EQ(refusal.field, c.field) << c.query << ": " << refusal.error;
    }
    // A span of one month inside a year is accepted.
    EXPECT_TRUE(std::holds_alternative<SpanRun>(
        CheckSpanQuery("day=1&month=2&year=1980&from=2026-01-01&to=2026-01-31")));
}

TEST(HeadChecks, BodiesTargetsAndSizes) {
    HeadFacts withLength;
    withLength.target = "/v1/chart.png";
    withLength.contentLength = 5;
    // A request with any body is refused with 413, whether it gives a length or uses chunking. A
    // zero length passes, and an absolute-form target is refused with 400.
    EXPECT_EQ(CheckHead(withLength)->status, 413u);
    HeadFacts chunked;
    chunked.target = "/";
    chunked.chunked = true;
    EXPECT_EQ(CheckHead(chunked)->status, 413u);
    HeadFacts empty;
    empty.target = "/livez";
    empty.contentLength = 0;
    EXPECT_FALSE(CheckHead(empty));
    HeadFacts absolute;
    absolute.target = "http://example.org/livez";
    EXPECT_EQ(CheckHead(absolute)->status, 400u);
    // With no line end yet, the overflow is in the request line, giving 414. Once the request line
    // is complete, the overflow is in the headers, giving 431. When the third argument is true, it
    // is 431 as well.
    EXPECT_EQ(OversizedHead(std::string(9000, 'a'), 8192, false).status, 414u);
    EXPECT_EQ(OversizedHead("GET / HTTP/1.1\r\nX: " + std::string(9000, 'a'), 8192, false).status,
              431u);
    EXPECT_EQ(OversizedHead("X: " + std::string(9000, 'a'), 8192, true).status, 431u);
}

TEST(Routing, NotFoundAndMethods) {
    Routes routes;
    // A route is a path, the endpoint name reported back, and a handler producing the answer.
    routes.Add({"/livez", "livez", [](const ServeRequest&) -> Answer {
                    Response response;
                    response.body = "alive";
                    return {response, {}};
                }});
    std::string endpoint;
    ServeRequest request;
    request.path = "/livez";
    // A matched GET runs the handler at once, and endpoint is set to the route's name.
    EXPECT_EQ(Dispatch(routes, "GET", request, endpoint).now->body, "alive");
    EXPECT_EQ(endpoint, "livez");
    // A method other than GET on a known path gets 405 with Allow: GET, HEAD.
    const Answer post = Dispatch(routes, "POST", request, endpoint);
    EXPECT_EQ(post.now->status, 405u);
    bool allow = false;
    for (const auto& [name, value] : post.now->headers) {
        allow = allow || (name == "Allow" && value == "GET, HEAD");
    }
    EXPECT_TRUE(allow);
    request.path = "/nothing";
    // An unknown path gets 404, with endpoint set to other.
    EXPECT_EQ(Dispatch(routes, "GET", request, endpoint).now->status, 404u);
    EXPECT_EQ(endpoint, "other");
}

TEST(AccessLog, HoldsNoQueryAndNoControlBytes) {
    const std::string line = AccessLogLine(std::chrono::system_clock::time_point{}, "GET",
                                           "/v1/chart.png\r\nX?name=Ann&day=7", 200, 1234,
                                           std::chrono::microseconds(1500));
    // The query is cut at ?, CR and LF are written as \x0d and \x0a, the epoch prints with
    // milliseconds and Z, and 1500 microseconds print as 1.500ms.
    EXPECT_EQ(line, "1970-01-01T00:00:00.000Z GET /v1/chart.png\\x0d\\x0aX 200 1234 1.500ms\n");
}

TEST(RefusalBody, IsJson) {
    // Quotes, backslashes and newlines are JSON-escaped. The keys come in the order error, rule,
    // field, and the body ends with a newline.
    EXPECT_EQ(RefusalJson({400, "a \"b\"\n", "r\\", "f"}),
              "{\"error\":\"a \\\"b\\\"\\n\",\"rule\":\"r\\\\\",\"field\":\"f\"}\n");
}

TEST(ServeOptions, ReadsAndRefuses) {
    const auto options = std::get<ServeOptions>(
        ParseServeOptions({"biorhythm-serve", "--listen", "[::1]:9000", "--jobs=3"}));
    EXPECT_EQ(options.host, "::1");
    EXPECT_EQ(options.port, "9000");
    EXPECT_EQ(options.jobs, 3u);
    // The refused cases are a listen value without a port, zero jobs, a port above 65535, an
    // unknown option, and an option missing its value; each throws invalid_argument.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"x", "--listen", "nohost"},
                                                {"x", "--jobs", "0"},
                                                {"x", "--listen", "a:70000"},
                                                {"x", "--frobnicate"},
                                                {"x", "--jobs"}}) {
        EXPECT_THROW(ParseServeOptions(bad), std::invalid_argument) << bad[1];
    }
}

TEST(Metrics, PrometheusText) {
    Metrics metrics;
    metrics.CountRequest("chart.png", 200, 0.002);
    metrics.CountRequest("chart.png", 200, 0.2);
    const std::string text = metrics.Text();
    EXPECT_NE(text.find("biorhythm_requests_total{endpoint=\"chart.png\",status=\"200\"} 2\n"),
              std::string::npos);
    // 0.002 s falls in the 0.0025 bucket and 0.2 s does not, while +Inf counts both requests.
    EXPECT_NE(text.find("biorhythm_request_duration_seconds_bucket{le=\"0.0025\"} 1\n"),
              std::string::npos);
    EXPECT_NE(text.find("biorhythm_request_duration_seconds_bucket{le=\"+Inf\"} 2\n"),
              std::string::npos);
    EXPECT_NE(text.find("# TYPE biorhythm_open_connections gauge"), std::string::npos);
}

TEST(UsableProcessors, CgroupQuotaOfEitherVersion) {
    struct Case {
        std::string file;  // under the fixture's root
        std::string text;
        std::string secondFile;
        std::string secondText;
        std::optional<std::size_t> processors;
    };
    // cgroup v2's cpu.max holds quota then period, and v1 keeps them in two files. max, -1 or an
    // unreadable quota mean no limit. Quota over period is rounded up: 150000/100000 = 1.5 gives
    // 2, and 250000/100000 = 2.5 gives 3. A v1 quota without its period file, or an empty
    // directory, gives no answer.
    const std::vector<Case> cases{
        {"cpu.max", "max 100000\n", "", "", std::nullopt},
        {"cpu.max", "200000 100000\n", "", "", 2},
        {"cpu.max", "150000 100000\n", "", "", 2},
        {"cpu.max", "50000 100000\n", "", "", 1},
        {"cpu.max", "lots 100000\n", "", "", std::nullopt},
        {"cpu/cpu.cfs_quota_us", "-1\n", "cpu/cpu.cfs_period_us", "100000\n", std::nullopt},
        {"cpu/cpu.cfs_quota_us", "300000\n", "cpu/cpu.cfs_period_us", "100000\n", 3},
        {"cpu/cpu.cfs_quota_us", "250000\n", "cpu/cpu.cfs_period_us", "100000\n", 3},
        {"cpu/cpu.cfs_quota_us", "300000\n", "", "", std::nullopt},
        {"", "", "", "", std::nullopt},
    };
    // The random seed and pid make the directory unique, so concurrent test runs do not share
    // files.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() /
        ("serve-cgroup-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         std::to_string(getpid()));
    for (const Case& c : cases) {
        // The directory is recreated for each case so the previous case's files cannot be read,
        // and cpu/ exists for the v1 files.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "cpu");
        for (const auto& [file, text] : {std::pair{c.file, c.text}, {c.secondFile, c.secondText}}) {
            if (!file.empty()) {
                std::ofstream(root / file) << text;
            }
        }
        EXPECT_EQ(CgroupProcessorQuota(root.string()), c.processors) << c.file << ": " << c.text;
    }
    std::filesystem::remove_all(root);
}

TEST(DrawerPool, CountsAWaitFromTheRequestsArrival) {
    using Clock = DrawerPool::Clock;
    const auto longAgo = Clock::now() - std::chrono::seconds(60);
    DrawerPool pool(1, 8, std::chrono::seconds(5));
    // The one drawer is held until the queue has been tried.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::promise<bool>> lateness(4);
    std::vector<DrawerPool::Job> jobs;
    std::promise<void> start;
    // This job reports that it has started, then blocks until release, keeping the only drawer
    // busy so the next jobs must queue.
    jobs.emplace_back([released, &start](RenderContext&, bool) {
        start.set_value();
        released.wait();
    });
    for (std::promise<bool>& late : lateness) {
        jobs.emplace_back([&late](RenderContext&, bool isLate) { late.set_value(isLate); });
    }
    ASSERT_TRUE(pool.TrySubmit(jobs[0], Clock::now()));
    // Waiting here makes sure the first job is running, not queued, before the rest are submitted.
    start.get_future().wait();
    // A few jobs a drawer always find room, however long their clients waited; one that waited
    // past the bound is told so when a drawer takes it with others behind it.
    ASSERT_TRUE(pool.TrySubmit(jobs[1], Clock::now()));
    ASSERT_TRUE(pool.TrySubmit(jobs[2], longAgo));
    // Past them, a request that waited that long before it came is refused at once; a fresh
    // one is not.
    EXPECT_FALSE(pool.TrySubmit(jobs[3], longAgo));
    // A refused submission leaves the job in place, so the caller still owns it.
    EXPECT_TRUE(static_cast<bool>(jobs[3]));  // untouched
    ASSERT_TRUE(pool.TrySubmit(jobs[4], Clock::now()));
    release.set_value();
    // jobs[i] reports into lateness[i - 1]. Only the job that arrived long ago with others behind
    // it is told it is late, and lateness[2] is never set because its job was refused.
    EXPECT_FALSE(lateness[0].get_future().get());
    EXPECT_TRUE(lateness[1].get_future().get());
    EXPECT_FALSE(lateness[3].get_future().get());
    // With none behind it, a late job is drawn: refusing it would speed no one.
    std::promise<bool> alone;
    DrawerPool::Job last = [&alone](RenderContext&, bool isLate) { alone.set_value(isLate); };
    // Every earlier job has reported by now, so this late job finds nothing queued behind it.
    ASSERT_TRUE(pool.TrySubmit(last, longAgo));
    EXPECT_FALSE(alone.get_future().get());
}

}  // namespace
}  // namespace bio
