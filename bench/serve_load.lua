-- wrk's script for biorhythm-serve: each request a different person (WRK_PATH picks the format),
-- answers counted by status. The summary line gives the p99 of the accepted answers too, taking
-- the 503s (answered at once) as the fastest.
local counter = 0
local threads = {}
local path = os.getenv("WRK_PATH") or "/v1/chart.jpg"

function setup(thread)
    table.insert(threads, thread)
    thread:set("id", #threads)
end

function init(args)
    ok, busy, other = 0, 0, 0
    counter = id * 100000000
end

function request()
    counter = counter + 1
    return wrk.format("GET", string.format(
        "%s?day=%d&month=%d&year=%d&name=Person+%d&period_month=%d&period_year=2026",
        path, 1 + counter % 28, 1 + counter % 12, 1930 + counter % 70, counter, 1 + counter % 12))
end

function response(status, headers, body)
    if status == 200 then
        ok = ok + 1
    elseif status == 503 then
        busy = busy + 1
    else
        other = other + 1
    end
end

function done(summary, latency, requests)
    local o, b, x = 0, 0, 0
    for _, t in ipairs(threads) do
        o = o + t:get("ok")
        b = b + t:get("busy")
        x = x + t:get("other")
    end
    local seconds = summary.duration / 1e6
    local refused = (o + b) > 0 and b / (o + b) or 0
    local accepted99 = 100 - (1 - refused)
    io.write(string.format(
        "RESULT ok=%d busy=%d other=%d ok_per_s=%.0f p50_ms=%.2f p99_ms=%.2f accepted_p99_ms=%.2f " ..
        "timeouts=%d connect_errors=%d read_errors=%d\n",
        o, b, x, o / seconds, latency:percentile(50) / 1000, latency:percentile(99) / 1000,
        latency:percentile(accepted99) / 1000, summary.errors.timeout, summary.errors.connect,
        summary.errors.read))
end
